#pragma once

#include "platform/userprompt.h"

#include <QVector>

// The prompt of work running off the window's thread (BackgroundQueue
// installs one for each item with UserPrompt::ThreadOverride): it keeps every
// message for the window's thread to show later, in order (replay). Nobody
// can answer a question there (see OffThreadPrompt).
class DeferredPrompt : public OffThreadPrompt
{
public:
    // Shows the kept messages, in order, through target.
    void replay(UserPrompt &target) const;

    void warning(const QString &title, const QString &text) override;
    void information(const QString &title, const QString &text) override;
    void critical(const QString &title, const QString &text) override;
    void countdown(const QString &text, int seconds) override;
    void formattedWarning(const QString &title, const QString &text,
                          Qt::TextFormat format) override;

private:
    enum class Kind { Warning, Information, Critical, FormattedWarning, Countdown };
    struct Message
    {
        Kind kind;
        QString title;
        QString text;
        Qt::TextFormat format = Qt::PlainText;
        int seconds = 0;
    };
    QVector<Message> m_messages;
};
