#include "common/placement/bottomleft.h"

#include "common/placement/minkowski.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Orvix::Placement::Strip {

namespace {
// No-fit polygons of at least this many edges are cut into slabs for their queries.
constexpr size_t kSlabsFromEdges = 16;
// The same polygons keep their distance to the rim at the nodes of a grid of this many cells a
// side over their box: a finer grid answers more points but costs more to set up.
constexpr int kFieldCells = 24;
// A cell whose edges that may be nearest number more than this is searched by slabs.
constexpr int kMostCellEdges = 40;
// A cell's edges are searched as a run of edges in a row when that adds at most this many.
constexpr int kMostRunExtra = 4;
// Far beyond any coordinate, and finite, so that a point there adds no crossing and no NaN.
constexpr double kFarAway = 1e300;

bool fits32(double v)
{
    return v >= double(std::numeric_limits<std::int32_t>::min())
        && v <= double(std::numeric_limits<std::int32_t>::max());
}

quint64 nfpKey(int fixedType, int fixedVariant, int movingType, int movingVariant)
{
    return (quint64(quint32(fixedType) * 4u + quint32(fixedVariant)) << 32)
        | quint64(quint32(movingType) * 4u + quint32(movingVariant));
}

} // namespace

NfpCache::NfpCache(const Problem &problem)
    : m_problem(problem)
{
}

const NoFitPolygon &NfpCache::get(int fixedType, int fixedVariant, int movingType,
                                  int movingVariant)
{
    const quint64 key = nfpKey(fixedType, fixedVariant, movingType, movingVariant);
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto found = m_map.find(key);
        if (found != m_map.end())
            return *found->second;
    }
    auto nfp = std::make_unique<NoFitPolygon>();
    nfp->paths
        = noFitPolygon(m_problem.types[size_t(fixedType)].variants[size_t(fixedVariant)].path,
                       m_problem.types[size_t(movingType)].variants[size_t(movingVariant)].path);
    nfp->prepare();
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    const auto inserted = m_map.emplace(key, std::move(nfp));
    return *inserted.first->second;
}

size_t NfpCache::size() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_map.size();
}

