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
    case CSVGDocument::CursorArrow:
        setCursor(Qt::ArrowCursor);
        break;
    case CSVGDocument::CursorDraw:
        setCursor(imageCursor(":/images/drawcursor.png", 10, 10));
        break;
    case CSVGDocument::CursorMove:
        setCursor(imageCursor(":/images/movecursor.png", 12, 12));
        break;
    case CSVGDocument::CursorOpenHand:
        setCursor(imageCursor(":/images/hand_open.png", 12, 12));
        break;
    case CSVGDocument::CursorSelect:
        setCursor(imageCursor(":/images/select.png", 8, 8));
        break;
    case CSVGDocument::CursorClosedHand:
        setCursor(imageCursor(":/images/hand_close.png", 12, 12));
        break;
    case CSVGDocument::CursorDrawCopy:
        setCursor(imageCursor(":/images/drawcopy.png", 12, 12));
        break;
    case CSVGDocument::CursorSizeHorizontal:
        setCursor(Qt::SizeHorCursor);
        break;
    case CSVGDocument::CursorSizeVertical:
        setCursor(Qt::SizeVerCursor);
        break;
    case CSVGDocument::CursorSizeBackDiagonal:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case CSVGDocument::CursorSizeForwardDiagonal:
        setCursor(Qt::SizeFDiagCursor);
        break;
    default:
        break;
    }
}
