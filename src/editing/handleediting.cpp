// Direct manipulation of one element's geometry: the point tools' hit tests,
// vertex insertion, direction constraint and handle drags recorded as one
// undo step per drag.

#include "editing/handleediting.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "geometry/plane.h"
#include "model/svgelementpath.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgpathseg.h"

#include <QLineF>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kTyWidgetType = QStringLiteral("tywidgettype");
// Image and group frames never shrink to this size or less (millimetres).
constexpr double kMinimumFrame = 5.0;

bool isLayoutFrame(const CSVGElement *element)
{
    return element->tagId() == CSVGElementTag::G && !element->getAttribute(kTyWidgetType).isEmpty();
}

// The geometry attributes a drag of the element's handles may rewrite.
QStringList recordedAttributes(const CSVGElement *element)
{
    switch (element->tagId()) {
    case CSVGElementTag::Line:
        return { QStringLiteral("x1"), QStringLiteral("y1"), QStringLiteral("x2"),
                 QStringLiteral("y2") };
    case CSVGElementTag::Rect:
        return { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                 QStringLiteral("height") };
    case CSVGElementTag::Circle:
        return { QStringLiteral("cx"), QStringLiteral("cy"), QStringLiteral("r") };
    case CSVGElementTag::Ellipse:
        return { QStringLiteral("cx"), QStringLiteral("cy"), QStringLiteral("rx"),
                 QStringLiteral("ry") };
    case CSVGElementTag::Polyline:
    case CSVGElementTag::Polygon:
        return { QStringLiteral("points") };
    case CSVGElementTag::Path:
        return { QStringLiteral("d") };
    case CSVGElementTag::Image:
    case CSVGElementTag::Text:
        return { QStringLiteral("transform") };
    case CSVGElementTag::G:
        if (isLayoutFrame(element))
            return { QStringLiteral("tyx"), QStringLiteral("tyy"), QStringLiteral("tywidth"),
                     QStringLiteral("tyheight") };
        return { QStringLiteral("transform") };
    default:
        return {};
    }
}

// The target mapped into the element's own user space.
QPointF toUserSpace(const CSVGElement *element, const QPointF &target)
{
    CSVGMatrix inverse = element->ctm();
    return inverse.invert() ? inverse.map(target) : target; // moveHandle checked it
}

// A frame as its four edges; a frame handle moves the edges it names.
struct Frame
{
    double x0;
    double y0;
    double x1;
    double y1;

    // False for an index that is not a frame handle.
    bool moveEdges(int handle, const QPointF &p)
    {
        switch (handle) {
        case 10000:
            x0 = p.x();
            y0 = p.y();
            break;
        case 10001:
            y0 = p.y();
            break;
        case 10002:
            x1 = p.x();
            y0 = p.y();
            break;
        case 10003:
            x1 = p.x();
            break;
        case 10004:
            x1 = p.x();
            y1 = p.y();
            break;
        case 10005:
            y1 = p.y();
            break;
        case 10006:
            x0 = p.x();
            y1 = p.y();
            break;
        case 10007:
            x0 = p.x();
            break;
        default:
            return false;
        }
        return true;
    }
};