void NoFitPolygon::prepare()
{
    m_edges.clear();
    bool first = true;
    // The slabs and the cells keep the edges in 32-bit integers.
    bool fits = true;
    for (const Path &path : paths) {
        const size_t n = path.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const IntPoint &a = path[j];
            const IntPoint &b = path[i];
            if (first) {
                box = { a.X, a.Y, a.X, a.Y };
                first = false;
            }
            box.left = std::min(box.left, a.X);
            box.right = std::max(box.right, a.X);
            box.top = std::min(box.top, a.Y);
            box.bottom = std::max(box.bottom, a.Y);
            Edge edge;
            edge.ax = double(a.X);
            edge.ay = double(a.Y);
            edge.dx = double(b.X - a.X);
            edge.dy = double(b.Y - a.Y);
            edge.slope = b.Y != a.Y ? edge.dx / edge.dy : 0;
            const double length2 = edge.dx * edge.dx + edge.dy * edge.dy;
            edge.inverseLength2 = length2 > 0 ? 1 / length2 : 0;
            fits = fits && fits32(edge.ax) && fits32(edge.ay) && fits32(edge.dx)
                && fits32(edge.dy);
            m_edges.push_back(edge);
        }
    }
    m_slabStart.clear();
    m_slabEdges.clear();
    m_slabLanes.clear();
    m_slabLaneStart.clear();
    m_records.reset();
    m_cellEdges.clear();
    m_nearEdges.clear();
    m_lanes.clear();
    m_laneCount = 0;
    // Polygons far beyond any film's size (past 32 bits) are searched edge by edge, however
    // many edges they have.
    if (m_edges.size() < kSlabsFromEdges || !fits) {
        if (m_edges.empty())
            return;
        m_laneCount = (m_edges.size() + 1) / 2 * 2;
        m_lanes.assign(6 * m_laneCount, 0.0);
        // The padding: a point so far away that its distance squared is infinite and no line
        // through a point of the box crosses it.
        if (m_laneCount > m_edges.size()) {
            m_lanes[m_edges.size()] = kFarAway;
            m_lanes[m_laneCount + m_edges.size()] = kFarAway;
        }
        for (size_t k = 0; k < m_edges.size(); ++k) {
            const Edge &e = m_edges[k];
            m_lanes[k] = e.ax;
            m_lanes[m_laneCount + k] = e.ay;
            m_lanes[2 * m_laneCount + k] = e.dx;
            m_lanes[3 * m_laneCount + k] = e.dy;
            m_lanes[4 * m_laneCount + k] = e.slope;
            m_lanes[5 * m_laneCount + k] = e.inverseLength2;
        }
        return;
    }
    const int slabs = int(m_edges.size() / 2);
    m_slabTop = double(box.top);
    m_slabHeight = std::max(1.0, double(box.bottom - box.top) / slabs);
    const auto slabOf
        = [&](double y) { return std::clamp(int((y - m_slabTop) / m_slabHeight), 0, slabs - 1); };
    std::vector<int> counts(size_t(slabs) + 1, 0);
    for (const Edge &e : m_edges) {
        const int a = slabOf(std::min(e.ay, e.ay + e.dy)), b = slabOf(std::max(e.ay, e.ay + e.dy));
        for (int k = a; k <= b; ++k)
            ++counts[size_t(k) + 1];
    }
    for (size_t k = 1; k < counts.size(); ++k)
        counts[k] += counts[k - 1];
    m_slabStart = counts;
    m_slabEdges.resize(size_t(counts.back()));
    for (int i = 0; i < int(m_edges.size()); ++i) {
        const Edge &e = m_edges[size_t(i)];
        const int a = slabOf(std::min(e.ay, e.ay + e.dy)), b = slabOf(std::max(e.ay, e.ay + e.dy));
        for (int k = a; k <= b; ++k)
            m_slabEdges[size_t(counts[size_t(k)]++)] = i;
    }
    // Per edge three integers and a slope of two: five lanes of 32 bits. The padding is all
    // zeros: no height, so no line crosses it.
    m_slabLaneStart.assign(size_t(slabs) + 1, 0);
    for (int k = 0; k < slabs; ++k) {
        const int count = m_slabStart[size_t(k) + 1] - m_slabStart[size_t(k)];
        m_slabLaneStart[size_t(k) + 1] = m_slabLaneStart[size_t(k)] + 5 * ((count + 1) / 2 * 2);
    }
    m_slabLanes.assign(size_t(m_slabLaneStart.back()), 0);
    for (int k = 0; k < slabs; ++k) {
        std::int32_t *lanes = m_slabLanes.data() + m_slabLaneStart[size_t(k)];
        const size_t lanesEach
            = size_t(m_slabLaneStart[size_t(k) + 1] - m_slabLaneStart[size_t(k)]) / 5;
        const size_t count = size_t(m_slabStart[size_t(k) + 1] - m_slabStart[size_t(k)]);
        for (size_t e = 0; e < count; ++e) {
            const Edge &edge = m_edges[size_t(m_slabEdges[size_t(m_slabStart[size_t(k)]) + e])];
            lanes[e] = std::int32_t(edge.ax);
            lanes[lanesEach + e] = std::int32_t(edge.ay);
            lanes[2 * lanesEach + e] = std::int32_t(edge.dy);
            std::memcpy(lanes + 3 * lanesEach + 2 * e, &edge.slope, sizeof(double));
        }
    }
    m_nearEdges.reserve(m_edges.size());
    for (const Edge &e : m_edges)
        m_nearEdges.push_back({ std::int32_t(e.ax), std::int32_t(e.ay), std::int32_t(e.dx),
                                std::int32_t(e.dy), e.inverseLength2 });
    m_fieldStepX = std::max(1.0, double(box.right - box.left) / kFieldCells);
    m_fieldStepY = std::max(1.0, double(box.bottom - box.top) / kFieldCells);
    std::vector<float> field(size_t(kFieldCells + 1) * size_t(kFieldCells + 1));
    for (int j = 0; j <= kFieldCells; ++j)
        for (int i = 0; i <= kFieldCells; ++i)
            field[size_t(j) * size_t(kFieldCells + 1) + size_t(i)]
                = float(depthInSlabs<false, true>(
                    double(box.left) + i * m_fieldStepX, double(box.top) + j * m_fieldStepY,
                    std::numeric_limits<double>::infinity(), nullptr, nullptr));
    prepareCells(field);
}

namespace {

double segmentDistance2(double px, double py, double ax, double ay, double dx, double dy,
                        double inverseLength2)
{
    const double rx = px - ax, ry = py - ay;
    const double t = std::clamp((rx * dx + ry * dy) * inverseLength2, 0.0, 1.0);
    const double ex = t * dx - rx, ey = t * dy - ry;
    return ex * ex + ey * ey;
}

// Whether the segments ab and cd cross or touch.
bool segmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy)
{
    const auto side = [](double ox, double oy, double px, double py, double qx, double qy) {
        const double c = (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    };
    const int s1 = side(ax, ay, bx, by, cx, cy), s2 = side(ax, ay, bx, by, dx, dy);
    const int s3 = side(cx, cy, dx, dy, ax, ay), s4 = side(cx, cy, dx, dy, bx, by);
    if (s1 * s2 > 0 || s3 * s4 > 0)
        return false;
    if (s1 == 0 && s2 == 0 && s3 == 0 && s4 == 0) // on one line: do their extents overlap?
        return std::max(std::min(ax, bx), std::min(cx, dx))
            <= std::min(std::max(ax, bx), std::max(cx, dx))
            && std::max(std::min(ay, by), std::min(cy, dy))
            <= std::min(std::max(ay, by), std::max(cy, dy));
    return true;
}

} // namespace

