#pragma once

#include "common/placement/bottomleft.h"
#include "common/placement/placementengine.h"
#include "common/placement/searchcost.h"
#include "common/placement/searchschedule.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace Orvix::Placement {

// The built-in engine. The first layout is a bottom-left fill on no-fit polygons when those
// are quick to compute (few, simple shapes), else a band fill that needs none. Then, on
// several threads until the time is up or stop() is called, each thread shortens the best
// layout: it shortens the strip a little, lets the pieces overlap and drives the overlap back to
// zero (Strip::OverlapSearch). How much it shortens at a time follows a schedule that starts
// bold and becomes fine. Jobs of many or detailed shapes, whose no-fit polygons would take too
// long, search over band fills of changed orders instead.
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

    // The clock of the shortening steps.
    const Strip::SearchSchedule &schedule() const { return m_schedule; }
    // The course the search takes, chosen from the job once the first layout is under way.
    Strip::SearchPlan plan() const;

private:
    void run(int threadIndex);
    void firstLayouts();
    void shorten(int threadIndex);
    void refill(int threadIndex);
    // A layout of the pieces in another order than any before.
    bool newArrangement(std::mt19937_64 &random, Strip::Layout &out);
    // One more piece move of the search; false when the search must end.
    bool proceed();
    bool timeLeft() const;
    // Takes the layout when it is valid and beats the best one; true when it did.
    bool offer(const std::vector<Strip::Placed> &placed);
    std::vector<Strip::Placed> best(Strip::cInt *length = nullptr) const;

    Strip::Problem m_problem;
    std::unique_ptr<Strip::NfpCache> m_cache;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_steps { 0 };
    std::chrono::steady_clock::time_point m_deadline;
    Strip::SearchSchedule m_schedule;
    quint64 m_seed = 0;
    qint64 m_stepLimit = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    bool m_haveBest = false;
    bool m_firstDone = false;
    std::vector<Strip::Placed> m_best;
    Strip::cInt m_bestLength = 0;
    double m_bestSpread = 0;
    Strip::SearchPlan m_plan;
    PlacementInfo m_info;
    std::map<int, Matrix4x4> m_placement;
};

} // namespace Orvix::Placement
