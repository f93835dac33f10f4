#pragma once

#include "common/placement/bottomleft.h"
#include "common/placement/placementengine.h"
#include "common/placement/searchschedule.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Orvix::Placement {

// The built-in engine: a bottom-left fill on no-fit polygons, first in decreasing area at the
// first allowed turn, then simulated annealing over order and turns on several threads until
// the time is up or stop() is called.
class StripEngine : public PlacementEngine
{
public:
    StripEngine();
    ~StripEngine() override;

    bool start(const PlacementJob &job) override;
    PlacementInfo info() const override;
    std::map<int, Matrix4x4> placement() const override;
    bool isSearching() const override;
    void stop(const std::function<void()> &pump) override;

    // The annealing clock, started by start().
    const Strip::SearchSchedule &schedule() const { return m_schedule; }

private:
    void run(int threadIndex);
    void search(int threadIndex, Strip::BottomLeftDecoder &decoder);
    // Takes the layout when it beats the best one; true when it did.
    bool offer(const Strip::Genome &genome, const Strip::Layout &layout);
    bool timeLeft() const;
    bool sameSequence(const Strip::Genome &a, const Strip::Genome &b) const;

    Strip::Problem m_problem;
    std::unique_ptr<Strip::NfpCache> m_cache;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_evaluations { 0 };
    std::chrono::steady_clock::time_point m_deadline;
    Strip::SearchSchedule m_schedule;
    quint64 m_seed = 0;
    qint64 m_stepLimit = 0;
    double m_time = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    bool m_haveBest = false;
    bool m_firstFailed = false;
    Strip::Genome m_bestGenome;
    Strip::Layout m_bestLayout;
    PlacementInfo m_info;
    std::map<int, Matrix4x4> m_placement;
};

} // namespace Orvix::Placement