void NoFitPolygon::prepareCells(const std::vector<float> &field)
{
    // A point p of a cell is at most the farthest corner's rim distance plus half the cell's
    // diagonal from the rim, and at most any one edge's farthest corner distance from that edge
    // (the distance to a segment is convex). So the edge nearest to p lies no further from the
    // cell than the least of these bounds, and only such edges need looking at.
    struct Cell
    {
        int first = 0; // into edges
        int count = -1; // -1: too many edges, searched by slabs
        signed char side = 0;
    };
    std::vector<Cell> cells(size_t(kFieldCells) * size_t(kFieldCells));
    std::vector<std::uint16_t> edges;
    // Edges are listed by 16-bit index; polygons of more are searched by slabs everywhere.
    const bool listed = m_edges.size() <= 0xffff;
    const double halfDiagonal = 0.5 * std::hypot(m_fieldStepX, m_fieldStepY);
    struct Extent
    {
        double x0, y0, x1, y1;
    };
    std::vector<Extent> extents;
    extents.reserve(m_edges.size());
    for (const Edge &e : m_edges)
        extents.push_back({ std::min(e.ax, e.ax + e.dx), std::min(e.ay, e.ay + e.dy),
                            std::max(e.ax, e.ax + e.dx), std::max(e.ay, e.ay + e.dy) });
    std::vector<std::pair<double, int>> near; // distance to the cell, edge
    for (int j = 0; listed && j < kFieldCells; ++j) {
        for (int i = 0; i < kFieldCells; ++i) {
            const double x0 = double(box.left) + i * m_fieldStepX, x1 = x0 + m_fieldStepX;
            const double y0 = double(box.top) + j * m_fieldStepY, y1 = y0 + m_fieldStepY;
            const double cornersX[4] = { x0, x1, x1, x0 }, cornersY[4] = { y0, y0, y1, y1 };
            const auto within = [&](const Extent &x, double reach) {
                return x.x1 >= x0 - reach && x.x0 <= x1 + reach && x.y1 >= y0 - reach
                    && x.y0 <= y1 + reach;
            };
            double farthestRim = 0;
            for (int dj = 0; dj <= 1; ++dj)
                for (int di = 0; di <= 1; ++di)
                    farthestRim = std::max(
                        farthestRim,
                        std::abs(double(
                            field[size_t(j + dj) * size_t(kFieldCells + 1) + size_t(i + di)])));
            // The field's floats and the rim points' rounding: margins, as any wider bound
            // only lists more edges.
            double bound = farthestRim * (1 + 1e-6) + halfDiagonal + 2;
            for (size_t k = 0; k < m_edges.size(); ++k) {
                if (!within(extents[k], bound))
                    continue;
                const Edge &e = m_edges[k];
                double farthest2 = 0;
                for (int c = 0; c < 4; ++c)
                    farthest2 = std::max(farthest2,
                                         segmentDistance2(cornersX[c], cornersY[c], e.ax, e.ay,
                                                          e.dx, e.dy, e.inverseLength2));
                bound = std::min(bound, std::sqrt(farthest2) * (1 + 1e-9) + 1);
            }
            // Edges near enough to be listed, or to put the rim near the cell.
            const double reach = std::max(bound, 2.0);
            near.clear();
            for (size_t k = 0; k < m_edges.size(); ++k) {
                if (!within(extents[k], reach))
                    continue;
                const Edge &e = m_edges[k];
                // The distance from the edge to the cell: 0 when it reaches in or crosses a
                // side, else the nearer of its ends to the cell and the corners to it.
                bool meets = e.ax >= x0 && e.ax <= x1 && e.ay >= y0 && e.ay <= y1;
                for (int c = 0; c < 4 && !meets; ++c)
                    meets = segmentsMeet(e.ax, e.ay, e.ax + e.dx, e.ay + e.dy, cornersX[c],
                                         cornersY[c], cornersX[(c + 1) % 4], cornersY[(c + 1) % 4]);
                double distance = 0;
                if (!meets) {
                    double d2 = std::numeric_limits<double>::max();
                    for (int c = 0; c < 4; ++c)
                        d2 = std::min(d2,
                                      segmentDistance2(cornersX[c], cornersY[c], e.ax, e.ay, e.dx,
                                                       e.dy, e.inverseLength2));
                    const double endsX[2] = { e.ax, e.ax + e.dx }, endsY[2] = { e.ay, e.ay + e.dy };
                    for (int c = 0; c < 2; ++c) {
                        const double ox = std::max({ x0 - endsX[c], 0.0, endsX[c] - x1 });
                        const double oy = std::max({ y0 - endsY[c], 0.0, endsY[c] - y1 });
                        d2 = std::min(d2, ox * ox + oy * oy);
                    }
                    distance = std::sqrt(d2);
                }
                near.emplace_back(distance, int(k));
            }
            Cell &cell = cells[size_t(j) * size_t(kFieldCells) + size_t(i)];
            double closest = std::numeric_limits<double>::max();
            int count = 0;
            for (const auto &[distance, k] : near) {
                closest = std::min(closest, distance);
                count += distance <= bound ? 1 : 0;
            }
            // Clear of the rim by more than rounding: every point of the cell is on the side
            // of its corners.
            if (closest > 2)
                cell.side = field[size_t(j) * size_t(kFieldCells + 1) + size_t(i)] > 0 ? 1 : -1;
            if (count > kMostCellEdges)
                continue;
            cell.first = int(edges.size());
            cell.count = count;
            for (const auto &[distance, k] : near)
                if (distance <= bound)
                    edges.push_back(std::uint16_t(k));
        }
    }
    static_assert(kMostCellEdges < kBySlabs, "a count must not read as kBySlabs");
    // The rim distance at the cells' centres, in 16 bits: a unit of the largest over 32767.
    std::vector<double> centres(cells.size());
    double largest = 0;
    for (int j = 0; j < kFieldCells; ++j) {
        for (int i = 0; i < kFieldCells; ++i) {
            const double rim = depthInSlabs<false, true>(
                double(box.left) + (i + 0.5) * m_fieldStepX,
                double(box.top) + (j + 0.5) * m_fieldStepY,
                std::numeric_limits<double>::infinity(), nullptr, nullptr);
            centres[size_t(j) * size_t(kFieldCells) + size_t(i)] = rim;
            largest = std::max(largest, std::abs(rim));
        }
    }
    m_rimUnit = largest > 0 ? largest / 32767 : 1;
    m_records = std::make_unique<CellRecord[]>(cells.size());
    for (int j = 0; j < kFieldCells; ++j) {
        for (int i = 0; i < kFieldCells; ++i) {
            const Cell &cell = cells[size_t(j) * size_t(kFieldCells) + size_t(i)];
            CellRecord &record = m_records[size_t(j) * size_t(kFieldCells) + size_t(i)];
            record.rim = std::int16_t(std::clamp<long>(
                std::lround(centres[size_t(j) * size_t(kFieldCells) + size_t(i)] / m_rimUnit),
                -32767, 32767));
            record.side = cell.side;
            record.first = 0;
            if (cell.count < 0) {
                record.count = kBySlabs;
                continue;
            }
            const auto from = edges.begin() + cell.first;
            const auto [lowest, highest] = std::minmax_element(from, from + cell.count);
            const int run = cell.count > 0 ? int(*highest) - int(*lowest) + 1 : 0;
            if (run <= std::min(cell.count + kMostRunExtra, kMostCellEdges)) {
                record.count = (unsigned char)(run);
                record.first = run > 0 ? *lowest : 0;
            } else {
                record.count = (unsigned char)(cell.count) | kListed;
                record.first = std::uint32_t(m_cellEdges.size());
                m_cellEdges.insert(m_cellEdges.end(), from, from + cell.count);
            }
        }
    }
}

