#include "model/svgelementshape.h"

#include "document/svgdocument.h"
#include "geometry/boxunion.h"
#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"

#include <QGraphicsPathItem>
#include <QTransform>

#include <algorithm>
#include <cmath>

CSVGElementShape::CSVGElementShape(CSVGDocument *document, const QString &tagName, quint16 tagId)
    : CSVGElementStyleable(document, tagName, tagId)
{
}

CSVGElementShape::~CSVGElementShape() = default;

CSVGElementShape *CSVGElementShape::fromElement(CSVGElement *element)
{
    // Checked, not assumed: other classes may answer isShape as well.
    return element && element->isShape() ? element->asShape() : nullptr;
}

const CSVGElementShape *CSVGElementShape::fromElement(const CSVGElement *element)
{
    return element && element->isShape() ? element->asShape() : nullptr;
}

double CSVGElementShape::boundsArea(CSVGElement *element)
{
    CSVGElementShape *shape = fromElement(element);
    if (!shape)
        return -1.0;
    const CSVGRect box = shape->bounds();
    const double area = box.width * box.height;
    return std::isnan(area) ? -1.0 : area;
}

// --- Overrides of the element base ----------------------------------------------

void CSVGElementShape::prefetchForDeletion() const
{
    CSVGElementStyleable::prefetchForDeletion();
    // The lines past the element's own fields: the style and the outlines.
    ElementPrefetch::lines<sizeof(CSVGElementShape) - sizeof(CSVGElement)>(
        reinterpret_cast<const char *>(this) + sizeof(CSVGElement));
}

bool CSVGElementShape::isShape() const
{
    return true;
}

void CSVGElementShape::addAttributeNames(CSVGNameSet &names) const
{
    CSVGElementStyleable::addAttributeNames(names);
    names.insert(QStringLiteral("transform"));
}

std::unique_ptr<QGraphicsItem> CSVGElementShape::createGraphicsItem()
{
    updateGeometry();
    return std::make_unique<QGraphicsPathItem>(m_path);
}

bool CSVGElementShape::liesInsideClip(const CSVGRect &clip)
{
    return clip.contains(bounds());
}

// --- Virtual operations of shapes -----------------------------------------------------

bool CSVGElementShape::hitTest(const QPointF &, QString &)
{
    return false;
}

bool CSVGElementShape::intersectsRect(const CSVGRect &rect)
{
    CSVGDocument *doc = document();
    if (doc && doc->rootSvg() == this)
        return false;
    const CSVGRect b = m_localBounds.transformed(ctm());
    const QPointF corners[4]
        = { QPointF(b.x, b.y), QPointF(b.x, b.y + b.height), QPointF(b.x + b.width, b.y),
            QPointF(b.x + b.width, b.y + b.height) };
    return std::any_of(std::begin(corners), std::end(corners),
                       [&rect](const QPointF &p) { return rect.containsPoint(p); });
}

void CSVGElementShape::updateGeometry()
{
    // The bounds are rebuilt every time: a container's children may have
    // changed without marking it dirty.
    buildPath();
    if (isGeometryDirty()) {
        m_drawnOutline = m_path;
        m_boxCache.valid = false;
    }
    setGeometryDirty(false);
}

void CSVGElementShape::invalidateGeometry()
{
    setGeometryDirty(true);
    updateGeometry();
}

void CSVGElementShape::buildPath()
{
    const QList<CSVGElement *> &children = childElements();
    if (children.isEmpty())
        return;
    // A singular matrix has no own coordinate system to express the children
    // in: the bounds stay as they are.
    CSVGMatrix toOwn = ctm();
    if (!toOwn.invert())
        return;

    CSVGRect bounds;
    for (CSVGElement *child : children) {
        CSVGElementShape *shape = drawnChild(child);
        if (!shape)
            continue;
        shape->updateGeometry();
        CSVGRect box = shape->m_localBounds;
        // A horizontal or vertical line adds nothing.
        if (box.isEmpty())
            continue;
        CSVGMatrix childToOwn = toOwn;
        childToOwn.multiply(shape->ctm());
        box = box.transformed(childToOwn);
        bounds = bounds.isEmpty() ? box : bounds.united(box);
    }
    m_localBounds = bounds;
}

// --- Geometry ---------------------------------------------------------------------------

const QPainterPath &CSVGElementShape::path()
{
    updateGeometry();
    return m_path;
}

CSVGRect CSVGElementShape::localBounds()
{
    updateGeometry();
    return m_localBounds;
}

QPainterPath CSVGElementShape::outlinePath()
{
    updateGeometry();
    QPainterPath outline = ctm().map(m_path);
    // Adding the children again would cut each letter more than once.
    if (pathHoldsChildren())
        return outline;
    for (CSVGElement *child : childElements()) {
        if (CSVGElementShape *shape = drawnChild(child))
            outline.addPath(shape->outlinePath());
    }
    return outline;
}

