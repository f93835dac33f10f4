#include "services/inputshield.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How many input events are being delivered (nested deliveries count each),
// and the window the innermost of them went to.
int s_inputDeliveries = 0;
QPointer<QWindow> s_inputWindow;

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// The window an event is for: real input reaches the window first, and input
// sent straight to a widget counts for the widget's window. Null for other
// receivers (an action, an item inside a window).
QWindow *targetWindow(const QObject *receiver)
{
    if (receiver->isWindowType())
        return const_cast<QWindow *>(static_cast<const QWindow *>(receiver));
    if (receiver->isWidgetType())
        return static_cast<const QWidget *>(receiver)->window()->windowHandle();
    return nullptr;
}

// Whether a shortcut belongs to window: an action through the widgets that
// show it, a shortcut object through its widget.
bool shortcutIn(const QObject *receiver, const QWindow *window)
{
    const auto inWindow = [window](const QWidget *widget) {
        return widget && widget->window()->windowHandle() == window;
    };
    if (const auto *action = qobject_cast<const QAction *>(receiver)) {
        const QList<QWidget *> widgets = action->associatedWidgets();
        return std::any_of(widgets.cbegin(), widgets.cend(), inWindow);
    }
    if (const auto *shortcut = qobject_cast<const QShortcut *>(receiver))
        return inWindow(shortcut->parentWidget());
    return inWindow(qobject_cast<const QWidget *>(receiver));
}

} // namespace

InputShield::Delivery::Delivery(const QObject *receiver, const QEvent *event)
    : m_input(receiver && event && isUserInput(event))
{
    if (!m_input)
        return;
    ++s_inputDeliveries;
    m_previousWindow = s_inputWindow;
    if (QWindow *window = targetWindow(receiver))
        s_inputWindow = window;
}

InputShield::Delivery::~Delivery()
{
    if (!m_input)
        return;
    --s_inputDeliveries;
    s_inputWindow = m_previousWindow;
}

bool InputShield::handlingInput()
{
    return s_inputDeliveries > 0;
}

InputShield::InputShield()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !handlingInput())
        return;
    // A shortcut goes to its action: then the window in front took the keys.
    m_window = s_inputWindow ? s_inputWindow.data() : QGuiApplication::focusWindow();
    if (!m_window)
        return;
    app->installEventFilter(this);
    m_active = true;
}

InputShield::~InputShield()
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && m_active)
        app->removeEventFilter(this);
}

bool InputShield::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        // Sent to the shortcut's owner, not to a window.
        return m_window && shortcutIn(watched, m_window);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return m_window && targetWindow(watched) == m_window;
    default:
        return false;
    }
}