bool NoFitPolygon::insideBySlabs(double px, double py) const
{
    // Every edge that crosses the line through the point reaches into the point's slab.
    const int slabs = int(m_slabLaneStart.size()) - 1;
    const int home = std::clamp(int((py - m_slabTop) / m_slabHeight), 0, slabs - 1);
    const size_t count
        = size_t(m_slabLaneStart[size_t(home) + 1] - m_slabLaneStart[size_t(home)]) / 5;
    const std::int32_t *ax = m_slabLanes.data() + m_slabLaneStart[size_t(home)];
    const std::int32_t *ay = ax + count;
    const std::int32_t *dy = ay + count;
    const std::int32_t *slopes = dy + count;
#ifdef __SSE2__
    // Two edges at a time, the same comparisons on each, on the same doubles.
    const auto two = [](const std::int32_t *v) {
        return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v)));
    };
    const __m128d x = _mm_set1_pd(px), y = _mm_set1_pd(py);
    const __m128d zero = _mm_setzero_pd();
    int crossings = 0;
    for (size_t k = 0; k < count; k += 2) {
        const __m128d rx = _mm_sub_pd(x, two(ax + k));
        const __m128d ry = _mm_sub_pd(y, two(ay + k));
        const __m128d spans
            = _mm_xor_pd(_mm_cmplt_pd(ry, zero), _mm_cmplt_pd(_mm_sub_pd(ry, two(dy + k)), zero));
        const __m128d slope = _mm_loadu_pd(reinterpret_cast<const double *>(slopes + 2 * k));
        const __m128d left = _mm_cmplt_pd(rx, _mm_mul_pd(ry, slope));
        crossings ^= _mm_movemask_pd(_mm_and_pd(spans, left));
    }
    return ((crossings & 1) ^ (crossings >> 1)) != 0;
#else
    bool inside = false;
    for (size_t k = 0; k < count; ++k) {
        double slope = 0;
        std::memcpy(&slope, slopes + 2 * k, sizeof(double));
        const double rx = px - double(ax[k]), ry = py - double(ay[k]);
        if ((ry < 0) != (ry - double(dy[k]) < 0) && rx < ry * slope)
            inside = !inside;
    }
    return inside;
#endif
}