bool CSVGElementShape::pathHoldsChildren() const
{
    const quint16 tag = tagId();
    return tag == CSVGElementTag::Text || CSVGElementTag::isTextSpan(tag)
        || tag == CSVGElementTag::Textpath;
}

bool CSVGElementShape::outlineIn(const CSVGMatrix &frame, QPainterPath &out, qint64 &budget,
                                 double tolerance)
{
    return appendShown(&frame, nullptr, out, budget, tolerance);
}

bool CSVGElementShape::outlineIsUnion()
{
    // A group or the root has no outline of its own, and a union reads only
    // its children, each of which brings itself up to date: rebuilding the
    // container's own bounds (a pass over every child) is needed only when
    // it is dirty. A layer of thousands of pieces is asked for its box
    // several times on the way to the cutter.
    const quint16 tag = tagId();
    const bool plainContainer
        = tag == CSVGElementTag::G || tag == CSVGElementTag::A || tag == CSVGElementTag::Svg;
    if (!plainContainer || isGeometryDirty())
        updateGeometry();
    if (pathHoldsChildren())
        return false;
    // An outline of its own followed by children's is not a plain union:
    // joining them drops a trailing move of its own.
    if (!m_path.isEmpty())
        return false;
    for (CSVGElement *child : childElements()) {
        if (drawnChild(child))
            return true;
    }
    return false;
}

bool CSVGElementShape::hasOwnBoxOnly() const
{
    // These draw none of their children.
    return CSVGElementTag::isBasicShape(tagId()) || tagId() == CSVGElementTag::Image;
}

bool CSVGElementShape::outlineBox(QRectF &box)
{
    if (hasOwnBoxOnly()) {
        updateGeometry();
        const CSVGMatrix m = ctm();
        OutlineBoxCache &cache = m_boxCache;
        // Mapped through matrices with the same linear part, every point of
        // the outline moves by the difference of their translations.
        if (!cache.valid || cache.a != m.a || cache.b != m.b || cache.c != m.c
            || cache.d != m.d) {
            const QPainterPath outline = outlinePath();
            cache.present = !outline.isEmpty();
            cache.box = cache.present ? outline.boundingRect() : QRectF();
            cache.a = m.a;
            cache.b = m.b;
            cache.c = m.c;
            cache.d = m.d;
            cache.valid = true;
        } else if (cache.e != m.e || cache.f != m.f) {
            cache.box.translate(m.e - cache.e, m.f - cache.f);
        }
        cache.e = m.e;
        cache.f = m.f;
        if (cache.present)
            box = cache.box;
        return cache.present;
    }
    if (!outlineIsUnion()) {
        const QPainterPath outline = outlinePath();
        if (outline.isEmpty())
            return false;
        box = outline.boundingRect();
        return true;
    }
    // A container: the union of its children's boxes. Building the joined
    // path of a layer of thousands of pieces only to box it would cost a
    // copy of every outline.
    BoxUnion joined;
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = drawnChild(child);
        QRectF childBox;
        if (shape && shape->outlineBox(childBox))
            joined.add(childBox);
    }
    if (joined.isEmpty())
        return false;
    box = joined.box();
    return true;
}

CSVGRect CSVGElementShape::bounds()
{
    QRectF box;
    if (outlineBox(box))
        return CSVGRect::fromQRectF(box);
    updateGeometry();
    return m_localBounds.transformed(ctm());
}

QString CSVGElementShape::styleValue(const QString &name)
{
    return computedStyle().value(CSVGConfig::attributeId(name));
}

CSVGPaintValues CSVGElementShape::paintValues()
{
    static const int clipPathId = CSVGConfig::attributeId(QStringLiteral("clip-path"));
    const StyleMap &computed = computedStyle();
    // A clip path limits what is drawn and cut.
    return { computed.value(CSVGStyleId::Fill), computed.value(CSVGStyleId::Stroke),
             styleMap().value(clipPathId) };
}

// --- Transformations ------------------------------------------------------------------

void CSVGElementShape::scale(double sx, double sy)
{
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    const CSVGRect b = bounds();
    const double cx = b.x + b.width / 2.0;
    const double cy = b.y + b.height / 2.0;
    CSVGMatrix matrix = ctm();
    matrix.preTranslate(-cx, -cy);
    matrix.preScale(sx, sy);
    matrix.preTranslate(cx, cy);
    setAttribute(QStringLiteral("transform"), matrix.toString(), true);
    updateCTM(nullptr, true);
    // The containers' bounds depend on this element's matrix.
    invalidateGeometryUpward();
}

void CSVGElementShape::resize(int width, int height)
{
    const CSVGRect b = bounds();
    const auto factor = [](int wanted, double current) {
        return std::fabs(current) < 5e-7 ? 1.0 : wanted / current;
    };
    scale(factor(width, b.width), factor(height, b.height));
}

void CSVGElementShape::fieldChanged(bool notify)
{
    setGeometryDirty(true);
    CSVGElement::fieldChanged(notify);
}
