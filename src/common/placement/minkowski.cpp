#include "common/placement/minkowski.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Orvix::Placement::Strip {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

__int128 cross(const IntPoint &o, const IntPoint &a, const IntPoint &b)
{
    return __int128(a.X - o.X) * (b.Y - o.Y) - __int128(a.Y - o.Y) * (b.X - o.X);
}

// p inside triangle abc (counter-clockwise) or on its rim.
bool inTriangle(const IntPoint &p, const IntPoint &a, const IntPoint &b, const IntPoint &c)
{
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

using Part = std::vector<int>; // corner indices, counter-clockwise

std::vector<Part> triangulate(const Path &polygon)
{
    std::vector<int> left(polygon.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = int(i);
    std::vector<Part> triangles;
    while (left.size() > 3) {
        const size_t m = left.size();
        bool clipped = false;
        for (size_t k = 0; k < m && !clipped; ++k) {
            const int i0 = left[(k + m - 1) % m], i1 = left[k], i2 = left[(k + 1) % m];
            const IntPoint &a = polygon[size_t(i0)], &b = polygon[size_t(i1)],
                           &c = polygon[size_t(i2)];
            const __int128 turn = cross(a, b, c);
            if (turn == 0) {
                // A straight corner adds no area: drop it.
                if (__int128(b.X - a.X) * (c.X - b.X) + __int128(b.Y - a.Y) * (c.Y - b.Y) > 0) {
                    left.erase(left.begin() + std::ptrdiff_t(k));
                    clipped = true;
                }
                continue;
            }
            if (turn < 0)
                continue;
            bool ear = true;
            for (const int j : left) {
                if (j == i0 || j == i1 || j == i2)
                    continue;
                if (inTriangle(polygon[size_t(j)], a, b, c)) {
                    ear = false;
                    break;
                }
            }
            if (ear) {
                triangles.push_back({ i0, i1, i2 });
                left.erase(left.begin() + std::ptrdiff_t(k));
                clipped = true;
            }
        }
        if (!clipped)
            return {}; // not a simple polygon as far as clipping can tell
    }
    if (left.size() == 3
        && cross(polygon[size_t(left[0])], polygon[size_t(left[1])], polygon[size_t(left[2])]) > 0)
        triangles.push_back(left);
    return triangles;
}

// The part without its straight corners when every corner turns left or goes straight.
bool convexWithoutStraights(const Path &polygon, Part &part)
{
    Part strict;
    const size_t n = part.size();
    for (size_t i = 0; i < n; ++i) {
        const __int128 turn = cross(polygon[size_t(part[(i + n - 1) % n])],
                                    polygon[size_t(part[i])], polygon[size_t(part[(i + 1) % n])]);
        if (turn < 0)
            return false;
        if (turn > 0)
            strict.push_back(part[i]);
    }
    part.swap(strict);
    return part.size() >= 3;
}

// Merges neighbouring parts across their common edge while the union stays convex.
void mergeConvex(const Path &polygon, std::vector<Part> &parts)
{
    bool merged = true;
    while (merged) {
        merged = false;
        std::map<std::pair<int, int>, size_t> edges; // edge from -> to, to its part
        for (size_t p = 0; p < parts.size(); ++p)
            for (size_t k = 0; k < parts[p].size(); ++k)
                edges[{ parts[p][k], parts[p][(k + 1) % parts[p].size()] }] = p;
        for (size_t p = 0; p < parts.size() && !merged; ++p) {
            const Part &first = parts[p];
            for (size_t k = 0; k < first.size() && !merged; ++k) {
                const int a = first[k], b = first[(k + 1) % first.size()];
                const auto found = edges.find({ b, a });
                if (found == edges.end() || found->second == p)
                    continue;
                const Part &second = parts[found->second];
                // first from b round to a, then second from a round to b, both ends once.
                Part joined;
                for (size_t i = 0; i < first.size(); ++i)
                    joined.push_back(first[(k + 1 + i) % first.size()]);
                const size_t at
                    = size_t(std::find(second.begin(), second.end(), a) - second.begin());
                for (size_t i = 1; i + 1 < second.size(); ++i)
                    joined.push_back(second[(at + i) % second.size()]);
                if (!convexWithoutStraights(polygon, joined))
                    continue;
                const size_t other = found->second;
                parts[p] = std::move(joined);
                parts.erase(parts.begin() + std::ptrdiff_t(other));
                merged = true;
            }
        }
    }
}

double perimeter(const Path &path)
{
    double sum = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const IntPoint &a = path[i];
        const IntPoint &b = path[(i + 1) % path.size()];
        sum += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
    }
    return sum;
}

// The sum over the outlines' boundaries, for outlines that cannot be cut into convex parts:
// MinkowskiDiff(a, b) gives b - a over the boundaries. Positions where one outline lies
// wholly inside the other are added: fixed - m0 and f0 - moving.
Paths boundarySum(const Path &fixed, const Path &moving)
{
    Paths paths;
    ClipperLib::MinkowskiDiff(moving, fixed, paths);
    Path fixedLessM0;
    for (const IntPoint &p : fixed)
        fixedLessM0.emplace_back(p.X - moving.front().X, p.Y - moving.front().Y);
    Path f0LessMoving;
    for (const IntPoint &p : moving)
        f0LessMoving.emplace_back(fixed.front().X - p.X, fixed.front().Y - p.Y);
    for (Path *added : { &fixedLessM0, &f0LessMoving }) {
        if (ClipperLib::Area(*added) < 0)
            ClipperLib::ReversePath(*added);
        paths.push_back(std::move(*added));
    }
    return paths;
}

Paths uniteOnce(const Paths &paths)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return united;
}