template<typename EdgeAt>
double NoFitPolygon::nearestOf(EdgeAt edgeAt, int count, double px, double py) const
{
    int k = 0;
    double nearest = std::numeric_limits<double>::max();
#ifdef __SSE2__
    // Two edges at a time, with the operations of segmentDistance2 on each: the same least
    // distance to the last bit.
    const __m128d x = _mm_set1_pd(px), y = _mm_set1_pd(py);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    __m128d pair = _mm_set1_pd(nearest);
    const auto two = [](const std::int32_t *v) {
        return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v)));
    };
    for (; count - k >= 2; k += 2) {
        const NearEdge &a = edgeAt(k);
        const NearEdge &b = edgeAt(k + 1);
        const __m128d startA = two(&a.ax), startB = two(&b.ax);
        const __m128d stepA = two(&a.dx), stepB = two(&b.dx);
        const __m128d ex0 = _mm_unpacklo_pd(stepA, stepB), ey0 = _mm_unpackhi_pd(stepA, stepB);
        const __m128d rx = _mm_sub_pd(x, _mm_unpacklo_pd(startA, startB));
        const __m128d ry = _mm_sub_pd(y, _mm_unpackhi_pd(startA, startB));
        __m128d t = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(rx, ex0), _mm_mul_pd(ry, ey0)),
                               _mm_set_pd(b.inverseLength2, a.inverseLength2));
        t = _mm_min_pd(_mm_max_pd(t, zero), one);
        const __m128d ex = _mm_sub_pd(_mm_mul_pd(t, ex0), rx);
        const __m128d ey = _mm_sub_pd(_mm_mul_pd(t, ey0), ry);
        pair = _mm_min_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)), pair);
    }
    nearest = std::min(_mm_cvtsd_f64(pair), _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair)));
#endif
    for (; k != count; ++k) {
        const NearEdge &e = edgeAt(k);
        nearest = std::min(nearest,
                           segmentDistance2(px, py, double(e.ax), double(e.ay), double(e.dx),
                                            double(e.dy), e.inverseLength2));
    }
    return nearest;
}

template<bool FindExit, bool Signed>
double NoFitPolygon::depthInSlabs(double px, double py, double enough, double *exitX,
                                  double *exitY) const
{
    const int slabs = int(m_slabStart.size()) - 1;
    const int home = std::clamp(int((py - m_slabTop) / m_slabHeight), 0, slabs - 1);
    const bool inside = insideBySlabs(px, py);
    if (!inside && !Signed)
        return 0;
    // The nearest rim point: the point's slab first, then slabs above and below for as long
    // as they lie nearer than the nearest point found.
    double nearest = std::numeric_limits<double>::max();
    double nearestX = 0, nearestY = 0;
    const auto visit = [&](int slab) {
        for (int k = m_slabStart[size_t(slab)]; k < m_slabStart[size_t(slab) + 1]; ++k) {
            const Edge &e = m_edges[size_t(m_slabEdges[size_t(k)])];
            const double rx = px - e.ax, ry = py - e.ay;
            const double t = std::clamp((rx * e.dx + ry * e.dy) * e.inverseLength2, 0.0, 1.0);
            const double ex = t * e.dx - rx, ey = t * e.dy - ry;
            const double d2 = ex * ex + ey * ey;
            if (d2 < nearest) {
                nearest = d2;
                nearestX = px + ex;
                nearestY = py + ey;
            }
        }
    };
    visit(home);
    const double enough2 = enough * enough;
    for (int up = home - 1, down = home + 1; up >= 0 || down < slabs;) {
        // Edges not yet looked at lie in slabs at least this far away: when those and the
        // nearest edge found are all enough away, the depth is at least enough.
        if (nearest >= enough2
            && (up < 0 || py - (m_slabTop + double(up + 1) * m_slabHeight) >= enough)
            && (down >= slabs || m_slabTop + double(down) * m_slabHeight - py >= enough))
            return enough;
        bool any = false;
        if (up >= 0) {
            const double gap = py - (m_slabTop + double(up + 1) * m_slabHeight);
            if (gap <= 0 || gap * gap < nearest) {
                visit(up--);
                any = true;
            } else {
                up = -1;
            }
        }
        if (down < slabs) {
            const double gap = m_slabTop + double(down) * m_slabHeight - py;
            if (gap <= 0 || gap * gap < nearest) {
                visit(down++);
                any = true;
            } else {
                down = slabs;
            }
        }
        if (!any)
            break;
    }
    if constexpr (FindExit) {
        *exitX = nearestX;
        *exitY = nearestY;
    }
    return inside ? std::sqrt(nearest) : -std::sqrt(nearest);
}

