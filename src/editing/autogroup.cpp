// Grouping the whole drawing by containment: every outer outline with the
// holes inside it.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgdatarepair.h"
#include "editing/autogroup.h"

void AutoGroup::autoGroup(CSVGDocument &doc)
{
    doc.clearSelection();
    CSVGDataRepair repair(&doc, {});
    // The groups replace their sources, so the step is what brings the
    // original pieces back.
    std::unique_ptr<CActionComposite> step = repair.autoGroup();
    if (step && !step->isEmpty())
        doc.undoStack().push(std::move(step));
    doc.markAllHoles();
    doc.emitChanged();
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}
