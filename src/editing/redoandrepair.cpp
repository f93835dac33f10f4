// Redo, hole re-marking, open-piece repair and the tear-line query of the
// editing menu.

#include "document/svgdocument.h"
#include "editing/svgutils.h"

void CSVGDocument::redo()
{
    // A step still recording would read values of the redone state as new.
    endTransformAction();
    m_undoStack.redo();
    setTool(0);
    emitChanged();
    m_contentChanged = true;
    clearSelection();
}

void CSVGDocument::updateHoleMarks()
{
    markAllHoles();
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
