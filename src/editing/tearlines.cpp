// Tear lines: one outline around the pieces at the separation distance,
// marked so that copying, the overlap check and the commands keep it apart.

#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"

#include "document/svgutils.h"
#include "editing/svgshapeboolean.h"
#include "editing/tearlines.h"
#include "geometry/pathpolygons.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace {

bool isTearLineLeaf(const CSVGElement *element)
{
    return element->getAttribute(CSVGElement::tearLineName()) == QLatin1String("true");
}

// Whether the element is nothing but tear line: marked itself, or a
// container whose every child is. A user's piece grouped with a tear line is not.
bool isOnlyTearLine(const CSVGElement *element)
{
    if (isTearLineLeaf(element))
        return true;
    if (element->childCount() == 0)
        return false;
    for (const CSVGElement *child : element->childElements()) {
        if (!isOnlyTearLine(child))
            return false;
    }
    return true;
}

// The elements that go when tear lines are turned off, in document order:
// whole tear-line subtrees, never a piece beside them.
void collectTearLines(CSVGElement *parent, QList<CSVGElement *> &doomed)
{
    for (CSVGElement *child : parent->childElements()) {
        if (isOnlyTearLine(child))
            doomed.append(child);
        else if (child->childCount() > 0)
            collectTearLines(child, doomed);
    }
}

} // namespace

void TearLines::createTearLine(CSVGDocument &doc, bool on)
{
    CSVGElement *root = doc.getRootElement();
    if (!root)
        return;

    if (!on) {
        // Removal is an undo step of its own: earlier steps (an alignment
        // that moved a tear line, say) keep pointing at live elements.
        QList<CSVGElement *> doomed;
        collectTearLines(root, doomed);
        if (!doomed.isEmpty()) {
            CActionComposite *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
            // Last first, so that undoing finds each previous sibling in place.
            for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
                CSVGElement *element = *it;
                CSVGElement *parent = element->parent();
                doc.unselectElement(element);
                step->add(std::make_unique<CActionDel>(&doc, element));
                element->detach(true);
                // Ids of the subtree go too; undoing registers them again.
                QList<CSVGElement *> below;
                element->collectDescendants(below, false);
                for (CSVGElement *descendant : qAsConst(below))
                    doc.unregisterElement(descendant);
                if (parent && parent != root)
                    parent->invalidateGeometryUpward();
            }
        }
        doc.setContentChanged(true, true);
        return;
    }

    QList<CSVGElement *> candidates = doc.getSelection();
    if (candidates.isEmpty()) {
        for (CSVGElement *child : root->childElements()) {
            if (child->isShape() && !child->hasTearLine())
                candidates.append(child);
        }
    }

    const double separation = CSVGConfig::value(QStringLiteral("Separation")).toInt();
    std::vector<std::unique_ptr<CSVGElement>> offsets;
    for (CSVGElement *candidate : qAsConst(candidates)) {
        // The outline a tear line follows: the leaf with the largest box.
        CSVGElementShape *outline
            = CSVGUtils::largestLeaf(candidate, CSVGUtils::FlatLeaves::Included);
        if (!outline)
            continue;
        const std::vector<QPolygonF> polygons = outline->offsetPolygons(
            separation, 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        if (polygons.empty())
            continue;
        QPainterPath path;
        path.addPolygon(*largestPolygon(polygons));
        if (std::unique_ptr<CSVGElement> element = doc.createPathElement(path))
            offsets.push_back(std::move(element));
    }

    if (!offsets.empty()) {
        QList<CSVGElement *> shapes;
        for (const auto &element : offsets)
            shapes.append(element.get());
        QList<CSVGElement *> result;
        CSVGShapeBoolean(&doc).unite(result, shapes, true);
        for (CSVGElement *line : qAsConst(result)) {
            QList<CSVGElement *> leaves = CSVGUtils::leafElements(line);
            if (leaves.isEmpty() && line->childCount() == 0)
                leaves.append(line);
            for (CSVGElement *leaf : qAsConst(leaves))
                leaf->setAttribute(CSVGElement::tearLineName(), QStringLiteral("true"), true);
            if (CSVGElement *parent = line->parent())
                parent->takeChild(line);
            root->appendChild(line, true, true);
        }
    }
    doc.setContentChanged(true, true);
}
