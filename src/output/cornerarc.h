#pragma once

#include <QPointF>

#include <algorithm>
#include <cmath>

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
class CornerArc
{
public:
    // arcStep: the angle between two points; at most one step per unit of
    // arc is taken, and a step of 0 or less (or not finite) turns the blade
    // in one move, with no points between.
    CornerArc(double radius, double arcStep);

    // Calls write(QPointF) with each point of the turn about centre from the
    // direction of from to the direction of to, the first one step past from,
    // never the one at to.
    template<class Write>
    void turn(const QPointF &centre, const QPointF &from, const QPointF &to, Write &&write) const;

private:
    // How near a half unit a coordinate may come before it is computed
    // directly. Turning by the step drifts from the circle by about radius x
    // steps x 1e-15 units, and a coordinate below a billion units is held to
    // 1.2e-7: far less.
    static constexpr double kMargin = 1e-6;
    static constexpr double kLargestRotatedCoordinate = 1e9;

    // Whether a coordinate this close to the circle rounds as the exact one.
    // Called for every point of every turn, so without a library call.
    static bool roundsSafely(double value)
    {
        if (!(std::fabs(value) < kLargestRotatedCoordinate))
            return false;
        const double fraction = value - double(static_cast<qint64>(value));
        return std::fabs(std::fabs(fraction) - 0.5) > kMargin;
    }

    double m_radius = 0.0;
    double m_step = 0.0;
    bool m_turns = false;
    // Turning the last point by the step is close enough to the circle.
    bool m_rotates = false;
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
    const double t = m_radius;
    const double step = m_step;
    const double fx = from.x() - centre.x();
    const double fy = from.y() - centre.y();
    const double tx = to.x() - centre.x();
    const double ty = to.y() - centre.y();
    // A turn below a step gives no point: most corners of a flattened curve
    // are that slight, and their two angles are the dearest part. The
    // tangent of the turn is held a millionth below that of the step, far
    // more than the angles' rounding could ever bring the turn up to it.
    const double dot = fx * tx + fy * ty;
    if (m_skipsSlightTurns && dot > 0.0 && std::fabs(fx * ty - fy * tx) < m_slightTurnTangent * dot)
        return;

    const double a0 = std::atan2(fy, fx);
    double v = std::atan2(ty, tx) - a0;
    if (v > M_PI)
        v -= 2.0 * M_PI;
    else if (v < -M_PI)
        v += 2.0 * M_PI;

    const double turnSin = v >= 0.0 ? m_stepSin : -m_stepSin;
    // The direction of from, the turn's start, in place of a sine and a
    // cosine of its angle: as near to them as a turned point is.
    double c = 0.0;
    double s = 0.0;
    if (m_rotates) {
        const double inverse = 1.0 / std::sqrt(fx * fx + fy * fy);
        c = fx * inverse;
        s = fy * inverse;
    }
    const auto writeAt = [&](double a) {
        if (m_rotates) {
            const double nc = c * m_stepCos - s * turnSin;
            s = s * m_stepCos + c * turnSin;
            c = nc;
            const double x = centre.x() + c * t;
            const double y = centre.y() + s * t;
            if (roundsSafely(x) && roundsSafely(y)) {
                write(QPointF(x, y));
                return;
            }
        }
        write(QPointF(centre.x() + std::cos(a) * t, centre.y() + std::sin(a) * t));
    };
    if (v >= 0.0) {
        for (double a = a0 + step; a0 + v > a;) {
            writeAt(a);
            const double next = a + step;
            if (next == a)
                break;
            a = next;
        }
    } else {
        for (double a = a0 - step; a > a0 + v;) {
            writeAt(a);
            const double next = a - step;
            if (next == a)
                break;
            a = next;
        }
    }
}
