#include "document/svgelementactions.h"

#include "document/pieceprefetch.h"
#include "document/svgdocument.h"
#include "model/svgelementstyle.h"
#include "model/svgelementtag.h"

namespace {

// Deletes the element of each record that is still out of the tree and owned
// by it (detached, as CActionOwnedElement holds one); an element back in a
// tree belongs to its parent. A step dropped from the history holds
// thousands of pieces scattered over the heap by now: each record's element
// is asked for a few records ahead, and what deleting it reads nearer.
template<class Records> void deleteOwned(const Records &records)
{
    const std::size_t count = records.size();
    const auto owned = [&](std::size_t i) {
        const auto &record = records[i];
        return record.detached && !record.element->parent() ? record.element : nullptr;
    };
    Prefetch::walk(
        count, PiecePrefetch::Far,
        [&](std::size_t i) { PiecePrefetch::fields(records[i].element); },
        [&](std::size_t i) {
            if (i + PiecePrefetch::Near < count) {
                if (const CSVGElement *const ahead = owned(i + PiecePrefetch::Near))
                    ahead->prefetchForDeletion();
            }
            delete owned(i);
        });
}

// Puts the element into the parent directly after previous, or at the front
// when previous is null. False when previous is no longer a child of parent.
bool insertAfterSibling(CSVGElement *parent, CSVGElement *element, CSVGElement *previous,
                        bool withIds)
{
    if (!previous)
        return parent->insertBefore(element, nullptr, withIds, true);
    if (previous->parent() != parent)
        return false;
    return parent->insertAfter(element, previous, withIds);
}

// Puts a removed element back into the parent after previous. idsKept:
// nothing changed the id map since the removal, so only the element's own id
// is registered again, not its descendants'. False when it found no place.
bool putBackRemoved(CSVGDocument *doc, CSVGElement *parent, CSVGElement *element,
                    CSVGElement *previous, bool idsKept)
{
    if (idsKept && insertAfterSibling(parent, element, previous, false)) {
        // What registerIds() would change: the removal unregistered the
        // element's own id only.
        if (doc) {
            if (!element->id().isEmpty())
                doc->registerId(element, element->id());
            if (element->tagId() == CSVGElementTag::Style)
                doc->addStyleElement(dynamic_cast<CSVGElementStyle *>(element));
        }
        return true;
    }
    return insertAfterSibling(parent, element, previous, true)
        // A previous sibling that has left the parent no longer marks a
        // place; the element then comes back at the end rather than not at
        // all.
        || parent->appendChild(element, true, true);
}

using PiecePrefetch::Far;
using PiecePrefetch::Near;

} // namespace

// --- CActionAdd ----------------------------------------------------------------------

CActionAdd::CActionAdd(CSVGDocument *document, CSVGElement *parent, CSVGElement *element)
    : CActionBase(AddKind, document)
    , m_element(element)
    , m_parent(parent)
{
}

void CActionAdd::undo()
{
    if (!m_element || m_detached.isHeld())
        return;
    unselectInDocument(m_element);
    markDocumentChanged();
    m_element->detach(true);
    m_detached.hold(m_element);
}

void CActionAdd::redo()
{
    if (!m_element || !m_parent || !m_detached.isHeld())
        return;
    if (!m_parent->appendChild(m_element, true, true))
        return;
    m_detached.release();
    // A definition that came with pasted pieces is no piece to select.
    if (m_element->isShape())
        selectInDocument(m_element);
    markDocumentChanged();
}

// --- CActionAdds ---------------------------------------------------------------------

CActionAdds::CActionAdds(CSVGDocument *document, CSVGElement *parent)
    : CActionBase(OtherKind, document)
    , m_parent(parent)
{
}

CActionAdds::~CActionAdds()
{
    // In order, as the additions' own holders would let theirs go.
    deleteOwned(m_entries);
}

void CActionAdds::append(CSVGElement *element)
{
    if (element)
        m_entries.push_back({ element, false });
}

void CActionAdds::noteNumbered()
{
    const CSVGDocument *const doc = document();
    m_numberedRevision = doc && doc->isNumberingCurrent() ? doc->orderRevision() : 0;
}

