#include "model/svgelementclippath.h"

#include "geometry/clipregion.h"
#include "geometry/pathpolygons.h"
#include "model/svgelementuse.h"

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
    // Set first: a child that names this clip path itself finds it empty.
    m_built = true;
    QPainterPath &outline = cachedPath();
    outline = QPainterPath();
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = fromElement(child);
        // "display" and "visibility" of the clip path itself do not count.
        if (!shape || shape->ownDisplay() != OwnDisplay::Shown)
            continue;
        QPainterPath part;
        qint64 budget = CSVGElementUse::MaxCopyElements;
        if (!shape->outlineIn(shape->transformMatrix(), part, budget))
            continue;
        const bool evenOdd
            = shape->styleValue(QStringLiteral("clip-rule")) == QLatin1String("evenodd");
        outline.addPath(part);
        m_parts.push_back({ std::move(part), evenOdd ? Qt::OddEvenFill : Qt::WindingFill });
    }
    CSVGElementShape::updateGeometry();
}

ClipRegion CSVGElementClipPath::regionFor(const CSVGMatrix &frame, const CSVGRect &userBox,
                                          double tolerance)
{
    updateGeometry();
    CSVGMatrix placement = frame;
    if (getAttribute(QStringLiteral("clipPathUnits")) == QLatin1String("objectBoundingBox"))
        placement.multiply(
            CSVGMatrix(userBox.width, 0.0, 0.0, userBox.height, userBox.x, userBox.y));
    placement.multiply(transformMatrix());
    const QTransform toRegion = placement.toQTransform();
    ClipRegion region;
    for (const Part &part : m_parts)
        region = region.united(
            ClipRegion::fromPolygons(flattenPath(part.outline, toRegion, tolerance), part.rule));
    return region;
}
