#include "platform/screenfit.h"

#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// A frame that is not known yet (before the window is on the screen) is
// taken to be a common one: a title bar and a thin border.
QMargins frameOf(const QWidget &window)
{
    const QMargins typical(8, 32, 8, 8);
    const QWindow *handle = window.windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    return QMargins(std::max(known.left(), typical.left()), std::max(known.top(), typical.top()),
                    std::max(known.right(), typical.right()),
                    std::max(known.bottom(), typical.bottom()));
}

} // namespace

void ScreenFit::fit(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins frame = frameOf(window);
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    if (room.isEmpty())
        return;
    // The layout keeps the window at its minimum whatever is asked.
    window.resize(window.size().boundedTo(room.size()));
    QRect placed = window.geometry();
    placed.moveLeft(
        std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
    placed.moveTop(
        std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
    if (placed != window.geometry())
        window.setGeometry(placed);
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    // Not when a minimised dialog comes back: it keeps what it had.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isWindow())
            fit(*dialog);
    }
    return QObject::eventFilter(watched, event);
}
