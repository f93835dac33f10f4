#pragma once

#include "document/svgaction.h"

#include <QString>

#include <cstddef>
#include <vector>

// Actions on one element: its place in the tree, one attribute, its text.
// Each is built by the command at the moment stated and takes no step itself.

// An element appended to a parent. Built after the append.
// Undone, the element is out of the tree and owned by the action; redone, it
// is appended again and, when it is a shape, selected.
class CActionAdd : public CActionBase
{
public:
    CActionAdd(CSVGDocument *document, CSVGElement *parent, CSVGElement *element);

    void undo() override;
    void redo() override;

    CSVGElement *element() const { return m_element; }
    CSVGElement *parent() const { return m_parent; }
    // Set while the addition is undone.
    CSVGElement *detachedElement() const { return m_detached.get(); }

private:
    CSVGElement *const m_element;
    CSVGElement *const m_parent;
    CActionOwnedElement m_detached;
};

// Elements appended in order to one parent by one command (the pieces of a
// paste): each undone and redone as a CActionAdd would be, kept side by side
// in one record, so that taking back thousands of pieces reads no object of
// its own per piece. Undone newest first, redone oldest first.
class CActionAdds : public CActionBase
{
public:
    CActionAdds(CSVGDocument *document, CSVGElement *parent);
    ~CActionAdds() override;

    // Room for that many elements.
    void reserve(int count) { m_entries.reserve(std::size_t(count)); }
    // After the element was appended to the parent.
    void append(CSVGElement *element);

    // After the command numbered the document with the additions in it:
    // undone with nothing changed since, the rest keeps its numbers, which
    // are then those numberAll() would give.
    void noteNumbered();

    void undo() override;
    void redo() override;

    CSVGElement *parent() const { return m_parent; }
    int count() const { return int(m_entries.size()); }
    CSVGElement *element(int index) const { return m_entries[std::size_t(index)].element; }

private:
    struct Entry
    {
        CSVGElement *element;
        // Out of the tree and owned here, as CActionOwnedElement holds it.
        bool detached;
    };
    CSVGElement *const m_parent;
    std::vector<Entry> m_entries;
    // The document's order revision when noteNumbered() found the numbering
    // current; 0 when it did not.
    quint64 m_numberedRevision = 0;
};

// An element removed from its parent. Built before the removal: it records
// the parent and the previous sibling and owns the element from then on; the
// caller then takes the element out of its parent without deleting it.
class CActionDel : public CActionBase
{
public:
    CActionDel(CSVGDocument *document, CSVGElement *element);

    void undo() override;
    void redo() override;
    // The undo. idsKept: nothing changed the id map since the removal, so
    // only the element's own id is registered again, not its descendants'.
    void putBack(bool idsKept);

    CSVGElement *element() const { return m_element; }
    CSVGElement *parent() const { return m_parent; }
    CSVGElement *previousSibling() const { return m_previous; }
    // Set while the deletion is in force.
    CSVGElement *detachedElement() const { return m_detached.get(); }

private:
    CSVGElement *const m_previous;
    CSVGElement *const m_element;
    CSVGElement *const m_parent;
    CActionOwnedElement m_detached;
};

// The step of removals only (the delete command): each removal as a
// CActionDel records it (the parent and the previous sibling before the
// removal, the element owned while the deletion is in force), kept side by
// side in one record, so that deleting thousands of pieces makes no object of
// its own per piece. Undone newest first, redone oldest first. Undone with
// nothing changed since the removals, the elements come back where they were
// with the z numbers and ids they kept, their descendants' ids still
// registered; when the numbering was current before the removals it is
// current again, and the whole document is not renumbered.
class CActionDeletion : public CActionBase
{
public:
    explicit CActionDeletion(CSVGDocument *document);
    ~CActionDeletion() override;

    // Around the removals made while filling the step.
    void beginRemovals();
    void endRemovals();
    // Room for that many removals.
    void reserve(std::size_t count) { m_removals.reserve(count); }
    // Records the element's removal before the caller takes it out of its
    // parent (without deleting it); owned here from then on.
    void addRemoval(CSVGElement *element);

    void undo() override;
    void redo() override;

    int count() const { return int(m_removals.size()); }
    CSVGElement *element(int index) const { return m_removals[std::size_t(index)].element; }
    // The element while its removal is in force, else null.
    CSVGElement *detachedElement(int index) const;

private:
    struct Removal
    {
        CSVGElement *previous;
        CSVGElement *element;
        CSVGElement *parent;
        // Out of the tree and owned here, as CActionOwnedElement holds it.
        bool detached;
    };
    void putBack(Removal &removal, bool idsKept);

    std::vector<Removal> m_removals;
    bool m_numberingCurrent = false;
    quint64 m_revisionAfter = 0;
};

// One attribute's old and new text. Built before the change; refresh() after
// the change reads the new value. An attribute that was absent comes back as
// empty text.
class CActionAttr : public CActionBase
{
public:
    CActionAttr(CSVGDocument *document, CSVGElement *element, const QString &name);

    void undo() override;
    void redo() override;
    void refresh() override;
    void askAhead(bool undoing) const override;

    CSVGElement *element() const { return m_element; }
    QString name() const { return m_name; }
    QString oldValue() const { return m_oldValue; }
    QString newValue() const { return m_newValue; }

private:
    void apply(const QString &value);

    CSVGElement *const m_element;
    const QString m_name;
    const QString m_oldValue;
    QString m_newValue;
};

// An element's old and new text content. Built before the change; refresh()
// after the change reads the new text.
class CActionValue : public CActionBase
{
public:
    CActionValue(CSVGDocument *document, CSVGElement *element);

    void undo() override;
    void redo() override;
    void refresh() override;

    CSVGElement *element() const { return m_element; }
    QString oldText() const { return m_oldText; }
    QString newText() const { return m_newText; }

private:
    void apply(const QString &text);

    CSVGElement *const m_element;
    const QString m_oldText;
    QString m_newText;
};

// A move of an element among its siblings. Built before the move; refresh()
// after the move finds the element's new place.
class CActionLayer : public CActionBase
{
public:
    CActionLayer(CSVGDocument *document, CSVGElement *element);

    void undo() override;
    void redo() override;
    void refresh() override;

    CSVGElement *element() const { return m_element; }
    CSVGElement *parent() const { return m_parent; }
    // Null means the element was (or is) the first child.
    CSVGElement *previousBefore() const { return m_previousBefore; }
    CSVGElement *previousAfter() const { return m_previousAfter; }

private:
    void placeAfter(CSVGElement *previous);

    CSVGElement *const m_element;
    CSVGElement *const m_parent;
    CSVGElement *const m_previousBefore;
    CSVGElement *m_previousAfter = nullptr;
};
