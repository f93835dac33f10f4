#include "common/placement/placementautomatic.h"

#include "common/placement/pieceoutline.h"
#include "common/placement/stripengine.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace Orvix::Placement {

PlacementEngine::~PlacementEngine() = default;

int defaultPlacementThreads()
{
    const int hardware = int(std::thread::hardware_concurrency());
    if (hardware < 1)
        return 1;
    return hardware < 3 ? hardware : hardware - 2;
}

namespace {
QMutex g_factoryMutex;
PlacementEngineFactory &factory()
{
    static PlacementEngineFactory f;
    return f;
}

std::unique_ptr<PlacementEngine> makeEngine()
{
    QMutexLocker lock(&g_factoryMutex);
    if (factory())
        return factory()();
    return std::make_unique<StripEngine>();
}

// Quarter turns allowed by a rotation step in degrees; empty when the step is not a multiple
// of 90 (other turns would take the outline off the grid).
std::vector<int> turnsForStep(double step)
{
    if (!std::isfinite(step))
        return {};
    if (step == 0)
        return { 0 };
    const double quarters = step / 90.0;
    if (quarters != std::floor(quarters))
        return {};
    const int q = ((int(std::fmod(quarters, 4.0)) % 4) + 4) % 4;
    std::vector<int> turns;
    int turn = 0;
    do {
        turns.push_back(turn);
        turn = (turn + q) % 4;
    } while (turn != 0);
    return turns;
}
} // namespace

void PlacementAutomatic::setEngineFactory(PlacementEngineFactory f)
{
    QMutexLocker lock(&g_factoryMutex);
    factory() = std::move(f);
}

PlacementAutomatic::PlacementAutomatic()
    : m_engine(makeEngine())
    , m_threads(defaultPlacementThreads())
{
}

PlacementAutomatic::~PlacementAutomatic()
{
    if (m_started)
        m_engine->stop([] {});
}

bool PlacementAutomatic::setPlacementConfiguration(e_PlacementType type, double sheetWidthMm,
                                                   double timeS, double, double, double)
{
    if (m_started || type != Automatic || !std::isfinite(sheetWidthMm) || sheetWidthMm <= 0
        || !std::isfinite(timeS) || timeS < 0)
        return false;
    m_type = type;
    m_width = sheetWidthMm;
    m_time = timeS;
    return true;
}

bool PlacementAutomatic::addCompositePolygonToPlace(PlacementCompositePolygon *composite,
                                                    double rotationStep, bool, bool)
{
    if (!composite)
        return false;
    m_composites.emplace_back(composite);
    std::vector<int> turns = turnsForStep(rotationStep);
    const auto &polygons = composite->polygons();
    if (m_started || std::none_of(polygons.begin(), polygons.end(), [](const auto &polygon) {
            return polygon->outline().size() >= 3;
        }))
        turns.clear();
    const bool accepted = !turns.empty();
    m_turns.push_back(std::move(turns));
    return accepted;
}

namespace {
QPolygonF placedOutline(const PlacementCompositePolygon &composite)
{
    // Every outline of the piece moves with it, so the engine keeps clear of all of them.
    QVector<QPolygonF> outlines;
    outlines.reserve(int(composite.polygons().size()));
    for (const auto &polygon : composite.polygons())
        outlines.append(polygon->polygon());
    return wholePieceOutline(outlines);
}
} // namespace

std::vector<PlacementAutomatic::OversizedPiece> PlacementAutomatic::oversizedPieces() const
{
    // Half a step of the engine's 1e-4 mm grid: what rounding there can add.
    constexpr double kGridHalfStep = 0.5e-4;
    std::vector<OversizedPiece> oversized;
    for (size_t i = 0; i < m_composites.size(); ++i) {
        if (m_turns[i].empty())
            continue;
        const QRectF box = placedOutline(*m_composites[i]).boundingRect();
        double least = std::numeric_limits<double>::infinity();
        for (const int turn : m_turns[i])
            least = std::min(least, turn % 2 == 0 ? box.height() : box.width());
        if (least > m_width + kGridHalfStep)
            oversized.push_back({ m_composites[i]->id(), least });
    }
    return oversized;
}

void PlacementAutomatic::addObstacle(const QPolygonF &outline)
{
    if (!m_started && outline.size() >= 3)
        m_obstacles.push_back(outline);
}

bool PlacementAutomatic::start()
{
    if (m_started || m_type != Automatic)
        return false;
    PlacementJob job;
    job.sheetWidthMm = m_width;
    job.timeS = m_time;
    job.threads = m_threads;
    job.seed = m_seed;
    job.stepLimit = m_stepLimit;
    for (size_t i = 0; i < m_composites.size(); ++i) {
        if (m_turns[i].empty())
            continue;
        const PlacementCompositePolygon &composite = *m_composites[i];
        PieceToPlace piece;
        piece.id = composite.id();
        piece.outline = placedOutline(composite);
        piece.area = composite.area();
        piece.quarterTurns = m_turns[i];
        job.pieces.push_back(std::move(piece));
    }
    if (job.pieces.empty())
        return false;
    job.obstacles = m_obstacles;
    m_started = m_engine->start(job);
    return m_started;
}

PlacementInfo PlacementAutomatic::placementInfo() const
{
    return m_engine->info();
}

std::map<int, Matrix4x4> PlacementAutomatic::placement() const
{
    return m_engine->placement();
}

bool PlacementAutomatic::isSearching() const
{
    return m_started && m_engine->isSearching();
}

void PlacementAutomatic::stop(const std::function<void()> &pump)
{
    if (m_started)
        m_engine->stop(pump ? pump : [] {});
}

void PlacementAutomatic::setThreadCount(int threads)
{
    m_threads = threads < 1 ? 1 : threads;
}

} // namespace Orvix::Placement
