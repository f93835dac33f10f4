#include "common/placement/overlapsearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Orvix::Placement::Strip {

namespace {

// Penetration below this (in grid steps) is rounding of the no-fit polygons, not overlap.
constexpr double kTouching = 0.5;
// Positions tried per move: anywhere on the strip per turn, and near the piece's place.
constexpr int kSamplesAnywhere = 12;
constexpr int kSamplesNear = 12;
// Steps out of the deepest overlap after the refinement of a move.
constexpr int kStepsOut = 4;
// Rounds of moves without a new least overlap before the layout falls back to that least
// overlap, and how often it may fall back before the length counts as too short.
constexpr int kRoundsWithoutGain = 60;
constexpr int kFallbacks = 3;
// Growth of a pair's weight per round in which it overlaps, by its share of the deepest overlap.
// Slow enough that the swaps below get to work on a layout before its weights push its pieces
// far apart.
constexpr float kWeightGrowth = 0.15f;
// Slowly growing weights pile up over the whole layout and level its costs. On detailed outlines
// (curves: more vertices a piece than kFadingVertices on average) the search found shorter
// layouts when every weight first fades back towards 1 each round and overlapping pairs grow
// faster, by kFadingGrowthLeast up to kFadingGrowthMost for the deepest overlap: the weights
// stay about the last rounds' overlaps. On outlines of a few straight edges it found longer
// ones within a minute.
constexpr double kFadingVertices = 15;
constexpr float kWeightFade = 0.9f;
constexpr float kFadingGrowthLeast = 1.2f;
constexpr float kFadingGrowthMost = 2.0f;
// Swaps tried after each round of moves.
constexpr int kSwapsPerRound = 16;
// The table of no-fit polygons per pair of variants is used up to this many variants, the
// table of pair weights up to this many pieces.
constexpr int kTableVariants = 512;
constexpr size_t kWeightTablePieces = 1500;
// Up to this many pieces, neighbours are found by looking at every box instead of a grid.
constexpr size_t kLinearPieces = 12;

quint64 pairKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (quint64(quint32(a)) << 32) | quint32(b);
}

} // namespace

OverlapSearch::OverlapSearch(const Problem &problem, NfpCache &cache, quint64 seed)
    : m_problem(problem)
    , m_cache(cache)
    , m_random(seed)
{
    for (const ShapeType &type : problem.types) {
        m_variantBase.push_back(m_variantCount);
        m_variantCount += int(type.variants.size());
    }
    if (m_variantCount <= kTableVariants)
        m_table.assign(size_t(m_variantCount) * size_t(m_variantCount), nullptr);
    const size_t n = problem.pieces.size();
    for (const StripPiece &piece : problem.pieces) {
        m_variantsOf.push_back(&problem.types[size_t(piece.type)].variants);
        m_baseOf.push_back(m_variantBase[size_t(piece.type)]);
    }
    if (n <= kWeightTablePieces)
        m_weightTable.assign(n * n, 1.0f);
    m_overlaps.resize(n);
    // Grid cells about as large as an average piece.
    double sum = 0;
    for (const StripPiece &piece : problem.pieces) {
        const Variant &v = problem.types[size_t(piece.type)].variants.front();
        sum += double(std::max(v.width, v.height));
    }
    m_cell = std::max<cInt>(1, cInt(sum / double(std::max<size_t>(1, n))));
    m_inverseCell = 1 / double(m_cell);
    size_t vertices = 0;
    for (int i = 0; i < problem.movable; ++i)
        vertices += m_variantsOf[size_t(i)]->front().path.size();
    m_fadingWeights = double(vertices) > kFadingVertices * double(problem.movable);
}

const NoFitPolygon &OverlapSearch::nfpFromCache(const Placed &fixed, const Placed &moving)
{
    const int a = m_baseOf[size_t(fixed.piece)] + fixed.variant;
    const int b = m_baseOf[size_t(moving.piece)] + moving.variant;
    const int fixedType = m_problem.pieces[size_t(fixed.piece)].type;
    const int movingType = m_problem.pieces[size_t(moving.piece)].type;
    if (!m_table.empty()) {
        const NoFitPolygon *&slot = m_table[size_t(a) * size_t(m_variantCount) + size_t(b)];
        if (!slot)
            slot = &m_cache.get(fixedType, fixed.variant, movingType, moving.variant);
        return *slot;
    }
    const quint64 key = (quint64(quint32(a)) << 32) | quint32(b);
    const auto found = m_local.find(key);
    if (found != m_local.end())
        return *found->second;
    const NoFitPolygon &polygon = m_cache.get(fixedType, fixed.variant, movingType, moving.variant);
    m_local.emplace(key, &polygon);
    return polygon;
}

