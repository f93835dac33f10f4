// Commands on the selection: drawing order, deleting (also inside a text
// being edited), locking, grouping for printing and plotting, and the small
// queries the canvas and the size dialog ask.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "document/svggroupactions.h"
#include "editing/newgroup.h"
#include "editing/selectioncommands.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "document/pieceprefetch.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

void SelectionCommands::layerTop(CSVGDocument &doc)
{
    if (doc.getSelection().size() != 1)
        return;
    CSVGElement *element = doc.getSelection().constFirst();
    // A top-level piece goes to the end of the root; the action puts it back
    // into the parent it recorded, so it stays within that parent.
    CSVGElement *parent = element->parent();
    if (!parent)
        return;
    CActionLayer *action = doc.undoStack().push(std::make_unique<CActionLayer>(&doc, element));
    parent->adoptChild(element, true);
    action->refresh();
    doc.numberAll();
    doc.setContentChanged(true, false);
}

namespace {

using PiecePrefetch::Far;
using PiecePrefetch::Near;

// The selection sorted stably by z number, as CSVGDocument::lessByZNumber
// orders it (a selection holds no null). A selection known to be in that
// order is not read: at thousands of pieces a pass over their z numbers
// misses the cache once per piece before the walk that takes them out.
// Otherwise each z number is read once, in a walk that asks for the elements
// ahead, and the sort compares the copies: comparing the elements themselves
// reads a scattered line of each many times.
QList<CSVGElement *> selectionInDrawingOrder(const CSVGDocument &doc)
{
    const QList<CSVGElement *> &elements = doc.selectedElements();
    if (doc.isSelectionInDrawingOrder())
        return elements;
    std::vector<std::pair<int, CSVGElement *>> keyed(std::size_t(elements.size()));
    Prefetch::walk(
        keyed.size(), Far, [&](std::size_t i) { PiecePrefetch::element(elements.at(int(i))); },
        [&](std::size_t i) {
            CSVGElement *const element = elements.at(int(i));
            keyed[i] = { element->zNumber(), element };
        });
    const auto less = [](const auto &a, const auto &b) { return a.first < b.first; };
    // A selection of every piece is in drawing order already: one pass over
    // the keys instead of a sort whose buffer leaves the cache for thousands.
    if (!std::is_sorted(keyed.begin(), keyed.end(), less))
        std::stable_sort(keyed.begin(), keyed.end(), less);
    QList<CSVGElement *> sorted;
    sorted.reserve(elements.size());
    for (const auto &entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

} // namespace

bool SelectionCommands::deleteSelection(CSVGDocument &doc)
{
    if (doc.isEditingText()) {
        CSVGElement *target = doc.singleSelection(true);
        if (!target || target->tagId() != CSVGElementTag::Text)
            return true;
        QString text = target->text();
        if (doc.textCaretIndex() > text.size())
            return false;
        CActionValue *action = doc.undoStack().push(std::make_unique<CActionValue>(&doc, target));
        if (doc.textCaretIndex() < text.size())
            text.remove(doc.textCaretIndex(), 1);
        target->setText(text, true);
        action->refresh();
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(target))
            shape->updateGeometry();
        target->updateCTM(nullptr, true);
        doc.markerSet().rebuildAll();
        doc.markerSet().update(target, doc.textCaretIndex());
        doc.emitChanged();
        doc.setMarkerRefresh(true);
        doc.setContentChanged(true, false);
        return true;
    }

    if (doc.getSelection().isEmpty())
        return false;
    CActionDeletion *step = doc.undoStack().push(std::make_unique<CActionDeletion>(&doc));
    step->beginRemovals();
    if (CSVGElement *highlighted = doc.highlightedElement()) {
        // Only the inner element goes; its piece stays selected.
        CSVGElement *parent = highlighted->parent();
        step->addRemoval(highlighted);
        highlighted->detach(true);
        doc.unselectElement(highlighted);
        if (parent)
            parent->invalidateGeometryUpward();
    } else {
        const QList<CSVGElement *> doomed = selectionInDrawingOrder(doc);
        // Each element's lines Far pieces ahead, its id's Near ahead.
        const std::size_t count = std::size_t(doomed.size());
        step->reserve(count);
        // Each piece leaves the selection as it leaves the tree: a second
        // walk would read every piece again.
        doc.emptySelectionList();
        Prefetch::walk(
            count, Far, [&](std::size_t i) { PiecePrefetch::element(doomed.at(int(i))); },
            [&](std::size_t i) {
                if (i + Near < count)
                    doc.prefetchIdEntries(doomed.at(int(i + Near)), false);
                CSVGElement *const element = doomed.at(int(i));
                step->addRemoval(element);
                element->detach(true);
                doc.unselectTakenPiece(element);
            });
        doc.clearSelection();
    }
    step->endRemovals();
    doc.setContentChanged(true, false);
    return true;
}

void SelectionCommands::lockSelection(CSVGDocument &doc)
{
    if (CSVGElement *highlighted = doc.highlightedElement()) {
        highlighted->setLocked(true);
        doc.clearHighlight();
    } else {
        for (CSVGElement *element : doc.selectedElements())
            element->setLocked(true);
        doc.clearSelection();
    }
    doc.setMarkerRefresh(true);
}

void SelectionCommands::makeGroup(CSVGDocument &doc)
{
    CSVGElement *root = doc.getRootElement();
    if (doc.getSelection().size() < 2 || !root)
        return;
    std::vector<CActionGroup::Place> places;
    CSVGElement *group = appendGroupOf(doc, doc.getSelection(), &places);
    if (!group)
        return;
    doc.clearSelection();
    doc.selectElement(group, Qt::green);
    doc.undoStack().push(std::make_unique<CActionGroup>(&doc, group, std::move(places)));
    doc.emitChanged();
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

QString SelectionCommands::flipTransformText(CSVGDocument &, CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return QString();
    const CSVGMatrix ctm = shape->ctm();
    CSVGMatrix matrix = shape->transformMatrix();
    CSVGMatrix inverse = ctm;
    if (!inverse.invert())
        return shape->getAttribute(QStringLiteral("transform")); // flattened: nothing to turn
    const QRectF box = shape->bounds().toQRectF();
    const QPointF centre = box.center();
    matrix.multiply(inverse);
    matrix.translate(centre.x(), centre.y());
    matrix.scale(1.0, -1.0);
    matrix.translate(-centre.x(), -centre.y());
    matrix.multiply(ctm);
    return matrix.toString();
}

namespace {

CSVGElementShape *firstSelectedShape(const QList<CSVGElement *> &selection)
{
    return selection.isEmpty() ? nullptr : CSVGElementShape::fromElement(selection.constFirst());
}

} // namespace

QString SelectionCommands::selectionWidthText(CSVGDocument &doc)
{
    CSVGElementShape *shape = firstSelectedShape(doc.getSelection());
    return shape ? CSVGConfig::numberText(shape->bounds().width) : QString();
}

QString SelectionCommands::selectionHeightText(CSVGDocument &doc)
{
    CSVGElementShape *shape = firstSelectedShape(doc.getSelection());
    return shape ? CSVGConfig::numberText(shape->bounds().height) : QString();
}
