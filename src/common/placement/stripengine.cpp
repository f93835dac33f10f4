#include "common/placement/stripengine.h"

#include "common/placement/bandfill.h"
#include "common/placement/layoutcheck.h"
#include "common/placement/minkowski.h"
#include "common/placement/overlapsearch.h"
#include "common/placement/searchcost.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace Orvix::Placement {

using namespace Strip;

namespace {
// How much the strip is shortened per attempt, as a share of its length: bold at the start of
// a cycle, fine at its end; each failed attempt halves it until one succeeds. After this many
// halvings the neighbourhood counts as used up: leaving it soon pays more than finer steps.
constexpr double kHotShare = 0.02;
constexpr double kColdShare = 0.0005;
constexpr int kMostHalvings = 3;
// Attempts at one length, each after swapping two pieces of the least overlapping layout,
// before the length counts as too short for now.
constexpr int kAttemptsPerLength = 6;
// A cycle lasts this long in processor time of the thread, whatever the time the search is
// given; the next one starts bold again.
constexpr double kCycleSeconds = 30;
// When the finest step fails, this share of the pieces is scattered over a strip this much
// longer than the best layout.
constexpr double kScatterShare = 0.1;
constexpr double kScatterSlack = 0.01;
// Scatters without a shorter layout after which the arrangement counts as used up.
constexpr int kScattersPerArrangement = 4;
std::vector<int> byDecreasingArea(const Problem &problem)
{
    std::vector<int> order(size_t(problem.movable));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&problem](int a, int b) {
        return problem.pieces[size_t(a)].sortArea > problem.pieces[size_t(b)].sortArea;
    });
    return order;
}
} // namespace

StripEngine::StripEngine()
    : m_schedule(kHotShare, kColdShare, kCycleSeconds)
{
}

StripEngine::~StripEngine()
{
    stop([] {});
}

bool StripEngine::start(const PlacementJob &job)
{
    if (!m_threads.empty() || !m_problem.build(job))
        return false;
    m_cache = std::make_unique<NfpCache>(m_problem);
    m_seed = job.seed;
    m_stepLimit = job.stepLimit;
    m_info = PlacementInfo();
    m_info.sectionTimes = { job.timeS };
    const auto now = std::chrono::steady_clock::now();
    m_schedule = SearchSchedule(kHotShare, kColdShare, kCycleSeconds);
    m_schedule.setStepLimit(job.stepLimit);
    m_deadline = now + std::chrono::milliseconds(qint64(job.timeS * 1000.0));
    const int threads = std::max(1, std::min(job.threads, 64));
    m_running = threads;
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back(&StripEngine::run, this, i);
    return true;
}

PlacementInfo StripEngine::info() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_info;
}

std::map<int, Matrix4x4> StripEngine::placement() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_placement;
}

bool StripEngine::isSearching() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running > 0;
}

void StripEngine::stop(const std::function<void()> &pump)
{
    m_stop = true;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.notify_all();
        while (m_running > 0) {
            lock.unlock();
            if (pump)
                pump();
            lock.lock();
            m_changed.wait_for(lock, std::chrono::milliseconds(20),
                               [this] { return m_running == 0; });
        }
    }
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

bool StripEngine::timeLeft() const
{
    return !m_stop.load(std::memory_order_relaxed)
        && (m_stepLimit <= 0 || m_steps.load(std::memory_order_relaxed) < m_stepLimit)
        && std::chrono::steady_clock::now() < m_deadline;
}

bool StripEngine::proceed()
{
    if (m_stop.load(std::memory_order_relaxed))
        return false;
    const qint64 done = m_steps.fetch_add(1, std::memory_order_relaxed);
    if (m_stepLimit > 0)
        return done < m_stepLimit; // counted, not timed, so that the run repeats
    return std::chrono::steady_clock::now() < m_deadline;
}

void StripEngine::run(int threadIndex)
{
    try {
        if (threadIndex == 0) {
            firstLayouts();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_firstDone = true;
            m_changed.notify_all();
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(
                lock, [this] { return m_firstDone || m_stop.load(std::memory_order_relaxed); });
        }
        bool ready = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ready = m_haveBest;
        }
        if (ready) {
            if (plan().overlapSearch)
                shorten(threadIndex);
            else
                refill(threadIndex);
        }
    } catch (...) {
        // Out of memory or a geometry failure: this thread ends, the best layout stays.
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    m_changed.notify_all();
}