double OverlapSearch::depth(const Placed &fixed, const Placed &moving)
{
    const double d = nfp(fixed, moving).penetration(moving.x - fixed.x, moving.y - fixed.y);
    return d > kTouching ? d : 0;
}

float &OverlapSearch::weight(int a, int b)
{
    if (!m_weightTable.empty()) {
        const size_t cell = size_t(std::min(a, b)) * m_pos.size() + size_t(std::max(a, b));
        if (m_weightTable[cell] == 1.0f)
            m_weightsChanged.push_back(cell);
        return m_weightTable[cell];
    }
    return m_weights.try_emplace(pairKey(a, b), 1.0f).first->second;
}

float OverlapSearch::weightFromMap(int a, int b) const
{
    const auto found = m_weights.find(pairKey(a, b));
    return found == m_weights.end() ? 1.0f : found->second;
}

void OverlapSearch::clearWeights()
{
    for (const size_t cell : m_weightsChanged)
        m_weightTable[cell] = 1.0f;
    m_weightsChanged.clear();
    m_weights.clear();
}

template<typename Visit>
void OverlapSearch::forBoxNeighbours(int piece, cInt x0, cInt y0, cInt x1, cInt y1, Visit visit)
{
    // Boxes that only touch cannot overlap.
    const auto meets = [&](int other) {
        const Box &b = m_boxes[size_t(other)];
        return b.x0 < x1 && b.x1 > x0 && b.y0 < y1 && b.y1 > y0;
    };
    const auto visitMet = [&](int other) { return !meets(other) || visit(other); };
    if (m_grid.empty())
        forCellNeighbours(piece, 0, 0, 0, 0, visitMet);
    else
        forCellNeighbours(piece, cellIndex(x0, m_columns), cellIndex(x1, m_columns),
                          cellIndex(y0, m_rows), cellIndex(y1, m_rows), visitMet);
}

template<typename Visit>
void OverlapSearch::forCellNeighbours(int piece, int c0, int c1, int r0, int r1, Visit visit)
{
    if (m_grid.empty()) {
        // Few pieces: looking at each is quicker than the grid.
        for (int other = 0; other < int(m_boxes.size()); ++other)
            if (other != piece && !visit(other))
                return;
        return;
    }
    // A piece in several of the cells is visited in the first of them the walk meets: the
    // cell of its own first column, or the walk's first column when it starts to the right of
    // that, and the same for rows.
    for (int c = c0; c <= c1; ++c) {
        const int columnMask = c == c0 ? 0 : kFirstColumn;
        for (int r = r0; r <= r1; ++r) {
            const int mask = columnMask | (r == r0 ? 0 : kFirstRow);
            for (const int entry : m_grid[size_t(c) * size_t(m_rows) + size_t(r)]) {
                if ((entry & mask) != mask)
                    continue;
                const int other = entry & kPieceBits;
                if (other != piece && !visit(other))
                    return;
            }
        }
    }
}

void OverlapSearch::gridAdd(int piece)
{
    const Placed &p = m_pos[size_t(piece)];
    const Variant &v = variantOf(p);
    m_boxes[size_t(piece)] = { p.x, p.y, p.x + v.width, p.y + v.height };
    if (m_grid.empty())
        return;
    const int c0 = cellIndex(p.x, m_columns);
    const int c1 = cellIndex(p.x + v.width, m_columns);
    const int r0 = cellIndex(p.y, m_rows);
    const int r1 = cellIndex(p.y + v.height, m_rows);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            m_grid[size_t(c) * size_t(m_rows) + size_t(r)].push_back(
                piece | (c == c0 ? kFirstColumn : 0) | (r == r0 ? kFirstRow : 0));
}

