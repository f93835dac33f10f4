// Painting of shapes for the cutter's operator: not the SVG styling of a
// design, but every outline as a thin line whose colour tells its state, the
// position colour and name of each piece, and on screen the marks of picked
// points and open outline ends.

#include "model/svgelementshape.h"

#include "document/svgdocument.h"
#include "document/svgmarkers.h"
#include "document/toolnumbers.h"
#include "geometry/clipregion.h"
#include "geometry/pixelstroke.h"
#include "model/outlinewidthpass.h"
#include "model/svgconfig.h"
#include "model/svgelementimage.h"
#include "model/svgfrozenshape.h"
#include "platform/cancellation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainter>

#include <set>
#include <tuple>

// QPointF equality is fuzzy: the points of a closed outline compare equal
// despite rounding.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Elements that draw nothing of their own but paint their shape children:
// the containers, and a text and its runs.
bool isContainerTag(quint16 tagId)
{
    return CSVGElementTag::isContainer(tagId) || tagId == CSVGElementTag::Text
        || CSVGElementTag::isTextSpan(tagId);
}

// A JSON member as text; numbers without a fraction read as integers ("1000").
QString jsonText(const QJsonValue &value)
{
    return value.toVariant().toString();
}

// The "PositionColor" entry of the position id; without one, the last entry
// of the document's custom positions with that id.
QJsonObject positionEntry(const CSVGDocument *document, const QString &positionId)
{
    QJsonObject entry = CSVGConfig::value(QStringLiteral("PositionColor"))
                            .toJsonObject()
                            .value(positionId)
                            .toObject();
    if (entry.isEmpty() && document) {
        const QString idName = QStringLiteral("id");
        for (const QJsonValue &item : document->customPositions()) {
            const QJsonObject custom = item.toObject();
            if (jsonText(custom.value(idName)) == positionId)
                entry = custom;
        }
    }
    return entry;
}

QColor outlineColour(bool tearLine, bool overlapping, bool pickedInPickTool, bool selected)
{
    if (tearLine)
        return Qt::gray;
    if (overlapping || pickedInPickTool)
        return Qt::red;
    if (selected)
        return QColor(128, 0, 255, 255);
    return Qt::black;
}

// The outline pen: on screen the setting "LineWidth" in device pixels at
// any zoom, printed Qt's one-pixel hairline. Cosmetic, so that the width is
// taken in device pixels whatever the painter's scale.
QPen outlinePenFrom(QPen pen, const QColor &colour, bool screen)
{
    pen.setColor(colour);
    pen.setCosmetic(true);
    pen.setWidthF(screen ? CSVGOutlineWidthPass::width() : 0.0);
    return pen;
}

// A piece smaller than this many device pixels each way is drawn as the
// block its stroke would cover: its curves would only fill those pixels.
constexpr double kTinyPiecePixels = 3.0;

// Whether the painter draws pixels (an image, a pixmap, a widget), as
// opposed to recording or printing what it is given.
bool drawsPixels(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device)
        return false;
    const int type = device->devType();
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
}

// The device pixels a painter that draws pixels may draw: its clip, else
// its whole device.
QRect drawableArea(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    const QRect whole(0, 0, device->width(), device->height());
    if (!painter.hasClipping())
        return whole;
    return painter.transform().mapRect(painter.clipBoundingRect()).toAlignedRect() & whole;
}

