#pragma once

#include "platform/userprompt.h"

#include <QVector>

// A prompt for work running off the GUI thread: it keeps every message for
// the GUI thread to show later (replay) and answers every question as a user
// who cancels would, since nobody can be asked from there. Installed with
// UserPrompt::ThreadOverride on the working thread.
class DeferredPrompt : public UserPrompt
{
public:
    enum class Kind { Warning, Information, Critical, FormattedWarning, Countdown };
    struct Message
    {
        Kind kind;
        QString title;
        QString text;
        Qt::TextFormat format = Qt::PlainText;
        int seconds = 0;
    };

    const QVector<Message> &messages() const { return m_messages; }
    bool isEmpty() const { return m_messages.isEmpty(); }
    // Shows the kept messages, in order, through target.
    void replay(UserPrompt &target) const;

    void warning(const QString &title, const QString &text) override;
    void information(const QString &title, const QString &text) override;
    void critical(const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString existingFolder(const QString &caption, const QString &folder) override;
    QStringList openFileNames(const QString &caption, const QString &folder,
                              const QString &filter) override;
    bool confirm(const QString &title, const QString &text, const QString &acceptText,
                 Answer byDefault, Qt::TextFormat format) override;
    bool printSetup(QPrinter &printer) override;
    void countdown(const QString &text, int seconds) override;
    void formattedWarning(const QString &title, const QString &text,
                          Qt::TextFormat format) override;
    QColor color(const QColor &initial, const QString &title) override;

private:
    QVector<Message> m_messages;
};