void OverlapSearch::gridRemove(int piece)
{
    if (m_grid.empty())
        return;
    const Placed &p = m_pos[size_t(piece)];
    const Variant &v = variantOf(p);
    const int c0 = cellIndex(p.x, m_columns);
    const int c1 = cellIndex(p.x + v.width, m_columns);
    const int r0 = cellIndex(p.y, m_rows);
    const int r1 = cellIndex(p.y + v.height, m_rows);
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            std::vector<int> &cell = m_grid[size_t(c) * size_t(m_rows) + size_t(r)];
            const auto found = std::find_if(cell.begin(), cell.end(), [piece](int entry) {
                return (entry & kPieceBits) == piece;
            });
            if (found != cell.end()) {
                *found = cell.back();
                cell.pop_back();
            }
        }
    }
}

void OverlapSearch::reset(const std::vector<Placed> &layout)
{
    m_pos.assign(m_problem.pieces.size(), Placed());
    for (const Placed &p : layout)
        m_pos[size_t(p.piece)] = p;
    const cInt length = std::max<cInt>(1, usedLength());
    m_columns = int(length / m_cell) + 1;
    m_rows = int(m_problem.width / m_cell) + 1;
    clearWeights();
    rebuild();
}

void OverlapSearch::rebuild()
{
    m_grid.clear();
    if (m_pos.size() > kLinearPieces)
        m_grid.resize(size_t(m_columns) * size_t(m_rows));
    m_boxes.resize(m_pos.size());
    for (size_t i = 0; i < m_pos.size(); ++i)
        gridAdd(int(i));
    for (auto &list : m_overlaps)
        list.clear();
    m_overlapPairs = 0;
    for (size_t i = 0; i < m_pos.size(); ++i) {
        const Placed &p = m_pos[i];
        const Variant &v = variantOf(p);
        forBoxNeighbours(int(i), p.x, p.y, p.x + v.width, p.y + v.height, [&](int other) {
            // Obstacles may overlap each other: they are where the design has them.
            if (size_t(other) < i && !(m_problem.isFixed(int(i)) && m_problem.isFixed(other))) {
                const double d = depth(m_pos[size_t(other)], p);
                if (d > 0) {
                    m_overlaps[i].push_back({ other, d });
                    m_overlaps[size_t(other)].push_back({ int(i), d });
                    ++m_overlapPairs;
                }
            }
            return true;
        });
    }
}

cInt OverlapSearch::usedLength() const
{
    cInt length = 0;
    for (size_t i = 0; i < size_t(m_problem.movable) && i < m_pos.size(); ++i)
        length = std::max(length, m_pos[i].x + variantOf(m_pos[i]).width);
    return length;
}

double OverlapSearch::cost(int piece, const Placed &p, double cutoff)
{
    const Variant &v = variantOf(p);
    double sum = 0;
    forBoxNeighbours(piece, p.x, p.y, p.x + v.width, p.y + v.height, [&](int other) {
        const Placed &q = m_pos[size_t(other)];
        const NoFitPolygon &polygon = nfp(q, p);
        const cInt x = p.x - q.x, y = p.y - q.y;
        // Outside the polygon's box nothing is added, and the sum stays below the cutoff.
        if (!polygon.boxHolds(x, y))
            return true;
        const double weight = double(weightOf(piece, other));
        // A depth that takes the sum past the cutoff rejects the place whatever its exact
        // value: it is looked for only that far (with a margin, so that rounding decides
        // nothing), and a place's cost below the cutoff stays exact.
        const double enough = std::max(1.0, (cutoff - sum) / weight * (1 + 1e-6) + 1);
        const double d = polygon.penetrationInBoxUpTo(x, y, enough);
        if (d > kTouching)
            sum += d * weight;
        return sum < cutoff;
    });
    return sum;
}

