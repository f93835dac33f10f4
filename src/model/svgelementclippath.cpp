#include "model/svgelementclippath.h"

#include "document/svgdocument.h"
#include "geometry/clipregion.h"
#include "geometry/pathpolygons.h"
#include "model/svgconfig.h"
#include "model/svgelementuse.h"

namespace {

// Whether the element may clip: a basic shape or a text, or a copy of one
// (through any chain of copies).
bool mayClip(CSVGElementShape *shape)
{
    for (int links = 0; shape && links <= CSVGUseExpansion::MaxDepth; ++links) {
        const quint16 tag = shape->tagId();
        if (CSVGElementTag::isBasicShape(tag) || tag == CSVGElementTag::Text)
            return true;
        if (tag != CSVGElementTag::Use)
            return false;
        auto *use = qobject_cast<CSVGElementUse *>(shape);
        shape = use ? use->referencedShape() : nullptr;
    }
    return false;
}

// Resets the flag when the resolution it marks ends.
class ResolvingScope
{
public:
    explicit ResolvingScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~ResolvingScope() { m_flag = false; }
    ResolvingScope(const ResolvingScope &) = delete;
    ResolvingScope &operator=(const ResolvingScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

CSVGElementClipPath::CSVGElementClipPath(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("clipPath"), CSVGElementTag::ClipPath)
{
    setDisplayed(false);
}

bool CSVGElementClipPath::isShape() const
{
    return false;
}

void CSVGElementClipPath::updateGeometry()
{
    if (m_built)
        return;
    m_built = true;
    QPainterPath &outline = cachedPath();
    outline = QPainterPath();
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = fromElement(child);
        // "display" and "visibility" of the clip path itself do not count.
        if (!shape || shape->ownDisplay() != OwnDisplay::Shown || !mayClip(shape))
            continue;
        // Its own clip path is applied as an area, with the region.
        QPainterPath part = shape->transformMatrix().map(shape->path());
        const bool evenOdd
            = shape->styleValue(QStringLiteral("clip-rule")) == QLatin1String("evenodd");
        outline.addPath(part);
        m_parts.push_back(
            { std::move(part), evenOdd ? Qt::OddEvenFill : Qt::WindingFill, shape });
    }
    CSVGElementShape::updateGeometry();
}

bool CSVGElementClipPath::regionFor(const CSVGMatrix &frame, const CSVGRect &userBox,
                                    double tolerance, ClipRegion &region)
{
    if (m_resolving)
        return false;
    const ResolvingScope resolving(m_resolving);
    updateGeometry();
    // Its own transform acts in the user space of the element it clips, the
    // box's units inside that.
    CSVGMatrix placement = frame;
    placement.multiply(transformMatrix());
    if (getAttribute(QStringLiteral("clipPathUnits")) == QLatin1String("objectBoundingBox"))
        placement.multiply(
            CSVGMatrix(userBox.width, 0.0, 0.0, userBox.height, userBox.x, userBox.y));
    const QTransform toRegion = placement.toQTransform();
    ClipRegion enclosed;
    for (const Part &part : m_parts) {
        ClipRegion area
            = ClipRegion::fromPolygons(flattenPath(part.outline, toRegion, tolerance), part.rule);
        CSVGMatrix childFrame = placement;
        childFrame.multiply(part.child->transformMatrix());
        ClipRegion childClip;
        if (part.child->ownClipRegion(childFrame, tolerance, childClip))
            area = area.intersected(childClip);
        enclosed = enclosed.united(area);
    }
    // The clip path this one names limits it, in the same place.
    ClipRegion own;
    if (ownClipRegion(frame, tolerance, own, &userBox))
        enclosed = enclosed.intersected(own);
    region = enclosed;
    return true;
}
