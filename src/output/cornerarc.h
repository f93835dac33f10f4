#pragma once

#include "output/plotterunit.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The blade's turn round a corner of the cut: points on the circle of the
// blade's offset about the corner, from the direction of one point to that of
// another, the short way, a fixed angle apart. Plotter units.
//
// A sharp corner takes dozens of points and a job millions of corners, so
// each point is found by turning the last (the first: the direction of from)
// by the step instead of by a sine and a cosine of its own. That is a hair off the
// circle; a point whose coordinate comes near enough to a half unit for the
// hair to change its rounding is computed directly instead, so every point
// rounds to the same whole units as centre + radius (cos a, sin a) does.
//
// The turn ends where the angles of the points, added up step by step from
// that of from, reach that of to. Where the turned point is clearly short of
// to or past it (its side of to's direction), that side says so without the
// two angles; only a point within a hair of to's direction, or a turn within
// a hair of half a circle, takes them.
class CornerArc
{
public:
    // arcStep: the angle between two points; at most one step per unit of
    // arc is taken, and a step of 0 or less (or not finite) turns the blade
    // in one move, with no points between.
    CornerArc(double radius, double arcStep);

    // Calls write(qint64 x, qint64 y) with each point of the turn about
    // centre from the direction of from to the direction of to, in whole
    // units as toPlotterUnit() rounds it, the first one step past from,
    // never the one at to. A writer with a member packed(const qint64 *points,
    // int count) may be given several points at once in their order instead,
    // each with x in its low 32 bits (signed) and y in its high ones.
    template<class Write>
    void turn(const QPointF &centre, const QPointF &from, const QPointF &to, Write &&write) const;

private:
    template<class Write, class = void> struct TakesPacked : std::false_type
    {
    };
    template<class Write>
    struct TakesPacked<Write,
                       std::void_t<decltype(std::declval<Write &>().packed(
                           std::declval<const qint64 *>(), 0))>> : std::true_type
    {
    };

    // How near a half unit a coordinate may come before it is computed
    // directly. Turning by the step drifts from the circle by about radius x
    // steps x 1e-15 units, and a coordinate below a billion units is held to
    // 1.2e-7: far less.
    static constexpr double kMargin = 1e-6;
    static constexpr double kLargestRotatedCoordinate = 1e9;
    // The sine of the angle between a turned point and to's direction below
    // which the side is left to the angles. The angles added up and the
    // points turned stray from the true angle by far less: at most about
    // 3,000 steps (a step is at least 1 / radius), each off by 1e-15.
    static constexpr double kSideMargin = 1e-9;

    // The coordinate's whole units, when a coordinate this close to the
    // circle rounds as the exact one. Called for every point of every turn,
    // so without a library call.
    static bool roundsSafely(double value, qint64 &unit)
    {
        if (!(std::fabs(value) < kLargestRotatedCoordinate))
            return false;
        return roundsSafelyWithin(value, unit);
    }
    // The same for a coordinate known to lie below kLargestRotatedCoordinate.
    static bool roundsSafelyWithin(double value, qint64 &unit)
    {
        const auto whole = static_cast<qint64>(value);
        const double fraction = value - double(whole);
        unit = whole + qint64(fraction >= 0.5) - qint64(fraction <= -0.5);
        return std::fabs(std::fabs(fraction) - 0.5) > kMargin;
    }
    // The same for a coordinate known to lie above 0 as well, as nearly all
    // of a job's do: the half added rounds it down by at most 6e-8 (its last
    // place below a billion), and a sum that far from a whole unit is cut
    // to the same one as the coordinate is rounded to.
    static bool roundsSafelyAbove(double value, qint64 &unit)
    {
        const double shifted = value + 0.5;
        const auto whole = static_cast<qint64>(shifted);
        const double fraction = shifted - double(whole);
        unit = whole;
        return std::fabs(fraction - 0.5) < 0.5 - kMargin;
    }

    // The turned points up to to's direction (sign 1 turning left, -1
    // right), c and s the direction of from; every coordinate of the turn
    // lies below kLargestRotatedCoordinate, and above 0 when Above is true.
    template<bool Above, class Write>
    void turnBySides(const QPointF &centre, double fx, double fy, double tx, double ty, double c,
                     double s, double sign, double toLength, Write &write) const;
#if defined(__SSE2__)
    // turnBySides<true> with both coordinates of a point in one register.
    template<class Write>
    void turnBySidesAbove(const QPointF &centre, double fx, double fy, double tx, double ty,
                          double c, double s, double sign, double toLength, Write &write) const;
#endif
    // The point at the k-th angle as the angles add up, computed directly.
    template<class Write>
    void writeKth(const QPointF &centre, double fx, double fy, double sign, int k,
                  Write &write) const
    {
        const double step = sign * m_step;
        double a = std::atan2(fy, fx) + step;
        for (int i = 1; i < k; ++i)
            a += step;
        writeAt(centre, a, write);
    }
    // The turn by its angles from its k-th point on (the first is 1); c and
    // s are the direction of the point before it, when points are turned.
    template<class Write>
    void turnByAngles(const QPointF &centre, double fx, double fy, double tx, double ty, int k,
                      double c, double s, Write &write) const;
    // The point at angle a, computed directly.
    template<class Write> void writeAt(const QPointF &centre, double a, Write &write) const
    {
        write(toPlotterUnit(centre.x() + std::cos(a) * m_radius),
              toPlotterUnit(centre.y() + std::sin(a) * m_radius));
    }

