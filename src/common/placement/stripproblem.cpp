#include "common/placement/stripproblem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace Orvix::Placement::Strip {

namespace {

__int128 cross(const IntPoint &o, const IntPoint &a, const IntPoint &b)
{
    return __int128(a.X - o.X) * (b.Y - o.Y) - __int128(a.Y - o.Y) * (b.X - o.X);
}

void bounds(const Path &path, cInt &minX, cInt &minY, cInt &maxX, cInt &maxY)
{
    minX = maxX = path.front().X;
    minY = maxY = path.front().Y;
    for (const IntPoint &p : path) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
}

// Douglas-Peucker on the open chain path[first..last].
void simplifyChain(const Path &path, size_t first, size_t last, double tolerance,
                   std::vector<bool> &keep)
{
    if (last <= first + 1)
        return;
    const double ax = double(path[first].X), ay = double(path[first].Y);
    const double dx = double(path[last].X) - ax, dy = double(path[last].Y) - ay;
    const double length = std::hypot(dx, dy);
    double worst = -1;
    size_t worstIndex = first;
    for (size_t i = first + 1; i < last; ++i) {
        const double px = double(path[i].X) - ax, py = double(path[i].Y) - ay;
        const double d = length > 0 ? std::abs(px * dy - py * dx) / length : std::hypot(px, py);
        if (d > worst) {
            worst = d;
            worstIndex = i;
        }
    }
    if (worst > tolerance) {
        keep[worstIndex] = true;
        simplifyChain(path, first, worstIndex, tolerance, keep);
        simplifyChain(path, worstIndex, last, tolerance, keep);
    }
}

constexpr size_t kSimplifyAbove = 40;
// Growths tried in turn, on the grid: 0.02, 0.05, 0.1, 0.2 and 0.5 mm.
constexpr double kSimplifyGrowth[] = { 200, 500, 1000, 2000, 5000 };

} // namespace

Path toGrid(const QPolygonF &polygon)
{
    Path path;
    path.reserve(size_t(polygon.size()));
    for (const QPointF &p : polygon)
        path.emplace_back(cInt(std::llround(p.x() * kScale)), cInt(std::llround(p.y() * kScale)));
    return path;
}

Path cleanPath(const Path &input)
{
    Path path = input;
    bool changed = true;
    while (changed && path.size() >= 3) {
        changed = false;
        Path out;
        out.reserve(path.size());
        for (const IntPoint &cur : path) {
            // A repeated point is collinear with its neighbours, so this also drops repeats.
            while (out.size() >= 2 && cross(out[out.size() - 2], out.back(), cur) == 0) {
                out.pop_back();
                changed = true;
            }
            if (!out.empty() && out.back() == cur) {
                changed = true;
                continue;
            }
            out.push_back(cur);
        }
        // The seam between the last point and the first.
        while (out.size() >= 3 && cross(out[out.size() - 2], out.back(), out.front()) == 0) {
            out.pop_back();
            changed = true;
        }
        while (out.size() >= 3 && cross(out.back(), out.front(), out[1]) == 0) {
            out.erase(out.begin());
            changed = true;
        }
        path.swap(out);
    }
    if (path.size() < 3)
        return {};
    return path;
}

Path turnPath(const Path &path, int quarterTurns)
{
    const int q = ((quarterTurns % 4) + 4) % 4;
    Path out;
    out.reserve(path.size());
    for (const IntPoint &p : path) {
        switch (q) {
        case 0:
            out.emplace_back(p.X, p.Y);
            break;
        case 1:
            out.emplace_back(-p.Y, p.X);
            break;
        case 2:
            out.emplace_back(-p.X, -p.Y);
            break;
        default:
            out.emplace_back(p.Y, -p.X);
            break;
        }
    }
    return out;
}

