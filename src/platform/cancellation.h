#pragma once

#include <atomic>

// Long work deep in the program (reading, preparing, writing or measuring a
// whole design) asks now and then whether whoever waits for it has gone, and
// then stops early. The runner of the work marks its thread for as long as
// the work runs with a Scope over a flag it may set from any thread. What a
// cancelled call returns is never used: the runner drops it.
namespace Cancellation {

// Whether the work running on this thread has been cancelled; false outside
// any scope.
bool requested();
// The flag of this thread's scope (null outside any), for helper threads of
// the same work (a parallel loop) to look at.
const std::atomic<bool> *currentFlag();

class Scope
{
public:
    explicit Scope(const std::atomic<bool> &cancelled);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    const std::atomic<bool> *m_outer;
};

} // namespace Cancellation
