#include "document/svgdatarepair.h"

#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "geometry/outlineunion.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString &positionIdName()
{
    static const QString name = QStringLiteral("position_id");
    return name;
}

// Whole numbers held in doubles compare exactly; the tolerance only guards
// the comparison itself. Rounding in double keeps far-out coordinates
// (beyond 32-bit integers) apart instead of wrapping them together.
bool meets(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

QPointF scaledEnd(const QPointF &point, int scale)
{
    return QPointF(std::round(point.x() * scale), std::round(point.y() * scale));
}

QPointF firstPoint(const QPainterPath &path)
{
    return path.elementAt(0);
}

QPointF lastPoint(const QPainterPath &path)
{
    return path.elementAt(path.elementCount() - 1);
}

// The overlapping outlines of one element as one piece (see uniteOverlappingOutlines).
void uniteOverlappingRegions(CSVGRegionList &regions)
{
    std::vector<QPainterPath> paths;
    paths.reserve(regions.size());
    for (const CSVGRegion &region : regions)
        paths.push_back(region.path);
    CSVGRegionList united;
    for (UnitedOutline &outline :
         uniteOverlappingOutlines(paths, CSVGUtils::flatteningThreshold())) {
        CSVGRegion region;
        region.source = regions[outline.from].source;
        region.path = std::move(outline.path);
        region.closed = true;
        united.push_back(std::move(region));
    }
    regions = std::move(united);
}

void reverseChain(RepairChain &chain)
{
    std::reverse(chain.begin(), chain.end());
    for (RepairSegment &segment : chain)
        segment.reverse();
}

// Puts the segments of `front` before those of `chain`.
void prepend(RepairChain &chain, const RepairChain &front)
{
    chain.insert(chain.begin(), front.begin(), front.end());
}

void append(RepairChain &chain, const RepairChain &back)
{
    chain.insert(chain.end(), back.begin(), back.end());
}

// The first pass: the first chain one of the segment's ends meets takes it.
bool addToChain(std::vector<RepairChain> &chains, RepairSegment segment)
{
    for (RepairChain &chain : chains) {
        const QPointF chainStart = chain.front().start;
        const QPointF chainEnd = chain.back().end;
        if (meets(segment.end, chainStart)) {
            chain.insert(chain.begin(), segment);
        } else if (meets(segment.start, chainStart)) {
            segment.reverse();
            chain.insert(chain.begin(), segment);
        } else if (meets(chainEnd, segment.start)) {
            chain.push_back(segment);
        } else if (meets(chainEnd, segment.end)) {
            segment.reverse();
            chain.push_back(segment);
        } else {
            continue;
        }
        return true;
    }
    return false;
}

// The second pass: merges the first pair of chains whose ends meet; false
// when no pair does.
bool mergeFirstMeetingPair(std::vector<RepairChain> &chains)
{
    for (std::size_t i = 0; i < chains.size(); ++i) {
        for (std::size_t k = i + 1; k < chains.size(); ++k) {
            RepairChain &a = chains[i];
            RepairChain &b = chains[k];
            const QPointF aStart = a.front().start;
            const QPointF aEnd = a.back().end;
            const QPointF bStart = b.front().start;
            const QPointF bEnd = b.back().end;
            if (meets(aStart, bStart)) {
                reverseChain(a);
                prepend(b, a);
            } else if (meets(aStart, bEnd)) {
                append(b, a);
            } else if (meets(aEnd, bStart)) {
                prepend(b, a);
            } else if (meets(aEnd, bEnd)) {
                reverseChain(a);
                append(b, a);
            } else {
                continue;
            }
            chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

} // namespace

void RepairSegment::reverse()
{
    std::swap(start, end);
}

std::vector<RepairChain> chainSegments(const std::vector<RepairSegment> &segments)
{
    std::vector<RepairChain> chains;
    for (const RepairSegment &segment : segments) {
        if (!addToChain(chains, segment))
            chains.push_back(RepairChain{segment});
    }
    if (chains.size() >= 2) {
        while (mergeFirstMeetingPair(chains)) {
        }
    }
    return chains;
}

CSVGDataRepair::CSVGDataRepair(CSVGDocument *document, const QList<CSVGElement *> &elements,
                               QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    for (CSVGElement *element : elements) {
        if (element && element->isShape() && !m_listed.contains(element)) {
            m_elements.push_back(element);
            m_listed.insert(element);
        }
    }
    CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    if (m_elements.empty() && root) {
        for (CSVGElement *child : root->childElements()) {
            if (child->isShape()) {
                m_elements.push_back(child);
                m_listed.insert(child);
            }
        }
    }
}

CSVGDataRepair::~CSVGDataRepair() = default;

bool CSVGDataRepair::hasListedAncestor(const CSVGElement *element) const
{
    for (const CSVGElement *up = element->parent(); up; up = up->parent()) {
        if (m_listed.contains(up))
            return true;
    }
    return false;
}

std::unique_ptr<CActionComposite> CSVGDataRepair::repair(int precision)
{
    CSVGRegionList regions = outlines(precision);
    return replaceWith(regions);
}

CSVGRegionList CSVGDataRepair::outlines(int precision)
{
    CSVGRegionList closed;
    CSVGRegionList open;
    std::vector<CSVGElement *> worked;
    for (CSVGElement *element : m_elements) {
        // Only what stands in the tree can be replaced, and an element below
        // another one worked on goes with it.
        if (!element->isShape() || !element->parent() || hasListedAncestor(element))
            continue;
        worked.push_back(element);
        m_removedElements.push_back(element);
    }
    for (CSVGRegionList &regions : CSVGUtils::collectCutRegions(worked)) {
        CSVGRegionList own;
        for (CSVGRegion &region : regions)
            (region.closed ? own : open).push_back(std::move(region));
        if (m_uniteOverlaps)
            uniteOverlappingRegions(own);
        closed.insert(closed.end(), std::make_move_iterator(own.begin()),
                      std::make_move_iterator(own.end()));
    }

    m_metOpenOutlines = !open.empty();
    CSVGRegionList joined = joinOpenPaths(open, precision);
    for (CSVGRegion &region : joined)
        closed.push_back(std::move(region));
    return closed;
}

CSVGRegionList CSVGDataRepair::joinOpenPaths(CSVGRegionList &open, int scale)
{
    std::vector<RepairSegment> segments;
    for (CSVGRegion &region : open) {
        if (region.path.toSubpathPolygons().isEmpty())
            continue;
        RepairSegment segment;
        segment.start = scaledEnd(firstPoint(region.path), scale);
        segment.end = scaledEnd(lastPoint(region.path), scale);
        segment.region = &region;
        segments.push_back(segment);
    }

    CSVGRegionList joined;
    if (!m_document)
        return joined;
    for (const RepairChain &chain : chainSegments(segments)) {
        QPainterPath outline;
        QString positionId;
        for (const RepairSegment &segment : chain) {
            const QPainterPath &piece = segment.region->path;
            if (positionId.isEmpty() && segment.region->source)
                positionId = segment.region->source->getAttribute(positionIdName());
            if (meets(scaledEnd(firstPoint(piece), scale), segment.start))
                outline.connectPath(piece);
            else
                outline.connectPath(piece.toReversed());
        }
        if (m_closePaths)
            outline.closeSubpath();

        std::unique_ptr<CSVGElement> carrier = m_document->createPathElement(outline);
        if (!carrier)
            continue;
        carrier->setAttribute(positionIdName(), positionId, true);

        CSVGRegion region;
        region.source = carrier.get();
        region.path = outline;
        joined.push_back(std::move(region));
        m_joinedCarriers.push_back(std::move(carrier));
    }
    return joined;
}

std::unique_ptr<CActionComposite> CSVGDataRepair::autoGroup()
{
    CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    if (!root)
        return std::make_unique<CActionComposite>(m_document);
    std::vector<CSVGElement *> pieces;
    for (CSVGElement *child : root->childElements()) {
        if (child->isShape() && !child->isGroup())
            pieces.push_back(child);
    }
    m_removedElements.insert(m_removedElements.end(), pieces.begin(), pieces.end());
    CSVGRegionList regions;
    for (CSVGRegionList &own : CSVGUtils::collectCutRegions(pieces))
        regions.insert(regions.end(), std::make_move_iterator(own.begin()),
                       std::make_move_iterator(own.end()));
    return replaceWith(regions);
}

std::unique_ptr<CActionComposite> CSVGDataRepair::replaceWith(CSVGRegionList &regions)
{
    auto composite = std::make_unique<CActionComposite>(m_document);
    CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    if (!root)
        return composite;

    CSVGUtils utils(m_document);
    const QList<CSVGElement *> made = utils.regionsToPaths(regions);
    m_addedElements.assign(made.begin(), made.end());

    for (CSVGElement *element : m_removedElements) {
        // The action owns the element from here on.
        composite->add(std::make_unique<CActionDel>(m_document, element));
        element->detach(true);
    }
    for (CSVGElement *element : m_addedElements) {
        composite->add(std::make_unique<CActionAdd>(m_document, root, element));
        root->adoptChild(element, true);
    }
    return composite;
}