template<bool FindExit>
double NoFitPolygon::depthInBox(cInt x, cInt y, double enough, double *exitX, double *exitY) const
{
    const double px = double(x), py = double(y);
    if (m_records) {
        // The point's cell on the grid.
        const int cellX
            = std::clamp(int((px - double(box.left)) / m_fieldStepX), 0, kFieldCells - 1);
        const int cellY
            = std::clamp(int((py - double(box.top)) / m_fieldStepY), 0, kFieldCells - 1);
        const CellRecord &cell = m_records[size_t(cellY) * size_t(kFieldCells) + size_t(cellX)];
        // The rim distance changes by at most the distance moved: from the cell's centre, a
        // point far enough outside is known to be outside, and one deep enough inside to be
        // at least as deep as asked. The margin covers the centre's rounding to 16 bits and
        // points on the rim, whose side the crossing count may decide either way.
        const double ox = px - (double(box.left) + (cellX + 0.5) * m_fieldStepX);
        const double oy = py - (double(box.top) + (cellY + 0.5) * m_fieldStepY);
        const double away2 = ox * ox + oy * oy;
        const double rim = double(cell.rim) * m_rimUnit;
        const double margin = 2 + m_rimUnit + std::abs(rim) * 1e-6;
        const double outside = -rim - margin;
        if (outside > 0 && away2 < outside * outside)
            return 0;
        const double deeper = rim - margin - enough;
        if (deeper > 0 && away2 <= deeper * deeper)
            return enough;
        // The depth from the few edges the point's cell lists (exact, also past enough); the
        // way out keeps the slab search, which settles ties between equally near rim points.
        if constexpr (!FindExit) {
            if (cell.side < 0)
                return 0;
            if (cell.count != kBySlabs) {
                if (cell.side == 0 && !insideBySlabs(px, py))
                    return 0;
                const int count = cell.count & ~kListed;
                if (cell.count & kListed) {
                    const std::uint16_t *listed = m_cellEdges.data() + cell.first;
                    return std::sqrt(nearestOf(
                        [&](int k) -> const NearEdge & { return m_nearEdges[listed[k]]; }, count,
                        px, py));
                }
                const NearEdge *run = m_nearEdges.data() + cell.first;
                return std::sqrt(
                    nearestOf([run](int k) -> const NearEdge & { return run[k]; }, count, px, py));
            }
        }
        return depthInSlabs<FindExit>(px, py, enough, exitX, exitY);
    }
#ifdef __SSE2__
    if constexpr (!FindExit) {
        if (m_laneCount > 0)
            return depthByLanes(px, py);
    }
#endif
    // Inside: an odd number of rim crossings to the right (pockets are rings of their own).
    // Near the rim the answer may go either way; the depth there is below a grid step. Most
    // points asked about are inside, so the nearest rim point is found in the same pass.
    bool inside = false;
    double nearest = std::numeric_limits<double>::max();
    double nearestX = 0, nearestY = 0;
    for (const Edge &e : m_edges) {
        const double rx = px - e.ax, ry = py - e.ay;
        if ((ry < 0) != (ry - e.dy < 0) && rx < ry * e.slope)
            inside = !inside;
        const double t = std::clamp((rx * e.dx + ry * e.dy) * e.inverseLength2, 0.0, 1.0);
        const double ex = t * e.dx - rx, ey = t * e.dy - ry;
        const double d2 = ex * ex + ey * ey;
        if constexpr (FindExit) {
            if (d2 < nearest) {
                nearest = d2;
                nearestX = px + ex;
                nearestY = py + ey;
            }
        } else {
            nearest = std::min(nearest, d2);
        }
    }
    if (!inside)
        return 0;
    if constexpr (FindExit) {
        *exitX = nearestX;
        *exitY = nearestY;
    }
    return std::sqrt(nearest);
}

double NoFitPolygon::depthByLanes(double px, double py) const
{
#ifdef __SSE2__
    // The edge by edge search above, two edges at a time: the same operations on each, so the
    // same depth to the last bit (a clamp's zero may change its sign, which squaring drops).
    const double *ax = m_lanes.data();
    const double *ay = ax + m_laneCount;
    const double *dx = ay + m_laneCount;
    const double *dy = dx + m_laneCount;
    const double *slope = dy + m_laneCount;
    const double *inverseLength2 = slope + m_laneCount;
    const __m128d x = _mm_set1_pd(px), y = _mm_set1_pd(py);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    __m128d nearest = _mm_set1_pd(std::numeric_limits<double>::max());
    int crossings = 0;
    for (size_t k = 0; k < m_laneCount; k += 2) {
        const __m128d ex0 = _mm_loadu_pd(dx + k), ey0 = _mm_loadu_pd(dy + k);
        const __m128d rx = _mm_sub_pd(x, _mm_loadu_pd(ax + k));
        const __m128d ry = _mm_sub_pd(y, _mm_loadu_pd(ay + k));
        const __m128d spans
            = _mm_xor_pd(_mm_cmplt_pd(ry, zero), _mm_cmplt_pd(_mm_sub_pd(ry, ey0), zero));
        const __m128d left = _mm_cmplt_pd(rx, _mm_mul_pd(ry, _mm_loadu_pd(slope + k)));
        crossings ^= _mm_movemask_pd(_mm_and_pd(spans, left));
        __m128d t = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(rx, ex0), _mm_mul_pd(ry, ey0)),
                               _mm_loadu_pd(inverseLength2 + k));
        t = _mm_min_pd(_mm_max_pd(t, zero), one);
        const __m128d ex = _mm_sub_pd(_mm_mul_pd(t, ex0), rx);
        const __m128d ey = _mm_sub_pd(_mm_mul_pd(t, ey0), ry);
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey));
        nearest = _mm_min_pd(d2, nearest);
    }
    // Odd crossings over both lanes: the parity of the bits gathered.
    if (((crossings & 1) ^ (crossings >> 1)) == 0)
        return 0;
    const double low = _mm_cvtsd_f64(nearest);
    const double high = _mm_cvtsd_f64(_mm_unpackhi_pd(nearest, nearest));
    return std::sqrt(std::min(low, high));