void CActionAdds::undo()
{
    // Newest first; each element's lines Far pieces ahead, what they lead to
    // Near ahead.
    const std::size_t count = m_entries.size();
    const auto entry = [&](std::size_t k) -> Entry & { return m_entries[count - 1 - k]; };
    CSVGDocument *const doc = document();
    // The additions are still the last children of the root, numbered last:
    // taking them away leaves every other number as it was and as a fresh
    // numbering would give it.
    const bool numberingKept = doc && m_numberedRevision != 0
        && doc->orderRevision() == m_numberedRevision && doc->isNumberingCurrent()
        && m_parent == doc->getRootElement() && !doc->isRenumberPending();
    Prefetch::walk(
        count, Far,
        [&](std::size_t k) { PiecePrefetch::element(entry(k).element); },
        [&](std::size_t k) {
            if (doc && k + Near < count)
                doc->prefetchIdEntries(entry(k + Near).element, false);
            Entry &at = entry(k);
            if (at.detached)
                return;
            unselectInDocument(at.element);
            markDocumentChanged();
            at.element->detach(true);
            at.detached = true;
        });
    if (numberingKept)
        doc->keepRestoredNumbering();
}

void CActionAdds::redo()
{
    if (!m_parent)
        return;
    for (Entry &entry : m_entries) {
        if (!entry.detached || !m_parent->appendChild(entry.element, true, true))
            continue;
        entry.detached = false;
        // A definition that came with pasted pieces is no piece to select.
        if (entry.element->isShape())
            selectInDocument(entry.element);
        markDocumentChanged();
    }
}

// --- CActionDel ----------------------------------------------------------------------

CActionDel::CActionDel(CSVGDocument *document, CSVGElement *element)
    : CActionBase(OtherKind, document)
    , m_previous(element ? element->previousSibling() : nullptr)
    , m_element(element)
    , m_parent(element ? element->parent() : nullptr)
{
    m_detached.hold(element);
}

void CActionDel::undo()
{
    putBack(false);
}

void CActionDel::putBack(bool idsKept)
{
    if (!m_parent || !m_element || !m_detached.isHeld())
        return;
    if (!putBackRemoved(document(), m_parent, m_element, m_previous, idsKept))
        return;
    m_detached.release();
    renumberDocument();
    selectInDocument(m_element);
    refreshDocumentMarkers();
    markDocumentChanged();
}

void CActionDel::redo()
{
    if (!m_element || m_detached.isHeld())
        return;
    unselectInDocument(m_element);
    m_element->detach(true);
    markDocumentChanged();
    refreshDocumentMarkers();
    m_detached.hold(m_element);
}

// --- CActionDeletion -----------------------------------------------------------------

CActionDeletion::CActionDeletion(CSVGDocument *document)
    : CActionBase(OtherKind, document)
{
}

CActionDeletion::~CActionDeletion()
{
    // In order, as the removals' own holders would let theirs go.
    deleteOwned(m_removals);
}

void CActionDeletion::beginRemovals()
{
    m_numberingCurrent = document() && document()->isNumberingCurrent();
}

void CActionDeletion::endRemovals()
{
    m_revisionAfter = document() ? document()->orderRevision() : 0;
}

void CActionDeletion::addRemoval(CSVGElement *element)
{
    if (element)
        m_removals.push_back({ element->previousSibling(), element, element->parent(), true });
}

CSVGElement *CActionDeletion::detachedElement(int index) const
{
    const Removal &removal = m_removals[std::size_t(index)];
    return removal.detached ? removal.element : nullptr;
}

void CActionDeletion::putBack(Removal &removal, bool idsKept)
{
    if (!removal.parent || !removal.detached
        || !putBackRemoved(document(), removal.parent, removal.element, removal.previous,
                           idsKept))
        return;
    removal.detached = false;
    renumberDocument();
    selectInDocument(removal.element);
    refreshDocumentMarkers();
    markDocumentChanged();
}

void CActionDeletion::undo()
{
    CSVGDocument *const doc = document();
    // Nothing changed the order or the ids since the removals: putting back,
    // in reverse, restores the tree the numbering was made for, and the
    // descendants of what was removed are still registered.
    const bool unchanged = doc && doc->orderRevision() == m_revisionAfter;
    const CSVGDocument::RefreshBatch batch(doc);
    const bool renumberAskedBefore = doc && doc->isRenumberPending();
    // In reverse: each element Far ahead, what it leads to Near ahead.
    const std::size_t n = m_removals.size();
    const auto removal = [&](std::size_t k) -> Removal & { return m_removals[n - 1 - k]; };
    Prefetch::walk(
        n, Far, [&](std::size_t k) { PiecePrefetch::element(removal(k).element); },
        [&](std::size_t k) {
            if (unchanged && k + Near < n)
                doc->prefetchIdEntries(removal(k + Near).element, true);
            putBack(removal(k), unchanged);
        });
    if (unchanged && m_numberingCurrent && !renumberAskedBefore)
        doc->keepRestoredNumbering();
}

