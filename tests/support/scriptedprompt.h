#pragma once

#include "platform/userprompt.h"

#include <QQueue>
#include <QVector>

namespace ZorbixTest {

// A UserPrompt for tests: records every message and answers questions and file
// dialogs from queues filled by the test. While alive it is the current prompt.
class ScriptedPrompt : public UserPrompt
{
public:
    enum class Kind {
        Warning,
        Information,
        Question,
        OpenFile,
        SaveFile,
        Folder,
        Critical,
        Confirm,
        OpenFiles,
        PrintSetup,
        Countdown,
        Color,
        Choose
    };
    struct Message
    {
        Kind kind;
        QString title;
        QString text;
        // What Enter would have given (confirm() and choose()).
        UserPrompt::Answer byDefault = UserPrompt::Answer::Cancel;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // Answers given in order; an unanswered question takes its default button.
    QQueue<QMessageBox::StandardButton> answers;
    // File and folder names given in order; none left means the user cancelled.
    QQueue<QString> fileNames;
    // Answers to confirm() in order; none left means Cancel.
    QQueue<bool> confirmations;
    // Answers to choose() in order; none left means Cancel.
    QQueue<UserPrompt::Answer> choices;
    // Answers to openFileNames() in order; none left means the user cancelled.
    QQueue<QStringList> fileLists;
    // Answers to printSetup() in order: each accepts and sends the print to
    // that PDF file; none left means the user cancelled.
    QQueue<QString> printFiles;
    // Answers to color() in order; none left means the user cancelled.
    QQueue<QColor> colors;
    QVector<Message> messages;

    int count(Kind kind) const;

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
    Answer choose(const QString &title, const QString &text, const QString &acceptText,
                  const QString &discardText, Answer byDefault) override;
    bool printSetup(QPrinter &printer) override;
    // Recorded with an empty title; the seconds go to countdownSeconds.
    void countdown(const QString &text, int seconds) override;
    QVector<int> countdownSeconds;
    QColor color(const QColor &initial, const QString &title) override;

private:
    QString nextFileName(Kind kind, const QString &caption);
    UserPrompt::Override m_override;
};

} // namespace ZorbixTest

Q_DECLARE_METATYPE(UserPrompt::Answer)
