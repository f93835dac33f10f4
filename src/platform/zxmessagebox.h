#pragma once

#include <QMessageBox>

class QAbstractButton;

// A message box that cannot be dismissed for a number of seconds: its only
// button shows the seconds left, disabled, and becomes an enabled "OK" when
// they have run out. Closing the window is ignored until then, so the
// operator sees the result of a cut before going on.
class ZXMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    ZXMessageBox(Icon icon, const QString &title, const QString &text,
                 StandardButtons buttons = NoButton, QWidget *parent = nullptr);
    ~ZXMessageBox() override;

    // Adds the countdown button (accept role) and starts the one-second
    // timer. 0 or less seconds shows "OK" at once, enabled.
    void startCountdown(int seconds);

    QAbstractButton *countdownButton() const { return m_countdownButton; }
    int countdownTimerId() const { return m_timerId; }
    int remainingSeconds() const { return m_remainingSeconds; }

protected:
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void finishCountdown();

    QAbstractButton *m_countdownButton = nullptr;
    int m_timerId = -1;
    int m_remainingSeconds = 0;
};
