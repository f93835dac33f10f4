#pragma once

#include <QtGlobal>

#include <cmath>

// Nearest whole plotter unit, halves away from zero, as std::llround gives
// it but without a library call for each of the millions of points: below
// 2^52 the whole part is exact and so is the fraction left over.
inline qint64 toPlotterUnit(double value)
{
    if (!(std::fabs(value) < 4503599627370496.0))
        return std::llround(value);
    const auto whole = static_cast<qint64>(value);
    const double fraction = value - static_cast<double>(whole);
    // Added as numbers, not chosen by branches: whether a point's fraction
    // reaches a half is a coin toss the processor cannot foresee.
    return whole + qint64(fraction >= 0.5) - qint64(fraction <= -0.5);
}
