// Commands on outline points picked beforehand with the rubber band: cutting
// an outline open at the picked runs, rebuilding it without the picked
// points, and removing the picked features of grouped designs. Each run that
// changes the design is one undo step.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "editing/geometryroutines.h"
#include "editing/pickedpointcommands.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgpathdata.h"
#include "platform/userprompt.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Pieces = std::vector<std::unique_ptr<CSVGElement>>;

// The target of the cut and delete commands: the first selected element, or,
// for a group, its last shape child that carries picks.
CSVGElementShape *pickTarget(CSVGElementShape *first)
{
    if (first->tagId() != CSVGElementTag::G)
        return first;
    CSVGElementShape *target = first;
    for (CSVGElement *child : first->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (shape && !shape->pickedPoints().isEmpty())
            target = shape;
    }
    return target;
}

// The group's other shape children when the target lies in a group.
QList<CSVGElement *> targetSiblings(CSVGElementShape *first, CSVGElementShape *target)
{
    QList<CSVGElement *> siblings;
    if (target == first)
        return siblings;
    for (CSVGElement *child : first->childElements()) {
        if (child != target && child->isShape())
            siblings.append(child);
    }
    return siblings;
}

enum class PieceOrder { AfterOthers, BeforeOthers };

// Puts the new pieces where the target was and records the removal of the
// first selected element (still in the tree; the caller takes it out).
// Without others the pieces go to the root as they are; with others a new
// group carrying the old group's matrix takes duplicates of the others and
// the pieces, which cancel that matrix so they stay where they were cut.

void replaceTarget(CSVGDocument &document, CActionComposite &step, CSVGElement *first,
                   const QList<CSVGElement *> &others, Pieces &pieces, PieceOrder order)
{
    CSVGElement *root = document.getRootElement();
    if (others.isEmpty()) {
        for (std::unique_ptr<CSVGElement> &piece : pieces) {
            CSVGElement *raw = piece.get();
            if (!root->appendChild(raw, true, true))
                continue;
            piece.release();
            raw->updateCTM(nullptr, true);
            step.add(std::make_unique<CActionAdd>(&document, root, raw));
        }
    } else {
        CSVGMatrix inverse = first->ctm();
        if (inverse.invert()) {
            for (std::unique_ptr<CSVGElement> &piece : pieces)
                piece->setAttribute(QStringLiteral("transform"), inverse.toString(), true);
        }
        std::unique_ptr<CSVGElement> made = document.createElement(QStringLiteral("g"));
        CSVGElement *group = made.get();
        const auto addToGroup = [&](std::unique_ptr<CSVGElement> element) {
            if (element && group->appendChild(element.get(), false, true)) {
                step.add(std::make_unique<CActionAdd>(&document, group, element.get()));
                element.release();
            }
        };
        if (order == PieceOrder::BeforeOthers) {
            for (std::unique_ptr<CSVGElement> &piece : pieces)
                addToGroup(std::move(piece));
        }
        for (CSVGElement *other : others)
            addToGroup(other->duplicate(true));
        if (order == PieceOrder::AfterOthers) {
            for (std::unique_ptr<CSVGElement> &piece : pieces)
                addToGroup(std::move(piece));
        }
        // The old group's own matrix: its parent is the root.
        group->setAttribute(QStringLiteral("transform"), first->transformMatrix().toString(), true);
        group->updateCTM(nullptr, true);
        if (root->appendChild(group, true, true)) {
            made.release();
            group->updateCTM(nullptr, true);
            group->invalidateGeometryUpward();
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(group))
                shape->updateGeometry();
            step.add(std::make_unique<CActionAdd>(&document, root, group));
        }
    }
    step.add(std::make_unique<CActionDel>(&document, first));
}

void warnInvalidSelection()
{
    UserPrompt::current().warning(QCoreApplication::translate("CSVGDocument", "Waring"),
                                  QCoreApplication::translate("CSVGDocument",
                                                              "Invalid selection!"));
}

