#include "common/placement/stripengine.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace Orvix::Placement {

using namespace Strip;

namespace {
// Annealing temperature as a share of the strip length: from 1 % down to 0.02 %.
constexpr double kHotShare = 0.01;
constexpr double kColdShare = 0.0002;
constexpr double kCycleSeconds = 60;
// Weight of the mean right edge beside the length: among layouts of one length, the one
// with its pieces further left is the better start for shortening it.
constexpr double kSpreadWeight = 0.05;

// Shorter, or as long with the pieces further left.
bool better(const Layout &a, const Layout &b)
{
    return a.length != b.length ? a.length < b.length : a.spread < b.spread;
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
    m_time = job.timeS;
    m_info = PlacementInfo();
    m_info.sectionTimes = { job.timeS };
    const auto now = std::chrono::steady_clock::now();
    m_schedule.start(now, job.stepLimit);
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
    return !m_stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < m_deadline;
}

void StripEngine::run(int threadIndex)
{
    try {
        BottomLeftDecoder decoder(m_problem, *m_cache);
        if (threadIndex == 0) {
            Genome first;
            const size_t n = m_problem.pieces.size();
            first.order.resize(n);
            std::iota(first.order.begin(), first.order.end(), 0);
            std::stable_sort(first.order.begin(), first.order.end(), [this](int a, int b) {
                return m_problem.pieces[size_t(a)].sortArea > m_problem.pieces[size_t(b)].sortArea;
            });
            first.variant.assign(n, 0);
            Layout layout;
            if (decoder.decode(first, nullptr, layout, m_stop))
                offer(first, layout);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_firstFailed = !m_haveBest;
            m_changed.notify_all();
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] {
                return m_haveBest || m_firstFailed || m_stop.load(std::memory_order_relaxed);
            });
        }
        search(threadIndex, decoder);
    } catch (...) {
        // Out of memory or a geometry failure: this thread ends, the best layout stays.
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    m_changed.notify_all();
}

void StripEngine::search(int threadIndex, BottomLeftDecoder &decoder)
{
    Genome current;
    Layout currentLayout;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_haveBest)
            return;
        current = m_bestGenome;
        currentLayout = m_bestLayout;
    }
    const size_t n = current.order.size();
    std::vector<int> turnable;
    for (size_t i = 0; i < n; ++i)
        if (m_problem.types[size_t(m_problem.pieces[i].type)].variants.size() > 1)
            turnable.push_back(int(i));
    bool severalShapes = false;
    for (size_t i = 1; i < n && !severalShapes; ++i)
        severalShapes = m_problem.pieces[i].type != m_problem.pieces[0].type;
    if (!severalShapes && turnable.empty())
        return; // every order gives the same layout
    // Odd threads let the decoder pick each piece's turn and search the order only; even
    // threads search order and turns together.
    const bool chooseTurns = threadIndex % 2 == 1 && !turnable.empty() && severalShapes;

    std::mt19937_64 random(m_seed * 0x9E3779B97F4A7C15ull + quint64(threadIndex) * 7919u + 1u);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto energy = [n](const Layout &layout) {
        return double(layout.length) + kSpreadWeight * layout.spread / double(n);
    };
    double bestSeen = energy(currentLayout);
    int cycle = 0;
    qint64 steps = 0;
    while (timeLeft()) {
        Genome candidate = current;
        const double roll = unit(random);
        if (n >= 2 && (roll < 0.75 || turnable.empty() || chooseTurns)) {
            std::uniform_int_distribution<size_t> pick(0, n - 1);
            const size_t i = pick(random);
            size_t j = pick(random);
            while (j == i)
                j = pick(random);
            if (roll < 0.4) {
                std::swap(candidate.order[i], candidate.order[j]);
            } else {
                const int moved = candidate.order[i];
                candidate.order.erase(candidate.order.begin() + std::ptrdiff_t(i));
                candidate.order.insert(candidate.order.begin() + std::ptrdiff_t(j), moved);
            }
        } else {
            const int piece
                = turnable[std::uniform_int_distribution<size_t>(0, turnable.size() - 1)(random)];
            const int variants = int(
                m_problem.types[size_t(m_problem.pieces[size_t(piece)].type)].variants.size());
            int &variant = candidate.variant[size_t(piece)];
            variant = (variant + 1 + std::uniform_int_distribution<int>(0, variants - 2)(random))
                % variants;
        }
        if (sameSequence(candidate, current))
            continue; // pieces of one shape and turn traded places: the layout is the same
        const qint64 done = m_evaluations.fetch_add(1);
        if (m_stepLimit > 0 && done >= m_stepLimit)
            return;
        Layout layout;
        if (!decoder.decode(candidate, &currentLayout, layout, m_stop, chooseTurns))
            return;
        if (chooseTurns)
            for (const Placed &p : layout.placed)
                candidate.variant[size_t(p.piece)] = p.variant;

        // Annealing: the temperature falls from a share of the length to a small one within
        // each cycle; every cycle starts again from the best layout of all threads. A run with
        // a step limit counts steps instead of seconds, so that it can be repeated.
        const double progress = m_schedule.progress(std::chrono::steady_clock::now(), ++steps);
        const int thisCycle = int(progress);
        if (thisCycle != cycle) {
            cycle = thisCycle;
            std::lock_guard<std::mutex> lock(m_mutex);
            current = m_bestGenome;
            currentLayout = m_bestLayout;
            continue;
        }
        const double temperature
            = m_schedule.temperatureShare(progress) * double(currentLayout.length);
        const double delta = energy(layout) - energy(currentLayout);
        if (delta <= 0 || unit(random) < std::exp(-delta / temperature)) {
            current = std::move(candidate);
            currentLayout = std::move(layout);
            const double e = energy(currentLayout);
            if (e < bestSeen) {
                bestSeen = e;
                offer(current, currentLayout);
            }
        }
    }
}

bool StripEngine::sameSequence(const Genome &a, const Genome &b) const
{
    for (size_t i = 0; i < a.order.size(); ++i) {
        const int pa = a.order[i], pb = b.order[i];
        if (m_problem.pieces[size_t(pa)].type != m_problem.pieces[size_t(pb)].type
            || a.variant[size_t(pa)] != b.variant[size_t(pb)])
            return false;
    }
    return true;
}

bool StripEngine::offer(const Genome &genome, const Layout &layout)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_haveBest && !better(layout, m_bestLayout))
        return false;
    m_haveBest = true;
    m_bestGenome = genome;
    m_bestLayout = layout;
    const double lengthMm = double(layout.length) / kScale;
    m_info.valid = true;
    m_info.efficiency = lengthMm > 0 ? m_problem.totalArea / (m_problem.widthMm * lengthMm) : 0;
    m_placement.clear();
    for (const Placed &p : layout.placed) {
        const StripPiece &piece = m_problem.pieces[size_t(p.piece)];
        const Variant &v = m_problem.types[size_t(piece.type)].variants[size_t(p.variant)];
        m_placement[piece.id] = Matrix4x4::planar(v.quarterTurns, double(p.x - v.originX) / kScale,
                                                  double(p.y - v.originY) / kScale);
    }
    m_changed.notify_all();
    return true;
}

} // namespace Orvix::Placement
