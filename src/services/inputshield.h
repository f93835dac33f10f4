#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWindow;

// A blocking network call spins a local event loop, and the press that
// started it must not run its handler a second time meanwhile. A shield made
// while a press, a key or a shortcut is being handled drops, for as long as it
// lives, the presses, key presses, shortcuts and wheel turns aimed at the
// window that input went to (dropped, not deferred). Other windows, and those
// opened during the wait (a message box), still take input; releases and
// moves pass, so nothing is left half pressed. A wait that no input started
// (a timer's) shields nothing: there is no press to repeat.
class InputShield : public QObject
{
public:
    InputShield();
    ~InputShield() override;
    InputShield(const InputShield &) = delete;
    InputShield &operator=(const InputShield &) = delete;

    // Marks the delivery of one event; the application object wraps every
    // event it delivers in one, so that a shield knows which input started it.
    class Delivery
    {
    public:
        Delivery(const QObject *receiver, const QEvent *event);
        ~Delivery();
        Delivery(const Delivery &) = delete;
        Delivery &operator=(const Delivery &) = delete;

    private:
        bool m_input;
        QPointer<QWindow> m_previousWindow;
    };
    // True while a press, a release, a key or a shortcut is being delivered.
    static bool handlingInput();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    bool m_active = false;
};