namespace {
// The points of the closed ring that Douglas-Peucker keeps within tolerance. The ring is split
// at its farthest point from the start so that both halves are proper chains.
std::vector<bool> keptPoints(const Path &ring, double tolerance)
{
    std::vector<bool> keep(ring.size() + 1, false);
    Path closed = ring;
    closed.push_back(ring.front());
    keep[0] = keep[ring.size()] = true;
    size_t far = 0;
    double farDistance = -1;
    for (size_t i = 0; i < ring.size(); ++i) {
        const double d = std::hypot(double(ring[i].X - ring[0].X), double(ring[i].Y - ring[0].Y));
        if (d > farDistance) {
            farDistance = d;
            far = i;
        }
    }
    keep[far] = true;
    simplifyChain(closed, 0, far, tolerance, keep);
    simplifyChain(closed, far, ring.size(), tolerance, keep);
    keep.pop_back();
    return keep;
}

// The outline grown by offset and then simplified within half of it: every edge of the result
// stays at least half the offset outside the outline, so the result contains it. Empty when
// that fails.
Path grownAndSimplified(const Path &path, double growth)
{
    ClipperLib::ClipperOffset offset(2.0);
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths grown;
    offset.Execute(grown, growth);
    if (grown.size() != 1 || grown.front().size() < 3)
        return {};
    const Path &ring = grown.front();
    const std::vector<bool> keep = keptPoints(ring, growth / 2);
    Path reduced;
    for (size_t i = 0; i < ring.size(); ++i)
        if (keep[i])
            reduced.push_back(ring[i]);
    Paths simple;
    ClipperLib::SimplifyPolygon(reduced, simple, ClipperLib::pftNonZero);
    if (simple.empty())
        return {};
    const Path *largest = &simple.front();
    for (const Path &p : simple)
        if (std::abs(ClipperLib::Area(p)) > std::abs(ClipperLib::Area(*largest)))
            largest = &p;
    // Keep it only when it really covers the outline.
    ClipperLib::Clipper check;
    check.AddPath(path, ClipperLib::ptSubject, true);
    check.AddPath(*largest, ClipperLib::ptClip, true);
    Paths outside;
    check.Execute(ClipperLib::ctDifference, outside, ClipperLib::pftNonZero,
                  ClipperLib::pftNonZero);
    if (!outside.empty())
        return {};
    Path result = *largest;
    if (!ClipperLib::Orientation(result))
        ClipperLib::ReversePath(result);
    return result;
}
} // namespace

Path simplifyOutward(const Path &path)
{
    if (path.size() <= kSimplifyAbove)
        return path;
    // The no-fit polygon of two outlines costs the product of their point counts, so
    // detailed outlines are enclosed in simpler ones: the smallest growth that brings the
    // points down to kSimplifyAbove, at most kSimplifyGrowth.back().
    Path best = path;
    for (const double growth : kSimplifyGrowth) {
        // The grown outline simplifies about as far as the outline itself at the same
        // tolerance, which costs no clipping: growths that leave too many points are skipped.
        if (growth != kSimplifyGrowth[std::size(kSimplifyGrowth) - 1]) {
            const std::vector<bool> kept = keptPoints(path, growth / 2);
            if (size_t(std::count(kept.begin(), kept.end(), true)) > kSimplifyAbove)
                continue;
        }
        const Path candidate = grownAndSimplified(path, growth);
        if (!candidate.empty() && candidate.size() < best.size())
            best = candidate;
        if (best.size() <= kSimplifyAbove)
            break;
    }
    return best;
}

