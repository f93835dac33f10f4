// Grouping the whole drawing by containment: every outer outline with the
// holes inside it.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgdatarepair.h"

void CSVGDocument::autoGroup()
{
    clearSelection();
    CSVGDataRepair repair(this, {});
    // The groups replace their sources, so the step is what brings the
    // original pieces back.
    std::unique_ptr<CActionComposite> step = repair.autoGroup();
    if (step && !step->isEmpty())
        m_undoStack.push(std::move(step));
    markAllHoles();
    emitChanged();
    m_markerRefresh = true;
    m_contentChanged = true;
}
