#pragma once

#include <QRectF>

#include <algorithm>
#include <cmath>

// Rectangles equal up to rounding noise in each of x, y, width and height
// (qFuzzyCompare alone never holds between 0 and a tiny residue).
inline bool fuzzyEqualRects(const QRectF &a, const QRectF &b)
{
    const auto same = [](double u, double v) {
        return std::abs(u - v) <= 1e-9 * std::max({ 1.0, std::abs(u), std::abs(v) });
    };
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.width(), b.width())
        && same(a.height(), b.height());
}