// A circle's frame stays a square: a corner keeps the opposite corner, an
// edge keeps the opposite edge and the centre line across it.
bool moveCircleFrame(Frame &f, int handle, const QPointF &p)
{
    const double cx = (f.x0 + f.x1) / 2;
    const double cy = (f.y0 + f.y1) / 2;
    double s = 0;
    switch (handle) {
    case 10000:
        s = std::max(f.x1 - p.x(), f.y1 - p.y());
        f.x0 = f.x1 - s;
        f.y0 = f.y1 - s;
        break;
    case 10002:
        s = std::max(p.x() - f.x0, f.y1 - p.y());
        f.x1 = f.x0 + s;
        f.y0 = f.y1 - s;
        break;
    case 10004:
        s = std::max(p.x() - f.x0, p.y() - f.y0);
        f.x1 = f.x0 + s;
        f.y1 = f.y0 + s;
        break;
    case 10006:
        s = std::max(f.x1 - p.x(), p.y() - f.y0);
        f.x0 = f.x1 - s;
        f.y1 = f.y0 + s;
        break;
    case 10001:
        s = f.y1 - p.y();
        f.y0 = p.y();
        f.x0 = cx - s / 2;
        f.x1 = cx + s / 2;
        break;
    case 10005:
        s = p.y() - f.y0;
        f.y1 = p.y();
        f.x0 = cx - s / 2;
        f.x1 = cx + s / 2;
        break;
    case 10003:
        s = p.x() - f.x0;
        f.x1 = p.x();
        f.y0 = cy - s / 2;
        f.y1 = cy + s / 2;
        break;
    case 10007:
        s = f.x1 - p.x();
        f.x0 = p.x();
        f.y0 = cy - s / 2;
        f.y1 = cy + s / 2;
        break;
    default:
        return false;
    }
    return true;
}

void setNumber(CSVGElement *element, const char *name, double value)
{
    element->setNumberAttribute(QString::fromLatin1(name), value, true);
}

double number(const CSVGElement *element, const char *name)
{
    return element->numberAttribute(QString::fromLatin1(name));
}

void moveLineEnd(CSVGElement *element, int index, QPointF p, bool constrain)
{
    if (index != 0 && index != 1)
        return;
    const char *x = index == 0 ? "x1" : "x2";
    const char *y = index == 0 ? "y1" : "y2";
    if (constrain) {
        const QPointF anchor = index == 0 ? QPointF(number(element, "x2"), number(element, "y2"))
                                          : QPointF(number(element, "x1"), number(element, "y1"));
        p = HandleEditing::constrainDirection(anchor, p);
    }
    setNumber(element, x, p.x());
    setNumber(element, y, p.y());
}

void movePolylinePoint(CSVGElement *element, int index, const QPointF &p, bool constrain)
{
    auto *polyline = qobject_cast<CSVGElementPolyline *>(element);
    if (!polyline)
        return;
    QVector<QPointF> points = polyline->points();
    if (index < 0 || index >= points.size())
        return;
    if (constrain && index >= 1)
        points[index] = HandleEditing::constrainDirection(points.at(index - 1), p);
    else
        points[index] = p;
    element->setAttribute(QStringLiteral("points"), CSVGElementPolyline::pointsText(points), true);
}

void movePathHandle(CSVGElement *element, const CSVGHandle &handle, const QPointF &p)
{
    auto *path = qobject_cast<CSVGElementPath *>(element);
    if (!path)
        return;
    CSVGPathSeg *segment = path->segment(handle.index);
    if (!segment)
        return;
    auto *cubic = segment->type() == CSVGPathSegType::CurvetoCubic
        ? static_cast<CSVGPathSegCurvetoCubic *>(segment)
        : nullptr;
    CSVGPathSeg *nextSegment = path->segment(handle.index + 1);
    auto *next = nextSegment && nextSegment->type() == CSVGPathSegType::CurvetoCubic
        ? static_cast<CSVGPathSegCurvetoCubic *>(nextSegment)
        : nullptr;
    const QPointF end(segment->x, segment->y);
    const QPointF mirrored = 2 * end - p;

    if (handle.sub == 0 || handle.sub == 1) {
        // Control points belong to cubics only; the two on either side of a
        // node stay mirrored through it.
        if (!cubic)
            return;
        if (handle.sub == 0) {
            cubic->x2 = p.x();
            cubic->y2 = p.y();
            if (next) {
                next->x1 = mirrored.x();
                next->y1 = mirrored.y();
            }
        } else {
            if (next) {
                next->x1 = p.x();
                next->y1 = p.y();
            }
            cubic->x2 = mirrored.x();
            cubic->y2 = mirrored.y();
        }
    } else {
        const QPointF shift = p - end;
        segment->x = p.x();
        segment->y = p.y();
        if (cubic) {
            cubic->x1 += shift.x();
            cubic->y1 += shift.y();
            cubic->x2 += shift.x();
            cubic->y2 += shift.y();
        }
    }
    element->setAttribute(QStringLiteral("d"), path->pathData(), true);
}