double OverlapSearch::costNearby(Nearby &nearby, int piece, const Placed &p, double cutoff)
{
    if (nearby.piece != piece || nearby.variant != p.variant || p.x < nearby.origins.x0
        || p.x >= nearby.origins.x1 || p.y < nearby.origins.y0 || p.y >= nearby.origins.y1) {
        const Variant &v = variantOf(p);
        const Box moving { p.x, p.y, p.x + v.width, p.y + v.height };
        nearby.piece = piece;
        nearby.variant = p.variant;
        nearby.entries.clear();
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        if (!m_grid.empty()) {
            c0 = cellIndex(moving.x0, m_columns);
            c1 = cellIndex(moving.x1, m_columns);
            r0 = cellIndex(moving.y0, m_rows);
            r1 = cellIndex(moving.y1, m_rows);
        }
        // The coordinates cellIndex() puts into cell c of count; all of them without a grid.
        const auto span = [&](int c, int count, cInt &from, cInt &to) {
            from = m_grid.empty() || c == 0 ? std::numeric_limits<cInt>::min() : c * m_cell;
            to = m_grid.empty() || c >= count - 1 ? std::numeric_limits<cInt>::max()
                                                  : (c + 1) * m_cell;
        };
        Box from {}, to {};
        span(c0, m_columns, from.x0, to.x0);
        span(c1, m_columns, from.x1, to.x1);
        span(r0, m_rows, from.y0, to.y0);
        span(r1, m_rows, from.y1, to.y1);
        // The far sides' spans moved back by the size: where the origin may lie (the unbounded
        // ends stay unbounded).
        const auto back = [](cInt bound, cInt size) {
            return bound == std::numeric_limits<cInt>::min()
                    || bound == std::numeric_limits<cInt>::max()
                ? bound
                : bound - size;
        };
        nearby.origins = { std::max(from.x0, back(from.x1, v.width)),
                           std::max(from.y0, back(from.y1, v.height)),
                           std::min(to.x0, back(to.x1, v.width)),
                           std::min(to.y0, back(to.y1, v.height)) };
        const size_t movingVariant = size_t(m_baseOf[size_t(piece)] + p.variant);
        forCellNeighbours(piece, c0, c1, r0, r1, [&](int other) {
            const Placed &q = m_pos[size_t(other)];
            const Box &box = m_boxes[size_t(other)];
            const NoFitPolygon *polygon = m_table.empty()
                ? nullptr
                : m_table[size_t(m_baseOf[size_t(other)] + q.variant) * size_t(m_variantCount)
                          + movingVariant];
            const double weight = double(weightOf(piece, other));
            Nearby::Entry entry { { box.x0 - v.width, box.y0 - v.height, box.x1, box.y1 },
                                  box.x0,
                                  box.y0,
                                  polygon,
                                  weight,
                                  (1 + 1e-6) / weight,
                                  other };
            if (polygon)
                narrowToPolygon(entry);
            nearby.entries.push_back(entry);
            return true;
        });
    }
    // As cost(), neighbour by neighbour in the same order; the box tests of both folded into
    // one. The cutoff's depth is found by a multiplication instead of a division: it may come
    // out a little different, but stays past the cutoff, which is all it is asked for.
    double sum = 0;
    for (Nearby::Entry &e : nearby.entries) {
        if (!e.reaches(p))
            continue;
        if (!e.polygon) {
            e.polygon = &nfp(m_pos[size_t(e.other)], p);
            narrowToPolygon(e);
            if (!e.reaches(p))
                continue;
        }
        const double enough = std::max(1.0, (cutoff - sum) * e.enoughScale + 1);
        const double d = e.polygon->penetrationInBoxUpTo(p.x - e.x, p.y - e.y, enough);
        if (d > kTouching)
            sum += d * e.weight;
        if (!(sum < cutoff))
            break;
    }
    return sum;
}

void OverlapSearch::narrowToPolygon(Nearby::Entry &entry)
{
    const ClipperLib::IntRect &box = entry.polygon->box;
    entry.reach.x0 = std::max(entry.reach.x0, entry.x + box.left);
    entry.reach.x1 = std::min(entry.reach.x1, entry.x + box.right);
    entry.reach.y0 = std::max(entry.reach.y0, entry.y + box.top);
    entry.reach.y1 = std::min(entry.reach.y1, entry.y + box.bottom);
}

double OverlapSearch::currentCost(int piece) const
{
    double sum = 0;
    for (const Neighbour &n : m_overlaps[size_t(piece)])
        sum += n.depth * double(weightOf(piece, n.piece));
    return sum;
}

