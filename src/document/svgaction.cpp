#include "document/svgaction.h"

#include "document/pieceprefetch.h"
#include "document/svgdocument.h"
#include "platform/prefetch.h"

CActionBase::CActionBase(qint32 kind, CSVGDocument *document)
    : m_kind(kind)
    , m_document(document)
{
}

CActionBase::~CActionBase() = default;

void CActionBase::refresh() { }

void CActionBase::askAhead(bool) const { }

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
    runChildren(true);
}

void CActionComposite::redo()
{
    const CSVGDocument::RefreshBatch batch(document());
    runChildren(false);
}

void CActionComposite::runChildren(bool undoing)
{
    // A step over thousands of pieces holds one child per piece, each a
    // separate block wherever the heap had room, often pages apart and in no
    // order the processor could guess: each child is asked for Far + Near
    // children ahead, what it reads first (its element) Near ahead, so that
    // their misses overlap instead of waiting in turn. Undo runs last first.
    const std::size_t n = m_children.size();
    const auto at = [&](std::size_t k) {
        return m_children[undoing ? n - 1 - k : k].get();
    };
    Prefetch::walk(
        n, PiecePrefetch::Far + PiecePrefetch::Near,
        [&](std::size_t k) {
            // Its first two lines: a child of a few pointers may straddle them.
            const char *const start = reinterpret_cast<const char *>(at(k));
            Prefetch::read(start);
            Prefetch::read(start + 48);
        },
        [&](std::size_t k) {
            if (k + PiecePrefetch::Near < n)
                at(k + PiecePrefetch::Near)->askAhead(undoing);
            CActionBase *const child = at(k);
            if (undoing)
                child->undo();
            else
                child->redo();
        });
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