// The union of many overlapping paths. One sweep over all of them meets every crossing of
// every pair, most of them deep inside the result; uniting small groups of neighbours first
// and then the results pair by pair leaves each later sweep only the outlines so far.
Paths unite(const Paths &paths)
{
    constexpr size_t kGroup = 8;
    if (paths.size() <= kGroup)
        return uniteOnce(paths);
    std::vector<Paths> level;
    for (size_t i = 0; i < paths.size(); i += kGroup)
        level.push_back(
            uniteOnce(Paths(paths.begin() + std::ptrdiff_t(i),
                            paths.begin() + std::ptrdiff_t(std::min(paths.size(), i + kGroup)))));
    while (level.size() > 1) {
        std::vector<Paths> next;
        for (size_t i = 0; i + 1 < level.size(); i += 2) {
            Paths both = std::move(level[i]);
            both.insert(both.end(), level[i + 1].begin(), level[i + 1].end());
            next.push_back(uniteOnce(both));
        }
        if (level.size() % 2 == 1)
            next.push_back(std::move(level.back()));
        level.swap(next);
    }
    return level.front();
}

} // namespace

std::vector<Path> convexParts(const Path &polygon)
{
    if (polygon.size() < 3)
        return {};
    Part whole(polygon.size());
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = int(i);
    std::vector<Part> parts;
    if (convexWithoutStraights(polygon, whole)) {
        parts.push_back(std::move(whole));
    } else {
        parts = triangulate(polygon);
        mergeConvex(polygon, parts);
    }
    std::vector<Path> out;
    for (const Part &part : parts) {
        Path path;
        for (const int i : part)
            path.push_back(polygon[size_t(i)]);
        out.push_back(std::move(path));
    }
    return out;
}

Path convexSum(const Path &a, const Path &b)
{
    const auto lowest = [](const Path &p) {
        size_t best = 0;
        for (size_t i = 1; i < p.size(); ++i)
            if (p[i].Y < p[best].Y || (p[i].Y == p[best].Y && p[i].X < p[best].X))
                best = i;
        return best;
    };
    const size_t n = a.size(), m = b.size();
    const size_t ia = lowest(a), ib = lowest(b);
    // Edges of both, merged in the order of their direction from the lowest corners.
    Path out;
    out.reserve(n + m);
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        const IntPoint &pa = a[(ia + i) % n], &pb = b[(ib + j) % m];
        out.emplace_back(pa.X + pb.X, pa.Y + pb.Y);
        const IntPoint &na = a[(ia + i + 1) % n], &nb = b[(ib + j + 1) % m];
        const __int128 turn
            = __int128(na.X - pa.X) * (nb.Y - pb.Y) - __int128(na.Y - pa.Y) * (nb.X - pb.X);
        const bool stepA = i < n && (j >= m || turn >= 0);
        const bool stepB = j < m && (i >= n || turn <= 0);
        i += stepA ? 1 : 0;
        j += stepB ? 1 : 0;
    }
    return out;
}

Paths noFitPolygon(const Path &fixed, const Path &moving)
{
    Path turned;
    turned.reserve(moving.size());
    for (const IntPoint &p : moving)
        turned.emplace_back(-p.X, -p.Y); // a half turn keeps the orientation
    const std::vector<Path> fixedParts = convexParts(fixed);
    const std::vector<Path> movingParts = convexParts(turned);
    Paths sums;
    if (fixedParts.empty() || movingParts.empty()) {
        sums = boundarySum(fixed, moving);
    } else {
        for (const Path &a : fixedParts)
            for (const Path &b : movingParts)
                sums.push_back(convexSum(a, b));
        if (sums.size() == 1)
            return sums;
    }
    Paths united = unite(sums);
    // Rounding of crossing points to the grid leaves slivers a few steps thick as holes; they
    // are no place for a piece, and a position inside one would overlap.
    Paths nfp;
    for (Path &p : united) {
        const double area = ClipperLib::Area(p);
        if (area < 0 && -area < perimeter(p) * 4)
            continue;
        nfp.push_back(std::move(p));
    }
    return nfp;
}

int reflexCorners(const Path &polygon)
{
    int count = 0;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
        if (cross(polygon[(i + n - 1) % n], polygon[i], polygon[(i + 1) % n]) < 0)
            ++count;
    return count;
}

double estimatedNoFitMs(size_t corners, int reflex, size_t otherCorners, int otherReflex)
{
    const double work
        = double(reflex + 1) * double(otherReflex + 1) * double(corners + otherCorners);
    return 4.5e-5 * std::pow(work, 1.33);
}

} // namespace Orvix::Placement::Strip
