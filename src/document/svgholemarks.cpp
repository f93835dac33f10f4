// Hole marks: which outlines of a group lie inside another of its outlines,
// so that the overlap check lets a piece sit in another piece's hole.

#include "document/svgdocument.h"

#include "document/svgutils.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString &isHoleName()
{
    static const QString name = QStringLiteral("is_hole");
    return name;
}

const QString &hasHolesName()
{
    static const QString name = QStringLiteral("has_holes");
    return name;
}

const QLatin1String yes("true");

// A "g" is a group whatever class made it.
bool isGroupElement(const CSVGElement *element)
{
    return element->isGroup() || element->tagId() == CSVGElementTag::G;
}

} // namespace

bool CSVGDocument::hasHoles(const CSVGElement *element)
{
    return element && element->getAttribute(hasHolesName()) == yes;
}

void CSVGDocument::clearHoleMarks(CSVGElement *element)
{
    if (!element)
        return;
    for (CSVGElement *child : element->childElements()) {
        if (!child->isShape())
            continue;
        if (child->getAttribute(isHoleName()) == yes)
            child->setAttribute(isHoleName(), QString(), true);
        clearHoleMarks(child);
    }
}

namespace {

// Rounding may put an outline a hair beyond the box it is measured against:
// twice the slack the region tree allows.
QRectF withSlack(const QRectF &box)
{
    const double slack = 2e-6
        * std::max({ 1.0, std::abs(box.left()), std::abs(box.right()), std::abs(box.top()),
                     std::abs(box.bottom()) });
    return box.adjusted(-slack, -slack, slack, slack);
}

bool isFinite(const QRectF &box)
{
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right())
        && std::isfinite(box.bottom());
}

bool touch(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom()
        && b.top() <= a.bottom();
}

// Which boxes touch no other box of the list. Where it cannot tell cheaply
// (a box over many cells, a crowded cell, a box that is not finite) the
// answer is that they touch.
std::vector<bool> boxesApart(const std::vector<QRectF> &boxes)
{
    if (boxes.size() < 2)
        return std::vector<bool>(boxes.size(), true);
    std::vector<bool> apart(boxes.size(), false);
    double left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRectF &box = boxes[i];
        if (!isFinite(box))
            return apart;
        left = i ? std::min(left, box.left()) : box.left();
        top = i ? std::min(top, box.top()) : box.top();
        right = i ? std::max(right, box.right()) : box.right();
        bottom = i ? std::max(bottom, box.bottom()) : box.bottom();
    }
    constexpr long WideCells = 64;
    constexpr std::size_t CrowdedCell = 64;
    const int side = std::clamp(int(std::sqrt(double(boxes.size()))), 1, 1024);
    const double width = right - left, height = bottom - top;
    const int columns = width > 0 && std::isfinite(width) ? side : 1;
    const int rows = height > 0 && std::isfinite(height) ? side : 1;
    const auto cellOf = [](double at, double from, double length, int cells) {
        if (cells == 1)
            return 0;
        return std::clamp(int(std::floor((at - from) / length * cells)), 0, cells - 1);
    };
    std::vector<std::vector<std::size_t>> cells(std::size_t(columns) * std::size_t(rows));
    std::vector<std::size_t> wide;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRectF &box = boxes[i];
        const int c0 = cellOf(box.left(), left, width, columns);
        const int c1 = cellOf(box.right(), left, width, columns);
        const int r0 = cellOf(box.top(), top, height, rows);
        const int r1 = cellOf(box.bottom(), top, height, rows);
        if (long(c1 - c0 + 1) * long(r1 - r0 + 1) > WideCells) {
            wide.push_back(i);
            continue;
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)].push_back(i);
        }
    }
    if (wide.size() > std::size_t(WideCells))
        return apart;
    std::fill(apart.begin(), apart.end(), true);
    for (const std::size_t w : wide) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (i != w && touch(boxes[w], boxes[i]))
                apart[w] = apart[i] = false;
        }
    }
    // Boxes that touch share a cell.
    for (const std::vector<std::size_t> &inCell : cells) {
        if (inCell.size() > CrowdedCell) {
            for (const std::size_t i : inCell)
                apart[i] = false;
            continue;
        }
        for (std::size_t a = 0; a < inCell.size(); ++a) {
            for (std::size_t b = a + 1; b < inCell.size(); ++b) {
                if (touch(boxes[inCell[a]], boxes[inCell[b]]))
                    apart[inCell[a]] = apart[inCell[b]] = false;
            }
        }
    }
    return apart;
}

// A member whose regions are those of its own outline, of one subpath at
// most: its box can be had without making them.
bool isPlainOutline(CSVGElement *member)
{
    if (member->tagId() == CSVGElementTag::Text)
        return false;
    for (const CSVGElement *child : member->childElements()) {
        if (child->isShape())
            return false;
    }
    CSVGElementShape *shape = CSVGElementShape::fromElement(member);
    if (!shape)
        return false;
    const QPainterPath &path = shape->path();
    for (int i = 1; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::MoveToElement)
            return false;
    }
    return true;
}

