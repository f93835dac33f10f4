#pragma once

#include "common/placement/bottomleft.h"
#include "common/placement/triedplaces.h"

#include <algorithm>
#include <functional>
#include <random>
#include <unordered_map>
#include <vector>

namespace Orvix::Placement::Strip {

// Shortens a valid layout. The strip is made shorter, the pieces that no longer fit are pushed
// back onto it, and the overlaps that follows are driven to zero: one overlapping piece at a
// time moves, in any allowed turn, to where it overlaps least, and pairs that keep overlapping
// weigh more after every round (guided local search), so that the search leaves the layouts it
// would otherwise circle in; after each round, overlapping pieces also try trading places with
// others. Overlap is measured as the penetration depth on the no-fit polygons: how far a piece
// would have to move to only touch the other.
class OverlapSearch
{
public:
    // Called once per piece move; false ends the search at once.
    using Proceed = std::function<bool()>;

    OverlapSearch(const Problem &problem, NfpCache &cache, quint64 seed);

    // A layout to start from (any order of pieces).
    void reset(const std::vector<Placed> &layout);
    // Moves the pieces past length back onto the strip (in a turn that fits when theirs does
    // not); false when some piece fits in no turn.
    bool shrink(cInt length);
    // Tries to make the layout valid within length; true when it is. On false the layout is
    // the one with the least overlap found.
    bool separate(cInt length, const Proceed &proceed);
    // Swaps the places of two pieces of different shapes, to leave a layout the separation
    // keeps coming back to.
    void disrupt(cInt length);
    // Moves count pieces, chosen at random, to random places and turns within length, to leave
    // the neighbourhood of the layout.
    void scatter(int count, cInt length);
    // Slides every piece of a valid layout as far left as it goes without overlapping, left
    // pieces first, so that the layout ends as early as it can without changing its order.
    void compact();
    // The pieces, indexed by piece.
    const std::vector<Placed> &layout() const { return m_pos; }
    cInt usedLength() const;

private:
    struct Neighbour
    {
        int piece;
        double depth;
    };

    // The table's slot when it holds the polygon (the usual case, kept inline for the search's
    // inner loop), else the cache.
    const NoFitPolygon &nfp(const Placed &fixed, const Placed &moving)
    {
        if (!m_table.empty()) {
            const NoFitPolygon *slot
                = m_table[size_t(m_baseOf[size_t(fixed.piece)] + fixed.variant)
                              * size_t(m_variantCount)
                          + size_t(m_baseOf[size_t(moving.piece)] + moving.variant)];
            if (slot)
                return *slot;
        }
        return nfpFromCache(fixed, moving);
    }
    const NoFitPolygon &nfpFromCache(const Placed &fixed, const Placed &moving);
    const Variant &variantOf(const Placed &p) const
    {
        return (*m_variantsOf[size_t(p.piece)])[size_t(p.variant)];
    }
    // Penetration depth of moving into fixed, 0 when they only touch.
    double depth(const Placed &fixed, const Placed &moving);
    // The weighted overlap of piece at p with the others; stops adding at cutoff.
    double cost(int piece, const Placed &p, double cutoff);
    struct Nearby;
    // The same, through nearby: for the many places a move tries close to each other.
    double costNearby(Nearby &nearby, int piece, const Placed &p, double cutoff);
    double currentCost(int piece) const;
    float &weight(int a, int b);
    float weightOf(int a, int b) const
    {
        if (!m_weightTable.empty())
            return m_weightTable[size_t(std::min(a, b)) * m_pos.size() + size_t(std::max(a, b))];
        return weightFromMap(a, b);
    }
    float weightFromMap(int a, int b) const;
    void clearWeights();
    void place(int piece, const Placed &p);
    void rebuild();
    bool moveBest(int piece, cInt length);
    // p moved out of the neighbour it overlaps most (by weight) the shortest way, onto the rim
    // where the grid allows; false when p overlaps nothing or cannot move so.
    bool stepOut(int piece, const Placed &p, cInt length, Placed &out);
    // The least x >= 0 where piece, at its y, overlaps nothing; its own x when none is less.
    cInt leftmostFree(int piece);
    // m_order: the movable pieces that overlap some other, in index order.
    void listOverlapping();
    // An overlapping piece and another one, of another shape, trade places and each settles
    // where it overlaps least near there; kept only when the two then weigh less. A row too long
    // for the strip gets its pieces exchanged with those of a row with room, which moves of one
    // piece at a time, each out of the way of the weights, seldom find.
    bool trySwap(cInt length);
    void strengthenWeights();
    // Every weight a step back towards 1.
    void fadeWeights();
    void randomPoint(int piece, int variant, cInt length, cInt nearX, cInt nearY, cInt spreadX,
                     cInt spreadY, Placed &out);