void OverlapSearch::place(int piece, const Placed &p)
{
    for (const Neighbour &n : m_overlaps[size_t(piece)]) {
        auto &list = m_overlaps[size_t(n.piece)];
        list.erase(std::find_if(list.begin(), list.end(),
                                [piece](const Neighbour &m) { return m.piece == piece; }));
        --m_overlapPairs;
    }
    m_overlaps[size_t(piece)].clear();
    gridRemove(piece);
    m_pos[size_t(piece)] = p;
    m_pos[size_t(piece)].piece = piece;
    gridAdd(piece);
    const Variant &v = variantOf(p);
    forBoxNeighbours(piece, p.x, p.y, p.x + v.width, p.y + v.height, [&](int other) {
        const double d = depth(m_pos[size_t(other)], m_pos[size_t(piece)]);
        if (d > 0) {
            m_overlaps[size_t(piece)].push_back({ other, d });
            m_overlaps[size_t(other)].push_back({ piece, d });
            ++m_overlapPairs;
        }
        return true;
    });
}

void OverlapSearch::randomPoint(int piece, int variant, cInt length, cInt nearX, cInt nearY,
                                cInt spreadX, cInt spreadY, Placed &out)
{
    const Variant &v
        = m_problem.types[size_t(m_problem.pieces[size_t(piece)].type)].variants[size_t(variant)];
    const cInt maxX = length - v.width;
    const cInt maxY = m_problem.width - v.height;
    cInt x0 = 0, x1 = maxX, y0 = 0, y1 = maxY;
    if (spreadX > 0 || spreadY > 0) {
        x0 = std::max<cInt>(0, nearX - spreadX);
        x1 = std::min(maxX, nearX + spreadX);
        y0 = std::max<cInt>(0, nearY - spreadY);
        y1 = std::min(maxY, nearY + spreadY);
    }
    out.piece = piece;
    out.variant = variant;
    out.x = std::uniform_int_distribution<cInt>(x0, std::max(x0, x1))(m_random);
    out.y = std::uniform_int_distribution<cInt>(y0, std::max(y0, y1))(m_random);
}

bool OverlapSearch::stepOut(int piece, const Placed &p, cInt length, Placed &out)
{
    const Variant &v = variantOf(p);
    double worst = 0;
    const Placed *from = nullptr;
    double toX = 0, toY = 0;
    forBoxNeighbours(piece, p.x, p.y, p.x + v.width, p.y + v.height, [&](int other) {
        const Placed &q = m_pos[size_t(other)];
        double exitX = 0, exitY = 0;
        const double d = nfp(q, p).penetration(p.x - q.x, p.y - q.y, exitX, exitY);
        const double weighted = d * double(weightOf(piece, other));
        if (d > kTouching && weighted > worst) {
            worst = weighted;
            from = &q;
            toX = exitX;
            toY = exitY;
        }
        return true;
    });
    if (!from)
        return false;
    // On the rim when the grid allows, so that a piece that fits a gap exactly touches both
    // sides; else the least step past it that rounding to the grid keeps outside.
    const double dx = toX - double(p.x - from->x), dy = toY - double(p.y - from->y);
    const double distance = std::hypot(dx, dy);
    if (distance <= 0)
        return false;
    const NoFitPolygon &polygon = nfp(*from, p);
    for (const double past : { 0.0, 0.5, 1.0, 2.0 }) {
        const cInt x = cInt(std::llround(toX + dx / distance * past));
        const cInt y = cInt(std::llround(toY + dy / distance * past));
        if (polygon.penetration(x, y) > kTouching)
            continue;
        out = p;
        out.x = std::clamp<cInt>(from->x + x, 0, std::max<cInt>(0, length - v.width));
        out.y = std::clamp<cInt>(from->y + y, 0, std::max<cInt>(0, m_problem.width - v.height));
        return out.x != p.x || out.y != p.y;
    }
    return false;
}

