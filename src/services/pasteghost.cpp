#include "services/pasteghost.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Whether two boxes overlap, edges included: the box of a straight outline
// has no width or no height and still shows.
bool meets(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom()
        && b.top() <= a.bottom();
}

// Segments are handed to the painter in batches of this many.
constexpr int kSegmentBatch = 4096;

} // namespace

CPasteGhost::CPasteGhost(const std::vector<QPainterPath> &outlines)
{
    // One entry per closed or open run of the outlines, so that the picture
    // of a part of a large copy draws only what lies in that part, even when
    // the copy is one group of thousands of pieces.
    for (const QPainterPath &outline : outlines) {
        QPainterPath run;
        const int count = outline.elementCount();
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element e = outline.elementAt(i);
            if (e.isMoveTo()) {
                if (run.elementCount() > 1)
                    m_subpaths.push_back({ run, run.controlPointRect() });
                run = QPainterPath(e);
            } else if (e.isLineTo()) {
                run.lineTo(e);
            } else if (e.isCurveTo() && i + 2 < count) {
                run.cubicTo(e, outline.elementAt(i + 1), outline.elementAt(i + 2));
                i += 2;
            }
        }
        if (run.elementCount() > 1)
            m_subpaths.push_back({ run, run.controlPointRect() });
    }
    for (const Subpath &subpath : m_subpaths)
        m_box = m_box.isNull() ? subpath.box : m_box.united(subpath.box);
    QPen outlinePen = pen();
    outlinePen.setWidth(0);
    setPen(outlinePen);
}

void CPasteGhost::moveCentreTo(const QPointF &point)
{
    setPos(point - m_box.center());
}

QRectF CPasteGhost::boundingRect() const
{
    const double half = pen().widthF() / 2.0;
    return m_box.adjusted(-half, -half, half, half);
}

QPainterPath CPasteGhost::shape() const
{
    // The box: the outline itself would be stroked for every hit test.
    QPainterPath box;
    box.addRect(boundingRect());
    return box;
}

void CPasteGhost::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_subpaths.empty())
        return;
    const QTransform toDevice = painter->worldTransform();
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible()) {
        // A turned view: drawn as it is, without a picture.
        painter->setPen(pen());
        for (const Subpath &subpath : m_subpaths)
            painter->drawPath(subpath.path);
        return;
    }
    const QPaintDevice *device = painter->device();
    const QRectF deviceRect(0.0, 0.0, device->width(), device->height());
    const QTransform toItem = toDevice.inverted();
    const QRectF shown = toItem.mapRect(deviceRect);
    // A pixel more on every side: the box of a straight outline has no
    // width or no height.
    const double onePixel = 1.0 / std::abs(toDevice.m11());
    const QRectF box = boundingRect().adjusted(-onePixel, -onePixel, onePixel, onePixel);
    const QRectF needed = shown & box;
    if (needed.isEmpty())
        return;

    const QTransform scale = QTransform::fromScale(toDevice.m11(), toDevice.m22());
    const double width = pen().widthF();
    const double penPixels = width > 0.0 ? std::max(1.0, width * std::abs(toDevice.m11())) : 1.0;
    if (m_picture.isNull() || scale != m_pictureScale || penPixels != m_picturePen
        || !m_pictureArea.contains(needed)) {
        // Half a view more on every side, so that the next moves of a ghost
        // larger than the view still find what they show in the picture.
        const QRectF area = needed.adjusted(-shown.width() / 2, -shown.height() / 2,
                                            shown.width() / 2, shown.height() / 2)
            & box;
        drawPicture(scale, area, penPixels);
    }
    const int pad = int(std::ceil(m_picturePen)) + 2;
    const QPointF corner = scale.mapRect(m_pictureArea).topLeft()
        + QPointF(toDevice.dx() - pad, toDevice.dy() - pad);
    painter->save();
    painter->resetTransform();
    painter->drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), m_picture);
    painter->restore();
}

void CPasteGhost::drawPicture(const QTransform &scale, const QRectF &area, double penPixels)
{
    ++m_picturesDrawn;
    m_pictureScale = scale;
    m_pictureArea = area;
    m_picturePen = penPixels;
    const QRectF deviceArea = scale.mapRect(area);
    const int pad = int(std::ceil(penPixels)) + 2;
    m_picture = QImage(int(std::ceil(deviceArea.width())) + 2 * pad,
                       int(std::ceil(deviceArea.height())) + 2 * pad,
                       QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(Qt::transparent);

    QPainter painter(&m_picture);
    QPen linePen = pen();
    linePen.setCosmetic(true);
    // A one-pixel line takes the painter's fastest road.
    linePen.setWidthF(penPixels > 1.0 ? penPixels : 0.0);
    painter.setPen(linePen);
    const QTransform toPicture
        = scale * QTransform::fromTranslate(pad - deviceArea.left(), pad - deviceArea.top());
    QVector<QLineF> segments;
    segments.reserve(kSegmentBatch + 64);
    for (const Subpath &subpath : m_subpaths) {
        if (!meets(subpath.box, area))
            continue;
        for (const QPolygonF &polygon : subpath.path.toSubpathPolygons(toPicture)) {
            for (int i = 1; i < polygon.size(); ++i)
                segments.append(QLineF(polygon.at(i - 1), polygon.at(i)));
        }
        if (segments.size() >= kSegmentBatch) {
            painter.drawLines(segments);
            segments.clear();
        }
    }
    painter.drawLines(segments);
}
