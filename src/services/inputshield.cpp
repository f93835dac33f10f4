#include "services/inputshield.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The window an input event is for: real input reaches the window first, and
// input sent straight to a widget counts for the widget's window.
const QWindow *targetWindow(const QObject *receiver)
{
    if (receiver->isWindowType())
        return static_cast<const QWindow *>(receiver);
    if (receiver->isWidgetType())
        return static_cast<const QWidget *>(receiver)->window()->windowHandle();
    return nullptr;
}

} // namespace

InputShield::InputShield()
{
    for (QWindow *window : QGuiApplication::allWindows())
        m_windows.append(window);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InputShield::~InputShield()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool InputShield::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        // Sent to the shortcut's owner, not to a window.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: {
        const QWindow *target = targetWindow(watched);
        if (!target)
            return false;
        for (const QPointer<QWindow> &window : m_windows) {
            if (window == target)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}