    double m_radius = 0.0;
    double m_step = 0.0;
    bool m_turns = false;
    // Turning the last point by the step is close enough to the circle.
    bool m_rotates = false;
    // The points are turned and few enough for the sides to tell the end.
    bool m_endsBySide = false;
    // The step is wide enough for a turn below it to be told apart from one
    // that reaches it.
    bool m_skipsSlightTurns = false;
    // The tangent below which a turn gives no point.
    double m_slightTurnTangent = 0.0;
    double m_stepCos = 1.0;
    double m_stepSin = 0.0;
};

template<class Write>
void CornerArc::turn(const QPointF &centre, const QPointF &from, const QPointF &to,
                     Write &&write) const
{
    if (!m_turns)
        return;
    const double fx = from.x() - centre.x();
    const double fy = from.y() - centre.y();
    const double tx = to.x() - centre.x();
    const double ty = to.y() - centre.y();
    // A turn below a step gives no point: most corners of a flattened curve
    // are that slight, and their two angles are the dearest part. The
    // tangent of the turn is held a millionth below that of the step, far
    // more than the angles' rounding could ever bring the turn up to it.
    const double dot = fx * tx + fy * ty;
    const double cross = fx * ty - fy * tx;
    if (m_skipsSlightTurns && dot > 0.0 && std::fabs(cross) < m_slightTurnTangent * dot)
        return;
    if (!m_rotates) {
        turnByAngles(centre, fx, fy, tx, ty, 1, 0.0, 0.0, write);
        return;
    }

    // The direction of from, the turn's start, in place of a sine and a
    // cosine of its angle: as near to them as a turned point is.
    const double fromLength = std::sqrt(fx * fx + fy * fy);
    const double inverse = 1.0 / fromLength;
    double c = fx * inverse;
    double s = fy * inverse;
    const double toLength = std::sqrt(tx * tx + ty * ty);
    const double margin = kSideMargin * fromLength * toLength;
    // A turn within a hair of none gives no point (a step is far wider);
    // one within a hair of half a circle goes either way by its angles.
    if (!m_endsBySide || !(margin > 0.0) || !(margin < HUGE_VAL) || std::fabs(cross) < margin) {
        if (dot > 0.0 && std::fabs(cross) < margin)
            return;
        turnByAngles(centre, fx, fy, tx, ty, 1, c, s, write);
        return;
    }

    const double sign = cross > 0.0 ? 1.0 : -1.0;
    // Every point of the turn lies within twice the radius of the centre
    // (a turned direction stays within a hair of length 1).
    const double reach = 2.0 * m_radius;
    const double highest = kLargestRotatedCoordinate - reach;
    if (centre.x() > reach && centre.y() > reach && centre.x() < highest && centre.y() < highest)
        turnBySides<true>(centre, fx, fy, tx, ty, c, s, sign, toLength, write);
    else if (std::fabs(centre.x()) < highest && std::fabs(centre.y()) < highest)
        turnBySides<false>(centre, fx, fy, tx, ty, c, s, sign, toLength, write);
    else
        turnByAngles(centre, fx, fy, tx, ty, 1, c, s, write);
}

template<bool Above, class Write>
void CornerArc::turnBySides(const QPointF &centre, double fx, double fy, double tx, double ty,
                            double c, double s, double sign, double toLength, Write &write) const
{
#if defined(__SSE2__)
    if constexpr (Above) {
        turnBySidesAbove(centre, fx, fy, tx, ty, c, s, sign, toLength, write);
        return;
    }
#endif
    // Held in locals: write() stores bytes, which for all the compiler knows
    // could be these.
    const double t = m_radius;
    const double stepCos = m_stepCos;
    const double turnSin = sign * m_stepSin;
    const double sideMargin = kSideMargin * toLength;
    const double cx = centre.x();
    const double cy = centre.y();
    for (int k = 1;; ++k) {
        const double nc = c * stepCos - s * turnSin;
        const double ns = s * stepCos + c * turnSin;
        // Short of to while to lies ahead on the turn's side.
        const double side = (nc * ty - ns * tx) * sign;
        if (side <= -sideMargin)
            return;
        if (side < sideMargin) {
            turnByAngles(centre, fx, fy, tx, ty, k, c, s, write);
            return;
        }
        c = nc;
        s = ns;
        qint64 x = 0;
        qint64 y = 0;
        const double px = cx + c * t;
        const double py = cy + s * t;
        if (Above ? roundsSafelyAbove(px, x) & roundsSafelyAbove(py, y)
                  : roundsSafelyWithin(px, x) & roundsSafelyWithin(py, y)) {
            write(x, y);
            continue;
        }
        writeKth(centre, fx, fy, sign, k, write);
    }
}

