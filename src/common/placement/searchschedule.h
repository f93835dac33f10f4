#pragma once

#include <chrono>

namespace Orvix::Placement::Strip {

// The clock of the search: how far a run has come since it started, counted in seconds or, for
// runs that must repeat exactly, in steps. The search cools within each cycle and starts the
// next one hot again.
class SearchSchedule
{
public:
    using Clock = std::chrono::steady_clock;

    SearchSchedule(double hotShare, double coldShare, double cycleSeconds);

    // Starts the clock at now; with a step limit the clock counts steps of that limit instead.
    void start(Clock::time_point now, long long stepLimit = 0);
    // Cycles completed, plus the share of the current one, at now or after steps.
    double progress(Clock::time_point now, long long steps) const;
    // The temperature as a share of the strip length at the given progress.
    double temperatureShare(double progress) const;

private:
    double m_hot;
    double m_cold;
    double m_cycle;
    Clock::time_point m_begin;
    long long m_stepLimit = 0;
};

} // namespace Orvix::Placement::Strip
