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

QMessageBox::StandardButton DeferredPrompt::question(const QString &, const QString &,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton)
{
    // What dismissing the box would give: its escape button, else No.
    for (QMessageBox::StandardButton button :
         { QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close }) {
        if (buttons.testFlag(button))
            return button;
    }
    return QMessageBox::NoButton;
}

QString DeferredPrompt::openFileName(const QString &, const QString &, const QString &)
{
    return QString();
}

QString DeferredPrompt::saveFileName(const QString &, const QString &, const QString &)
{
    return QString();
}

QString DeferredPrompt::existingFolder(const QString &, const QString &)
{
    return QString();
}

QStringList DeferredPrompt::openFileNames(const QString &, const QString &, const QString &)
{
    return QStringList();
}

bool DeferredPrompt::confirm(const QString &, const QString &, const QString &, Answer,
                             Qt::TextFormat)
{
    return false;
}

bool DeferredPrompt::printSetup(QPrinter &)
{
    return false;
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

QColor DeferredPrompt::color(const QColor &, const QString &)
{
    return QColor();
}
