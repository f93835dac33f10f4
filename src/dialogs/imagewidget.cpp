/*
 * Shows an image at an adjustable zoom, with a four-point quad over it that the mouse can reshape.
 * Image and quad are kept in image pixels: toWidget scales points for hit tests and painting, and
 * mouseMoveEvent divides by m_zoom to get back. A press stores the handle found by hitTest, moves
 * drag that corner and report the quad's box, and a release ends the drag. While the space bar is
 * held, a left drag pans through scrollChange and the wheel zooms.
 */
#include "dialogs/imagewidget.h"

#include "platform/userprompt.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Quad point index for each corner hit code.
int cornerIndex(int hit)
{
    switch (hit) {
    case ImageWidget::HitPoint0:
        return 0;
    case ImageWidget::HitPoint1:
        return 1;
    case ImageWidget::HitPoint2:
        return 2;
    case ImageWidget::HitPoint3:
        return 3;
    default:
        // Also the answer for a hit inside the quad, so a drag that starts there moves no corner.
        return -1;
    }
}

QPolygon clearedQuad()
{
    // Four points at the origin rather than an empty polygon: the corners still exist and can be
    // dragged out of the image's top left again.
    return QPolygon(QVector<QPoint>(4, QPoint(0, 0)));
}

} // namespace

ImageWidget::ImageWidget(QWidget *parent)
    : QLabel(parent)
    , m_quad(clearedQuad())
{
    setMouseTracking(true);
    // Without keyboard focus the Delete and Space keys would not arrive here.
    setFocusPolicy(Qt::StrongFocus);
    m_menu = new QMenu(this);
    connect(m_menu->addAction(tr("Delete")), &QAction::triggered, this, &ImageWidget::clearQuad);
    connect(m_menu->addAction(tr("Save")), &QAction::triggered, this, &ImageWidget::saveImage);
}

ImageWidget::~ImageWidget() = default;

void ImageWidget::setImage(const QImage &image)
{
    m_image = image;
    // The minimum size follows the zoomed image, so a surrounding scroll area knows how far to
    // scroll.
    setMinimumSize(int(m_image.width() * m_zoom), int(m_image.height() * m_zoom));
    update();
}

void ImageWidget::setPolygon(const QPolygon &quad)
{
    m_quad = quad;
    update();
}

void ImageWidget::setEditable(bool editable)
{
    m_editable = editable;
    update();
}

void ImageWidget::setZoom(double zoom)
{
    // NaN would pass through std::clamp unchanged and spoil the later scaling.
    if (!std::isfinite(zoom))
        return;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Sets the same image again to recompute the minimum size and repaint.
    setImage(m_image);
}

QPoint ImageWidget::toWidget(const QPoint &imagePoint) const
{
    // Rounded to the nearest pixel: 3 at zoom 1.5 is 4.5 and becomes 5.
    return QPoint(int(std::lround(imagePoint.x() * m_zoom)),
                  int(std::lround(imagePoint.y() * m_zoom)));
}

int ImageWidget::hitTest(const QPoint &widgetPoint)
{
    // Corners are tried in this order and the first within reach wins where they overlap. The
    // entries of codes must stay in step with it.
    static const int order[] = { 0, 3, 1, 2 };
    static const int codes[] = { HitPoint0, HitPoint3, HitPoint1, HitPoint2 };
    for (int i = 0; i < 4; ++i) {
        if (order[i] >= m_quad.size())
            continue;
        const QPoint p = toWidget(m_quad[order[i]]);
        // Measured in widget pixels, so a corner is equally easy to grab at any zoom. The cursor
        // is set here for corners only; callers set it for the other results.
        if (std::hypot(double(p.x() - widgetPoint.x()), double(p.y() - widgetPoint.y())) < 6.0) {
            setCursor(Qt::CrossCursor);
            return codes[i];
        }
    }
    QPolygon scaled;
    for (const QPoint &p : m_quad)
        scaled << toWidget(p);
    return scaled.containsPoint(widgetPoint, Qt::OddEvenFill) ? HitInside : HitNone;
}

void ImageWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = hitTest(event->pos());
    if (m_spaceHeld) {
        setCursor(Qt::ClosedHandCursor);
        // Global coordinates, because the widget itself moves under the mouse while it is
        // scrolled.
        m_lastGlobalX = event->globalX();
        m_lastGlobalY = event->globalY();
    } else if (hit == HitNone) {
        setCursor(Qt::ArrowCursor);
    } else {
        m_dragging = true;
        m_handle = hit;
    }
}

void ImageWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_editable)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        const int hit = hitTest(event->pos());
        if (hit == HitNone)
            setCursor(Qt::ArrowCursor);
        else if (hit == HitInside)
            setCursor(Qt::OpenHandCursor);
        return;
    }
    if (m_dragging) {
        const QPoint to(int(std::lround(event->pos().x() / m_zoom)),
                        int(std::lround(event->pos().y() / m_zoom)));
        const int corner = cornerIndex(m_handle);
        if (corner >= 0 && corner < m_quad.size()) {
            // The move is tried on a copy and dropped if the box gets too small. The box counts
            // both edge pixels: corners at x 10 and 19 give width 10, the smallest accepted.
            QPolygon moved = m_quad;
            moved[corner] = to;
            const QRect box = moved.boundingRect();
            if (box.width() > 9 && box.height() > 9)
                m_quad = moved;
        }
    } else if (m_spaceHeld) {
        // The distance since the last move, not since the press, so the receiver has to add it to
        // its position.
        emit scrollChange(event->globalX() - m_lastGlobalX, event->globalY() - m_lastGlobalY);
        m_lastGlobalX = event->globalX();
        m_lastGlobalY = event->globalY();
    }
    update();
    const QRect box = m_quad.boundingRect();
    emit roiRectChange(box.width(), box.height());
}

void ImageWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void ImageWidget::wheelEvent(QWheelEvent *event)
{
    if (!m_spaceHeld) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    // Steps multiply: from 1.0 one step up and one down give 1.1 and then 0.99. setZoom keeps the
    // limits.
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.1 : 0.9));
    event->accept();
}

void ImageWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        clearQuad();
    else if (event->key() == Qt::Key_Space)
        m_spaceHeld = true;
}

void ImageWidget::keyReleaseEvent(QKeyEvent *event)
{
    // A held key repeats as release and press pairs; ignoring the repeated releases keeps the
    // space mode on.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        m_spaceHeld = false;
}

void ImageWidget::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect source = imageAreaOf(event->rect());
    if (!source.isEmpty()) {
        // Through the painter's scale: only the exposed pixels are sampled.
        painter.save();
        painter.scale(m_zoom, m_zoom);
        painter.drawImage(QRectF(source), m_image, QRectF(source));
        painter.restore();
    }
    if (!m_editable)
        return;
    QPen pen(Qt::red);
    // Width 0 with a cosmetic pen draws a line one pixel wide whatever the scale.
    pen.setWidth(0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    QPolygon onScreen;
    for (const QPoint &p : m_quad)
        onScreen << toWidget(p);
    const QRect box = m_quad.boundingRect();
    if (box.width() != 0 && box.height() != 0)
        painter.drawPolygon(onScreen, Qt::OddEvenFill);
    for (const QPoint &p : onScreen)
        painter.fillRect(QRect(p.x() - 3, p.y() - 3, 6, 6), Qt::red);
}

QRect ImageWidget::imageAreaOf(const QRect &widgetArea) const
{
    if (m_image.isNull() || widgetArea.isEmpty())
        return QRect();
    // Whole image pixels that touch the area, a pixel more on each side for
    // the scaling's neighbours.
    const QRectF area(widgetArea);
    // Example at zoom 2: an area from x 10 to 30 covers image pixels 5 to 15, widened to 4 to 16.
    // The intersection then cuts off what lies outside the image.
    const QRect covered(
        QPoint(int(std::floor(area.left() / m_zoom)) - 1, int(std::floor(area.top() / m_zoom)) - 1),
        QPoint(int(std::ceil(area.right() / m_zoom)) + 1,
               int(std::ceil(area.bottom() / m_zoom)) + 1));
    return covered.intersected(m_image.rect());
}

void ImageWidget::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // Offered where the quad is: on a corner or inside it.
    if (hitTest(event->pos()) != HitNone)
        m_menu->exec(event->globalPos());
}

void ImageWidget::clearQuad()
{
    m_quad = clearedQuad();
    update();
}

void ImageWidget::saveImage()
{
    if (m_image.isNull())
        return;
    const QString path
        = UserPrompt::current().fileToSave(tr("Save"), QString(), tr("Images (*.png *.jpg *.bmp)"));
    if (path.isEmpty())
        return;
    // Writes the image in its own size, without zoom or quad; the format follows from the file
    // suffix.
    if (!m_image.save(path))
        UserPrompt::current().warning(tr("Save"),
                                      tr("The image could not be saved to %1.").arg(path));
}