// Strokes the outline, given in the painter's units. Qt draws a pen wider
// than a pixel by building the outline of the whole stroke and filling it;
// for a curved outline that crosses itself, or for many pieces in one path,
// that fill has thousands of edges on each scan line. Flattened in device
// space and drawn as separate segments, the same line costs a fraction; an
// outline of many segments over few pixels (a heavily curved piece seen
// small) is stroked pixel by pixel instead, which costs what its pixels do.
void strokeOutline(QPainter &painter, const QPainterPath &outline, const QTransform &toPainter,
                   const QPen &pen)
{
    if (outline.isEmpty())
        return;
    // Only the pen and the transformation change: put back by hand, which
    // costs less per piece than saving the whole painter state.
    const QPen penBefore = painter.pen();
    const QTransform transformBefore = painter.transform();
    painter.setPen(pen);
    const QTransform toDevice = toPainter * painter.transform();
    const QRectF box = toDevice.mapRect(outline.controlPointRect());
    if (pen.widthF() > 1.0 && box.width() < kTinyPiecePixels && box.height() < kTinyPiecePixels) {
        const double half = pen.widthF() / 2.0;
        painter.resetTransform();
        painter.fillRect(box.adjusted(-half, -half, half, half), pen.color());
    } else if (pen.widthF() > 1.0) {
        const double reach = std::ceil(pen.widthF() / 2.0) + 1.0;
        const bool pixels = drawsPixels(painter);
        const QRect area = pixels
            ? box.adjusted(-reach, -reach, reach, reach).toAlignedRect() & drawableArea(painter)
            : QRect();
        thread_local PixelStroker stroker;
        // Every element of the outline is one segment at least.
        if (pixels && PixelStroker::pays(QRectF(area), outline.elementCount())
            && stroker.begin(area, pen.color(), pen.widthF(),
                             painter.testRenderHint(QPainter::Antialiasing))) {
            stroker.addPath(outline, toDevice);
            stroker.end(painter);
        } else if (!pixels || !area.isEmpty()) {
            QVector<QLineF> lines;
            for (const QPolygonF &polygon : outline.toSubpathPolygons(toDevice)) {
                for (int i = 1; i < polygon.size(); ++i)
                    lines.append(QLineF(polygon.at(i - 1), polygon.at(i)));
            }
            painter.resetTransform();
            painter.drawLines(lines);
        }
    } else {
        painter.setTransform(toPainter, true);
        painter.drawPath(outline);
    }
    painter.setTransform(transformBefore);
    painter.setPen(penBefore);
}

// The part of the painter's area, in its units, where something drawn at
// the box could show: null when the painter draws everywhere.
QRectF drawnArea(const QPainter &painter, double marginPixels)
{
    if (!painter.hasClipping())
        return QRectF();
    const QTransform toDevice = painter.transform();
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    if (!(scale > 0.0))
        return QRectF();
    const double margin = marginPixels / scale;
    return painter.clipBoundingRect().adjusted(-margin, -margin, margin, margin);
}

