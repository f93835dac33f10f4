#include "platform/cancellation.h"

namespace {
thread_local const std::atomic<bool> *t_cancelled = nullptr;
}

namespace Cancellation {

bool requested()
{
    return t_cancelled && t_cancelled->load(std::memory_order_relaxed);
}

const std::atomic<bool> *currentFlag()
{
    return t_cancelled;
}

Scope::Scope(const std::atomic<bool> &cancelled)
    : m_outer(t_cancelled)
{
    t_cancelled = &cancelled;
}

Scope::~Scope()
{
    t_cancelled = m_outer;
}

} // namespace Cancellation
