// Tear lines: one outline around the pieces at the separation distance,
// marked so that copying, the overlap check and the commands keep it apart.

#include "document/svgdocument.h"

#include "editing/svgshapeboolean.h"
#include "document/svgutils.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace {

const QString &tearLineName()
{
    static const QString name = QStringLiteral("tear_line");
    return name;
}

double boxArea(const QRectF &box)
{
    return box.width() * box.height();
}

// The outline a tear line follows: the leaf with the largest own box (the
// first leaf when none has an area), or the candidate itself without leaves.
CSVGElementShape *outlineToOffset(CSVGElement *candidate)
{
    const QList<CSVGElement *> leaves = CSVGUtils::leafElements(candidate);
    CSVGElementShape *best = nullptr;
    double bestArea = -1.0;
    for (CSVGElement *leaf : leaves) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
        if (!shape)
            continue;
        const CSVGRect box = shape->localBounds();
        const double area = box.width * box.height;
        if (area > bestArea) {
            best = shape;
            bestArea = area;
        }
    }
    return leaves.isEmpty() ? CSVGElementShape::fromElement(candidate) : best;
}

// Whether the element or anything below it is part of a tear line.
bool holdsTearLine(const CSVGElement *element)
{
    if (element->hasTearLine())
        return true;
    QList<CSVGElement *> below;
    element->collectDescendants(below, false);
    for (const CSVGElement *descendant : qAsConst(below)) {
        if (descendant->getAttribute(tearLineName()) == QLatin1String("true"))
            return true;
    }
    return false;
}

} // namespace

void CSVGDocument::createTearLine(bool on)
{
    CSVGElement *root = getRootElement();
    if (!root)
        return;

    if (!on) {
        // One pass: a tear line nested in a group goes with its top-level
        // element, and nothing can make the walk start over.
        const QList<CSVGElement *> children = root->childElements();
        for (CSVGElement *child : children) {
            if (holdsTearLine(child))
                root->deleteChild(child);
        }
        setContentChanged(true, true);
        return;
    }

    QList<CSVGElement *> candidates = getSelection();
    if (candidates.isEmpty()) {
        for (CSVGElement *child : root->childElements()) {
            if (child->isShape() && !child->hasTearLine())
                candidates.append(child);
        }
    }

    const double separation = CSVGConfig::value(QStringLiteral("Separation")).toInt();
    std::vector<std::unique_ptr<CSVGElement>> offsets;
    for (CSVGElement *candidate : qAsConst(candidates)) {
        CSVGElementShape *outline = outlineToOffset(candidate);
        if (!outline)
            continue;
        const std::vector<QPolygonF> polygons
            = outline->offsetPolygons(separation, 0.01, ClipperLib::jtRound,
                                      ClipperLib::etClosedPolygon);
        if (polygons.empty())
            continue;
        const QPolygonF *largest = &polygons.front();
        for (const QPolygonF &polygon : polygons) {
            if (boxArea(polygon.boundingRect()) > boxArea(largest->boundingRect()))
                largest = &polygon;
        }
        QPainterPath path;
        path.addPolygon(*largest);
        if (std::unique_ptr<CSVGElement> element = createPathElement(path))
            offsets.push_back(std::move(element));
    }

    if (!offsets.empty()) {
        QList<CSVGElement *> shapes;
        for (const auto &element : offsets)
            shapes.append(element.get());
        QList<CSVGElement *> result;
        CSVGShapeBoolean(this).unite(result, shapes, true);
        for (CSVGElement *line : qAsConst(result)) {
            QList<CSVGElement *> leaves = CSVGUtils::leafElements(line);
            if (leaves.isEmpty() && line->childCount() == 0)
                leaves.append(line);
            for (CSVGElement *leaf : qAsConst(leaves))
                leaf->setAttribute(tearLineName(), QStringLiteral("true"), true);
            if (CSVGElement *parent = line->parent())
                parent->takeChild(line);
            root->appendChild(line, true, true);
        }
    }
    setContentChanged(true, true);
}
