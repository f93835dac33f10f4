// Redo and open-piece repair of the editing menu.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgdatarepair.h"
#include "editing/redoandrepair.h"
#include "editing/toolstatemachine.h"

#include <vector>

void RedoAndRepair::redo(CSVGDocument &doc)
{
    // A step still recording would read values of the redone state as new.
    doc.endTransformAction();
    {
        // Nothing stays selected below: what the step selects is never seen.
        const CSVGDocument::SelectionDropped dropped(&doc);
        doc.undoStack().redo();
    }
    ToolStateMachine::setTool(doc, Tool::Select);
    doc.emitChanged();
    doc.setContentChanged(true, false);
    doc.clearSelection();
}

void RedoAndRepair::repairData(CSVGDocument &doc, int tolerance)
{
    if (!doc.getRootElement() || doc.getRootElement()->childCount() == 0)
        return;
    CSVGDataRepair repair(&doc, {});
    std::unique_ptr<CActionComposite> step = repair.repair(tolerance);
    if (step && !step->isEmpty())
        doc.undoStack().push(std::move(step));
    doc.setContentChanged(true, false);
    doc.clearSelection();
}