#if defined(__SSE2__)
template<class Write>
void CornerArc::turnBySidesAbove(const QPointF &centre, double fx, double fy, double tx,
                                 double ty, double c, double s, double sign, double toLength,
                                 Write &write) const
{
    // The same operations as turnBySides, one per lane and none fused, so
    // every point and every end comes out the same: c x stepCos - s x turnSin
    // is c x stepCos + s x -turnSin exactly, as x - y is x + -y.
    const double turnSin = sign * m_stepSin;
    const __m128d stepCos = _mm_set1_pd(m_stepCos);
    const __m128d turnSins = _mm_set_pd(turnSin, -turnSin);
    const __m128d to = _mm_set_pd(tx, ty);
    const __m128d centreXY = _mm_set_pd(centre.y(), centre.x());
    const __m128d radius = _mm_set1_pd(m_radius);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d safeWithin = _mm_set1_pd(0.5 - kMargin);
    const double sideMargin = kSideMargin * toLength;
    // The points are found a batch at a time and then written: each loop
    // keeps its own values in registers.
    constexpr int kBatch = 32;
    qint64 batch[kBatch];
    // (c, s) in the low and high lane.
    __m128d cs = _mm_set_pd(s, c);
    for (int k = 1;;) {
        enum class Stop { Full, PastTo, NearTo, Unsafe } stop = Stop::Full;
        int held = 0;
        for (; held < kBatch; ++k) {
            const __m128d sc = _mm_shuffle_pd(cs, cs, 1);
            const __m128d next = _mm_add_pd(_mm_mul_pd(cs, stepCos), _mm_mul_pd(sc, turnSins));
            const __m128d products = _mm_mul_pd(next, to);
            const double side
                = (_mm_cvtsd_f64(products) - _mm_cvtsd_f64(_mm_unpackhi_pd(products, products)))
                * sign;
            if (side <= -sideMargin) {
                stop = Stop::PastTo;
                break;
            }
            if (side < sideMargin) {
                stop = Stop::NearTo;
                break;
            }
            cs = next;
            // As roundsSafelyAbove() for both: every coordinate lies below a
            // billion, so its whole units fit 32 bits (x low, y high).
            const __m128d shifted
                = _mm_add_pd(_mm_add_pd(centreXY, _mm_mul_pd(cs, radius)), half);
            const __m128i whole = _mm_cvttpd_epi32(shifted);
            const __m128d fraction = _mm_sub_pd(shifted, _mm_cvtepi32_pd(whole));
            const __m128d off = _mm_and_pd(_mm_sub_pd(fraction, half), magnitude);
            if (_mm_movemask_pd(_mm_cmplt_pd(off, safeWithin)) != 3) {
                stop = Stop::Unsafe;
                break;
            }
            batch[held] = _mm_cvtsi128_si64(whole);
            ++held;
        }
        if constexpr (TakesPacked<std::remove_reference_t<Write>>::value) {
            write.packed(batch, held);
        } else {
            for (int i = 0; i < held; ++i)
                write(qint64(qint32(batch[i])), batch[i] >> 32);
        }
        switch (stop) {
        case Stop::Full:
            break;
        case Stop::PastTo:
            return;
        case Stop::NearTo:
            turnByAngles(centre, fx, fy, tx, ty, k, _mm_cvtsd_f64(cs),
                         _mm_cvtsd_f64(_mm_unpackhi_pd(cs, cs)), write);
            return;
        case Stop::Unsafe:
            writeKth(centre, fx, fy, sign, k, write);
            ++k;
            break;
        }
    }
}
#endif

template<class Write>
void CornerArc::turnByAngles(const QPointF &centre, double fx, double fy, double tx, double ty,
                             int k, double c, double s, Write &write) const
{
    const double t = m_radius;
    const double a0 = std::atan2(fy, fx);
    double v = std::atan2(ty, tx) - a0;
    if (v > M_PI)
        v -= 2.0 * M_PI;
    else if (v < -M_PI)
        v += 2.0 * M_PI;
    const bool forward = v >= 0.0;
    const double step = forward ? m_step : -m_step;
    const double turnSin = forward ? m_stepSin : -m_stepSin;
    const double end = a0 + v;
    double a = a0 + step;
    for (int i = 1; i < k; ++i)
        a += step;
    while (forward ? end > a : a > end) {
        bool written = false;
        if (m_rotates) {
            const double nc = c * m_stepCos - s * turnSin;
            s = s * m_stepCos + c * turnSin;
            c = nc;
            qint64 x = 0;
            qint64 y = 0;
            if (roundsSafely(centre.x() + c * t, x) & roundsSafely(centre.y() + s * t, y)) {
                write(x, y);
                written = true;
            }
        }
        if (!written)
            writeAt(centre, a, write);
        const double next = a + step;
        if (next == a)
            break;
        a = next;
    }
}
