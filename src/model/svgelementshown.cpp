// What is drawn and cut: the one decision the canvas and the cut road share
// for every element. Which children an element draws, what hides one, and
// what its clip paths leave of it are answered here and nowhere else; the
// canvas strokes, and the cut cuts, the outline these answers give.

#include "model/svgelementshape.h"

#include "document/svgdocument.h"
#include "geometry/clipregion.h"
#include "model/svgconfig.h"
#include "model/svgelementclippath.h"
#include "model/svgelementimage.h"
#include "model/svgelementsvg.h"
#include "model/svgelementuse.h"
#include "model/svgfrozenshape.h"

#include <algorithm>
#include <limits>

namespace {

// What flows in a text: runs, tspans, links and text paths.
bool flowsInText(quint16 tagId)
{
    switch (tagId) {
    case CSVGElementTag::Textcontent:
    case CSVGElementTag::Tref:
    case CSVGElementTag::A:
    case CSVGElementTag::Textpath:
        return true;
    default:
        return CSVGElementTag::isTextSpan(tagId);
    }
}

int clipPathId()
{
    static const int id = CSVGConfig::attributeId(QStringLiteral("clip-path"));
    return id;
}

// Whether a clip path the element names limits it: the runs of a text take
// none (the text as a whole does).
bool takesClipPath(const CSVGElement *element)
{
    return !CSVGElement::holdsTextRuns(element->parent());
}

// The nested viewport the element is, when it clips what it holds.
const CSVGElementSVG *clippingViewport(const CSVGElement *element, QRectF &rect)
{
    if (element->tagId() != CSVGElementTag::Svg)
        return nullptr;
    const auto *svg = qobject_cast<const CSVGElementSVG *>(element);
    return svg && svg->viewportClip(rect) ? svg : nullptr;
}

// Whether the element is, or lies in, a nested viewport that clips.
bool withinClippingViewport(const CSVGElement *element)
{
    QRectF rect;
    for (const CSVGElement *up = element; up; up = up->parent()) {
        if (clippingViewport(up, rect))
            return true;
    }
    return false;
}

// The box a clip path in units of the element's box measures, in its own
// coordinates: a container's holds what it holds that its visibility hides,
// though not what "display" takes out.
CSVGRect objectBox(CSVGElementShape *shape)
{
    if (!shape->isPaintContainer() || shape->pathHoldsChildren())
        return shape->localBounds();
    CSVGMatrix toOwn = shape->ctm();
    if (!toOwn.invert())
        return shape->localBounds();
    CSVGRect box;
    bool any = false;
    for (CSVGElement *child : shape->childElements()) {
        CSVGElementShape *inner = CSVGElementShape::fromElement(child);
        if (!inner || child->tagId() == CSVGElementTag::Symbol
            || inner->ownDisplay() == CSVGElementShape::OwnDisplay::Absent)
            continue;
        CSVGRect childBox = objectBox(inner);
        if (childBox.isEmpty())
            continue;
        CSVGMatrix childToOwn = toOwn;
        childToOwn.multiply(inner->ctm());
        childBox = childBox.transformed(childToOwn);
        if (!any) {
            box = childBox;
            any = true;
            continue;
        }
        const double left = std::min(box.x, childBox.x);
        const double top = std::min(box.y, childBox.y);
        const double right = std::max(box.x + box.width, childBox.x + childBox.width);
        const double bottom = std::max(box.y + box.height, childBox.y + childBox.height);
        box = CSVGRect(left, top, right - left, bottom - top);
    }
    return any ? box : shape->localBounds();
}

} // namespace

CSVGElementShape::OwnDisplay CSVGElementShape::ownDisplay()
{
    const StyleMap &own = styleMap();
    if (own.value(CSVGStyleId::Display) == QLatin1String("none"))
        return OwnDisplay::Absent;
    const QString &visibility = own.value(CSVGStyleId::Visibility);
    if (visibility == QLatin1String("hidden") || visibility == QLatin1String("collapse"))
        return OwnDisplay::Invisible;
    return OwnDisplay::Shown;
}

