#pragma once

#include <cmath>
#include <utility>

// The length of (x, y) with the same bits as std::hypot, without its call:
// every command of a job with the knife offset takes one, and the jobs must
// not change by a single unit. For the range a job uses this takes the C
// library's own steps in its order (a square root of the squares' sum,
// corrected by the error of that sum, no fused operation), so each result is
// the library's; values that need scaling (beyond 2^511, below 2^-459),
// infinities and NaNs go to the library itself. The tests compare it with
// std::hypot.
inline double segmentLength(double x, double y)
{
    double ax = std::fabs(x);
    double ay = std::fabs(y);
    if (ay > ax)
        std::swap(ax, ay);
    if (!(ay >= 0x1p-459)) {
        // A side of 0 or nearly: the other is the length when it is that much
        // longer.
        if (ax <= 0x1p511 && ax >= ay * 0x1p54)
            return ax + ay;
        return std::hypot(x, y);
    }
    if (!(ax <= 0x1p511))
        return std::hypot(x, y);
    if (ay <= ax * 0x1p-54)
        return ax + ay;
    double h = std::sqrt(ax * ax + ay * ay);
    double t1;
    double t2;
    if (h <= 2.0 * ay) {
        const double delta = h - ay;
        t1 = ax * (2.0 * delta - ax);
        t2 = (delta - 2.0 * (ax - ay)) * delta;
    } else {
        const double delta = h - ax;
        t1 = 2.0 * delta * (ax - 2.0 * ay);
        t2 = (4.0 * delta - ay) * ay + delta * delta;
    }
    h -= (t1 + t2) / (2.0 * h);
    return h;
}