// A box round every region of a plain member: its outline's control points,
// placed.
QRectF plainOutlineBox(CSVGElement *member)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(member);
    const QRectF own = shape->path().controlPointRect();
    const CSVGMatrix matrix = shape->ctm();
    return matrix.isIdentity() ? own : matrix.toQTransform().mapRect(own);
}

} // namespace

void CSVGDocument::markHoles(CSVGElement *group)
{
    if (!group || !isGroupElement(group))
        return;
    const double minArea = CSVGConfig::value(QStringLiteral("NestingMinArea")).toDouble();
    // A region left out by the speck filter below.
    const auto speck = [group, minArea](const CSVGRegion &region) {
        return region.source && region.source->parent() == group && region.area < minArea;
    };

    // The group's regions in order, each member of a plain outline standing
    // for its own: made only when its box touches another.
    struct Entry
    {
        CSVGElement *plain = nullptr;
        std::size_t region = 0;
    };
    CSVGRegionList made;
    if (group->tagId() != CSVGElementTag::Text)
        made = CSVGUtils::elementRegions(group);
    std::vector<Entry> entries;
    std::vector<QRectF> boxes;
    const auto addMade = [&](std::size_t from) {
        for (std::size_t i = from; i < made.size(); ++i) {
            entries.push_back({ nullptr, i });
            boxes.push_back(withSlack(made[i].path.boundingRect()));
        }
    };
    addMade(0);
    for (CSVGElement *child : group->childElements()) {
        if (!child->isShape())
            continue;
        if (isPlainOutline(child)) {
            entries.push_back({ child, 0 });
            boxes.push_back(withSlack(plainOutlineBox(child)));
            continue;
        }
        const std::size_t before = made.size();
        CSVGUtils::collectRegions(child, made);
        addMade(before);
    }

    // A region whose box touches no other neither holds nor lies in another:
    // it would be a root of the tree without children, which marks nothing.
    // In a plot of thousands of pieces most stand apart, and their regions
    // are never made. Whether the group is looked at at all still counts
    // them, as it counts every region.
    const std::vector<bool> apart = boxesApart(boxes);
    CSVGRegionList regions;
    std::vector<std::size_t> leftOut;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (apart[e])
            leftOut.push_back(e);
        else if (entries[e].plain)
            CSVGUtils::collectRegions(entries[e].plain, regions);
        else
            regions.push_back(std::move(made[entries[e].region]));
    }
    sortRegions(regions);
    regions.erase(std::remove_if(regions.begin(), regions.end(), speck), regions.end());
    // Fewer than two regions hold no hole, and leave the marks as they are.
    std::size_t counted = regions.size();
    for (std::size_t i = 0; counted < 2 && i < leftOut.size(); ++i) {
        const Entry &entry = entries[leftOut[i]];
        CSVGRegionList own;
        if (entry.plain)
            CSVGUtils::collectRegions(entry.plain, own);
        else
            own.push_back(made[entry.region]);
        for (CSVGRegion &region : own) {
            region.area = regionArea(region.path);
            counted += speck(region) ? 0 : 1;
        }
    }
    if (counted < 2)
        return;

    clearHoleMarks(group);
    for (CSVGRegion &region : regions)
        region.children.clear();
    const CSVGRegionList roots = buildRegionTree(regions);
    // Marked once each after the walk: a mark on a parent updates its whole
    // subtree, and one group holds every piece of a plot.
    QList<CSVGElement *> holders;
    QSet<const CSVGElement *> marked;
    for (const CSVGRegion &outer : roots) {
        if (outer.children.empty() || !outer.source)
            continue;
        CSVGElement *parent = outer.source->parent();
        if (!parent)
            continue;
        bool found = false;
        // Only the first level: a hole holding an island is no hole here.
        for (const CSVGRegion &inner : outer.children) {
            if (!inner.children.empty())
                continue;
            if (inner.source)
                inner.source->setAttribute(isHoleName(), yes, true);
            found = true;
        }
        if (found && !marked.contains(parent)) {
            marked.insert(parent);
            holders.append(parent);
        }
    }
    for (CSVGElement *parent : qAsConst(holders))
        parent->setAttribute(hasHolesName(), yes, true);
}

void CSVGDocument::markAllHoles()
{
    CSVGElement *root = getRootElement();
    if (!root)
        return;
    const QList<CSVGElement *> children = root->childElements();
    for (CSVGElement *child : children) {
        if (child->isShape() && isGroupElement(child) && !hasHoles(child))
            markHoles(child);
    }
}

void CSVGDocument::updateHoleMarks()
{
    markAllHoles();
}
