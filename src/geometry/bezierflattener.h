#pragma once

#include <QPointF>
#include <QPolygonF>

// Adaptive flattening of cubic Bezier curves by subdivision at t = 1/2, with a
// flatness bound that needs no square roots. Splits stop at a fixed depth, so
// a huge curve with a tiny tolerance yields at most 2^MaxDepth segments.
class BezierFlattener
{
public:
    static constexpr int MaxDepth = 16;

    // Negative or NaN tolerances count as 0, which makes flattenCubic a no-op.
    void setTolerance(double tolerance);
    double tolerance() const { return m_tolerance; }

    // Appends the curve p0..p3 to polygon: p0 (unless the polygon already ends
    // there), the points where the flattened curve bends, and p3. A curve with a
    // non-finite coordinate is appended as its chord.
    void flattenCubic(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                      QPolygonF &polygon) const;

private:
    double m_tolerance = 0.0;
    double m_flatness = 0.0; // 16 * tolerance^2
};
