#include "common/placement/searchschedule.h"

#include <cmath>
#include <ctime>

namespace Orvix::Placement::Strip {

SearchSchedule::SearchSchedule(double hotShare, double coldShare, double cycleSeconds)
    : m_hot(hotShare)
    , m_cold(coldShare)
    , m_cycle(cycleSeconds)
{
}

double SearchSchedule::progress(double processorSeconds, long long steps) const
{
    if (m_stepLimit > 0)
        return double(steps) / double(m_stepLimit);
    return processorSeconds / m_cycle;
}

double SearchSchedule::temperatureShare(double progress) const
{
    const double fraction = progress - std::floor(progress);
    return m_hot * std::pow(m_cold / m_hot, fraction);
}

double threadProcessorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace Orvix::Placement::Strip
