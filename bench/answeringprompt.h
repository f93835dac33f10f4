#pragma once

// A prompt for benchmarks: no box ever waits. Every message is kept (and
// printed as " [title: text]" when asked), every question gets its default
// and every confirmation is accepted, so the road goes on as far as it can.

#include "platform/userprompt.h"

#include <QStringList>
#include <QTextStream>

class AnsweringPrompt : public UserPrompt
{
public:
    explicit AnsweringPrompt(bool printing = false)
        : m_printing(printing)
    {
    }

    void warning(const QString &title, const QString &text) override { note(title, text); }
    void information(const QString &title, const QString &text) override { note(title, text); }
    void critical(const QString &title, const QString &text) override { note(title, text); }
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        note(title, text);
        return defaultButton;
    }
    QString openFileName(const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString existingFolder(const QString &, const QString &) override { return QString(); }
    QStringList openFileNames(const QString &, const QString &, const QString &) override
    {
        return QStringList();
    }
    bool confirm(const QString &, const QString &, const QString &, Answer, Qt::TextFormat) override
    {
        return true;
    }
    bool printSetup(QPrinter &) override { return false; }
    void countdown(const QString &, int) override { }
    QColor color(const QColor &, const QString &) override { return QColor(); }

    QStringList messages;

private:
    void note(const QString &title, const QString &text)
    {
        messages << title + QStringLiteral(": ") + text;
        if (m_printing)
            QTextStream(stdout) << " [" << messages.constLast() << ']';
    }

    bool m_printing;
};
