// The document's side of undo: the history and the open attribute composite.

#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svgtransformsaction.h"

#include <utility>

CActionComposite *CSVGDocument::openAttributeComposite(CActionComposite *parent)
{
    if (m_openComposite)
        return m_openComposite;
    auto composite = std::make_unique<CActionComposite>(this);
    m_openComposite = composite.get();
    if (parent)
        parent->add(std::move(composite));
    else
        m_undoStack.push(std::move(composite));
    return m_openComposite;
}

void CSVGDocument::beginTransformAction(CActionComposite *parent)
{
    if (m_openComposite)
        return;
    CActionComposite *composite = openAttributeComposite(parent);
    // One record for every selected piece's transform: a move of thousands
    // of pieces then keeps one array rather than an object a piece.
    if (!m_selection.isEmpty())
        composite->add(std::make_unique<CActionTransforms>(this, m_selection.items()));
}

void CSVGDocument::endTransformAction()
{
    if (!m_openComposite)
        return;
    landSelectionDrag();
    CActionComposite *composite = std::exchange(m_openComposite, nullptr);
    // The step wrote transforms, which announce nothing: the selected pieces
    // moved or changed size, and the box of the selection is measured anew.
    m_selectionRect = QRectF();
    for (int i = 0; i < composite->count(); ++i) {
        CActionBase *action = composite->child(i);
        if (action->kind() == CActionBase::AttrKind
            || action->kind() == CActionBase::TransformsKind)
            action->refresh();
    }
}

void CSVGDocument::compositeDestroyed(const CActionComposite *composite)
{
    if (m_openComposite == composite)
        m_openComposite = nullptr;
}
