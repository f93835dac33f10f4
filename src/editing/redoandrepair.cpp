// Redo, hole re-marking, open-piece repair and the tear-line query of the
// editing menu.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgdatarepair.h"
#include "document/svgutils.h"

void CSVGDocument::redo()
{
    // A step still recording would read values of the redone state as new.
    endTransformAction();
    m_undoStack.redo();
    setTool(Tool::Select);
    emitChanged();
    m_contentChanged = true;
    clearSelection();
}

void CSVGDocument::updateHoleMarks()
{
    markAllHoles();
}

void CSVGDocument::repairData(int tolerance)
{
    if (!m_root || m_root->childCount() == 0)
        return;
    CSVGDataRepair repair(this, {});
    std::unique_ptr<CActionComposite> step = repair.repair(tolerance);
    if (step && !step->isEmpty())
        m_undoStack.push(std::move(step));
    m_contentChanged = true;
    clearSelection();
}

bool CSVGDocument::hasTearLine() const
{
    if (!m_root)
        return false;
    for (const CSVGElement *leaf : CSVGUtils::leafElements(m_root)) {
        if (leaf->hasTearLine())
            return true;
    }
    return false;
}
