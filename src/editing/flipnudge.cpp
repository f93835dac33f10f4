// Turning the selected pieces upside down in place, and nudging the
// selection by the snap step.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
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

void CSVGDocument::mirrorBottom()
{
    if (m_selection.isEmpty())
        return;
    CActionComposite *step = m_undoStack.push(std::make_unique<CActionComposite>(this));
    const QList<CSVGElement *> selection = m_selection;
    for (CSVGElement *element : selection) {
        // A non-shape has no bounds to turn about: it keeps its transform.
        if (!CSVGElementShape::fromElement(element))
            continue;
        CActionAttr *action
            = step->add(std::make_unique<CActionAttr>(this, element, CSVGElement::transformName()));
        element->setAttribute(CSVGElement::transformName(), flipTransformText(element), true);
        element->updateCTM(nullptr, true);
        action->refresh();
        m_markers.mark(element, Qt::green);
    }
    emitChanged();
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::moveNodes(double dx, double dy)
{
    QVector<CSVGHandle> handles = m_markers.pickedHandles();
    const bool hotAlone = handles.isEmpty();
    if (hotAlone) {
        if (!m_hotHandle.element)
            return;
        handles.append(m_hotHandle);
    } else if (!m_hotHandle.element) {
        m_hotHandle = handles.constFirst();
    }
    // The step stays open: further nudges join it until a release or a
    // selection change closes it.
    beginHandleEdit();
    const QPointF offset(dx, dy);
    for (const CSVGHandle &handle : qAsConst(handles)) {
        if (handle.element)
            moveHandle(handle.position + offset, handle, false);
    }
    // Picked handles follow their marker; the hot handle is a copy, so it
    // learns its new place here and the next nudge goes on from there.
    if (hotAlone)
        m_hotHandle.position += offset;
    m_selectionRect = QRectF();
    announceSelectionChanged();
    m_contentChanged = true;
}

void CSVGDocument::moveSelection(double dx, double dy)
{
    if (hasTearLine())
        return;
    const double step = snapStep();
    if (std::abs(dx) > 1e-5)
        dx *= step;
    if (std::abs(dy) > 1e-5)
        dy *= step;

    if (m_currentTool == Tool::MovePoint) {
        moveNodes(dx, dy);
        return;
    }
    if (m_selection.isEmpty())
        return;
    beginTransformAction();
    const QList<CSVGElement *> selection = m_selection;
    for (CSVGElement *element : selection) {
        CSVGMatrix matrix = element->transformMatrix();
        matrix.preTranslate(dx, dy);
        element->setAttribute(CSVGElement::transformName(), matrix.toString(), true);
        element->updateCTM(nullptr, true);
        selectElement(element, Qt::green);
        m_markers.mark(element, Qt::green);
    }
    endTransformAction();
    m_contentChanged = true;
}
