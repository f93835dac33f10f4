#include "document/svgactionstack.h"

#include "document/svgaction.h"
#include "document/svgdocument.h"

#include <algorithm>
#include <iterator>

CActionStack::CActionStack() = default;

CActionStack::~CActionStack()
{
    clear();
}

void CActionStack::undo()
{
    if (m_index == 0)
        return;
    --m_index;
    CActionBase *action = m_actions[m_index].get();
    // Renumbering and marker rebuilds of the step run once, at its end.
    const CSVGDocument::RefreshBatch batch(action->document());
    action->undo();
}

void CActionStack::redo()
{
    if (m_index >= m_actions.size())
        return;
    CActionBase *action = m_actions[m_index].get();
    {
        const CSVGDocument::RefreshBatch batch(action->document());
        action->redo();
    }
    ++m_index;
}

void CActionStack::dropLast()
{
    if (m_index == 0)
        return;
    --m_index;
    truncate(m_index);
}

void CActionStack::dropUndone()
{
    m_index = std::min(m_index, m_actions.size());
    truncate(m_index);
}

void CActionStack::clear()
{
    truncate(0);
    m_index = 0;
}

CActionBase *CActionStack::action(std::size_t position) const
{
    return position < m_actions.size() ? m_actions[position].get() : nullptr;
}

void CActionStack::pushAction(std::unique_ptr<CActionBase> action)
{
    if (!action)
        return;
    m_index = std::min(m_index, m_actions.size());
    truncate(m_index);
    m_actions.push_back(std::move(action));
    m_index = m_actions.size();
}

void CActionStack::truncate(std::size_t position)
{
    if (position >= m_actions.size())
        return;
    // The list is consistent before any action is destroyed, so a destructor
    // that reaches back into the document finds the stack in order.
    const auto first = m_actions.begin() + static_cast<std::ptrdiff_t>(position);
    std::vector<std::unique_ptr<CActionBase>> doomed(std::make_move_iterator(first),
                                                     std::make_move_iterator(m_actions.end()));
    m_actions.erase(first, m_actions.end());
    for (std::unique_ptr<CActionBase> &action : doomed)
        action.reset();
}