void StripEngine::firstLayouts()
{
    const SearchPlan plan = planFor(m_problem);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_plan = plan;
    }
    const std::vector<int> order = byDecreasingArea(m_problem);
    const std::vector<int> firstTurns(m_problem.pieces.size(), 0);
    Layout layout;
    if (plan.bottomLeftFirst) {
        BottomLeftDecoder decoder(m_problem, *m_cache);
        if (decoder.decode(Genome { order, firstTurns }, nullptr, layout, m_stop, true))
            offer(layout.placed);
    } else {
        BandFill packer(m_problem);
        if (packer.pack(order, firstTurns, true, layout, m_stop))
            offer(layout.placed);
    }
}

void StripEngine::shorten(int threadIndex)
{
    const quint64 seed = m_seed * 0x9E3779B97F4A7C15ull + quint64(threadIndex) * 7919u + 1u;
    OverlapSearch search(m_problem, *m_cache, seed);
    std::mt19937_64 random(seed ^ 0x5DEECE66Dull);
    cInt length = 0;
    std::vector<Placed> own = best(&length);
    // The arrangement this thread works on and the shortest layout it has given.
    std::vector<Placed> arrangement = own;
    cInt arrangementLength = length;
    int failures = 0;
    int idleScatters = 0;
    // Working on a layout of its own (scattered, or another arrangement), longer than the best:
    // the best of other threads does not pull this one back until its own neighbourhood is
    // used up.
    bool detached = false;
    const auto next = [this] { return proceed(); };
    const double searchBegan = threadProcessorSeconds();
    while (timeLeft()) {
        // Another thread got further: go on from there.
        cInt shared = 0;
        std::vector<Placed> sharedBest = best(&shared);
        if (shared < length && !detached) {
            own = std::move(sharedBest);
            length = shared;
            arrangement = own;
            arrangementLength = length;
            failures = 0;
            idleScatters = 0;
        }
        const double progress = m_schedule.progress(threadProcessorSeconds() - searchBegan,
                                                    m_steps.load(std::memory_order_relaxed));
        const double share = m_schedule.temperatureShare(progress) * std::ldexp(1.0, -failures);
        const cInt target = length - std::max<cInt>(1, cInt(double(length) * share));
        search.reset(own);
        if (!search.shrink(target))
            break;
        bool fitted = false;
        for (int attempt = 0; attempt < kAttemptsPerLength && !fitted && timeLeft(); ++attempt) {
            if (attempt > 0)
                search.disrupt(target);
            fitted = search.separate(target, next);
        }
        if (fitted) {
            search.compact();
            own = search.layout();
            length = search.usedLength();
            offer(own);
            failures = 0;
            if (length < arrangementLength) {
                arrangement = own;
                arrangementLength = length;
                idleScatters = 0;
            }
            continue;
        }
        if (++failures <= kMostHalvings)
            continue;
        failures = 0;
        if (++idleScatters > kScattersPerArrangement) {
            // Scattering around this arrangement finds nothing shorter any more: every layout
            // near it is a nudge of it. Another whole arrangement is built, from an order of
            // the pieces of its own, and searched the same way; or, when this one is not the
            // best, the search goes back to the best one now and then.
            idleScatters = 0;
            cInt bestLength = 0;
            std::vector<Placed> bestLayout = best(&bestLength);
            if (bestLength < arrangementLength && std::bernoulli_distribution(0.5)(random)) {
                own = std::move(bestLayout);
                length = bestLength;
                arrangement = own;
                arrangementLength = length;
                detached = false;
                continue;
            }
            Layout fresh;
            if (!newArrangement(random, fresh))
                break;
            own = fresh.placed;
            length = fresh.length;
            arrangement = own;
            arrangementLength = length;
            offer(own);
            detached = true;
            continue;
        }
        // Even the finest step failed: circling closer to this layout finds nothing more. Some
        // pieces of the arrangement's shortest layout go to random places on a slightly longer
        // strip, and the search starts bold again from wherever they settle.
        own = arrangement;
        length = arrangementLength;
        search.reset(own);
        const cInt wider = length + cInt(double(length) * kScatterSlack);
        search.scatter(std::max(2, int(double(m_problem.movable) * kScatterShare)), wider);
        if (search.separate(wider, next)) {
            search.compact();
            own = search.layout();
            length = search.usedLength();
            offer(own);
            detached = true;
        }
    }
}