// The square of side s centred on the device point.
QRectF square(const QPointF &centre, double side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

// The handles of the markers of the element or its parent: picked ones red,
// control points green diamonds, the others blue.
void paintHandles(QPainter &painter, const CSVGMarkerSet &markers, const CSVGElement *element,
                  const QTransform &toDevice)
{
    // The picks on this element or its parent, looked up per handle without
    // a search of the whole list: a large picked outline paints in linear time.
    std::set<std::tuple<const CSVGElement *, double, double>> picked;
    for (const CSVGHandle &p : markers.pickedHandles()) {
        if (p.element == element || (p.element && p.element == element->parent()))
            picked.emplace(p.element, p.position.x(), p.position.y());
    }
    const auto isPicked = [&picked](const CSVGHandle &handle) {
        // Exactly the same place, not Qt's fuzzy equality.
        return !picked.empty()
            && picked.count({ handle.element, handle.position.x(), handle.position.y() }) > 0;
    };
    // The parent's marker was made before its children's.
    const CSVGElement *const owners[] = { element->parent(), element };
    for (const CSVGElement *owner : owners) {
        const CSVGMarker *marker = owner ? markers.markerOf(owner) : nullptr;
        if (!marker)
            continue;
        for (const CSVGHandle &handle : marker->handles()) {
            const QPointF at = toDevice.map(handle.position);
            if (isPicked(handle)) {
                painter.fillRect(square(at, 6), Qt::red);
            } else if (handle.sub != -1) {
                QPainterPath diamond;
                diamond.addPolygon(QPolygonF({ at + QPointF(-3, 0), at + QPointF(0, -3),
                                               at + QPointF(3, 0), at + QPointF(0, 3) }));
                painter.fillPath(diamond, QBrush(Qt::green));
            } else {
                painter.fillRect(square(at, 6), Qt::blue);
            }
        }
    }
}

// The guide lines of the element's markers with blue squares at their ends.
void paintArms(QPainter &painter, const CSVGMarkerSet &markers, const CSVGElement *element,
               const QTransform &toDevice)
{
    if (const CSVGMarker *marker = markers.markerOf(element)) {
        for (const CSVGMarkerArm &arm : marker->arms()) {
            const QPointF from = toDevice.map(arm.line.p1());
            const QPointF to = toDevice.map(arm.line.p2());
            painter.fillRect(square(from, 6), Qt::blue);
            painter.fillRect(square(to, 6), Qt::blue);
            painter.drawLine(from, to);
        }
    }
}

// Keeps the painter's transformation and clip from leaking into whatever the
// painter draws next (a clip path or an image's placement change them); the
// opacity set by the position fill carries on as it would without a clip.
class PainterStateScope
{
public:
    explicit PainterStateScope(QPainter &painter)
        : m_painter(painter)
    {
    }
    ~PainterStateScope()
    {
        if (!m_saved)
            return;
        const double opacity = m_painter.opacity();
        m_painter.restore();
        m_painter.setOpacity(opacity);
    }
    PainterStateScope(const PainterStateScope &) = delete;
    PainterStateScope &operator=(const PainterStateScope &) = delete;

    void save()
    {
        if (m_saved)
            return;
        m_painter.save();
        m_saved = true;
    }

private:
    QPainter &m_painter;
    bool m_saved = false;
};

// The bitmap, drawn in its own coordinates (the painter takes toPainter on
// for it and keeps it), stretched over place and shown only inside clip
// (painter units; none when empty). The canvas does not wait for a large
// picture to be decoded: its place shows in grey meanwhile (no bitmap).
void drawPicture(QPainter &painter, const QTransform &toPainter, const QRectF &place,
                 const QPainterPath &clip, const QImage *bitmap)
{
    if (!clip.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    painter.setWorldTransform(toPainter, true);
    if (!bitmap)
        painter.fillRect(place, QColor(232, 232, 232));
    else if (!bitmap->isNull())
        painter.drawImage(place, *bitmap);
}

} // namespace

namespace {

// Where the outline ends, as pointAtPercent(1) finds it but without measuring
// every curve of the path on each paint (a trailing move draws nothing).
QPointF lastDrawnPoint(const QPainterPath &path)
{
    int last = path.elementCount() - 1;
    while (last > 0 && path.elementAt(last).isMoveTo())
        --last;
    return path.elementAt(last);
}

} // namespace

void CSVGElementShape::paintFrozen(QPainter &painter, const CSVGFrozenShape &shape,
                                   const CSVGMatrix &matrix)
{
    CSVGMatrix placement = matrix;
    placement.multiply(shape.matrix());
    const QTransform toPainter = placement.toQTransform();
    // As paint() strokes the element: under a clip the outline the cut cuts,
    // in the document's coordinates.
    const bool picture = shape.isPicture();
    QPainterPath stroked;
    QTransform strokedToPainter = picture ? QTransform() : toPainter;
    if (shape.clippedOutline()) {
        stroked = *shape.clippedOutline();
        if (stroked.isEmpty())
            return;
        const QTransform documentToPainter = matrix.toQTransform();
        strokedToPainter = picture ? documentToPainter * toPainter.inverted() : documentToPainter;
    } else {
        // Painting keeps a converted form of a path in the data its copies
        // share: the element's own path is painted through a copy, so that
        // nothing this thread makes stays with the element (or races with
        // the element's painting on its own thread).
        stroked.addPath(shape.path());
        stroked.setFillRule(shape.path().fillRule());
    }
    PainterStateScope state(painter);
    if (picture) {
        state.save();
        drawPicture(painter, toPainter, shape.picturePlace(),
                    shape.pictureClip() ? matrix.toQTransform().map(*shape.pictureClip())
                                        : QPainterPath(),
                    shape.bitmap());
    }
    strokeOutline(painter, stroked, strokedToPainter,
                  outlinePenFrom(painter.pen(),
                                 outlineColour(shape.hasTearLine(), false, false, false), false));
}

bool CSVGElementShape::isHidden()
{
    // Asked for every piece drawn: the names are looked up once.
    static const int visibilityId = CSVGConfig::attributeId(QStringLiteral("visibility"));
    static const int displayId = CSVGConfig::attributeId(QStringLiteral("display"));
    const StyleMap &style = computedStyle();
    if (style.value(displayId) == QLatin1String("none"))
        return true;
    // Visibility is inherited and a child may undo it: a container shows
    // whatever its children show.
    if (isPaintContainer() && !pathHoldsChildren())
        return false;
    const QString &visibility = style.value(visibilityId);
    return visibility == QLatin1String("hidden") || visibility == QLatin1String("collapse");
}

bool CSVGElementShape::isPaintContainer() const
{
    return isContainerTag(tagId());
}

std::vector<CSVGElementShape *> CSVGElementShape::childrenInPaintOrder()
{
    std::vector<std::pair<double, CSVGElementShape *>> children;
    for (CSVGElement *child : childElements()) {
        if (CSVGElementShape *shape = drawnChild(child)) {
            const CSVGRect b = shape->bounds();
            children.emplace_back(b.width * b.height, shape);
        }
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const auto &l, const auto &r) { return l.first > r.first; });
    std::vector<CSVGElementShape *> ordered;
    ordered.reserve(children.size());
    for (const auto &child : children)
        ordered.push_back(child.second);
    return ordered;
}

