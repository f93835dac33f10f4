#pragma once

#include <QtGlobal>

#include <cmath>

// Nearest whole plotter unit, halves away from zero, as std::llround gives
// it but without a library call for each of the millions of points. Below
// 2^52 the largest double under a half, added away from zero, carries the
// value past the next whole number exactly when its fraction is a half or
// more (a fraction just under a half stays under the next whole number, as
// the sum's rounding cannot reach it), and the conversion cuts the rest.
inline qint64 toPlotterUnit(double value)
{
    if (!(std::fabs(value) < 4503599627370496.0))
        return std::llround(value);
    constexpr double kJustUnderHalf = 0x1.fffffffffffffp-2;
    return static_cast<qint64>(value + std::copysign(kJustUnderHalf, value));
}
