#include "geometry/bezierflattener.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Plain numbers, so that the stack of pieces below costs nothing to set up:
// a curve is flattened for every piece drawn and every piece checked.
struct Point
{
    double x;
    double y;
};

struct Piece
{
    Point a0, a1, a2, a3;
    int depth;
};

inline Point mid(const Point &a, const Point &b)
{
    return Point { (a.x + b.x) * 0.5, (a.y + b.y) * 0.5 };
}

inline bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The squared distance bound of the piece from its chord, times 16.
inline bool isFlat(const Piece &p, double flatness)
{
    const double ux = 3.0 * p.a1.x - 2.0 * p.a0.x - p.a3.x;
    const double vx = 3.0 * p.a2.x - 2.0 * p.a3.x - p.a0.x;
    const double uy = 3.0 * p.a1.y - 2.0 * p.a0.y - p.a3.y;
    const double vy = 3.0 * p.a2.y - 2.0 * p.a3.y - p.a0.y;
    return std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy) < flatness;
}

} // namespace

void BezierFlattener::setTolerance(double tolerance)
{
    m_tolerance = std::max(0.0, tolerance); // NaN gives 0
    m_flatness = 16.0 * m_tolerance * m_tolerance;
}

void BezierFlattener::flattenCubic(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                   const QPointF &p3, QPolygonF &polygon) const
{
    if (!(m_flatness > 0.0))
        return;
    if (polygon.isEmpty() || polygon.last() != p0)
        polygon.append(p0);

    if (isFinite(p0) && isFinite(p1) && isFinite(p2) && isFinite(p3)) {
        // Depth-first, first half on top, so points come out from p0 to p3.
        // Each split pushes one piece one level deeper, so the stack never
        // holds more than MaxDepth + 1 pieces.
        Piece stack[MaxDepth + 1];
        int top = 0;
        stack[0]
            = { { p0.x(), p0.y() }, { p1.x(), p1.y() }, { p2.x(), p2.y() }, { p3.x(), p3.y() }, 0 };
        for (;;) {
            Piece &piece = stack[top];
            if (piece.depth >= MaxDepth || isFlat(piece, m_flatness)) {
                if (top == 0)
                    break;
                polygon.append(QPointF(piece.a3.x, piece.a3.y));
                --top;
                continue;
            }
            const Point m01 = mid(piece.a0, piece.a1);
            const Point m12 = mid(piece.a1, piece.a2);
            const Point m23 = mid(piece.a2, piece.a3);
            const Point m012 = mid(m01, m12);
            const Point m123 = mid(m12, m23);
            const Point m = mid(m012, m123);
            const int depth = piece.depth + 1;
            const Point a0 = piece.a0;
            piece = { m, m123, m23, piece.a3, depth };
            stack[++top] = { a0, m01, m012, m, depth };
        }
    }
    polygon.append(p3);
}
