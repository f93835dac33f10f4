#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class CActionBase;

// The undo history of a document: the actions below the index are done, the
// ones at or above it are undone. The stack owns its actions and has no
// depth limit; 0 <= index <= count holds after every operation.
class CActionStack
{
public:
    CActionStack();
    ~CActionStack();
    CActionStack(const CActionStack &) = delete;
    CActionStack &operator=(const CActionStack &) = delete;

    // Deletes every undone action (no redo branch remains), appends the
    // action and makes it done. Returns it; a null action is ignored.
    template<class T> T *push(std::unique_ptr<T> action)
    {
        T *raw = action.get();
        pushAction(std::unique_ptr<CActionBase>(std::move(action)));
        return raw;
    }
    // Undoes the newest done action; nothing at the bottom.
    void undo();
    // Redoes the oldest undone action; nothing at the top.
    void redo();
    // Forgets the newest done action, and every undone one, without undoing them.
    void dropLast();
    // Deletes every undone action, as the next push will. A command sure to
    // push calls it before it makes what it adds: what the undone actions
    // held is then free for it, where otherwise the command would take new
    // memory and give theirs back only at its end.
    void dropUndone();
    // Deletes every action.
    void clear();

    std::size_t count() const { return m_actions.size(); }
    std::size_t index() const { return m_index; }
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_actions.size(); }
    // The action at position (oldest first); null when out of range.
    CActionBase *action(std::size_t position) const;

private:
    void pushAction(std::unique_ptr<CActionBase> action);
    // Deletes the actions at and after position, oldest first.
    void truncate(std::size_t position);

    std::vector<std::unique_ptr<CActionBase>> m_actions;
    std::size_t m_index = 0;
};