CSVGElementShape *CSVGElementShape::drawnChild(CSVGElement *child)
{
    CSVGElementShape *shape = fromElement(child);
    if (!shape)
        return nullptr;
    // A symbol shows only as a copy.
    if (holdsTextRuns(this))
        return flowsInText(child->tagId()) && shape->ownDisplay() == OwnDisplay::Shown ? shape
                                                                                        : nullptr;
    if (!CSVGElementTag::isContainer(tagId()) || child->tagId() == CSVGElementTag::Symbol)
        return nullptr;
    if (shape->ownDisplay() == OwnDisplay::Absent)
        return nullptr;
    // Visibility is inherited and a child may undo it: a container is drawn
    // for what it holds, anything else by the visibility it ends up with.
    return shape->isHidden() ? nullptr : shape;
}

bool CSVGElementShape::ownClipRegion(const CSVGMatrix &frame, double tolerance, ClipRegion &region,
                                     const CSVGRect *userBox)
{
    if (!takesClipPath(this))
        return false;
    bool clipped = false;
    // A nested viewport clips what it holds to its rectangle.
    QRectF viewport;
    if (clippingViewport(this, viewport)) {
        region = ClipRegion::fromPolygons(
            { frame.toQTransform().map(QPolygonF(viewport)) }, Qt::WindingFill);
        clipped = true;
    }
    const QString named = styleMap().value(clipPathId());
    CSVGDocument *doc = document();
    if (named.isEmpty() || !doc)
        return clipped;
    CSVGElement *target = doc->getElementById(CSVGConfig::urlRefId(named));
    auto *clip = target && target->tagId() == CSVGElementTag::ClipPath
        ? qobject_cast<CSVGElementClipPath *>(target)
        : nullptr;
    // A name of nothing that clips leaves the element whole.
    if (!clip)
        return clipped;
    // A copy's x and y move it, and its clip with it: they are the last step
    // of its transform, and its box is measured before them.
    CSVGMatrix placed = frame;
    CSVGRect box = userBox ? *userBox : objectBox(this);
    if (tagId() == CSVGElementTag::Use) {
        if (const auto *use = qobject_cast<const CSVGElementUse *>(this)) {
            placed.multiply(CSVGMatrix::translation(use->x(), use->y()));
            box.x -= use->x();
            box.y -= use->y();
        }
    }
    ClipRegion own;
    if (!clip->regionFor(placed, box, tolerance, own))
        return clipped;
    region = clipped ? region.intersected(own) : own;
    return true;
}

bool CSVGElementShape::clipRegion(ClipRegion &region)
{
    // Every clip path on the way up shows in the computed style, which
    // inherits it: most elements are answered here.
    if (computedStyle().value(clipPathId()).isEmpty() && !withinClippingViewport(this))
        return false;
    bool clipped = false;
    for (CSVGElement *element = this; element; element = element->parent()) {
        CSVGElementShape *shape = fromElement(element);
        ClipRegion own;
        if (!shape || !shape->ownClipRegion(shape->ctm(), ClipTolerance, own))
            continue;
        region = clipped ? region.intersected(own) : own;
        clipped = true;
    }
    return clipped;
}

bool CSVGElementShape::namesClipInside()
{
    QRectF viewport;
    if (takesClipPath(this)
        && (!styleMap().value(clipPathId()).isEmpty() || clippingViewport(this, viewport)))
        return true;
    if (pathHoldsChildren())
        return false;
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = drawnChild(child);
        if (shape && shape->namesClipInside())
            return true;
    }
    return false;
}

QPainterPath CSVGElementShape::shownOutline()
{
    // The clips of the elements it lies in; its own and those inside it are
    // met on the way down.
    ClipRegion above;
    auto *up = fromElement(parent());
    const bool clippedAbove = up && up->clipRegion(above);
    if (!clippedAbove && !namesClipInside())
        return outlinePath();
    return limitedOutline(clippedAbove ? &above : nullptr);
}

