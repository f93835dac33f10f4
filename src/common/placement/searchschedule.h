#pragma once

namespace Orvix::Placement::Strip {

// The clock of a search thread: how far it has come, counted in the processor time it has had
// (never the clock on the wall, so that a busy machine does not change the course) or, for runs
// that must repeat exactly, in steps. The search cools within each cycle and starts the next
// one hot again.
class SearchSchedule
{
public:
    SearchSchedule(double hotShare, double coldShare, double cycleSeconds);

    // With a step limit the clock counts steps of that limit instead of seconds.
    void setStepLimit(long long stepLimit) { m_stepLimit = stepLimit; }
    // Cycles completed, plus the share of the current one, after a thread searched for
    // processorSeconds, or after steps.
    double progress(double processorSeconds, long long steps) const;
    // The temperature as a share of the strip length at the given progress.
    double temperatureShare(double progress) const;

private:
    double m_hot;
    double m_cold;
    double m_cycle;
    long long m_stepLimit = 0;
};

// The processor time the calling thread has had, in seconds.
double threadProcessorSeconds();

} // namespace Orvix::Placement::Strip
