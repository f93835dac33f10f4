// Outline regions of elements, and elements made from outline regions.

#include "document/svgutils.h"

#include "document/svgdocument.h"
#include "geometry/clipregion.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"

#include <algorithm>
#include <set>

namespace {

const QString &positionIdName()
{
    static const QString name = QStringLiteral("position_id");
    return name;
}

void copyPositionId(const CSVGRegion &region, CSVGElement *target)
{
    if (region.source)
        target->setAttribute(positionIdName(), region.source->getAttribute(positionIdName()), true);
}

} // namespace

// --- Regions of elements --------------------------------------------------------------

CSVGRegionList CSVGUtils::elementRegions(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return {};
    const QPainterPath &own = shape->path(); // updates the geometry
    if (own.isEmpty())
        return {};
    const CSVGMatrix matrix = shape->ctm();
    return pathRegions(element, matrix.isIdentity() ? own : matrix.toQTransform().map(own));
}

CSVGRegionList CSVGUtils::cutRegions(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return {};
    const QPainterPath &own = shape->path(); // updates the geometry
    if (own.isEmpty())
        return {};
    const CSVGMatrix matrix = shape->ctm();
    QPainterPath placed = matrix.isIdentity() ? own : matrix.toQTransform().map(own);
    // The same limit the cut puts on the element's own outline.
    ClipRegion clip;
    if (shape->clipRegion(clip))
        placed = clip.limit(placed, CSVGElementShape::ClipTolerance);
    return pathRegions(element, placed);
}

namespace {

void collectShapeRegions(CSVGElement *element, CSVGRegionList &regions,
                         CSVGRegionList (*regionsOf)(CSVGElement *))
{
    if (!element)
        return;
    if (element->tagId() != CSVGElementTag::Text) {
        CSVGRegionList own = regionsOf(element);
        regions.insert(regions.end(), std::make_move_iterator(own.begin()),
                       std::make_move_iterator(own.end()));
    }
    for (CSVGElement *child : element->childElements()) {
        if (child->isShape())
            collectShapeRegions(child, regions, regionsOf);
    }
}

} // namespace

void CSVGUtils::collectRegions(CSVGElement *element, CSVGRegionList &regions)
{
    collectShapeRegions(element, regions, &CSVGUtils::elementRegions);
}

void CSVGUtils::collectCutRegions(CSVGElement *element, CSVGRegionList &regions)
{
    collectShapeRegions(element, regions, &CSVGUtils::cutRegions);
}

// --- Regions back into elements --------------------------------------------------------

CSVGRegionList CSVGUtils::nestedRegions(CSVGRegionList &regions) const
{
    sortRegions(regions);

    // Specks at the top level are dropped; inside a group they may be details.
    const CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    const double minArea = CSVGConfig::value(QStringLiteral("NestingMinArea")).toDouble();
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [root, minArea](const CSVGRegion &region) {
                                     return root && region.source && region.source->parent() == root
                                         && region.area < minArea;
                                 }),
                  regions.end());
    CSVGRegionList roots = buildRegionTree(regions);
    regions.clear();
    return roots;
}

QList<CSVGElement *> CSVGUtils::regionsToPaths(CSVGRegionList &regions)
{
    QList<CSVGElement *> made;
    if (!m_document) {
        regions.clear();
        return made;
    }
    CSVGRegionList roots = nestedRegions(regions);
    for (const CSVGRegion &region : roots) {
        if (!region.children.empty()) {
            CSVGElement *group = regionToGroup(region);
            if (group && group != region.source)
                made.append(group);
            continue;
        }
        // A stroke out and straight back encloses nothing.
        const QPainterPath &path = region.path;
        if (path.elementCount() == 3 && QPointF(path.elementAt(0)) == QPointF(path.elementAt(2)))
            continue;
        std::unique_ptr<CSVGElement> element = m_document->createPathElement(path);
        if (!element)
            continue;
        copyPositionId(region, element.get());
        made.append(element.release());
    }
    regions.clear();
    return made;
}

namespace {

// The subtree's paths, each after the regions nested in it.
void appendRegionPaths(CSVGDocument *document, CSVGElement *group, const CSVGRegion &region)
{
    for (const CSVGRegion &child : region.children)
        appendRegionPaths(document, group, child);
    std::unique_ptr<CSVGElement> path = document->createPathElement(region.path);
    if (!path)
        return;
    copyPositionId(region, path.get());
    if (group->appendChild(path.get(), false, true))
        path.release();
}

} // namespace

CSVGElement *CSVGUtils::regionToGroup(const CSVGRegion &region)
{
    CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    if (!root)
        return region.source;
    std::unique_ptr<CSVGElement> made = m_document->createElement(QStringLiteral("g"));
    CSVGElement *group = made.get();
    copyPositionId(region, group);
    if (!root->appendChild(group, false, true))
        return region.source;
    made.release();
    appendRegionPaths(m_document, group, region);
    group->updateCTM(nullptr, true);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(group))
        shape->updateGeometry();
    return group;
}

// --- Separate parts -----------------------------------------------------------------------

bool CSVGUtils::separateParts(CSVGElement *element, CSVGDocument *document,
                              QList<CSVGElement *> &outer)
{
    outer.clear();
    if (!element || !document || element->tagId() != CSVGElementTag::G)
        return false;

    CSVGRegionList regions;
    collectRegions(element, regions);
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [](const CSVGRegion &region) { return region.path.isEmpty(); }),
                  regions.end());
    if (regions.size() < 2)
        return false;
    sortRegions(regions);
    const CSVGRegionList roots = buildRegionTree(regions);
    if (roots.size() < 2)
        return false;

    std::set<const CSVGElement *> seen;
    for (const CSVGRegion &root : roots) {
        if (!root.source || !seen.insert(root.source).second) {
            outer.clear();
            return false;
        }
        outer.append(root.source);
    }
    return true;
}

bool CSVGUtils::hasSeparateParts(CSVGElement *element, CSVGDocument *document)
{
    QList<CSVGElement *> outer;
    return separateParts(element, document, outer);
}
