#pragma once

#include "common/placement/placementengine.h"
#include "common/placement/placementpolygon.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Orvix::Placement {

// Lays pieces out on a strip of film: x runs along the film without end, y across it from 0 to
// the sheet width. The matrix of a piece applied to its outline as handed over gives the placed
// outline. The search runs on threads of its own between start() and stop().
class PlacementAutomatic
{
public:
    PlacementAutomatic();
    virtual ~PlacementAutomatic(); // stops the search and waits for its threads
    PlacementAutomatic(const PlacementAutomatic &) = delete;
    PlacementAutomatic &operator=(const PlacementAutomatic &) = delete;

    // Only Automatic is accepted; the last three numbers are unused. False while running.
    bool setPlacementConfiguration(e_PlacementType type, double sheetWidthMm, double timeS, double,
                                   double, double);
    // Takes ownership whatever the answer. rotationStep: 0 no turn, 90 quarter turns, 180 half
    // turns (any multiple of 90). False for an empty composite, another step or while running.
    bool addCompositePolygonToPlace(PlacementCompositePolygon *composite, double rotationStep, bool,
                                    bool);
    // An outline on the sheet (millimetres) that stays where it is, such as a piece of the
    // design that is not being placed: the layout keeps clear of it. Ignored once started.
    void addObstacle(const QPolygonF &outline);
    // Returns at once. False when unconfigured, already started, nothing is to be placed or a
    // piece fits the sheet width in no allowed turn.
    bool start();
    bool isPlacementPerSection() const { return false; }
    double sheetWidth() const { return m_width; } // millimetres, as configured
    PlacementInfo placementInfo() const;
    e_PlacementType placementType() const { return m_engine->placementType(m_type); }
    // The best layout so far, composite id to matrix; empty until the info is valid.
    std::map<int, Matrix4x4> placement() const;
    // Returns after the search threads ended; pump is called at least every 50 ms meanwhile.
    void stop(const std::function<void()> &pump);

    // A piece that fits the sheet width in none of its allowed turns, and the least it takes
    // across the sheet (millimetres, every outline of it counted).
    struct OversizedPiece
    {
        int id = 0; // of its composite
        double acrossMm = 0;
    };
    // Every such piece, in the order the pieces were added: why start() refuses a job.
    std::vector<OversizedPiece> oversizedPieces() const;

    // Search threads (default: defaultPlacementThreads()) and the random seed of the search.
    // With one thread and a step limit the search is repeatable.
    void setThreadCount(int threads);
    void setRandomSeed(quint64 seed) { m_seed = seed; }
    // Layouts tried by the search after the first one (0: until the time is up or stop()).
    void setSearchStepLimit(qint64 steps) { m_stepLimit = steps; }
    bool isSearching() const;

    // Replaces the engine of every PlacementAutomatic constructed afterwards; an empty
    // function restores the built-in engine.
    static void setEngineFactory(PlacementEngineFactory factory);

private:
    std::unique_ptr<PlacementEngine> m_engine;
    std::vector<std::unique_ptr<PlacementCompositePolygon>> m_composites;
    std::vector<std::vector<int>> m_turns; // per composite, empty when refused
    std::vector<QPolygonF> m_obstacles;
    e_PlacementType m_type = Undefined;
    double m_width = 0;
    double m_time = 0;
    int m_threads;
    quint64 m_seed = 0;
    qint64 m_stepLimit = 0;
    bool m_started = false;
};

} // namespace Orvix::Placement