void CActionDeletion::redo()
{
    beginRemovals();
    {
        const CSVGDocument::RefreshBatch batch(document());
        Prefetch::walk(
            m_removals.size(), Far,
            [&](std::size_t i) { PiecePrefetch::element(m_removals[i].element); },
            [&](std::size_t i) {
                Removal &removal = m_removals[i];
                if (removal.detached)
                    return;
                unselectInDocument(removal.element);
                removal.element->detach(true);
                markDocumentChanged();
                refreshDocumentMarkers();
                removal.detached = true;
            });
    }
    endRemovals();
}

// --- CActionAttr ---------------------------------------------------------------------

CActionAttr::CActionAttr(CSVGDocument *document, CSVGElement *element, const QString &name)
    : CActionBase(AttrKind, document)
    , m_element(element)
    , m_name(name)
    , m_oldValue(element ? element->getAttribute(name) : QString())
    , m_newValue(m_oldValue)
{
}

void CActionAttr::undo()
{
    apply(m_oldValue);
}

void CActionAttr::redo()
{
    apply(m_newValue);
}

void CActionAttr::askAhead(bool undoing) const
{
    // The element's lines an attribute write and the matrix update read and
    // write, and the header of the text that goes in (its count grows).
    if (m_element) {
        PiecePrefetch::element(m_element);
        Prefetch::write(reinterpret_cast<const char *>(m_element) + 128);
    }
    const QString &value = undoing ? m_oldValue : m_newValue;
    Prefetch::write(const_cast<QString &>(value).data_ptr());
}

void CActionAttr::refresh()
{
    if (m_element)
        m_newValue = m_element->getAttribute(m_name);
}

void CActionAttr::apply(const QString &value)
{
    if (!m_element)
        return;
    // getAttribute gives empty text for an absent attribute, so an attribute
    // that was absent is set to empty text, which is not written.
    m_element->setAttribute(m_name, value, true);
    m_element->updateCTM(nullptr, true);
    selectInDocument(m_element);
    refreshDocumentMarkers();
    markDocumentChanged();
}

// --- CActionValue --------------------------------------------------------------------

CActionValue::CActionValue(CSVGDocument *document, CSVGElement *element)
    : CActionBase(ValueKind, document)
    , m_element(element)
    , m_oldText(element ? element->text() : QString())
    , m_newText(m_oldText)
{
}

void CActionValue::undo()
{
    apply(m_oldText);
}

void CActionValue::redo()
{
    apply(m_newText);
}

void CActionValue::refresh()
{
    if (m_element)
        m_newText = m_element->text();
}

void CActionValue::apply(const QString &text)
{
    if (!m_element)
        return;
    m_element->setText(text, true);
    m_element->updateCTM(nullptr, true);
    selectInDocument(m_element);
    refreshDocumentMarkers();
    markDocumentChanged();
}

// --- CActionLayer --------------------------------------------------------------------

CActionLayer::CActionLayer(CSVGDocument *document, CSVGElement *element)
    : CActionBase(OtherKind, document)
    , m_element(element)
    , m_parent(element ? element->parent() : nullptr)
    , m_previousBefore(element ? element->previousSibling() : nullptr)
{
}

void CActionLayer::undo()
{
    placeAfter(m_previousBefore);
}

void CActionLayer::redo()
{
    placeAfter(m_previousAfter);
}

void CActionLayer::refresh()
{
    m_previousAfter = m_element && m_parent && m_element->parent() == m_parent
        ? m_element->previousSibling()
        : nullptr;
}

void CActionLayer::placeAfter(CSVGElement *previous)
{
    if (!m_element || !m_parent)
        return;
    // An element that left the parent, or a sibling that did, stays where it is.
    if (m_element->parent() != m_parent || !insertAfterSibling(m_parent, m_element, previous, true))
        return;
    renumberDocument();
    markDocumentChanged();
}
