#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>

// Small plane helpers shared by the editing commands, the overlap check and the
// plotter output. Millimetres, y growing downwards.

inline double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Whether two boxes overlap; boxes that only share an edge or a corner meet.
inline bool boxesMeet(const QRectF &a, const QRectF &b)
{
    return !(a.right() < b.left() || b.right() < a.left() || a.bottom() < b.top()
             || b.bottom() < a.top());
}