void moveRectHandle(CSVGElement *element, int index, const QPointF &p)
{
    const double x = number(element, "x");
    const double y = number(element, "y");
    Frame f { x, y, x + number(element, "width"), y + number(element, "height") };
    if (!f.moveEdges(index, p))
        return;
    setNumber(element, "x", f.x0);
    setNumber(element, "y", f.y0);
    setNumber(element, "width", f.x1 - f.x0);
    setNumber(element, "height", f.y1 - f.y0);
}

void moveEllipseHandle(CSVGElement *element, int index, const QPointF &p)
{
    const double cx = number(element, "cx");
    const double cy = number(element, "cy");
    const double rx = number(element, "rx");
    const double ry = number(element, "ry");
    Frame f { cx - rx, cy - ry, cx + rx, cy + ry };
    if (!f.moveEdges(index, p))
        return;
    setNumber(element, "cx", (f.x0 + f.x1) / 2);
    setNumber(element, "cy", (f.y0 + f.y1) / 2);
    setNumber(element, "rx", (f.x1 - f.x0) / 2);
    setNumber(element, "ry", (f.y1 - f.y0) / 2);
}

void moveCircleHandle(CSVGElement *element, int index, const QPointF &p)
{
    const double cx = number(element, "cx");
    const double cy = number(element, "cy");
    const double r = number(element, "r");
    Frame f { cx - r, cy - r, cx + r, cy + r };
    if (!moveCircleFrame(f, index, p))
        return;
    setNumber(element, "cx", (f.x0 + f.x1) / 2);
    setNumber(element, "cy", (f.y0 + f.y1) / 2);
    setNumber(element, "r", (f.x1 - f.x0) / 2);
}

// Images and groups are resized through their transform, in document
// coordinates; returns whether the element changed.
bool moveTransformedFrame(CSVGElement *element, int index, const QPointF &target)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return false;
    const CSVGRect b = shape->bounds();
    const double w = std::max(b.width, kMinimumFrame);
    const double h = std::max(b.height, kMinimumFrame);
    Frame f { b.x, b.y, b.x + w, b.y + h };
    if (!f.moveEdges(index, target))
        return false;
    if (!(f.x1 - f.x0 > kMinimumFrame && f.y1 - f.y0 > kMinimumFrame))
        return false;

    // The resize in document coordinates, D = T(x0, y0) S T(-B.x, -B.y),
    // carried into the parent's space so that a transformed parent does not
    // distort it: own := P^-1 D P own, P being the parent's matrix.
    CSVGMatrix resize = CSVGMatrix::translation(f.x0, f.y0);
    resize.multiply(CSVGMatrix::scaling((f.x1 - f.x0) / w, (f.y1 - f.y0) / h));
    resize.multiply(CSVGMatrix::translation(-b.x, -b.y));
    CSVGMatrix parent = element->parent() ? element->parent()->ctm() : CSVGMatrix();
    CSVGMatrix matrix = element->transformMatrix();
    if (!parent.isIdentity()) {
        CSVGMatrix inverse = parent;
        if (!inverse.invert())
            return false;
        inverse.multiply(resize);
        inverse.multiply(parent);
        resize = inverse;
    }
    resize.multiply(matrix);
    element->setAttribute(QStringLiteral("transform"), resize.toString(), true);
    element->updateCTM(nullptr, false);
    return true;
}

void moveLayoutFrame(CSVGElement *element, int index, const QPointF &p)
{
    const double x = number(element, "tyx");
    const double y = number(element, "tyy");
    Frame f { x, y, x + number(element, "tywidth"), y + number(element, "tyheight") };
    if (!f.moveEdges(index, p))
        return;
    setNumber(element, "tyx", f.x0);
    setNumber(element, "tyy", f.y0);
    setNumber(element, "tywidth", f.x1 - f.x0);
    setNumber(element, "tyheight", f.y1 - f.y0);
}

