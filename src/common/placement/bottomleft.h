#pragma once

#include "common/placement/stripproblem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace Orvix::Placement::Strip {

// The no-fit polygon of a fixed variant placed at (0, 0) and a moving one: positions of the
// moving variant's origin inside the paths overlap the fixed variant; pockets (holes) are free
// positions, and on the rim the two only touch. A search asks about many polygons in turn,
// most of them no longer in the processor's cache: what every question reads comes first and
// fills one cache line.
struct alignas(64) NoFitPolygon
{
    ClipperLib::IntRect box {}; // of all paths

private:
    // For polygons of many edges, a grid over the box, per cell row by row (see CellRecord):
    // the distance to the rim at its centre, positive inside, so that most points far from the
    // rim need no edge at all, and what a point in it needs besides. Empty for polygons of few
    // edges.
    double m_fieldStepX = 1;
    double m_fieldStepY = 1;
    double m_rimUnit = 1; // of CellRecord::rim
    struct CellRecord;
    std::unique_ptr<CellRecord[]> m_records;
    // The next cache line, for points near the rim of such polygons: horizontal slabs over
    // the box (see m_slabStart), and per slab for the inside test its edges' start x, start y
    // and dy as 32-bit integers, then their slopes as doubles, field by field, each field
    // padded to an even count with an edge of no height, which crosses nothing, so that the
    // slab's edges lie together in 20 bytes each and two are read at a time.
    double m_slabTop = 0;
    double m_slabHeight = 1;
    std::vector<int> m_slabLaneStart; // per slab and one more: where its fields begin
    std::vector<std::int32_t> m_slabLanes; // a slope takes two
    // For polygons of few edges, searched edge by edge, in the line after: the same edges
    // field by field (start x, start y, dx, dy, slope, inverse length), each field padded to an
    // even count with a zero-length edge far away, so that two edges are read at a time.
    size_t m_laneCount = 0;
    std::vector<double> m_lanes;

public:
    Paths paths;

    // How far the moving origin at (x, y) lies inside, the shortest way out; 0 outside or on
    // the rim (up to rounding).
    double penetration(cInt x, cInt y) const;
    // The same, and the rim point the shortest way out reaches (exitX, exitY), set only when
    // the point is inside.
    double penetration(cInt x, cInt y, double &exitX, double &exitY) const;
    // The same when it is less than enough; else some value from enough up to it. A search that
    // only needs to know whether a place is worse than one it has found stops looking there.
    double penetrationUpTo(cInt x, cInt y, double enough) const;
    // The same for a point that boxHolds().
    double penetrationInBoxUpTo(cInt x, cInt y, double enough) const;
    // Whether (x, y) lies strictly inside the box, where alone the depth can be more than 0.
    bool boxHolds(cInt x, cInt y) const
    {
        return x > box.left && x < box.right && y > box.top && y < box.bottom;
    }
    // The edges of all paths in the form penetration() reads fastest.
    void prepare();

private:
    struct Edge
    {
        double ax, ay; // start
        double dx, dy; // to the end
        double slope; // dx / dy, for the crossing with a horizontal line
        double inverseLength2; // 1 / (dx^2 + dy^2), 0 for a point
    };
    template<bool FindExit>
    double depthAt(cInt x, cInt y, double enough, double *exitX, double *exitY) const
    {
        return boxHolds(x, y) ? depthInBox<FindExit>(x, y, enough, exitX, exitY) : 0;
    }
    template<bool FindExit>
    double depthInBox(cInt x, cInt y, double enough, double *exitX, double *exitY) const;
    // Whether the point lies inside, by the edges of its slab.
    bool insideBySlabs(double px, double py) const;
    // Signed: outside points too, as the negative distance to the rim.
    template<bool FindExit, bool Signed = false>
    double depthInSlabs(double px, double py, double enough, double *exitX, double *exitY) const;

