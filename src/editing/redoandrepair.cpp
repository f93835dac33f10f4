// Redo, hole re-marking, open-piece repair and the tear-line query of the
// editing menu.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgdatarepair.h"

#include <vector>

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
    // Asked on every step of a drag: the leaves are visited where they are,
    // without a list of them.
    std::vector<const CSVGElement *> pending;
    if (m_root)
        pending.push_back(m_root);
    while (!pending.empty()) {
        const CSVGElement *current = pending.back();
        pending.pop_back();
        const QList<CSVGElement *> &children = current->childElements();
        if (!children.isEmpty())
            pending.insert(pending.end(), children.cbegin(), children.cend());
        else if (current->isShape() && current->hasTearLine())
            return true;
    }
    return false;
}