// Whether the handle's element has a matrix to carry a move into: frames of
// images and groups are resized through the parent's space, everything else
// in the element's own. Under a matrix that flattens the plane nothing moves.
bool handleCanMove(const CSVGHandle &handle)
{
    CSVGElement *element = handle.element;
    if (!element)
        return false;
    const auto tag = element->tagId();
    const bool resizedInParent
        = tag == CSVGElementTag::Image || (tag == CSVGElementTag::G && !isLayoutFrame(element));
    if (!resizedInParent)
        return element->ctm().isInvertible();
    return !element->parent() || element->parent()->ctm().isInvertible();
}

// The vertex as a foot on the first subpath segment passing near the point;
// false when none does.
bool insertFoot(QList<QPolygonF> &polygons, const QPointF &p, double slack)
{
    for (QPolygonF &polygon : polygons) {
        for (int i = 0; i + 1 < polygon.size(); ++i) {
            const QPointF p1 = polygon.at(i);
            const QPointF p2 = polygon.at(i + 1);
            const double length = distance(p1, p2);
            if (!(length > 0))
                continue;
            if (!(length + slack > distance(p1, p) + distance(p, p2)))
                continue;
            const QPointF d = p2 - p1;
            const double t = QPointF::dotProduct(p - p1, d) / (length * length);
            polygon.insert(i + 1, p1 + t * d);
            return true;
        }
    }
    return false;
}

} // namespace

QPointF HandleEditing::constrainDirection(const QPointF &from, const QPointF &to)
{
    QPointF result = to;
    const double dx = to.x() - from.x();
    const double slopeDx = std::abs(dx) < 1e-9 ? 1e-9 : dx;
    const double a = (to.y() - from.y()) / slopeDx;
    if (a >= 0) {
        if (a < 0.84)
            result.setY(from.y());
        else if (a <= 1.2)
            result.setY(from.y() + dx);
        else
            result.setX(from.x());
    } else {
        if (a < -1.2)
            result.setX(from.x());
        else if (a <= -0.84)
            result.setY(from.y() - dx);
        else
            result.setY(from.y());
    }
    return result;
}

CSVGHandle HandleEditing::hitNode(const CSVGDocument &doc, const QPointF &point)
{
    return doc.markerSet().handleAt(point, doc.snapDistance());
}

QLineF HandleEditing::nearestSegment(CSVGDocument &doc, const QPointF &point)
{
    for (CSVGElement *element : doc.selectedElements()) {
        for (CSVGElement *leaf : CSVGUtils::leafElements(element)) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
            if (!shape)
                continue;
            const QPainterPath outline = shape->outlinePath();
            for (int i = 0; i + 1 < outline.elementCount(); ++i) {
                const QPainterPath::Element b = outline.elementAt(i + 1);
                if (b.type != QPainterPath::LineToElement)
                    continue;
                const QPointF a = outline.elementAt(i);
                const double slack = distance(a, b) - distance(point, b) - distance(a, point);
                if (std::abs(slack) < doc.snapDistance())
                    return QLineF(a, b);
            }
        }
    }
    return QLineF();
}