    std::vector<Edge> m_edges;
    double depthByLanes(double px, double py) const;
    // For polygons of many edges: horizontal slabs of equal height over the box (from
    // m_slabTop, m_slabHeight high), each with the edges that reach into it, so that a point
    // meets only the edges near its height.
    std::vector<int> m_slabStart; // per slab and one more: where its edges begin in m_slabEdges
    std::vector<int> m_slabEdges;
    // Per cell of the grid, in 8 bytes (eight to a cache line: a search reads these for many
    // polygons, and what fits the processor's caches decides its speed; one line answers most
    // questions): the rim distance at its centre, whether the rim stays clear of the cell,
    // and the edges that may hold the nearest rim point of some point in it.
    static constexpr unsigned char kBySlabs = 0x7f; // too many edges: searched by slabs
    static constexpr unsigned char kListed = 0x80; // the edges are in m_cellEdges
    struct alignas(8) CellRecord
    {
        std::int16_t rim; // in m_rimUnit, rounded to the nearest
        signed char side; // +1 wholly inside, -1 wholly outside, 0 the rim passes near
        unsigned char count; // of the edges, with kListed; or kBySlabs
        // The first of a run of edges, which holds those that may be nearest (most lists are
        // a few edges in a row along the rim, and more edges give the same least distance);
        // with kListed, where the edges begin in m_cellEdges.
        std::uint32_t first;
    };
    std::vector<std::uint16_t> m_cellEdges; // of cells whose edges are not in a run
    // The edges again for the cells' runs and lists, in the 24 bytes they need: the same
    // doubles as m_edges once converted.
    struct NearEdge
    {
        std::int32_t ax, ay, dx, dy;
        double inverseLength2;
    };
    std::vector<NearEdge> m_nearEdges;
    // The least distance squared from the point to the edges edgeAt(0) ... edgeAt(count - 1).
    template<typename EdgeAt>
    double nearestOf(EdgeAt edgeAt, int count, double px, double py) const;
    // field: the rim distance at the grid's nodes, row by row.
    void prepareCells(const std::vector<float> &field);
};

// No-fit polygons of (fixed shape and turn, moving shape and turn), computed once and shared by
// all search threads.
class NfpCache
{
public:
    explicit NfpCache(const Problem &problem);
    const NoFitPolygon &get(int fixedType, int fixedVariant, int movingType, int movingVariant);
    size_t size() const;

private:
    const Problem &m_problem;
    mutable std::shared_mutex m_mutex;
    std::unordered_map<quint64, std::unique_ptr<NoFitPolygon>> m_map;
};

struct Placed
{
    int piece = 0;
    int variant = 0;
    cInt x = 0;
    cInt y = 0;
};

struct Layout
{
    std::vector<Placed> placed; // in placing order
    cInt length = 0; // largest right edge
    double spread = 0; // sum of the right edges, to tell equal lengths apart
    bool turnsChosen = false; // decoded with chooseTurns
};

// Sets length and spread from the placed pieces; obstacles do not count.
void measure(const Problem &problem, Layout &layout);
// Where every obstacle lies, in the order of the problem's pieces: the start of every layout.
std::vector<Placed> fixedPlacements(const Problem &problem);

// What the search varies: the order of placing and the turn of each piece.
struct Genome
{
    std::vector<int> order;
    std::vector<int> variant; // per piece
};

// Places pieces in the genome's order, each at the lowest x (then lowest y) free position.
class BottomLeftDecoder
{
public:
    BottomLeftDecoder(const Problem &problem, NfpCache &cache);

    // Reuses the placements of previous up to the first step that differs. False when stop
    // was raised before the layout was complete. With chooseTurns the genome's turns are
    // ignored and each piece takes the allowed turn that ends it furthest left; the turns
    // taken are in the layout, so the genome with them gives the same layout without.
    bool decode(const Genome &genome, const Layout *previous, Layout &out,
                const std::atomic<bool> &stop, bool chooseTurns = false);

private:
    bool place(int piece, int variant, const std::vector<Placed> &placed, Placed &out);
    // The lowest x, then lowest y, position in [x0, x1] x [0, top] outside every clip.
    bool findPosition(cInt x0, cInt x1, cInt top, cInt &x, cInt &y);
    const Paths &nfp(int fixedType, int fixedVariant, int movingType, int movingVariant);

    const Problem &m_problem;
    NfpCache &m_cache;
    std::unordered_map<quint64, const NoFitPolygon *> m_local;
    std::vector<cInt> m_lowestX; // per type and turn: no free position left of it
    Paths m_clips;
    std::vector<int> m_clipSigns; // +1 outer ring, -1 pocket
    std::vector<ClipperLib::IntRect> m_boxes;
    std::vector<IntPoint> m_candidates;
};

} // namespace Orvix::Placement::Strip
