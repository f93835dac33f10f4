/*
 * Decides whether two filled outlines, each made of several rings, overlap or touch. Bounding
 * boxes rule out distant pairs first, then the edges of each pair of rings are searched for a
 * meeting. Only when no edges meet is one point per ring tested against the other area, which
 * finds an outline lying wholly inside the other. The edge search keeps its working arrays per
 * thread, while the outlines themselves are only read.
 */
#include "document/overlapoutline.h"
#include "geometry/plane.h"

#include <algorithm>

namespace {

// The box is stored with the ends because the window filter, the sweep and edgesMeet all read it.
// edgesIn fills the members by position, so their order matters.
struct Edge
{
    QPointF a;
    QPointF b;
    double minX;
    double maxX;
    double minY;
    double maxY;
};

// Needs at least one point; the constructor skips empty rings before calling this.
QRectF boxOf(const QPolygonF &points)
{
    double minX = points.front().x();
    double maxX = minX;
    double minY = points.front().y();
    double maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// A null p stands for nothing gathered yet. Without that test the bounds would always stretch to
// the origin.
QRectF unite(const QRectF &p, const QRectF &q)
{
    if (p.isNull())
        return q;
    return QRectF(QPointF(std::min(p.left(), q.left()), std::min(p.top(), q.top())),
                  QPointF(std::max(p.right(), q.right()), std::max(p.bottom(), q.bottom())));
}

// Tells by its sign on which side of the line from o through a the point b lies, with 0 for on the
// line. For o (0, 0) and a (4, 0), the point (1, 2) gives 4 * 2 - 0 * 1 = 8 and (1, -2) gives -8.
double cross(const QPointF &o, const QPointF &a, const QPointF &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

int sign(double value)
{
    return (value > 0) - (value < 0);
}

// Tests only the edge's box, so it is right only for a point already known to lie on the edge's
// line, which edgesMeet makes sure of by a zero cross product.
bool onSegment(const Edge &e, const QPointF &p)
{
    return p.x() >= e.minX && p.x() <= e.maxX && p.y() >= e.minY && p.y() <= e.maxY;
}

// Closed segments: touching at an end or overlapping along a line counts.
bool edgesMeet(const Edge &p, const Edge &q)
{
    if (p.maxX < q.minX || q.maxX < p.minX || p.maxY < q.minY || q.maxY < p.minY)
        return false;
    // Two edges cross properly when each has its ends on opposite sides of the other. For p from
    // (0, 0) to (4, 4) and q from (0, 4) to (4, 0) the signs are -1, 1, 1 and -1, so both products
    // are negative.
    const int d1 = sign(cross(q.a, q.b, p.a));
    const int d2 = sign(cross(q.a, q.b, p.b));
    const int d3 = sign(cross(p.a, p.b, q.a));
    const int d4 = sign(cross(p.a, p.b, q.b));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && onSegment(q, p.a)) || (d2 == 0 && onSegment(q, p.b))
        || (d3 == 0 && onSegment(p, q.a)) || (d4 == 0 && onSegment(p, q.b));
}

// The ring's edges (the closing one included) whose boxes meet the window.
void edgesIn(const QPolygonF &ring, const QRectF &window, std::vector<Edge> &out)
{
    const int count = ring.size();
    for (int i = 0; i < count; ++i) {
        const QPointF &a = ring.at(i);
        const QPointF &b = ring.at(i + 1 < count ? i + 1 : 0);
        // A ring that repeats its first point at the end would give a closing edge without length.
        // A ring of one point gives no edge at all and is left to holdsARingOf.
        if (a == b)
            continue;
        const Edge e{a, b, std::min(a.x(), b.x()), std::max(a.x(), b.x()),
                     std::min(a.y(), b.y()), std::max(a.y(), b.y())};
        // The comparisons are strict, so an edge that only touches the window is kept and touching
        // rings are still found.
        if (e.maxX < window.left() || e.minX > window.right() || e.maxY < window.top()
            || e.minY > window.bottom())
            continue;
        out.push_back(e);
    }
}

bool anyEdgesMeet(std::vector<Edge> &first, std::vector<Edge> &second)
{
    if (first.empty() || second.empty())
        return false;
    // Up to 256 pairs, such as 16 by 16 edges, are tried directly, without sorting or open lists.
    if (first.size() * second.size() <= 256) {
        for (const Edge &p : first) {
            for (const Edge &q : second) {
                if (edgesMeet(p, q))
                    return true;
            }
        }
        return false;
    }
    // Sweep along x: each edge meets only the other side's edges whose
    // x range is still open when it starts.
    const auto byMinX = [](const Edge &l, const Edge &r) { return l.minX < r.minX; };
    // Sorting has to be finished before the sweep, whose open lists hold pointers into both
    // vectors.
    std::sort(first.begin(), first.end(), byMinX);
    std::sort(second.begin(), second.end(), byMinX);
    std::size_t i = 0;
    std::size_t k = 0;
    std::vector<const Edge *> openFirst;
    std::vector<const Edge *> openSecond;
    // An edge ending exactly at x stays open, since touching counts as meeting.
    const auto advance = [](std::vector<const Edge *> &open, double x) {
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [x](const Edge *e) { return e->maxX < x; }),
                   open.end());
    };
    while (i < first.size() || k < second.size()) {
        // Merges both sides by minX, so a pair is tested when its later edge starts. A first edge
        // over x 0 to 5 is still open for a second one starting at 3, but is dropped for one
        // starting at 6.
        const bool takeFirst = k >= second.size()
            || (i < first.size() && first[i].minX <= second[k].minX);
        const Edge &e = takeFirst ? first[i++] : second[k++];
        std::vector<const Edge *> &others = takeFirst ? openSecond : openFirst;
        advance(others, e.minX);
        for (const Edge *other : others) {
            if (edgesMeet(e, *other))
                return true;
        }
        (takeFirst ? openFirst : openSecond).push_back(&e);
    }
    return false;
}

} // namespace

