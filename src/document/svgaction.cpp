#include "document/svgaction.h"

#include "document/svgdocument.h"

CActionBase::CActionBase(qint32 kind, CSVGDocument *document)
    : m_kind(kind)
    , m_document(document)
{
}

CActionBase::~CActionBase() = default;

void CActionBase::refresh() { }

void CActionBase::selectInDocument(CSVGElement *element) const
{
    if (m_document && element)
        m_document->selectElement(element, Qt::green);
}

void CActionBase::unselectInDocument(CSVGElement *element) const
{
    if (m_document && element)
        m_document->unselectElement(element);
}

void CActionBase::refreshDocumentMarkers() const
{
    if (m_document)
        m_document->requestMarkerRefresh();
}

void CActionBase::renumberDocument() const
{
    if (m_document)
        m_document->requestRenumber();
}

void CActionBase::markDocumentChanged() const
{
    if (m_document)
        m_document->setContentChanged(true, false);
}

// --- CActionOwnedElement ----------------------------------------------------------

CActionOwnedElement::~CActionOwnedElement()
{
    // An element back in a tree belongs to its parent.
    if (m_element && !m_element->parent())
        delete m_element;
}

void CActionOwnedElement::hold(CSVGElement *element)
{
    m_element = element;
}

// --- CActionComposite ------------------------------------------------------------

CActionComposite::CActionComposite(CSVGDocument *document)
    : CActionBase(CompositeKind, document)
{
}

CActionComposite::~CActionComposite()
{
    if (document())
        document()->compositeDestroyed(this);
    for (std::unique_ptr<CActionBase> &child : m_children)
        child.reset();
}

void CActionComposite::undo()
{
    // The children's renumbering and marker rebuilds run once, at the end.
    const CSVGDocument::RefreshBatch batch(document());
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        (*it)->undo();
}

void CActionComposite::redo()
{
    const CSVGDocument::RefreshBatch batch(document());
    for (std::unique_ptr<CActionBase> &child : m_children)
        child->redo();
}

CActionBase *CActionComposite::child(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

void CActionComposite::append(std::unique_ptr<CActionBase> action)
{
    if (action)
        m_children.push_back(std::move(action));
}
