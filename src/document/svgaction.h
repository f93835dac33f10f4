#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class CSVGDocument;
class CSVGElement;

// One recorded change of a document that can be taken back and applied again.
//
// An editing command changes the tree itself and then records what it did in
// an action; it never calls redo to make the change. An action is therefore
// born in its done state; undo moves it to the undone state, redo back.
//
// An action refers to elements by plain pointers. They stay valid because
// every element an action refers to is either in the tree or owned by an
// action on the stack (see CActionOwnedElement). An action never outlives
// its document.
class CActionBase
{
public:
    // Kind codes; the kinds without a code of their own share OtherKind.
    enum Kind : qint32 {
        OtherKind = 0,
        CompositeKind = 1,
        AddKind = 2,
        AttrKind = 4,
        ValueKind = 5,
        TransformsKind = 6,
    };

    CActionBase(qint32 kind, CSVGDocument *document);
    virtual ~CActionBase();
    CActionBase(const CActionBase &) = delete;
    CActionBase &operator=(const CActionBase &) = delete;

    // Takes the change back.
    virtual void undo() = 0;
    // Applies the change again.
    virtual void redo() = 0;
    // Re-reads the state after the change; nothing by default.
    virtual void refresh();
    // Asks the processor for what undo() (or redo()) of this action reads
    // first, a few actions before it runs; nothing by default. The action's
    // own lines must have been asked for before (see CActionComposite).
    virtual void askAhead(bool undoing) const;

    qint32 kind() const { return m_kind; }
    CSVGDocument *document() const { return m_document; }

protected:
    // The editor-state steps the actions share; each does nothing without a document.
    void selectInDocument(CSVGElement *element) const;
    void unselectInDocument(CSVGElement *element) const;
    void refreshDocumentMarkers() const;
    void renumberDocument() const;
    // Raises the content-changed flag so that the canvas redraws and the
    // overlap check runs again.
    void markDocumentChanged() const;

private:
    const qint32 m_kind;
    CSVGDocument *const m_document;
};

// The element an action keeps while that element is out of the tree because
// of the action. Deleting the holder deletes the element, unless the element
// is in a tree again, where its parent owns it.
class CActionOwnedElement
{
public:
    CActionOwnedElement() = default;
    ~CActionOwnedElement();
    CActionOwnedElement(const CActionOwnedElement &) = delete;
    CActionOwnedElement &operator=(const CActionOwnedElement &) = delete;

    // Takes the element (which must be out of the tree or about to leave it).
    void hold(CSVGElement *element);
    // Gives the element back to the tree without deleting it.
    void release() { m_element = nullptr; }
    CSVGElement *get() const { return m_element; }
    bool isHeld() const { return m_element != nullptr; }

private:
    CSVGElement *m_element = nullptr;
};

// The actions of one user step, undone newest first and redone oldest first.
// The composite owns its children; deleting it deletes them in order.
class CActionComposite : public CActionBase
{
public:
    explicit CActionComposite(CSVGDocument *document);
    ~CActionComposite() override;

    void undo() override;
    void redo() override;

    // Appends a child and takes it; returns it for the caller to keep filling.
    // A null action is ignored.
    template<class T> T *add(std::unique_ptr<T> action)
    {
        T *raw = action.get();
        append(std::unique_ptr<CActionBase>(std::move(action)));
        return raw;
    }

    int count() const { return static_cast<int>(m_children.size()); }
    bool isEmpty() const { return m_children.empty(); }
    // The child at index; null when out of range.
    CActionBase *child(int index) const;

private:
    void append(std::unique_ptr<CActionBase> action);
    // Undoes the children last first, or redoes them first first.
    void runChildren(bool undoing);

    std::vector<std::unique_ptr<CActionBase>> m_children;
};