bool OverlapSearch::moveBest(int piece, cInt length)
{
    const Placed current = m_pos[size_t(piece)];
    const double currentValue = currentCost(piece);
    Placed best = current;
    double bestValue = currentValue;
    const auto &variants = m_problem.types[size_t(m_problem.pieces[size_t(piece)].type)].variants;
    const auto consider = [&](const Placed &candidate) {
        if (bestValue <= 0)
            return false;
        const double value = cost(piece, candidate, bestValue);
        if (value >= bestValue)
            return false;
        bestValue = value;
        best = candidate;
        return true;
    };
    for (int v = 0; v < int(variants.size()) && bestValue > 0; ++v) {
        const Variant &variant = variants[size_t(v)];
        if (variant.width > length || variant.height > m_problem.width)
            continue;
        Placed candidate;
        for (int s = 0; s < kSamplesAnywhere; ++s) {
            randomPoint(piece, v, length, 0, 0, 0, 0, candidate);
            consider(candidate);
        }
        const cInt spreadX = std::max<cInt>(1, variant.width / 2);
        const cInt spreadY = std::max<cInt>(1, variant.height / 2);
        for (int s = 0; s < kSamplesNear; ++s) {
            randomPoint(piece, v, length, current.x, current.y, spreadX, spreadY, candidate);
            consider(candidate);
        }
    }
    // Refine the best spot by steps along the axes that shrink as long as nothing is gained.
    const Variant &variant = variants[size_t(best.variant)];
    const cInt maxX = length - variant.width;
    const cInt maxY = m_problem.width - variant.height;
    Nearby nearby(m_nearbyEntries);
    m_tried.clear();
    // Unless it is where the piece lies, weighed by currentCost(), whose sum in another order
    // may differ from cost() in the last bit.
    if (bestValue < currentValue)
        m_tried.add(best.x, best.y);
    cInt step = std::max<cInt>(1, std::max(variant.width, variant.height) / 4);
    const cInt finest = std::max<cInt>(1, std::max(variant.width, variant.height) / 20000);
    while (step >= finest && bestValue > 0) {
        bool gained = false;
        for (int direction = 0; direction < 4 && bestValue > 0; ++direction) {
            Placed candidate = best;
            switch (direction) {
            case 0:
                candidate.x = std::min(maxX, best.x + step);
                break;
            case 1:
                candidate.x = std::max<cInt>(0, best.x - step);
                break;
            case 2:
                candidate.y = std::min(maxY, best.y + step);
                break;
            default:
                candidate.y = std::max<cInt>(0, best.y - step);
                break;
            }
            // A place weighed before is no better now.
            if ((candidate.x == best.x && candidate.y == best.y)
                || !m_tried.add(candidate.x, candidate.y))
                continue;
            const double value = costNearby(nearby, piece, candidate, bestValue);
            if (value < bestValue) {
                bestValue = value;
                best = candidate;
                gained = true;
            }
        }
        if (!gained)
            step /= 2;
    }
    // The steps end within the finest of them of a rim, and overlaps shallower than that would
    // stay (they weigh too little to grow): step out of them exactly while that gains.
    Placed out;
    for (int k = 0; k < kStepsOut && bestValue > 0 && stepOut(piece, best, length, out); ++k) {
        const double value = costNearby(nearby, piece, out, bestValue);
        if (value >= bestValue)
            break;
        bestValue = value;
        best = out;
    }
    if (bestValue >= currentValue)
        return false;
    place(piece, best);
    return true;
}

void OverlapSearch::listOverlapping()
{
    m_order.clear();
    for (size_t i = 0; i < size_t(m_problem.movable); ++i)
        if (!m_overlaps[i].empty())
            m_order.push_back(int(i));
}

bool OverlapSearch::trySwap(cInt length)
{
    const size_t n = size_t(m_problem.movable);
    if (n < 2)
        return false;
    listOverlapping();
    if (m_order.empty())
        return false;
    const int a = m_order[std::uniform_int_distribution<size_t>(0, m_order.size() - 1)(m_random)];
    const int b = int(std::uniform_int_distribution<size_t>(0, n - 1)(m_random));
    if (a == b || m_problem.pieces[size_t(a)].type == m_problem.pieces[size_t(b)].type)
        return false;
    const Placed fromA = m_pos[size_t(a)];
    const Placed fromB = m_pos[size_t(b)];
    const double before = currentCost(a) + currentCost(b);
    // Centre on centre, then each to where it overlaps least near there.
    const auto onCentreOf = [&](Placed p, const Placed &other) {
        const Variant &v = variantOf(p);
        const Variant &o = variantOf(other);
        p.x = std::clamp<cInt>(other.x + o.width / 2 - v.width / 2, 0,
                               std::max<cInt>(0, length - v.width));
        p.y = std::clamp<cInt>(other.y + o.height / 2 - v.height / 2, 0,
                               std::max<cInt>(0, m_problem.width - v.height));
        return p;
    };
    place(a, onCentreOf(fromA, fromB));
    place(b, onCentreOf(fromB, fromA));
    moveBest(a, length);
    moveBest(b, length);
    if (currentCost(a) + currentCost(b) < before)
        return true;
    place(a, fromA);
    place(b, fromB);
    return false;
}

