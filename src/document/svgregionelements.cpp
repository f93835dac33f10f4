// Outline regions of elements, and elements made from outline regions.

#include "document/svgutils.h"

#include "document/piecethreads.h"
#include "document/svgdocument.h"
#include "document/writtenpathelements.h"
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

namespace {

// The element's own painter path mapped through its matrix (geometry updated
// first), and its shape; null when it is no shape or has no outline.
CSVGElementShape *placedPath(CSVGElement *element, QPainterPath &placed)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return nullptr;
    const QPainterPath &own = shape->path(); // updates the geometry
    if (own.isEmpty())
        return nullptr;
    const CSVGMatrix matrix = shape->ctm();
    placed = matrix.isIdentity() ? own : matrix.toQTransform().map(own);
    return shape;
}

// What the element gives the knife, read from the element on the window's
// thread: its own outline (shared with it, not copied), the matrix that
// places it and the clip that limits it. The placed copy is made where the
// outline is split: on one of several threads, not the window's, whose heap
// would take a fresh page for every few copies of a large design.
struct CutOutline
{
    CSVGElement *element = nullptr;
    QPainterPath own;
    QTransform toPlaced;
    bool moved = false;
    ClipRegion clip;
    bool clipped = false;
};

bool readCutOutline(CSVGElement *element, CutOutline &outline)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return false;
    outline.own = shape->path(); // updates the geometry
    if (outline.own.isEmpty())
        return false;
    const CSVGMatrix matrix = shape->ctm();
    outline.moved = !matrix.isIdentity();
    if (outline.moved)
        outline.toPlaced = matrix.toQTransform();
    outline.element = element;
    // The same limit the cut puts on the element's own outline.
    outline.clipped = shape->clipRegion(outline.clip);
    return true;
}

// Touches no element (the outline it reads is a shared copy nobody changes
// meanwhile): safe on any thread.
CSVGRegionList cutOutlineRegions(const CutOutline &outline, double threshold)
{
    const QPainterPath placed = outline.moved ? outline.toPlaced.map(outline.own) : outline.own;
    return CSVGUtils::pathRegions(
        outline.element,
        outline.clipped ? outline.clip.limit(placed, CSVGElementShape::ClipTolerance) : placed,
        threshold);
}

// The element (unless it is a "text", whose runs hold the outlines) and then,
// in child order, its shape descendants.
template<typename Visit> void visitShapes(CSVGElement *element, const Visit &visit)
{
    if (!element)
        return;
    if (element->tagId() != CSVGElementTag::Text)
        visit(element);
    for (CSVGElement *child : element->childElements()) {
        if (child->isShape())
            visitShapes(child, visit);
    }
}

} // namespace

CSVGRegionList CSVGUtils::elementRegions(CSVGElement *element)
{
    QPainterPath placed;
    if (!placedPath(element, placed))
        return {};
    return pathRegions(element, placed);
}

CSVGRegionList CSVGUtils::cutRegions(CSVGElement *element)
{
    CutOutline outline;
    if (!readCutOutline(element, outline))
        return {};
    return cutOutlineRegions(outline, flatteningThreshold());
}

void CSVGUtils::collectRegions(CSVGElement *element, CSVGRegionList &regions)
{
    visitShapes(element, [&regions](CSVGElement *shape) {
        CSVGRegionList own = elementRegions(shape);
        regions.insert(regions.end(), std::make_move_iterator(own.begin()),
                       std::make_move_iterator(own.end()));
    });
}

void CSVGUtils::collectCutRegions(CSVGElement *element, CSVGRegionList &regions)
{
    std::vector<CSVGRegionList> collected = collectCutRegions(std::vector<CSVGElement *>{ element });
    regions.insert(regions.end(), std::make_move_iterator(collected.front().begin()),
                   std::make_move_iterator(collected.front().end()));
}

std::vector<CSVGRegionList> CSVGUtils::collectCutRegions(const std::vector<CSVGElement *> &elements)
{
    // Reading an outline fills the element's caches and asks the document for
    // clip paths, so the elements are read here, one at a time; the threads
    // below only limit and split what was read.
    std::vector<CutOutline> outlines;
    std::vector<std::size_t> firstOf;
    firstOf.reserve(elements.size() + 1);
    for (CSVGElement *element : elements) {
        firstOf.push_back(outlines.size());
        visitShapes(element, [&outlines](CSVGElement *shape) {
            CutOutline outline;
            if (readCutOutline(shape, outline))
                outlines.push_back(std::move(outline));
        });
    }
    firstOf.push_back(outlines.size());

    const double threshold = flatteningThreshold();
    const int count = int(outlines.size());
    std::vector<CSVGRegionList> split(outlines.size());
    PieceThreads::forEach(count, [&](int i) {
        split[std::size_t(i)] = cutOutlineRegions(outlines[std::size_t(i)], threshold);
    });

    std::vector<CSVGRegionList> collected(elements.size());
    for (std::size_t e = 0; e < elements.size(); ++e) {
        CSVGRegionList &regions = collected[e];
        for (std::size_t i = firstOf[e]; i < firstOf[e + 1]; ++i)
            regions.insert(regions.end(), std::make_move_iterator(split[i].begin()),
                           std::make_move_iterator(split[i].end()));
    }
    return collected;
}

