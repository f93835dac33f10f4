#pragma once

#include "common/placement/placementtypes.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Orvix::Placement {

// One piece as the engine sees it: the outline that is placed (millimetres, as handed over), the
// area counted for the efficiency and the turns allowed, in quarter turns counter-clockwise.
struct PieceToPlace
{
    int id = 0;
    QPolygonF outline;
    double area = 0;
    std::vector<int> quarterTurns;
};

struct PlacementJob
{
    double sheetWidthMm = 0;
    double timeS = 0;
    int threads = 1;
    quint64 seed = 0;
    qint64 stepLimit = 0; // layouts tried by the search after the first one; 0: no limit
    std::vector<PieceToPlace> pieces;
    // Outlines on the film that stay where they are (millimetres): no piece is laid onto them.
    std::vector<QPolygonF> obstacles;
};

// The search behind PlacementAutomatic. Tests of the placement dialog install a scripted one
// through PlacementAutomatic::setEngineFactory.
class PlacementEngine
{
public:
    virtual ~PlacementEngine();
    // Returns at once; false when the job cannot be laid out (a piece fits in no allowed turn).
    virtual bool start(const PlacementJob &job) = 0;
    // Both may be called from any thread while the search runs.
    virtual PlacementInfo info() const = 0;
    virtual std::map<int, Matrix4x4> placement() const = 0;
    // True from start() until every search thread has ended (time used up, step limit or stop).
    virtual bool isSearching() const = 0;
    // Returns once every search thread has ended, calling pump while it waits.
    virtual void stop(const std::function<void()> &pump) = 0;
    // The placement type reported to the caller; the built-in engine reports the configured one.
    virtual e_PlacementType placementType(e_PlacementType configured) const { return configured; }
};

using PlacementEngineFactory = std::function<std::unique_ptr<PlacementEngine>()>;

// Hardware threads when fewer than 3, else that number minus 2.
int defaultPlacementThreads();

} // namespace Orvix::Placement