void CSVGElementShape::paint(QPainter &painter, const CSVGMatrix &matrix, bool selected,
                             bool overlapping, bool screen, bool inner)
{
    setNeedsUpdate(false);

    CSVGElementShape *up = fromElement(parent());
    if (isHidden() || (up && !up->drawnChild(this)))
        return;

    if (isPaintContainer()) {
        // Each piece of a layer is drawn, or passed over, on its own: only
        // what may show in the painter's area is drawn. Labels reach out of
        // their piece by the width of their text.
        CSVGDocument *doc = document();
        const bool labels = !doc || doc->isShowComment();
        const QRectF area = drawnArea(painter, labels ? 400.0 : 16.0);
        const QTransform placed = matrix.toQTransform();
        bool first = true;
        for (CSVGElementShape *child : childrenInPaintOrder()) {
            // A picture painted off the window's thread for someone who has gone.
            if (Cancellation::requested())
                return;
            const bool inner = !first;
            first = false;
            if (!area.isNull() && !area.intersects(placed.mapRect(child->bounds().toQRectF())))
                continue;
            child->paint(painter, matrix, selected, overlapping, screen, inner);
        }
        return;
    }

    CSVGMatrix placement = matrix;
    placement.multiply(ctm());
    const QTransform toPainter = placement.toQTransform();

    updateGeometry();

    // The outline stroked, and the transformation into the painter's units
    // as they stand when it is stroked (an image's placement is applied to
    // the painter by then). Under a clip it is the outline the cut cuts: the
    // clip's region in the document, mapped as matrix maps the document.
    auto *image
        = tagId() == CSVGElementTag::Image ? qobject_cast<CSVGElementImage *>(this) : nullptr;
    QPainterPath stroked = m_drawnOutline;
    QTransform strokedToPainter = image ? QTransform() : toPainter;
    ClipRegion clip;
    const bool clipped = clipRegion(clip);
    if (clipped) {
        stroked = clip.limit(ctm().toQTransform().map(m_drawnOutline), ClipTolerance);
        // Hidden whole by its clip: neither drawn nor cut.
        if (stroked.isEmpty())
            return;
        const QTransform documentToPainter = matrix.toQTransform();
        strokedToPainter = image ? documentToPainter * toPainter.inverted() : documentToPainter;
    }

    PainterStateScope state(painter);

    // Handles and guide lines are in document coordinates, drawn through the
    // painter's transformation as it is before an image's placement.
    const QTransform sceneToDevice = painter.transform();
    if (image) {
        state.save();
        const QRectF place(image->x(), image->y(), m_localBounds.width, m_localBounds.height);
        drawPicture(painter, toPainter, place,
                    clipped ? matrix.toQTransform().map(clip.toPath()) : QPainterPath(),
                    screen ? image->imageIfDecoded() : &image->image());
    }
    // The outline in the painter's units, made only where it is needed: a
    // heavy outline is stroked straight from its own coordinates.
    QPainterPath mapped;
    bool isMapped = false;
    const auto outlineInPainter = [&]() -> const QPainterPath & {
        if (!isMapped) {
            mapped = strokedToPainter.isIdentity() ? stroked : strokedToPainter.map(stroked);
            isMapped = true;
        }
        return mapped;
    };

    CSVGDocument *doc = document();
    const bool pickedInPickTool
        = !m_pickedPoints.isEmpty() && doc && doc->currentTool() == Tool::DeleteFeature;
    const QPen outlinePen = outlinePenFrom(
        painter.pen(), outlineColour(hasTearLine(), overlapping, pickedInPickTool, selected),
        screen);

    const bool positionColour = !doc || doc->isPositionColor();
    const bool showComment = !doc || doc->isShowComment();
    if (positionColour || showComment) {
        // No style holds it: the stored value, found by its registered id.
        static const int positionIdId = CSVGConfig::attributeId(QStringLiteral("position_id"));
        const QString positionId = storedAttribute(positionIdId);
        if (!positionId.isEmpty() && positionId != QLatin1String("-1")) {
            const QJsonObject entry = positionEntry(doc, positionId);
            if (positionColour) {
                const QColor fill = inner
                    ? QColor(Qt::white)
                    : CSVGConfig::color(jsonText(entry.value(QStringLiteral("color"))));
                // Left at 0.8 on purpose: the outline is drawn through it too.
                painter.setOpacity(0.8);
                painter.fillPath(outlineInPainter(), QBrush(fill));
            }
            if (showComment && !inner) {
                const QString name = jsonText(entry.value(QStringLiteral("name")));
                painter.save();
                const QPointF centre = outlineInPainter().boundingRect().center();
                const QTransform toDevice = painter.transform();
                painter.setTransform(QTransform());
                const QPointF at = toDevice.map(centre);
                QFont font = painter.font();
                font.setPointSize(
                    std::max(1, CSVGConfig::value(QStringLiteral("TextWidth")).toInt()));
                painter.setFont(font);
                const QFontMetrics metrics = painter.fontMetrics();
                const int w = metrics.horizontalAdvance(name);
                const int h = metrics.height();
                const QRectF label(at.x() - w * 0.5, at.y() - 2, w + 5, h + 5);
                painter.setOpacity(1.0);
                QRect covered;
                painter.drawText(label.toRect(), 0, name, &covered);
                m_labelRect = toDevice.inverted().mapRect(QRectF(covered));
                painter.restore();
            }
        }
    }

    strokeOutline(painter, stroked, strokedToPainter, outlinePen);

    if (!doc || !screen)
        return;

    // The move-point tool shows the handles of the markers; the pick tool
    // shows its picks only by the red outline; the other point tools show the
    // outline points. An open outline shows its ends.
    const int tool = doc->currentTool();
    const bool marksPoints
        = CSVGDocument::isPickTool(tool) && selected && tool != Tool::DeleteFeature;
    QPointF start;
    QPointF end;
    bool openEnds = false;
    if (tagId() != CSVGElementTag::Textcontent && tagId() != CSVGElementTag::Tref
        && m_path.elementCount() >= 1) {
        const QTransform own = image ? QTransform() : toPainter;
        start = own.map(QPointF(m_path.elementAt(0)));
        end = own.map(lastDrawnPoint(m_path));
        openEnds = !(m_path.elementCount() >= 3 && start == end);
    }
    // Most pieces show no marks: no painter state is saved for them.
    if (!marksPoints && !openEnds && tool != Tool::PathContinuation)
        return;

    // Marks are a fixed number of device pixels at any zoom.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QTransform toDevice = painter.transform();
    painter.setTransform(QTransform());

    if (marksPoints && tool == Tool::MovePoint) {
        paintHandles(painter, doc->markerSet(), this, sceneToDevice);
    } else if (marksPoints) {
        QPolygonF points = pathToPolygon(outlineInPainter());
        if (points.size() > 1 && points.first() == points.last())
            points.removeLast();
        std::vector<bool> picked(static_cast<std::size_t>(points.size()), false);
        for (int index : qAsConst(m_pickedPoints)) {
            if (index >= 0 && index < points.size())
                picked[static_cast<std::size_t>(index)] = true;
        }
        for (int i = 0; i < points.size(); ++i) {
            const QRectF mark = square(toDevice.map(points.at(i)), i == 0 ? 10 : 6);
            painter.fillRect(mark, picked[static_cast<std::size_t>(i)] ? Qt::red : Qt::blue);
        }
    }

    if (openEnds) {
        painter.fillRect(square(toDevice.map(start), 8), Qt::red);
        painter.fillRect(square(toDevice.map(end), 8), Qt::red);
    }

    if (tool == Tool::PathContinuation)
        paintArms(painter, doc->markerSet(), this, sceneToDevice);
    painter.restore();
}
