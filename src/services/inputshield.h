#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

class QWindow;

// A blocking network call spins a local event loop, and the press that
// started it must not run its handler a second time meanwhile. While a shield
// lives, presses, key presses, shortcuts and wheel turns aimed at the windows
// that were open when it was made are dropped, not deferred. Windows opened
// during the wait (a message box) still take input; releases and moves pass,
// so nothing is left half pressed.
class InputShield : public QObject
{
public:
    InputShield();
    ~InputShield() override;
    InputShield(const InputShield &) = delete;
    InputShield &operator=(const InputShield &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<QPointer<QWindow>> m_windows;
};