CSVGFrozenShape CSVGElementShape::freeze()
{
    CSVGFrozenShape frozen;
    // A plain container's bounds are a pass over all its children: a layer
    // of thousands of pieces is frozen a piece at a time, and its bounds are
    // made from the frozen pieces where they are needed. It has no path.
    const quint16 tag = tagId();
    frozen.m_boundsFromChildren
        = tag == CSVGElementTag::G || tag == CSVGElementTag::A || tag == CSVGElementTag::Svg;
    if (!frozen.m_boundsFromChildren)
        updateGeometry();
    frozen.m_path = m_path;
    // A path keeps its bounds in the data its copies share, made when first
    // asked: made here, so that the thread reading the frozen copy only reads.
    frozen.m_path.boundingRect();
    frozen.m_matrix = ctm();
    frozen.m_localBounds = m_localBounds;
    auto *up = fromElement(parent());
    frozen.m_drawn = up && up->drawnChild(this);
    frozen.m_hidden = isHidden();
    frozen.m_pathHoldsChildren = pathHoldsChildren();
    frozen.m_ownBoxOnly = hasOwnBoxOnly();
    frozen.m_paintContainer = isPaintContainer();
    frozen.m_tearLine = hasTearLine();
    // A group's shown outline is its drawn children's, each limited by the
    // clips above it; the runs of a text take no clip, and the root is never
    // cut whole. Any other shape is limited here, as shownOutline() decides,
    // where a clip applies.
    if (up && tagId() != CSVGElementTag::G && !holdsTextRuns(parent())) {
        ClipRegion above;
        const bool clippedAbove = up && up->clipRegion(above);
        if (clippedAbove || namesClipInside())
            frozen.m_clipped = limitedOutline(clippedAbove ? &above : nullptr);
    }
    if (tagId() == CSVGElementTag::Image) {
        if (auto *image = qobject_cast<CSVGElementImage *>(this)) {
            frozen.m_picture = true;
            // Not decoded here: the canvas has it, or shows its place until it has.
            if (const QImage *bitmap = image->imageIfDecoded())
                frozen.m_bitmap = *bitmap;
            frozen.m_picturePlace
                = QRectF(image->x(), image->y(), m_localBounds.width, m_localBounds.height);
            ClipRegion clip;
            if (clipRegion(clip))
                frozen.m_pictureClip = clip.toPath();
        }
    }
    return frozen;
}

QPainterPath CSVGElementShape::limitedOutline(const ClipRegion *above)
{
    QPainterPath shown;
    qint64 budget = std::numeric_limits<qint64>::max();
    appendShown(nullptr, above, shown, budget, ClipTolerance);
    return shown;
}

bool CSVGElementShape::appendShown(const CSVGMatrix *frame, const ClipRegion *region,
                                   QPainterPath &out, qint64 &budget, double tolerance)
{
    // A copy that is being made shows nothing of itself inside itself.
    if (tagId() == CSVGElementTag::Use) {
        if (const auto *use = qobject_cast<const CSVGElementUse *>(this); use && use->isExpanding())
            return true;
    }
    updateGeometry();
    budget -= m_path.elementCount();
    if (budget < 0)
        return false;
    const CSVGMatrix placement = frame ? *frame : ctm();
    ClipRegion limited;
    if (ownClipRegion(placement, tolerance, limited)) {
        if (region)
            limited = region->intersected(limited);
        region = &limited;
    }
    if (region && region->isEmpty())
        return true;
    if (!m_path.isEmpty()) {
        const QPainterPath placed = placement.map(m_path);
        out.addPath(region ? region->limit(placed, tolerance) : placed);
    }
    // Its own path holds its runs already.
    if (pathHoldsChildren())
        return true;
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = drawnChild(child);
        if (!shape)
            continue;
        if (!frame) {
            if (!shape->appendShown(nullptr, region, out, budget, tolerance))
                return false;
            continue;
        }
        CSVGMatrix childFrame = *frame;
        childFrame.multiply(childrenMatrix());
        childFrame.multiply(shape->transformMatrix());
        if (!shape->appendShown(&childFrame, region, out, budget, tolerance))
            return false;
    }
    return true;
}