void OverlapSearch::fadeWeights()
{
    // The table's cells that ever left 1 are listed; a faded weight stays just above 1 (float
    // rounding), so that none is listed twice.
    const auto faded = [](float w) { return 1.0f + (w - 1.0f) * kWeightFade; };
    for (const size_t cell : m_weightsChanged)
        m_weightTable[cell] = faded(m_weightTable[cell]);
    for (auto &entry : m_weights)
        entry.second = faded(entry.second);
}

void OverlapSearch::strengthenWeights()
{
    if (m_fadingWeights)
        fadeWeights();
    double deepest = 0;
    for (const auto &list : m_overlaps)
        for (const Neighbour &n : list)
            deepest = std::max(deepest, n.depth);
    if (deepest <= 0)
        return;
    for (size_t i = 0; i < m_overlaps.size(); ++i) {
        for (const Neighbour &n : m_overlaps[i]) {
            if (int(i) > n.piece)
                continue;
            const float share = float(n.depth / deepest);
            weight(int(i), n.piece) *= m_fadingWeights
                ? kFadingGrowthLeast + (kFadingGrowthMost - kFadingGrowthLeast) * share
                : 1.0f + kWeightGrowth * share;
        }
    }
}

bool OverlapSearch::separate(cInt length, const Proceed &proceed)
{
    clearWeights();
    if (m_overlapPairs == 0)
        return true;
    std::vector<Placed> least = m_pos;
    double leastTotal = 0;
    for (size_t i = 0; i < m_overlaps.size(); ++i)
        for (const Neighbour &n : m_overlaps[i])
            leastTotal += n.depth;
    for (int fallback = 0; fallback < kFallbacks; ++fallback) {
        int idle = 0;
        while (idle < kRoundsWithoutGain) {
            listOverlapping();
            std::shuffle(m_order.begin(), m_order.end(), m_random);
            for (const int piece : m_order) {
                if (m_overlaps[size_t(piece)].empty())
                    continue;
                if (!proceed())
                    return false;
                moveBest(piece, length);
            }
            for (int k = 0; k < kSwapsPerRound && m_overlapPairs > 0; ++k) {
                if (!proceed())
                    return false;
                trySwap(length);
            }
            if (m_overlapPairs == 0)
                return true;
            double total = 0;
            for (size_t i = 0; i < m_overlaps.size(); ++i)
                for (const Neighbour &n : m_overlaps[i])
                    total += n.depth;
            if (total < leastTotal * 0.999) {
                leastTotal = total;
                least = m_pos;
                idle = 0;
            } else {
                ++idle;
            }
            strengthenWeights();
        }
        m_pos = least;
        rebuild();
    }
    return false;
}

bool OverlapSearch::shrink(cInt length)
{
    for (size_t i = 0; i < size_t(m_problem.movable); ++i) {
        Placed p = m_pos[i];
        const auto &variants = m_problem.types[size_t(m_problem.pieces[i].type)].variants;
        if (variants[size_t(p.variant)].width > length) {
            int fitting = -1;
            for (int v = 0; v < int(variants.size()); ++v)
                if (variants[size_t(v)].width <= length)
                    fitting = v;
            if (fitting < 0)
                return false;
            p.variant = fitting;
            p.y = std::min(p.y, m_problem.width - variants[size_t(fitting)].height);
        }
        const Variant &v = variants[size_t(p.variant)];
        if (p.x + v.width > length) {
            p.x = length - v.width;
            place(int(i), p);
        } else if (p.variant != m_pos[i].variant) {
            place(int(i), p);
        }
    }
    return true;
}

