/*
 * Replaces the selection with the shapes directly below the root; without a root it just clears.
 */
#include "document/svgdocument.h"

void CSVGDocument::selectAll()
{
    clearSelection();
    if (!m_root)
        return;
    const QList<CSVGElement *> children = m_root->childElements();
    for (CSVGElement *child : children) {
        if (child->isShape())
            selectElement(child, Qt::green);
    }
    m_markerRefresh = true;
}