void HandleEditing::insertVertex(CSVGDocument &doc, const QPointF &point)
{
    doc.setContentChanged(true, false);
    const QList<CSVGElement *> selection = doc.getSelection();
    for (CSVGElement *element : selection) {
        for (CSVGElement *leaf : CSVGUtils::leafElements(element)) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
            CSVGElement *parent = leaf->parent();
            if (!shape || !parent)
                continue;
            // The outline is in document coordinates: the new path cancels the
            // parent's matrix, which needs an inverse.
            CSVGMatrix toParent = parent->ctm();
            if (!toParent.invert())
                continue;
            // Subpath by subpath, so that open outlines stay open and holes
            // are not joined to their outline.
            QList<QPolygonF> polygons = shape->outlinePath().toSubpathPolygons();
            if (!insertFoot(polygons, point, doc.snapDistance()))
                continue;

            QPainterPath rebuilt;
            for (const QPolygonF &polygon : qAsConst(polygons))
                rebuilt.addPolygon(polygon);
            std::unique_ptr<CSVGElement> made = doc.createPathElement(rebuilt);
            if (!made)
                return;
            const QString positionId = leaf->getAttribute(QStringLiteral("position_id"));
            if (!positionId.isEmpty())
                made->setAttribute(QStringLiteral("position_id"), positionId, true);
            CSVGElement *path = made.release();
            parent->appendChild(path, true, true);
            if (!toParent.isIdentity())
                path->setAttribute(QStringLiteral("transform"), toParent.toString(), true);
            path->updateCTM(parent, false);
            path->invalidateGeometryUpward();

            auto *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
            step->add(std::make_unique<CActionAdd>(&doc, parent, path));
            step->add(std::make_unique<CActionDel>(&doc, leaf));
            doc.clearSelection();
            doc.selectElement(path, Qt::green);
            parent->removeChild(leaf, true);
            doc.emitChanged();
            return;
        }
    }
}

void HandleEditing::beginHandleEdit(CSVGDocument &doc)
{
    QVector<CSVGHandle> handles = doc.markerSet().pickedHandles();
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [](const CSVGHandle &h) { return !handleCanMove(h); }),
                  handles.end());
    if (handles.isEmpty()) {
        if (!handleCanMove(doc.hotHandle()))
            return;
        handles.append(doc.hotHandle());
    } else if (!doc.hotHandle().element) {
        doc.setHotHandle(handles.constFirst());
    }
    if (doc.openComposite() || !doc.hotHandle().element)
        return;

    CActionComposite *composite = doc.openAttributeComposite();
    QSet<const CSVGElement *> recorded;
    for (const CSVGHandle &handle : qAsConst(handles)) {
        CSVGElement *element = handle.element;
        if (!element || recorded.contains(element))
            continue;
        recorded.insert(element);
        for (const QString &name : recordedAttributes(element))
            composite->add(std::make_unique<CActionAttr>(&doc, element, name));
    }
}

void HandleEditing::moveHandle(CSVGDocument &doc, const QPointF &target, const CSVGHandle &handle,
                               bool constrain)
{
    CSVGElement *element = handle.element;
    if (!handleCanMove(handle))
        return;
    const bool constrained = constrain || doc.isOrientationMode();
    const int index = handle.index;
    bool rebuildAllMarkers = false;
    switch (element->tagId()) {
    case CSVGElementTag::Line:
        moveLineEnd(element, index, toUserSpace(element, target), constrained);
        break;
    case CSVGElementTag::Polyline:
    case CSVGElementTag::Polygon:
        movePolylinePoint(element, index, toUserSpace(element, target), constrained);
        break;
    case CSVGElementTag::Path:
        movePathHandle(element, handle, toUserSpace(element, target));
        break;
    case CSVGElementTag::Rect:
        moveRectHandle(element, index, toUserSpace(element, target));
        break;
    case CSVGElementTag::Ellipse:
        moveEllipseHandle(element, index, toUserSpace(element, target));
        break;
    case CSVGElementTag::Circle:
        moveCircleHandle(element, index, toUserSpace(element, target));
        break;
    case CSVGElementTag::Image:
        rebuildAllMarkers = moveTransformedFrame(element, index, target);
        break;
    case CSVGElementTag::G:
        if (isLayoutFrame(element)) {
            moveLayoutFrame(element, index, toUserSpace(element, target));
            rebuildAllMarkers = true;
        } else {
            rebuildAllMarkers = moveTransformedFrame(element, index, target);
        }
        break;
    default:
        return;
    }
    doc.setContentChanged(true, false);
    if (rebuildAllMarkers)
        doc.markerSet().rebuildAll();
    doc.markerSet().update(element, index);
    doc.setMarkerRefresh(true);
    CSVGElement *parent = element->parent();
    if (parent && parent->tagId() == CSVGElementTag::G)
        parent->emitChanged();
    else
        element->emitChanged();
}
