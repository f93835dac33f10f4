// Tree operations of CSVGElement: the element is the parent, the argument the
// node that moves.

#include "model/svgelement.h"

#include "document/svgdocument.h"

namespace {

// The child's place among the children. The place it keeps (slot) holds
// wherever the child stands there (a child is in the list once): removing a
// run from the end then reads only what goes, where the list's search
// renumbers every child behind the list's last change.
template<class Children> int placeIn(const Children &children, const CSVGElement *child, int slot)
{
    if (slot >= 0 && slot < children.size() && children.at(slot) == child)
        return slot;
    return children.indexOf(child);
}

} // namespace

bool CSVGElement::canTakeAsChild(const CSVGElement *child) const
{
    if (!child)
        return false;
    // Taking this element or an ancestor would make the tree a cycle.
    for (const CSVGElement *element = this; element; element = element->m_parent) {
        if (element == child)
            return false;
    }
    return true;
}

void CSVGElement::moveToDocument(CSVGDocument *document)
{
    if (m_document == document)
        return;
    const bool marked = m_attributes.isTearLineMarked();
    if (m_document) {
        if (marked)
            m_document->noteTearLineMark(false);
        m_document->forgetIdEntries(this);
        m_document->forgetStyleElement(this);
        m_document->forgetElement(this);
    }
    // Emptied, its block kept for the ids the new document registers: a
    // paste moving thousands of elements would free one and take one each.
    m_registeredIds.erase(m_registeredIds.begin(), m_registeredIds.end());
    m_document = document;
    if (m_document && marked)
        m_document->noteTearLineMark(true);
}

void CSVGElement::setDocumentRecursive(CSVGDocument *document)
{
    // A subtree is in one document (every attachment moves the whole
    // subtree): one already in this document needs no walk, which would read
    // every descendant of a large group put back.
    if (m_document == document)
        return;
    moveToDocument(document);
    for (CSVGElement *child : qAsConst(m_children))
        child->setDocumentRecursive(document);
}

void CSVGElement::notePicksHeldBelow(CSVGElement *element)
{
    for (; element; element = element->m_parent)
        element->m_picksMayBeHeld = true;
}

void CSVGElement::attach(CSVGElement *child)
{
    child->m_parent = this;
    if (child->m_picksMayBeHeld)
        notePicksHeldBelow(this);
    noteTreeChange();
    // The whole subtree follows, so no element keeps a pointer to a document
    // it has left.
    child->setDocumentRecursive(m_document);
    child->m_needsUpdate = true;
    child->markDescendantsForUpdate();
}

void CSVGElement::appendAttached(CSVGElement *child)
{
    if (!m_displayed)
        child->m_displayed = false;
    m_children.append(child);
    attach(child);
}

void CSVGElement::detachFromOldParent(CSVGElement *child)
{
    if (child->m_parent)
        child->m_parent->removeChild(child, true);
}

bool CSVGElement::appendChild(CSVGElement *child, bool withIds, bool markModified)
{
    if (!canTakeAsChild(child) || child->m_parent)
        return false;
    appendAttached(child);
    if (withIds)
        child->registerIds();
    if (markModified)
        markDocumentModified();
    return true;
}

bool CSVGElement::prependChild(CSVGElement *child, bool withIds, bool markModified)
{
    if (!canTakeAsChild(child) || child->m_parent)
        return false;
    if (!m_displayed)
        child->m_displayed = false;
    m_children.insert(0, child);
    attach(child);
    if (withIds)
        child->registerIds();
    if (markModified)
        markDocumentModified();
    return true;
}

bool CSVGElement::adoptChild(CSVGElement *child, bool markModified)
{
    if (!canTakeAsChild(child))
        return false;
    if (child->m_parent)
        child->m_parent->removeChild(child, markModified);
    appendAttached(child);
    child->registerIds();
    if (markModified)
        markDocumentModified();
    return true;
}

bool CSVGElement::insertBefore(CSVGElement *child, CSVGElement *reference, bool withIds,
                               bool markModified)
{
    if (!canTakeAsChild(child) || child == reference || (reference && reference->m_parent != this))
        return false;
    detachFromOldParent(child);
    child->setNeedsUpdate(true);
    if (!reference && m_children.isEmpty()) {
        appendAttached(child);
        markDocumentModified();
    } else {
        const int index = reference ? m_children.indexOf(reference) : 0;
        m_children.insert(index, child);
        child->m_parent = this;
        if (child->m_picksMayBeHeld)
            notePicksHeldBelow(this);
        noteTreeChange();
        child->setDocumentRecursive(m_document);
    }
    if (withIds)
        child->registerIds();
    if (markModified)
        markDocumentModified();
    return true;
}

bool CSVGElement::insertAfter(CSVGElement *child, CSVGElement *reference, bool withIds)
{
    if (!canTakeAsChild(child) || child == reference || (reference && reference->m_parent != this))
        return false;
    detachFromOldParent(child);
    if (!reference || reference == m_children.constLast()) {
        appendAttached(child);
    } else {
        m_children.insert(m_children.indexOf(reference) + 1, child);
        attach(child);
    }
    markDocumentModified();
    if (withIds)
        child->registerIds();
    return true;
}

bool CSVGElement::removeChild(CSVGElement *child, bool markModified)
{
    const int index = placeIn(m_children, child, child ? child->m_slotInParent : -1);
    if (index < 0)
        return false;
    if (m_document) {
        m_document->unregisterElement(child);
        m_document->removeFromTiles(child);
    }
    child->keepInheritedUpdate();
    child->m_parent = nullptr;
    m_children.removeAt(index);
    noteTreeChange();
    // Only this element's own outline changes: marking the remaining children
    // too would make emptying a large group quadratic.
    m_needsUpdate = true;
    if (markModified)
        markDocumentModified();
    return true;
}

bool CSVGElement::takeChild(CSVGElement *child)
{
    const int index = placeIn(m_children, child, child ? child->m_slotInParent : -1);
    if (index < 0)
        return false;
    if (m_document)
        m_document->removeFromTiles(child);
    child->keepInheritedUpdate();
    child->m_parent = nullptr;
    m_children.removeAt(index);
    noteTreeChange();
    // Only this element's own outline changes: marking the remaining children
    // too would make emptying a large group quadratic.
    m_needsUpdate = true;
    markDocumentModified();
    return true;
}

void CSVGElement::detach(bool markModified)
{
    if (!m_parent)
        return;
    if (markModified)
        markDocumentModified();
    m_parent->removeChild(this, markModified);
}

bool CSVGElement::deleteChild(CSVGElement *child)
{
    // A node that is not ours belongs to someone else: never delete it here.
    if (!removeChild(child, true))
        return false;
    delete child;
    return true;
}

int CSVGElement::deleteChildren()
{
    const QList<CSVGElement *> children = m_children.takeAll();
    noteTreeChange();
    for (CSVGElement *child : children) {
        if (m_document)
            m_document->unregisterElement(child);
        child->m_parent = nullptr;
        delete child;
    }
    return children.size();
}
