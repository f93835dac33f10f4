#include "common/placement/pieceoutline.h"

#include "common/placement/stripproblem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Orvix::Placement {

using namespace Strip;

namespace {

// Half the width of a bridge between two parts of a piece, on the grid (0.1 mm): thin enough
// to cost no film, thick enough that the union sees area at both of its ends.
constexpr cInt kBridgeHalfWidth = 1000;
// Unions tried before the parts are enclosed in their common convex hull.
constexpr int kJoinRounds = 3;

__int128 cross(const IntPoint &o, const IntPoint &a, const IntPoint &b)
{
    return __int128(a.X - o.X) * (b.Y - o.Y) - __int128(a.Y - o.Y) * (b.X - o.X);
}

// The outer rings of the union of the paths, each path filled whatever its direction.
Paths outerRings(Paths paths)
{
    for (Path &path : paths)
        if (!ClipperLib::Orientation(path))
            ClipperLib::ReversePath(path);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    Paths outer;
    for (Path &ring : united)
        if (ring.size() >= 3 && ClipperLib::Orientation(ring))
            outer.push_back(std::move(ring));
    return outer;
}

// Convex hull, counter-clockwise, by the monotone chain.
Path convexHull(Path points)
{
    std::sort(points.begin(), points.end(), [](const IntPoint &a, const IntPoint &b) {
        return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    Path hull(2 * points.size());
    size_t k = 0;
    for (const IntPoint &p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

struct Part
{
    Path hull; // the bridges end at corners of the hull: few, and corners of the part
    ClipperLib::IntRect box {};
};

double boxGapSquared(const ClipperLib::IntRect &a, const ClipperLib::IntRect &b)
{
    const double dx = double(std::max<cInt>(0, std::max(a.left - b.right, b.left - a.right)));
    const double dy = double(std::max<cInt>(0, std::max(a.top - b.bottom, b.top - a.bottom)));
    return dx * dx + dy * dy;
}

// A rectangle from a to b, reaching half its width past both ends, so that it shares area
// with the parts at both ends.
Path bridge(const IntPoint &a, const IntPoint &b)
{
    double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
    const double length = std::hypot(dx, dy);
    if (length > 0) {
        dx /= length;
        dy /= length;
    } else {
        dx = 1;
        dy = 0;
    }
    const double h = double(kBridgeHalfWidth);
    const auto at = [&](const IntPoint &p, double along, double across) {
        return IntPoint(cInt(std::llround(double(p.X) + (dx * along - dy * across) * h)),
                        cInt(std::llround(double(p.Y) + (dy * along + dx * across) * h)));
    };
    return { at(a, -1, -1), at(b, 1, -1), at(b, 1, 1), at(a, -1, 1) };
}

// Bridges along a shortest tree over the parts (Prim's, with the distance between hull
// corners; boxes spare most pairs).
Paths bridgesBetween(const Paths &rings)
{
    std::vector<Part> parts;
    parts.reserve(rings.size());
    for (const Path &ring : rings) {
        Part part;
        part.hull = convexHull(ring);
        part.box = { ring.front().X, ring.front().Y, ring.front().X, ring.front().Y };
        for (const IntPoint &p : ring) {
            part.box.left = std::min(part.box.left, p.X);
            part.box.right = std::max(part.box.right, p.X);
            part.box.top = std::min(part.box.top, p.Y);
            part.box.bottom = std::max(part.box.bottom, p.Y);
        }
        parts.push_back(std::move(part));
    }
    const size_t n = parts.size();
    std::vector<bool> joined(n, false);
    std::vector<double> key(n, std::numeric_limits<double>::infinity());
    std::vector<std::pair<IntPoint, IntPoint>> link(n);
    Paths bridges;
    size_t latest = 0;
    joined[0] = true;
    for (size_t round = 1; round < n; ++round) {
        const Part &from = parts[latest];
        for (size_t j = 0; j < n; ++j) {
            if (joined[j] || boxGapSquared(from.box, parts[j].box) >= key[j])
                continue;
            for (const IntPoint &a : from.hull) {
                for (const IntPoint &b : parts[j].hull) {
                    const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
                    const double d = dx * dx + dy * dy;
                    if (d < key[j]) {
                        key[j] = d;
                        link[j] = { a, b };
                    }
                }
            }
        }
        size_t next = n;
        for (size_t j = 0; j < n; ++j)
            if (!joined[j] && (next == n || key[j] < key[next]))
                next = j;
        joined[next] = true;
        latest = next;
        bridges.push_back(bridge(link[next].first, link[next].second));
    }
    return bridges;
}

QPolygonF toMillimetres(const Path &path)
{
    QPolygonF out;
    out.reserve(int(path.size()));
    for (const IntPoint &p : path)
        out.append(QPointF(double(p.X) / kScale, double(p.Y) / kScale));
    return out;
}

} // namespace

QPolygonF wholePieceOutline(const QVector<QPolygonF> &outlines)
{
    Paths paths;
    const QPolygonF *single = nullptr;
    for (const QPolygonF &outline : outlines) {
        Path path = toGrid(outline);
        if (path.size() < 3)
            continue;
        single = &outline;
        paths.push_back(std::move(path));
    }
    if (paths.empty())
        return QPolygonF();
    if (paths.size() == 1)
        return *single;

    Paths rings = outerRings(paths);
    for (int round = 0; round < kJoinRounds && rings.size() > 1; ++round) {
        Paths joined = rings;
        const Paths bridges = bridgesBetween(rings);
        joined.insert(joined.end(), bridges.begin(), bridges.end());
        rings = outerRings(std::move(joined));
    }
    if (rings.size() == 1)
        return toMillimetres(rings.front());
    // The parts still fall apart: their common hull holds every one of them.
    Path all;
    for (const Path &path : paths)
        all.insert(all.end(), path.begin(), path.end());
    return toMillimetres(convexHull(std::move(all)));
}

} // namespace Orvix::Placement