#else
    (void)px;
    (void)py;
    return 0;
#endif
}

double NoFitPolygon::penetration(cInt x, cInt y) const
{
    return depthAt<false>(x, y, std::numeric_limits<double>::infinity(), nullptr, nullptr);
}

double NoFitPolygon::penetration(cInt x, cInt y, double &exitX, double &exitY) const
{
    return depthAt<true>(x, y, std::numeric_limits<double>::infinity(), &exitX, &exitY);
}

double NoFitPolygon::penetrationUpTo(cInt x, cInt y, double enough) const
{
    return depthAt<false>(x, y, enough, nullptr, nullptr);
}

double NoFitPolygon::penetrationInBoxUpTo(cInt x, cInt y, double enough) const
{
    return depthInBox<false>(x, y, enough, nullptr, nullptr);
}

std::vector<Placed> fixedPlacements(const Problem &problem)
{
    std::vector<Placed> out;
    for (int i = problem.movable; i < int(problem.pieces.size()); ++i) {
        Placed p;
        p.piece = i;
        p.variant = 0;
        p.x = problem.pieces[size_t(i)].x;
        p.y = problem.pieces[size_t(i)].y;
        out.push_back(p);
    }
    return out;
}

void measure(const Problem &problem, Layout &layout)
{
    layout.length = 0;
    layout.spread = 0;
    for (const Placed &p : layout.placed) {
        if (problem.isFixed(p.piece))
            continue;
        const Variant &v = problem.types[size_t(problem.pieces[size_t(p.piece)].type)]
                               .variants[size_t(p.variant)];
        layout.length = std::max(layout.length, p.x + v.width);
        layout.spread += double(p.x + v.width);
    }
}

BottomLeftDecoder::BottomLeftDecoder(const Problem &problem, NfpCache &cache)
    : m_problem(problem)
    , m_cache(cache)
{
}

const Paths &BottomLeftDecoder::nfp(int fixedType, int fixedVariant, int movingType,
                                    int movingVariant)
{
    const quint64 key = nfpKey(fixedType, fixedVariant, movingType, movingVariant);
    const auto found = m_local.find(key);
    if (found != m_local.end())
        return found->second->paths;
    const NoFitPolygon &polygon = m_cache.get(fixedType, fixedVariant, movingType, movingVariant);
    m_local.emplace(key, &polygon);
    return polygon.paths;
}

bool BottomLeftDecoder::decode(const Genome &genome, const Layout *previous, Layout &out,
                               const std::atomic<bool> &stop, bool chooseTurns)
{
    const size_t n = genome.order.size();
    // The obstacles lie where they are before any piece is placed.
    out.placed = fixedPlacements(m_problem);
    const size_t fixedCount = out.placed.size();
    out.placed.reserve(fixedCount + n);
    m_lowestX.assign(m_problem.types.size() * 4, 0);
    out.turnsChosen = chooseTurns;
    // With turns chosen here a placement depends only on the order before it.
    if (previous && previous->turnsChosen == chooseTurns && previous->placed.size() >= fixedCount) {
        const size_t common = std::min(n, previous->placed.size() - fixedCount);
        for (size_t i = 0; i < common; ++i) {
            const Placed &p = previous->placed[fixedCount + i];
            const int piece = genome.order[i];
            if (p.piece != piece || (!chooseTurns && p.variant != genome.variant[size_t(piece)]))
                break;
            out.placed.push_back(p);
            cInt &lowest
                = m_lowestX[size_t(m_problem.pieces[size_t(piece)].type) * 4 + size_t(p.variant)];
            lowest = std::max(lowest, p.x);
        }
    }
    for (size_t i = out.placed.size() - fixedCount; i < n; ++i) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const int piece = genome.order[i];
        Placed placed;
        if (!chooseTurns) {
            if (!place(piece, genome.variant[size_t(piece)], out.placed, placed))
                return false;
        } else {
            // The turn that ends the piece furthest left, then lowest.
            const auto &variants
                = m_problem.types[size_t(m_problem.pieces[size_t(piece)].type)].variants;
            cInt bestRight = 0;
            for (int v = 0; v < int(variants.size()); ++v) {
                Placed trial;
                if (!place(piece, v, out.placed, trial))
                    return false;
                const cInt right = trial.x + variants[size_t(v)].width;
                if (v == 0 || right < bestRight || (right == bestRight && trial.y < placed.y)) {
                    placed = trial;
                    bestRight = right;
                }
            }
        }
        out.placed.push_back(placed);
    }
    measure(m_problem, out);
    return true;
}

