// Turning the selected pieces upside down in place, and nudging the
// selection by the snap step.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "document/svgtransformsaction.h"
#include "editing/flipnudge.h"
#include "editing/handleediting.h"
#include "editing/selectioncommands.h"
#include "model/svgelementshape.h"

#include <QSettings>

#include <cmath>

namespace {

// The nudge step from the settings file; a missing key is stored as 1 so
// that the user finds it to edit.
double snapStep()
{
    QSettings settings;
    const QString key = QStringLiteral("general/snapped");
    if (!settings.contains(key))
        settings.setValue(key, 1);
    return settings.value(key).toDouble();
}

} // namespace

void FlipNudge::mirrorBottom(CSVGDocument &doc)
{
    if (doc.getSelection().isEmpty())
        return;
    CActionComposite *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    const QList<CSVGElement *> selection = doc.getSelection();
    for (CSVGElement *element : selection) {
        // A non-shape has no bounds to turn about: it keeps its transform.
        if (!CSVGElementShape::fromElement(element))
            continue;
        CActionAttr *action
            = step->add(std::make_unique<CActionAttr>(&doc, element, CSVGElement::transformName()));
        element->setAttribute(CSVGElement::transformName(),
                              SelectionCommands::flipTransformText(doc, element), true);
        element->updateCTM(nullptr, true);
        action->refresh();
        doc.markerSet().mark(element, Qt::green);
    }
    doc.emitChanged();
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void FlipNudge::moveNodes(CSVGDocument &doc, double dx, double dy)
{
    QVector<CSVGHandle> handles = doc.markerSet().pickedHandles();
    const bool hotAlone = handles.isEmpty();
    if (hotAlone) {
        if (!doc.hotHandle().element)
            return;
        handles.append(doc.hotHandle());
    } else if (!doc.hotHandle().element) {
        doc.setHotHandle(handles.constFirst());
    }
    // The step stays open: further nudges join it until a release or a
    // selection change closes it.
    HandleEditing::beginHandleEdit(doc);
    const QPointF offset(dx, dy);
    for (const CSVGHandle &handle : qAsConst(handles)) {
        if (handle.element)
            HandleEditing::moveHandle(doc, handle.position + offset, handle, false);
    }
    // Picked handles follow their marker; the hot handle is a copy, so it
    // learns its new place here and the next nudge goes on from there.
    if (hotAlone) {
        CSVGHandle hot = doc.hotHandle();
        hot.position += offset;
        doc.setHotHandle(hot);
    }
    doc.invalidateSelectionRect();
    doc.announceSelectionChanged();
    doc.setContentChanged(true, false);
}

void FlipNudge::moveSelection(CSVGDocument &doc, double dx, double dy)
{
    if (doc.hasTearLine())
        return;
    const double step = snapStep();
    if (std::abs(dx) > 1e-5)
        dx *= step;
    if (std::abs(dy) > 1e-5)
        dy *= step;

    if (doc.currentTool() == Tool::MovePoint) {
        moveNodes(doc, dx, dy);
        return;
    }
    if (doc.getSelection().isEmpty())
        return;
    const QList<CSVGElement *> selection = doc.getSelection();
    const auto move = [&](CSVGElement *element) {
        CSVGMatrix matrix = element->transformMatrix();
        matrix.preTranslate(dx, dy);
        element->setAttribute(CSVGElement::transformName(), matrix.toString(), true);
        element->updateCTM(nullptr, true);
        doc.selectElement(element, Qt::green);
        doc.markerSet().mark(element, Qt::green);
    };
    if (doc.openComposite() || !doc.pendingDragOffset().isNull()) {
        // A step still being recorded (a drag): the nudge joins it.
        doc.beginTransformAction();
        for (CSVGElement *element : selection)
            move(element);
        doc.endTransformAction();
    } else {
        // Its own step, each piece's old and new transform read as it is
        // moved: one pass over thousands of pieces rather than three.
        doc.undoStack().dropUndone();
        auto step = std::make_unique<CActionComposite>(&doc);
        step->add(std::make_unique<CActionTransforms>(&doc))->recordEach(selection, move);
        doc.undoStack().push(std::move(step));
        // The pieces moved: the box of the selection is measured anew.
        doc.invalidateSelectionRect();
    }
    doc.setContentChanged(true, false);
}