OverlapOutline::OverlapOutline(const QList<QPolygonF> &rings, Qt::FillRule fillRule)
    : m_fillRule(fillRule)
{
    for (const QPolygonF &ring : rings) {
        // Every stored ring has a point, which holdsARingOf relies on when it takes the front one.
        if (ring.isEmpty())
            continue;
        Ring made{ring, boxOf(ring)};
        m_bounds = unite(m_bounds, made.bounds);
        m_rings.push_back(std::move(made));
    }
}

bool OverlapOutline::intersects(const OverlapOutline &other) const
{
    if (isEmpty() || other.isEmpty() || !boxesMeet(m_bounds, other.m_bounds))
        return false;
    // The order matters: holdsARingOf judges a ring by a single point, which holds only once no
    // boundaries meet. Both directions are asked because either outline may be the inner one.
    return boundariesMeet(other) || holdsARingOf(other) || other.holdsARingOf(*this);
}

bool OverlapOutline::boundariesMeet(const OverlapOutline &other) const
{
    // Kept from call to call on each thread: a check tries thousands of
    // pairs, and the edges are gathered anew for each.
    thread_local std::vector<Edge> mine;
    thread_local std::vector<Edge> theirs;
    for (const Ring &p : m_rings) {
        for (const Ring &q : other.m_rings) {
            if (!boxesMeet(p.bounds, q.bounds))
                continue;
            // The common part of both boxes; a meeting point lies in both, so edges outside it can
            // be left out. Boxes over x 0 to 10 and 8 to 20 leave only 8 to 10.
            const QRectF window(QPointF(std::max(p.bounds.left(), q.bounds.left()),
                                        std::max(p.bounds.top(), q.bounds.top())),
                                QPointF(std::min(p.bounds.right(), q.bounds.right()),
                                        std::min(p.bounds.bottom(), q.bounds.bottom())));
            // Clearing keeps the capacity, so later pairs reuse the memory.
            mine.clear();
            theirs.clear();
            edgesIn(p.points, window, mine);
            edgesIn(q.points, window, theirs);
            if (anyEdgesMeet(mine, theirs))
                return true;
        }
    }
    return false;
}

bool OverlapOutline::holdsARingOf(const OverlapOutline &other) const
{
    // With no boundary crossing, a ring lies wholly inside or wholly outside
    // this area, so its first point decides.
    for (const Ring &ring : other.m_rings) {
        const QPointF &point = ring.points.front();
        if (boxesMeet(m_bounds, QRectF(point, point)) && contains(point))
            return true;
    }
    return false;
}

// Follows a ray from the point towards larger x and tallies the edges it crosses over all rings
// together, so that holes count. At (5, 5), in a hole over 4 to 6 of a square over 0 to 10, the
// ray crosses at 6 and 10: two crossings, outside by the odd-even rule. By the winding rule it is
// outside only if the two rings run in opposite directions.
bool OverlapOutline::contains(const QPointF &point) const
{
    int winding = 0;
    int crossings = 0;
    for (const Ring &ring : m_rings) {
        if (point.y() < ring.bounds.top() || point.y() > ring.bounds.bottom()
            || point.x() > ring.bounds.right())
            continue;
        const QPolygonF &points = ring.points;
        const int count = points.size();
        for (int i = 0; i < count; ++i) {
            const QPointF &a = points.at(i);
            const QPointF &b = points.at(i + 1 < count ? i + 1 : 0);
            // Half-open in y, so a vertex on the ray counts once.
            if ((a.y() <= point.y()) == (b.y() <= point.y()))
                continue;
            // The test above has ruled out equal y values, so the division is never by zero. From
            // (0, 0) to (10, 10) at y 5 this gives x 5, a crossing for a point at x 2.
            const double x = a.x() + (point.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (x > point.x()) {
                ++crossings;
                winding += b.y() > a.y() ? 1 : -1;
            }
        }
    }
    return m_fillRule == Qt::WindingFill ? winding != 0 : (crossings % 2) != 0;
}