bool BottomLeftDecoder::place(int piece, int variant, const std::vector<Placed> &placed,
                              Placed &out)
{
    const int type = m_problem.pieces[size_t(piece)].type;
    const Variant &moving = m_problem.types[size_t(type)].variants[size_t(variant)];
    const cInt top = m_problem.width - moving.height; // highest allowed y of the origin
    cInt &lowest = m_lowestX[size_t(type) * 4 + size_t(variant)];
    out.piece = piece;
    out.variant = variant;
    for (cInt x0 = lowest;; x0 += m_problem.window) {
        const cInt x1 = x0 + m_problem.window;
        m_clips.clear();
        m_clipSigns.clear();
        for (const Placed &q : placed) {
            const int qType = m_problem.pieces[size_t(q.piece)].type;
            const Variant &fixed = m_problem.types[size_t(qType)].variants[size_t(q.variant)];
            // The no-fit polygon's box is the fixed box grown by the moving one.
            if (q.x + fixed.width <= x0 || q.x - moving.width >= x1 || q.y + fixed.height <= 0
                || q.y - moving.height >= top)
                continue;
            for (const Path &path : nfp(qType, q.variant, type, variant)) {
                m_clipSigns.push_back(ClipperLib::Orientation(path) ? 1 : -1);
                Path moved;
                moved.reserve(path.size());
                for (const IntPoint &p : path)
                    moved.emplace_back(p.X + q.x, p.Y + q.y);
                m_clips.push_back(std::move(moved));
            }
        }
        if (m_clips.empty()) {
            out.x = x0;
            out.y = 0;
            lowest = x0;
            return true;
        }
        if (findPosition(x0, x1, top, out.x, out.y)) {
            lowest = out.x;
            return true;
        }
    }
}

bool BottomLeftDecoder::findPosition(cInt x0, cInt x1, cInt top, cInt &x, cInt &y)
{
    m_candidates.clear();
    const auto consider = [&](cInt cx, cInt cy) {
        if (cx >= x0 && cx <= x1 && cy >= 0 && cy <= top)
            m_candidates.emplace_back(cx, cy);
    };
    if (top > 0) {
        // Corners of the free region.
        ClipperLib::Clipper clipper;
        clipper.AddPath(Path { { x0, 0 }, { x1, 0 }, { x1, top }, { x0, top } },
                        ClipperLib::ptSubject, true);
        clipper.AddPaths(m_clips, ClipperLib::ptClip, true);
        Paths free;
        clipper.Execute(ClipperLib::ctDifference, free, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        for (const Path &path : free)
            for (const IntPoint &p : path)
                consider(p.X, p.Y);
    }
    // A free region without area (a piece that fits exactly against the film edge or between
    // two others) has no corners of its own: its positions are corners of the no-fit polygons
    // or crossings of their edges with the lines y = 0 and y = top.
    consider(x0, 0);
    consider(x0, top);
    m_boxes.clear();
    for (const Path &path : m_clips) {
        ClipperLib::IntRect box { path.front().X, path.front().Y, path.front().X, path.front().Y };
        for (size_t i = 0; i < path.size(); ++i) {
            const IntPoint &a = path[i];
            const IntPoint &b = path[(i + 1) % path.size()];
            box.left = std::min(box.left, a.X);
            box.right = std::max(box.right, a.X);
            box.top = std::min(box.top, a.Y);
            box.bottom = std::max(box.bottom, a.Y);
            consider(a.X, a.Y);
            for (const cInt line : { cInt(0), top }) {
                if ((a.Y < line && b.Y > line) || (a.Y > line && b.Y < line)) {
                    const double t = double(line - a.Y) / double(b.Y - a.Y);
                    const double cx = double(a.X) + t * double(b.X - a.X);
                    consider(cInt(std::floor(cx)), line);
                    consider(cInt(std::ceil(cx)), line);
                }
            }
        }
        m_boxes.push_back(box);
    }
    std::sort(m_candidates.begin(), m_candidates.end(), [](const IntPoint &a, const IntPoint &b) {
        return a.X != b.X ? a.X < b.X : a.Y < b.Y;
    });
    bool holes = false;
    for (int sign : m_clipSigns)
        holes = holes || sign < 0;
    const IntPoint *previous = nullptr;
    for (const IntPoint &c : m_candidates) {
        if (previous && *previous == c)
            continue;
        previous = &c;
        // Crossing points are rounded to the grid, so every candidate is checked: inside no
        // no-fit polygon (its rim is allowed: the pieces then only touch).
        int winding = 0;
        for (size_t k = 0; k < m_clips.size(); ++k) {
            const ClipperLib::IntRect &box = m_boxes[k];
            if (c.X <= box.left || c.X >= box.right || c.Y <= box.top || c.Y >= box.bottom)
                continue;
            if (ClipperLib::PointInPolygon(c, m_clips[k]) == 1) {
                winding += m_clipSigns[k];
                if (!holes)
                    break;
            }
        }
        if (winding <= 0) {
            x = c.X;
            y = c.Y;
            return true;
        }
    }
    return false;
}

} // namespace Orvix::Placement::Strip
