/*
 * Placed outlines are turned into integer grid paths, tested against the strip's edges and then
 * against each other for shared area. checkLayout does the conversion and the strip test piece by
 * piece, collects all usable outlines, and hands them to findOverlaps in one go. That function
 * sorts them by left edge and sweeps along the strip, so that the costly polygon intersection runs
 * only for pairs whose boxes overlap. Areas stay in grid steps squared until the report converts
 * them to mm2.
 */
#include "common/placement/layoutcheck.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace Orvix::Placement {

namespace {
constexpr double kScale = 10000.0;

// Points into the caller's vector, which must stay unchanged while these entries are in use.
struct PlacedOutline
{
    const GridOutline *outline = nullptr;
    ClipperLib::IntRect box {};
    double perimeter = 0;
};

// The path must not be empty, since the first point starts the box. Here top is the smallest y and
// bottom the largest.
ClipperLib::IntRect boxOf(const ClipperLib::Path &path)
{
    ClipperLib::IntRect box { path.front().X, path.front().Y, path.front().X, path.front().Y };
    for (const ClipperLib::IntPoint &p : path) {
        box.left = std::min(box.left, p.X);
        box.right = std::max(box.right, p.X);
        box.top = std::min(box.top, p.Y);
        box.bottom = std::max(box.bottom, p.Y);
    }
    return box;
}

// The modulo adds the closing edge from the last point back to the first.
double perimeterOf(const ClipperLib::Path &path)
{
    double sum = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const ClipperLib::IntPoint &a = path[i];
        const ClipperLib::IntPoint &b = path[(i + 1) % path.size()];
        sum += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
    }
    return sum;
}
} // namespace

OverlapFinding findOverlaps(const std::vector<GridOutline> &input, bool firstOnly)
{
    OverlapFinding finding;
    std::vector<PlacedOutline> outlines;
    outlines.reserve(input.size());
    for (const GridOutline &outline : input) {
        if (outline.path.size() < 3)
            continue;
        outlines.push_back({ &outline, boxOf(outline.path), perimeterOf(outline.path) });
    }
    // With left edges ascending, the inner loop below can stop at the first outline that starts at
    // or beyond a's right edge: all later ones start no further left.
    std::sort(outlines.begin(), outlines.end(), [](const PlacedOutline &a, const PlacedOutline &b) {
        return a.box.left < b.box.left;
    });
    for (size_t i = 0; i < outlines.size(); ++i) {
        const PlacedOutline &a = outlines[i];
        for (size_t j = i + 1; j < outlines.size() && outlines[j].box.left < a.box.right; ++j) {
            const PlacedOutline &b = outlines[j];
            // Boxes that merely touch share no area, hence >= and <= here.
            if (b.box.top >= a.box.bottom || b.box.bottom <= a.box.top
                || a.outline->id == b.outline->id)
                continue;
            ClipperLib::Clipper clipper;
            clipper.AddPath(a.outline->path, ClipperLib::ptSubject, true);
            clipper.AddPath(b.outline->path, ClipperLib::ptClip, true);
            ClipperLib::Paths common;
            // Non-zero filling makes the result independent of the direction in which either
            // outline runs.
            clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero,
                            ClipperLib::pftNonZero);
            // Clipper gives holes the opposite sign to outer rings, so the signed sum takes them
            // off; abs() comes only after the loop.
            double area = 0;
            for (const ClipperLib::Path &p : common)
                area += ClipperLib::Area(p);
            area = std::abs(area);
            finding.worstArea = std::max(finding.worstArea, area);
            // Two rectangles of 100 x 50 mm have a perimeter of 3,000,000 steps each, so up to
            // 3,000,000 square steps, or 0.03 mm2, pass as rounding.
            if (area > std::min(a.perimeter, b.perimeter)) {
                if (finding.overlaps++ == 0) {
                    finding.firstA = a.outline->id;
                    finding.firstB = b.outline->id;
                    finding.firstArea = area;
                }
                // worstArea then covers only the pairs met so far.
                if (firstOnly)
                    return finding;
            }
        }
    }
    return finding;
}

LayoutReport checkLayout(const std::vector<const PlacementCompositePolygon *> &pieces,
                         const std::map<int, Matrix4x4> &placement, double sheetWidthMm)
{
    LayoutReport report;
    const ClipperLib::cInt width = ClipperLib::cInt(std::llround(sheetWidthMm * kScale));
    std::vector<GridOutline> outlines;
    ClipperLib::cInt right = 0;
    for (const PlacementCompositePolygon *piece : pieces) {
        const auto found = placement.find(piece->id());
        if (found == placement.end() || piece->polygons().empty()) {
            ++report.missing;
            if (report.firstProblem.isEmpty())
                report.firstProblem = QStringLiteral("piece %1 not placed").arg(piece->id());
            continue;
        }
        // Every outline of the piece, each on its own: the parts of one piece may lie apart.
        bool placed = false;
        bool outside = false;
        for (const auto &polygon : piece->polygons()) {
            GridOutline outline;
            outline.id = piece->id();
            for (const QPointF &point : polygon->polygon()) {
                const QPointF p = found->second.map(point);
                outline.path.emplace_back(ClipperLib::cInt(std::llround(p.x() * kScale)),
                                          ClipperLib::cInt(std::llround(p.y() * kScale)));
            }
            if (outline.path.size() < 3)
                continue;
            const ClipperLib::IntRect box = boxOf(outline.path);
            placed = true;
            report.pieceAreaMm2 += std::abs(ClipperLib::Area(outline.path)) / (kScale * kScale);
            right = std::max(right, box.right);
            // Lying exactly on an edge is allowed. The right side has no limit, as the length is a
            // result.
            outside = outside || box.left < 0 || box.top < 0 || box.bottom > width;
            outlines.push_back(std::move(outline));
        }
        if (placed)
            ++report.placed;
        // Counted once per piece, however many of its outlines stick out; they still take part in
        // the overlap search.
        if (outside) {
            ++report.outside;
            if (report.firstProblem.isEmpty())
                report.firstProblem = QStringLiteral("piece %1 leaves the strip").arg(piece->id());
        }
    }
    report.lengthMm = double(right) / kScale;
    const OverlapFinding finding = findOverlaps(outlines);
    report.overlaps = finding.overlaps;
    report.worstOverlapMm2 = finding.worstArea / (kScale * kScale);
    // A missing or protruding piece found earlier keeps its place as the first problem.
    if (finding.overlaps > 0 && report.firstProblem.isEmpty())
        report.firstProblem = QStringLiteral("pieces %1 and %2 overlap by %3 mm2")
                                  .arg(finding.firstA)
                                  .arg(finding.firstB)
                                  .arg(finding.firstArea / (kScale * kScale));
    return report;
}

} // namespace Orvix::Placement