// A new open "path" through the points, styled as the document draws new
// shapes, carrying the source's "position_id".
std::unique_ptr<CSVGElement> createPieceElement(CSVGDocument &document, const QPolygonF &points,
                                                const QString &positionId)
{
    std::unique_ptr<CSVGElement> piece = document.createElement(QStringLiteral("path"));
    if (!piece)
        return nullptr;
    document.applyNewShapeStyle(piece.get(), true);
    piece->setAttribute(QStringLiteral("position_id"), positionId, true);
    CSVGPathData data;
    for (int i = 0; i < points.size(); ++i) {
        if (i == 0)
            data.moveTo(points.at(i).x(), points.at(i).y());
        else
            data.lineTo(points.at(i).x(), points.at(i).y());
    }
    piece->setAttribute(QStringLiteral("d"), data.pathData(), true);
    piece->updateCTM(nullptr, false);
    piece->invalidateGeometryUpward();
    return piece;
}

// Back to the select tool once a pick command has run.
void returnToSelectTool(CSVGDocument &document)
{
    ToolStateMachine::setTool(document, Tool::Select);
}

void finishPickCommand(CSVGDocument &document)
{
    document.setContentChanged(true, true);
    returnToSelectTool(document);
    document.clearSelection();
}

} // namespace

void PickedPointCommands::cutCurve(CSVGDocument &doc)
{
    if (doc.getSelection().isEmpty())
        return;
    CSVGElement *first = doc.getSelection().constFirst();
    CSVGElementShape *firstShape = CSVGElementShape::fromElement(first);
    if (!firstShape || !doc.getRootElement()) {
        finishPickCommand(doc);
        return;
    }
    CSVGElementShape *target = pickTarget(firstShape);
    QList<int> picks = target->pickedPoints();
    if (picks.isEmpty())
        return;
    std::sort(picks.begin(), picks.end());

    PickRecord record;
    record.outline = pathToPolygon(target->outlinePath());
    const bool closed = record.outline.size() > 1 && record.outline.first() == record.outline.last();
    if (closed && picks.contains(0))
        record.outline.removeLast();
    if (record.outline.isEmpty())
        return;
    record.picked = picks;
    record.region = target->fullPickRegion();

    // Open runs between the picked ones; on a closed outline each run starts
    // and ends where the outline crosses into the pick region.
    const QPolygonF &poly = record.outline;
    const int count = poly.size();
    std::vector<bool> picked(static_cast<std::size_t>(count), false);
    for (int index : qAsConst(picks)) {
        if (index >= 0 && index < count)
            picked[static_cast<std::size_t>(index)] = true;
    }
    QList<QPolygonF> runs;
    QPolygonF current;
    for (int i = 0; i < count; ++i) {
        if (picked[static_cast<std::size_t>(i)]) {
            if (!current.isEmpty())
                runs.append(std::exchange(current, QPolygonF()));
            continue;
        }
        QPointF boundary;
        if (closed && bisectPickBoundary(record, i, i - 1, boundary))
            current.append(boundary);
        current.append(poly.at(i));
        if ((i < count - 1 || closed) && bisectPickBoundary(record, i, i + 1, boundary))
            current.append(boundary);
    }
    if (!current.isEmpty())
        runs.append(current);

    if (runs.isEmpty()) {
        warnInvalidSelection();
        return;
    }
    // A closed outline cut so that one run passes its start: join the two
    // ends into one run.
    if (runs.size() > 1 && runs.constFirst().constFirst() == runs.constLast().constLast()) {
        const QPolygonF head = runs.takeFirst();
        QPolygonF joined = runs.takeLast();
        joined += head.mid(1);
        runs.prepend(joined);
    }

    Pieces pieces;
    const QString positionId = target->getAttribute(QStringLiteral("position_id"));
    for (const QPolygonF &run : qAsConst(runs)) {
        if (run.size() > 1) {
            if (std::unique_ptr<CSVGElement> piece = createPieceElement(doc, run, positionId))
                pieces.push_back(std::move(piece));
        }
    }
    if (!pieces.empty()) {
        CActionComposite *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
        replaceTarget(doc, *step, first, targetSiblings(firstShape, target), pieces,
                      PieceOrder::AfterOthers);
        doc.unselectElement(first);
        first->detach(true);
    }
    finishPickCommand(doc);
}