    // A uniform grid over the film: cell to the pieces whose box meets it.
    void gridAdd(int piece);
    void gridRemove(int piece);
    template<typename Visit>
    void forBoxNeighbours(int piece, cInt x0, cInt y0, cInt x1, cInt y1, Visit visit);
    // Every other piece listed in the cells [c0, c1] x [r0, r1], once, in the order
    // forBoxNeighbours meets them, whether or not its box meets.
    template<typename Visit>
    void forCellNeighbours(int piece, int c0, int c1, int r0, int r1, Visit visit);

    const Problem &m_problem;
    NfpCache &m_cache;
    std::mt19937_64 m_random;
    std::vector<int> m_variantBase; // per type: index of its first variant among all
    int m_variantCount = 0;
    std::vector<const std::vector<Variant> *> m_variantsOf; // per piece
    std::vector<int> m_baseOf; // per piece: m_variantBase of its type
    std::vector<const NoFitPolygon *> m_table; // fixed variant x moving variant, when small
    std::unordered_map<quint64, const NoFitPolygon *> m_local;

    std::vector<Placed> m_pos; // per piece
    std::vector<std::vector<Neighbour>> m_overlaps; // per piece
    int m_overlapPairs = 0;
    // Pair weights, 1 until a pair overlaps: a table for jobs of up to some thousand pieces
    // (with the cells changed, to reset them), else a map.
    std::vector<float> m_weightTable;
    std::vector<size_t> m_weightsChanged;
    std::unordered_map<quint64, float> m_weights;
    // Weights fade each round and grow faster: for detailed outlines.
    bool m_fadingWeights = false;

    // The grid column or row of a coordinate, clamped to count: the quotient by m_cell, found
    // by a multiplication and corrected to the exact integer quotient (a division per box
    // corner was a noticeable part of each position's cost).
    int cellIndex(cInt v, int count) const
    {
        if (v <= 0)
            return 0;
        cInt q = cInt(double(v) * m_inverseCell);
        if (q * m_cell > v)
            --q;
        else if ((q + 1) * m_cell <= v)
            ++q;
        return int(std::min<cInt>(q, count - 1));
    }

    cInt m_cell = 1;
    double m_inverseCell = 1;
    int m_columns = 1;
    int m_rows = 1;
    // Per cell its pieces, each marked where the cell holds its box's first column or row.
    std::vector<std::vector<int>> m_grid; // empty: few pieces, no grid
    static constexpr int kFirstColumn = 1 << 30;
    static constexpr int kFirstRow = 1 << 29;
    static constexpr int kPieceBits = kFirstRow - 1;
    struct Box
    {
        cInt x0, y0, x1, y1;
    };
    std::vector<Box> m_boxes; // per piece, where it lies

    // What cost() reads of the pieces a piece in one turn may meet while its box stays in one
    // range of grid cells, in the grid's order (so that the sum adds up the same): the places
    // a move refines lie within a few cells, and walking the grid, finding the polygon and the
    // weight of each neighbour anew took about as long as the depths. Valid within one move
    // only (nothing is placed and no weight changes until its end).
    struct Nearby
    {
        struct Entry
        {
            // The moving origin's x and y, each strictly between its bounds, for the boxes to
            // meet and, once the polygon is known, for its box to hold the point as well.
            Box reach;
            cInt x, y; // the other piece's origin
            const NoFitPolygon *polygon; // null until first asked for
            double weight;
            double enoughScale; // (1 + 1e-6) / weight: the cutoff's depth by a multiplication
            int other;
            bool reaches(const Placed &p) const
            {
                return p.x > reach.x0 && p.x < reach.x1 && p.y > reach.y0 && p.y < reach.y1;
            }
        };
        // Empties entries, the storage of the search's views, one at a time.
        explicit Nearby(std::vector<Entry> &storage)
            : entries(storage)
        {
            entries.clear();
        }
        int piece = -1;
        int variant = -1;
        // Where the moving origin may lie for the same cells: x in [x0, x1), y in [y0, y1).
        Box origins {};
        std::vector<Entry> &entries;
    };
    // An entry's reach cut down to where its polygon's box holds the moving origin.
    static void narrowToPolygon(Nearby::Entry &entry);
    std::vector<Nearby::Entry> m_nearbyEntries;
    TriedPlaces m_tried;

    std::vector<int> m_order;
};

} // namespace Orvix::Placement::Strip
