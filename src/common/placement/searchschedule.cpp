#include "common/placement/searchschedule.h"

#include <cmath>

namespace Orvix::Placement::Strip {

SearchSchedule::SearchSchedule(double hotShare, double coldShare, double cycleSeconds)
    : m_hot(hotShare)
    , m_cold(coldShare)
    , m_cycle(cycleSeconds)
{
}

void SearchSchedule::start(Clock::time_point now, long long stepLimit)
{
    m_begin = now;
    m_stepLimit = stepLimit;
}

double SearchSchedule::progress(Clock::time_point now, long long steps) const
{
    if (m_stepLimit > 0)
        return double(steps) / double(m_stepLimit);
    return std::chrono::duration<double>(now - m_begin).count() / m_cycle;
}

double SearchSchedule::temperatureShare(double progress) const
{
    const double fraction = progress - std::floor(progress);
    return m_hot * std::pow(m_cold / m_hot, fraction);
}

} // namespace Orvix::Placement::Strip