void PickedPointCommands::deletePoints(CSVGDocument &doc)
{
    if (doc.getSelection().isEmpty() || !doc.getRootElement())
        return;
    CSVGElement *first = doc.getSelection().constFirst();
    CSVGElementShape *firstShape = CSVGElementShape::fromElement(first);
    if (!firstShape)
        return;
    CSVGElementShape *target = pickTarget(firstShape);
    QList<int> picks = target->pickedPoints();
    if (picks.isEmpty())
        return;
    std::sort(picks.begin(), picks.end());

    const QPolygonF outline = pathToPolygon(target->outlinePath());
    // Every copy of a picked point goes, so deleting the start of a closed
    // outline also drops its closing point. The picked points sorted by x
    // find the candidates of each outline point without a pass per pick.
    std::vector<QPointF> removed;
    for (int index : qAsConst(picks)) {
        if (index >= 0 && index < outline.size())
            removed.push_back(outline.at(index));
    }
    std::sort(removed.begin(), removed.end(),
              [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    const auto isRemoved = [&removed](const QPointF &point) {
        // Wider than QPointF's fuzzy equality, which the final test applies.
        const double slack = 1e-9 * std::max(1.0, std::abs(point.x()));
        auto it = std::lower_bound(removed.cbegin(), removed.cend(), point.x() - slack,
                                   [](const QPointF &a, double x) { return a.x() < x; });
        for (; it != removed.cend() && it->x() <= point.x() + slack; ++it) {
            if (*it == point)
                return true;
        }
        return false;
    };
    QPolygonF poly;
    for (const QPointF &point : outline) {
        if (!isRemoved(point))
            poly.append(point);
    }
    if (poly.size() < 3)
        return;

    Pieces pieces;
    if (std::unique_ptr<CSVGElement> piece
        = createPieceElement(doc, poly, target->getAttribute(QStringLiteral("position_id"))))
        pieces.push_back(std::move(piece));
    if (pieces.empty())
        return;

    CActionComposite *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    doc.clearSelection();
    replaceTarget(doc, *step, first, targetSiblings(firstShape, target), pieces,
                  PieceOrder::BeforeOthers);
    first->detach(true);
    finishPickCommand(doc);
}

void PickedPointCommands::deleteFeature(CSVGDocument &doc)
{
    QList<CSVGElement *> candidates;
    if (doc.getRootElement()) {
        for (CSVGElement *child : doc.getRootElement()->childElements()) {
            if (!child->isShape())
                continue;
            const QList<CSVGElement *> leaves = CSVGUtils::leafElements(child);
            const bool picked = std::any_of(leaves.cbegin(), leaves.cend(), [](CSVGElement *leaf) {
                const CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
                return shape && !shape->pickedPoints().isEmpty();
            });
            if (picked)
                candidates.append(child);
        }
    }

    auto step = std::make_unique<CActionComposite>(&doc);
    for (CSVGElement *candidate : qAsConst(candidates)) {
        if (candidate->tagId() != CSVGElementTag::G)
            continue; // a piece of its own is not a feature of anything
        QList<CSVGElement *> walk;
        candidate->collectDescendants(walk, true);
        for (CSVGElement *element : qAsConst(walk)) {
            const CSVGElementShape *shape = CSVGElementShape::fromElement(element);
            if (!shape || shape->pickedPoints().isEmpty() || !element->parent())
                continue;
            CSVGElement *parent = element->parent();
            step->add(std::make_unique<CActionDel>(&doc, element));
            doc.unselectElement(element);
            parent->removeChild(element, true);
            parent->invalidateGeometryUpward();
        }
    }
    // Nothing removed records no step: undo would otherwise take back nothing.
    if (!step->isEmpty()) {
        doc.undoStack().push(std::move(step));
        doc.emitChanged();
    }
    doc.setContentChanged(true, false);
    returnToSelectTool(doc);
}
