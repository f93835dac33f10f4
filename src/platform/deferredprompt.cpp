#include "platform/deferredprompt.h"

void DeferredPrompt::replay(UserPrompt &target) const
{
    for (const Message &m : m_messages) {
        switch (m.kind) {
        case Kind::Warning:
            target.warning(m.title, m.text);
            break;
        case Kind::Information:
            target.information(m.title, m.text);
            break;
        case Kind::Critical:
            target.critical(m.title, m.text);
            break;
        case Kind::FormattedWarning:
            target.formattedWarning(m.title, m.text, m.format);
            break;
        case Kind::Countdown:
            target.countdown(m.text, m.seconds);
            break;
        }
    }
}

void DeferredPrompt::warning(const QString &title, const QString &text)
{
    m_messages.append({ Kind::Warning, title, text });
}

void DeferredPrompt::information(const QString &title, const QString &text)
{
    m_messages.append({ Kind::Information, title, text });
}

void DeferredPrompt::critical(const QString &title, const QString &text)
{
    m_messages.append({ Kind::Critical, title, text });
}

void DeferredPrompt::countdown(const QString &text, int seconds)
{
    m_messages.append({ Kind::Countdown, QString(), text, Qt::PlainText, seconds });
}

void DeferredPrompt::formattedWarning(const QString &title, const QString &text,
                                      Qt::TextFormat format)
{
    m_messages.append({ Kind::FormattedWarning, title, text, format });
}
