#include "canvas/svgview.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

// The cursor pictures live in this static library; without an explicit
// initialisation the linker may drop them.
static void initCanvasCursors()
{
    Q_INIT_RESOURCE(canvascursors);
}

namespace {

QCursor imageCursor(const char *resource, int hotX, int hotY)
{
    static const bool initialised = [] {
        initCanvasCursors();
        return true;
    }();
    Q_UNUSED(initialised)
    const QImage image(QString::fromLatin1(resource));
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

} // namespace

void CSVGView::setCursorCode(int code)
{
    switch (code) {
    case 0:
        setCursor(Qt::ArrowCursor);
        break;
    case 1:
        setCursor(imageCursor(":/images/drawcursor.png", 10, 10));
        break;
    case 4:
        setCursor(imageCursor(":/images/movecursor.png", 12, 12));
        break;
    case 5:
        setCursor(imageCursor(":/images/hand_open.png", 12, 12));
        break;
    case 6:
        setCursor(imageCursor(":/images/select.png", 8, 8));
        break;
    case 7:
        setCursor(imageCursor(":/images/hand_close.png", 12, 12));
        break;
    case 8:
        setCursor(imageCursor(":/images/drawcopy.png", 12, 12));
        break;
    case 9:
        setCursor(Qt::SizeHorCursor);
        break;
    case 10:
        setCursor(Qt::SizeVerCursor);
        break;
    case 11:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case 12:
        setCursor(Qt::SizeFDiagCursor);
        break;
    default:
        break;
    }
}