bool Problem::build(const PlacementJob &job)
{
    widthMm = job.sheetWidthMm;
    width = cInt(std::llround(job.sheetWidthMm * kScale));
    types.clear();
    pieces.clear();
    totalArea = 0;
    std::map<std::pair<std::vector<cInt>, std::vector<int>>, int> typeIndex;
    cInt longest = 1;
    for (const PieceToPlace &input : job.pieces) {
        Path raw = cleanPath(toGrid(input.outline));
        if (raw.empty()) {
            // A piece without area still takes its box (at least one grid step thick).
            const Path grid = toGrid(input.outline);
            if (grid.empty())
                return false;
            cInt minX, minY, maxX, maxY;
            bounds(grid, minX, minY, maxX, maxY);
            maxX = std::max(maxX, minX + 1);
            maxY = std::max(maxY, minY + 1);
            raw = { { minX, minY }, { maxX, minY }, { maxX, maxY }, { minX, maxY } };
        }
        if (!ClipperLib::Orientation(raw))
            ClipperLib::ReversePath(raw);
        StripPiece piece;
        piece.id = input.id;
        piece.area = input.area;
        piece.sortArea = std::abs(ClipperLib::Area(raw));
        std::vector<cInt> flat;
        flat.reserve(raw.size() * 2);
        for (const IntPoint &p : raw) {
            flat.push_back(p.X);
            flat.push_back(p.Y);
        }
        const auto key = std::make_pair(std::move(flat), input.quarterTurns);
        auto found = typeIndex.find(key);
        if (found == typeIndex.end()) {
            const Path simple = simplifyOutward(raw);
            ShapeType type;
            for (int turn : input.quarterTurns) {
                for (const Path *source : std::array<const Path *, 2> { &simple, &raw }) {
                    Variant v;
                    v.quarterTurns = turn;
                    v.path = turnPath(*source, turn);
                    cInt minX, minY, maxX, maxY;
                    bounds(v.path, minX, minY, maxX, maxY);
                    v.width = maxX - minX;
                    v.height = maxY - minY;
                    if (v.height > width)
                        continue; // try the exact outline when the simplified one is too tall
                    v.originX = minX;
                    v.originY = minY;
                    for (IntPoint &p : v.path) {
                        p.X -= minX;
                        p.Y -= minY;
                    }
                    longest = std::max(longest, v.width);
                    type.variants.push_back(std::move(v));
                    break;
                }
            }
            if (type.variants.empty())
                return false;
            found = typeIndex.emplace(key, int(types.size())).first;
            types.push_back(std::move(type));
        }
        piece.type = found->second;
        totalArea += piece.area;
        pieces.push_back(piece);
    }
    movable = int(pieces.size());
    window = 2 * longest;
    if (pieces.empty())
        return false;
    addObstacles(job.obstacles);
    return true;
}

void Problem::addObstacles(const std::vector<QPolygonF> &obstacles)
{
    // Only what lies on the film counts: each obstacle is cut to the strip, and each part that
    // is left becomes a fixed piece of its own shape.
    for (const QPolygonF &outline : obstacles) {
        Path raw = cleanPath(toGrid(outline));
        if (raw.empty())
            continue;
        if (!ClipperLib::Orientation(raw))
            ClipperLib::ReversePath(raw);
        cInt minX, minY, maxX, maxY;
        bounds(raw, minX, minY, maxX, maxY);
        if (maxX <= 0 || maxY <= 0 || minY >= width)
            continue;
        ClipperLib::Clipper clipper;
        clipper.AddPath(raw, ClipperLib::ptSubject, true);
        clipper.AddPath(Path { { 0, 0 }, { maxX, 0 }, { maxX, width }, { 0, width } },
                        ClipperLib::ptClip, true);
        Paths parts;
        clipper.Execute(ClipperLib::ctIntersection, parts, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        for (Path &part : parts) {
            part = cleanPath(part);
            if (part.empty() || !ClipperLib::Orientation(part))
                continue; // nothing left, or a hole of the obstacle: film it covers anyway
            cInt x0, y0, x1, y1;
            bounds(part, x0, y0, x1, y1);
            Variant v;
            v.path = part;
            for (IntPoint &p : v.path) {
                p.X -= x0;
                p.Y -= y0;
            }
            v.width = x1 - x0;
            v.height = y1 - y0;
            v.originX = x0;
            v.originY = y0;
            StripPiece piece;
            piece.id = -1;
            piece.type = int(types.size());
            piece.fixed = true;
            piece.x = x0;
            piece.y = y0;
            piece.sortArea = std::abs(ClipperLib::Area(part));
            ShapeType type;
            type.variants.push_back(std::move(v));
            types.push_back(std::move(type));
            pieces.push_back(piece);
        }
    }
}

} // namespace Orvix::Placement::Strip