// --- Regions back into elements --------------------------------------------------------

CSVGRegionList CSVGUtils::nestedRegions(CSVGRegionList &regions) const
{
    // Measuring reads each region's own path alone.
    PieceThreads::forEach(int(regions.size()), [&regions](int i) {
        regions[std::size_t(i)].area = regionArea(regions[std::size_t(i)].path);
    });
    sortMeasuredRegions(regions);

    // Specks at the top level are dropped; inside a group they may be details.
    const CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    const double minArea = CSVGConfig::value(QStringLiteral("NestingMinArea")).toDouble();
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [root, minArea](const CSVGRegion &region) {
                                     return root && region.source && region.source->parent() == root
                                         && region.area < minArea;
                                 }),
                  regions.end());
    CSVGRegionList roots = buildRegionTree(regions, &PieceThreads::forEach);
    regions.clear();
    return roots;
}

namespace {

// A stroke out and straight back encloses nothing.
bool outAndBack(const QPainterPath &path)
{
    return path.elementCount() == 3 && QPointF(path.elementAt(0)) == QPointF(path.elementAt(2));
}

// The regions of the subtree in the order their paths are made: each after
// the regions nested in it.
void appendSubtree(const CSVGRegion &region, std::vector<const CSVGRegion *> &order)
{
    for (const CSVGRegion &child : region.children)
        appendSubtree(child, order);
    order.push_back(&region);
}

// The paths of the regions, their geometry made beforehand, handed out in
// the order the regions were listed.
class RegionPaths
{
public:
    RegionPaths(CSVGDocument *document, std::vector<const CSVGRegion *> order)
        : m_document(document)
        , m_order(std::move(order))
        , m_geometries(writtenGeometries(int(m_order.size()),
                                         [this](int i) { return m_order[std::size_t(i)]->path; }))
    {
    }

    // The next region's path, with its "position_id".
    std::unique_ptr<CSVGElement> next()
    {
        const std::size_t i = m_next++;
        std::unique_ptr<CSVGElement> path
            = createWrittenPathElement(*m_document, std::move(m_geometries[i]));
        if (path)
            copyPositionId(*m_order[i], path.get());
        return path;
    }
    // Passes over the next paths unmade.
    void skip(std::size_t count) { m_next += count; }

private:
    CSVGDocument *m_document;
    const std::vector<const CSVGRegion *> m_order;
    std::vector<WrittenGeometry> m_geometries;
    std::size_t m_next = 0;
};

// A "g" appended to the root, holding the next paths of the subtree of
// region; see CSVGUtils::regionToGroup.
CSVGElement *appendGroup(CSVGDocument *document, const CSVGRegion &region, RegionPaths &paths,
                         std::size_t count)
{
    CSVGElement *root = document ? document->getRootElement() : nullptr;
    if (!root) {
        paths.skip(count);
        return region.source;
    }
    std::unique_ptr<CSVGElement> made = document->createElement(QStringLiteral("g"));
    CSVGElement *group = made.get();
    copyPositionId(region, group);
    if (!root->appendChild(group, false, true)) {
        paths.skip(count);
        return region.source;
    }
    made.release();
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<CSVGElement> path = paths.next();
        if (path && group->appendChild(path.get(), false, true))
            path.release();
    }
    group->updateCTM(nullptr, true);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(group))
        shape->updateGeometry();
    return group;
}

} // namespace

std::vector<const CSVGRegion *> CSVGUtils::pathOrder(const CSVGRegionList &roots,
                                                     std::vector<std::size_t> &counts)
{
    std::vector<const CSVGRegion *> order;
    counts.clear();
    for (const CSVGRegion &region : roots) {
        const std::size_t before = order.size();
        if (!region.children.empty())
            appendSubtree(region, order);
        else if (!outAndBack(region.path))
            order.push_back(&region);
        counts.push_back(order.size() - before);
    }
    return order;
}

QList<CSVGElement *> CSVGUtils::regionsToPaths(CSVGRegionList &regions)
{
    QList<CSVGElement *> made;
    if (!m_document) {
        regions.clear();
        return made;
    }
    const CSVGRegionList roots = nestedRegions(regions);
    std::vector<std::size_t> counts;
    RegionPaths paths(m_document, pathOrder(roots, counts));
    for (std::size_t r = 0; r < roots.size(); ++r) {
        const CSVGRegion &region = roots[r];
        if (!region.children.empty()) {
            CSVGElement *group = appendGroup(m_document, region, paths, counts[r]);
            if (group && group != region.source)
                made.append(group);
            continue;
        }
        if (counts[r] == 0)
            continue;
        if (std::unique_ptr<CSVGElement> element = paths.next())
            made.append(element.release());
    }
    regions.clear();
    return made;
}

CSVGElement *CSVGUtils::regionToGroup(const CSVGRegion &region)
{
    std::vector<const CSVGRegion *> order;
    if (m_document && m_document->getRootElement())
        appendSubtree(region, order);
    const std::size_t count = order.size();
    RegionPaths paths(m_document, std::move(order));
    return appendGroup(m_document, region, paths, count);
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