void OverlapSearch::disrupt(cInt length)
{
    const size_t n = size_t(m_problem.movable);
    if (n < 2)
        return;
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const size_t a = pick(m_random);
        const size_t b = pick(m_random);
        if (m_problem.pieces[a].type == m_problem.pieces[b].type)
            continue;
        Placed pa = m_pos[a];
        Placed pb = m_pos[b];
        const auto moveTo = [&](size_t piece, Placed p, const Placed &to) {
            const Variant &v = variantOf(p);
            p.x = std::clamp<cInt>(to.x, 0, std::max<cInt>(0, length - v.width));
            p.y = std::clamp<cInt>(to.y, 0, std::max<cInt>(0, m_problem.width - v.height));
            place(int(piece), p);
        };
        moveTo(a, pa, pb);
        moveTo(b, pb, pa);
        return;
    }
}
void OverlapSearch::scatter(int count, cInt length)
{
    const int n = m_problem.movable;
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    std::shuffle(m_order.begin(), m_order.end(), m_random);
    for (int i = 0; i < std::min(count, n); ++i) {
        const int piece = m_order[size_t(i)];
        const auto &variants = *m_variantsOf[size_t(piece)];
        std::vector<int> fitting;
        for (int v = 0; v < int(variants.size()); ++v)
            if (variants[size_t(v)].width <= length)
                fitting.push_back(v);
        if (fitting.empty())
            continue;
        const int v
            = fitting[std::uniform_int_distribution<size_t>(0, fitting.size() - 1)(m_random)];
        Placed p;
        randomPoint(piece, v, length, 0, 0, 0, 0, p);
        place(piece, p);
    }
}

cInt OverlapSearch::leftmostFree(int piece)
{
    const Placed &p = m_pos[size_t(piece)];
    const Variant &v = variantOf(p);
    // Along the line through the piece's origin, each neighbour's no-fit polygon blocks the
    // open spans between its crossings; the answer is the least x in none of them.
    std::vector<std::pair<cInt, cInt>> blocked; // closed integer ranges
    std::vector<double> crossings;
    forBoxNeighbours(piece, 0, p.y, p.x + v.width, p.y + v.height, [&](int other) {
        const Placed &q = m_pos[size_t(other)];
        const NoFitPolygon &polygon = nfp(q, p);
        const cInt y = p.y - q.y;
        if (y <= polygon.box.top || y >= polygon.box.bottom)
            return true;
        crossings.clear();
        for (const Path &path : polygon.paths) {
            const size_t n = path.size();
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const IntPoint &a = path[j];
                const IntPoint &b = path[i];
                if ((a.Y > y) == (b.Y > y))
                    continue;
                crossings.push_back(double(a.X)
                                    + double(y - a.Y) * double(b.X - a.X) / double(b.Y - a.Y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Inside strictly between the crossings; a grid step of margin for rounding.
            const cInt from = q.x + cInt(std::floor(crossings[i])) + 1;
            const cInt to = q.x + cInt(std::ceil(crossings[i + 1])) - 1;
            if (from <= to)
                blocked.emplace_back(from, to);
        }
        return true;
    });
    std::sort(blocked.begin(), blocked.end());
    cInt x = 0;
    for (const auto &range : blocked) {
        if (range.first > x)
            break;
        x = std::max(x, range.second + 1);
    }
    return std::min(x, p.x);
}

void OverlapSearch::compact()
{
    m_order.resize(size_t(m_problem.movable));
    std::iota(m_order.begin(), m_order.end(), 0);
    std::sort(m_order.begin(), m_order.end(),
              [this](int a, int b) { return m_pos[size_t(a)].x < m_pos[size_t(b)].x; });
    for (const int piece : m_order) {
        const cInt x = leftmostFree(piece);
        if (x >= m_pos[size_t(piece)].x)
            continue;
        const Placed before = m_pos[size_t(piece)];
        Placed p = before;
        p.x = x;
        place(piece, p);
        // Rounding of the polygons disagrees with the slide: stay where it was valid.
        if (!m_overlaps[size_t(piece)].empty())
            place(piece, before);
    }
}

} // namespace Orvix::Placement::Strip