bool StripEngine::newArrangement(std::mt19937_64 &random, Layout &out)
{
    // Larger pieces still tend to come first, so that the small ones fill what is left: each
    // piece's area is weighed by a random factor, or the order is left to chance alone.
    const int n = m_problem.movable;
    std::vector<double> keys(static_cast<size_t>(n));
    const bool anyOrder = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    std::lognormal_distribution<double> jitter(0.0, 0.6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < n; ++i)
        keys[size_t(i)]
            = anyOrder ? unit(random) : m_problem.pieces[size_t(i)].sortArea * jitter(random);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&keys](int a, int b) { return keys[size_t(a)] > keys[size_t(b)]; });
    std::vector<int> turns(m_problem.pieces.size(), 0);
    if (plan().bottomLeftFirst) {
        BottomLeftDecoder decoder(m_problem, *m_cache);
        return decoder.decode(Genome { order, turns }, nullptr, out, m_stop, true);
    }
    BandFill packer(m_problem);
    return packer.pack(order, turns, true, out, m_stop);
}

void StripEngine::refill(int threadIndex)
{
    std::mt19937_64 random(m_seed * 0x9E3779B97F4A7C15ull + quint64(threadIndex) * 7919u + 1u);
    std::vector<int> order = byDecreasingArea(m_problem);
    const std::vector<int> turns(m_problem.pieces.size(), 0);
    BandFill packer(m_problem);
    Layout current;
    if (!packer.pack(order, turns, true, current, m_stop))
        return;
    const size_t n = order.size();
    if (n < 2)
        return;
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    while (proceed()) {
        std::vector<int> candidate = order;
        // Mostly small changes of the order: a piece moves a few places.
        const size_t i = pick(random);
        const size_t reach = std::max<size_t>(2, n / 16);
        const size_t j = std::min(n - 1, i + 1 + pick(random) % reach);
        std::swap(candidate[i], candidate[j]);
        Layout layout;
        if (!packer.pack(candidate, turns, true, layout, m_stop))
            return;
        if (layout.length <= current.length) {
            const bool shorter = layout.length < current.length;
            order = std::move(candidate);
            current = std::move(layout);
            if (shorter)
                offer(current.placed);
        }
    }
}

SearchPlan StripEngine::plan() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plan;
}

std::vector<Placed> StripEngine::best(cInt *length) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (length)
        *length = m_bestLength;
    return m_best;
}

bool StripEngine::offer(const std::vector<Placed> &placed)
{
    Layout measured;
    measured.placed = placed;
    measure(m_problem, measured);
    const cInt length = measured.length;
    const double spread = measured.spread;
    const auto beats = [&] {
        return !m_haveBest || length < m_bestLength
            || (length == m_bestLength && spread < m_bestSpread);
    };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!beats())
            return false;
    }
    // The search works on no-fit polygons whose corners are rounded to the grid; a layout
    // goes out only when its outlines pass the same check as any other layout.
    std::vector<GridOutline> outlines;
    outlines.reserve(placed.size());
    for (const Placed &p : placed) {
        const Variant &v = m_problem.types[size_t(m_problem.pieces[size_t(p.piece)].type)]
                               .variants[size_t(p.variant)];
        const bool fixed = m_problem.isFixed(p.piece);
        if (!fixed && (p.x < 0 || p.y < 0 || p.y + v.height > m_problem.width))
            return false;
        GridOutline outline;
        // Obstacles share one id: where they overlap each other is none of the layout's doing.
        outline.id = fixed ? -1 : p.piece;
        outline.path = v.path;
        for (IntPoint &point : outline.path) {
            point.X += p.x;
            point.Y += p.y;
        }
        outlines.push_back(std::move(outline));
    }
    if (outlines.size() != m_problem.pieces.size() || findOverlaps(outlines, true).overlaps > 0)
        return false;

    std::lock_guard<std::mutex> lock(m_mutex);
    if (!beats())
        return false;
    m_haveBest = true;
    m_best = placed;
    m_bestLength = length;
    m_bestSpread = spread;
    const double lengthMm = double(length) / kScale;
    m_info.valid = true;
    m_info.efficiency = lengthMm > 0 ? m_problem.totalArea / (m_problem.widthMm * lengthMm) : 0;
    m_placement.clear();
    for (const Placed &p : placed) {
        if (m_problem.isFixed(p.piece))
            continue;
        const StripPiece &piece = m_problem.pieces[size_t(p.piece)];
        const Variant &v = m_problem.types[size_t(piece.type)].variants[size_t(p.variant)];
        m_placement[piece.id] = Matrix4x4::planar(v.quarterTurns, double(p.x - v.originX) / kScale,
                                                  double(p.y - v.originY) / kScale);
    }
    m_changed.notify_all();
    return true;
}

} // namespace Orvix::Placement
