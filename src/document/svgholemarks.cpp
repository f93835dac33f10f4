// Hole marks: which outlines of a group lie inside another of its outlines,
// so that the overlap check lets a piece sit in another piece's hole.

#include "document/svgdocument.h"

#include "document/svgutils.h"
#include "model/svgconfig.h"

#include <QSet>

#include <algorithm>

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

void CSVGDocument::markHoles(CSVGElement *group)
{
    if (!group || !isGroupElement(group))
        return;
    CSVGRegionList regions;
    CSVGUtils::collectRegions(group, regions);
    if (regions.size() < 2)
        return;
    sortRegions(regions);
    const double minArea = CSVGConfig::value(QStringLiteral("NestingMinArea")).toDouble();
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [group, minArea](const CSVGRegion &region) {
                                     return region.source && region.source->parent() == group
                                         && region.area < minArea;
                                 }),
                  regions.end());
    if (regions.size() < 2)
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
