#include "platform/zxmessagebox.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimerEvent>

ZXMessageBox::ZXMessageBox(Icon icon, const QString &title, const QString &text,
                           StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
}

ZXMessageBox::~ZXMessageBox() = default;

void ZXMessageBox::startCountdown(int seconds)
{
    m_remainingSeconds = seconds;
    m_countdownButton = addButton(QString::number(seconds), QMessageBox::AcceptRole);
    if (seconds <= 0) {
        finishCountdown();
        return;
    }
    m_countdownButton->setEnabled(false);
    m_timerId = startTimer(1000);
}

void ZXMessageBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId || !m_countdownButton) {
        QMessageBox::timerEvent(event);
        return;
    }
    const int before = m_remainingSeconds--;
    if (before == 1) {
        finishCountdown();
        killTimer(m_timerId);
        m_timerId = -1;
    } else {
        m_countdownButton->setText(QString::number(m_remainingSeconds));
    }
}

void ZXMessageBox::finishCountdown()
{
    m_countdownButton->setText(QMessageBox::tr("OK"));
    m_countdownButton->setEnabled(true);
}

void ZXMessageBox::closeEvent(QCloseEvent *event)
{
    if (m_remainingSeconds > 0) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}
