#include "output/dashpieces.h"

#include <QLineF>
#include <QVector2D>

#include <cmath>
#include <stdexcept>

namespace {

constexpr double kEpsilon = 0.0001;

bool isUnfinishedDash(const DashPiece &piece, double dashLength)
{
    return piece.solid && piece.length >= kEpsilon
        && std::abs(piece.length - dashLength) >= kEpsilon;
}

} // namespace

QVector<DashPiece> dashPieces(const QPolygonF &points, int dashLength, double gapLength)
{
    // Without a dash length no dash ever moves the walk along the edge.
    if (dashLength < 1)
        throw std::invalid_argument(
            "The solid line length of window cutting must be at least 1 mm.");

    const double L = dashLength;
    const double G = gapLength;
    QVector<DashPiece> result;
    for (int i = 1; i < points.size(); ++i) {
        QPointF s = points.at(i - 1);
        const QPointF edge = points.at(i) - s;
        // Single-precision direction on purpose: it fixes where the dash
        // ends of long runs fall, and jobs must not shift between versions.
        const QPointF u = QVector2D(float(edge.x()), float(edge.y())).normalized().toPointF();
        double r = QLineF(s, points.at(i)).length();
        if (!std::isfinite(r))
            continue;

        while (r > kEpsilon) {
            const double rBefore = r;
            QLineF d(s, s + L * u);
            if (d.length() > r)
                d.setLength(r);

            DashPiece current;
            if (!result.isEmpty() && isUnfinishedDash(result.last(), L)) {
                current = result.takeLast();
                d.setLength(L - current.length);
                if (d.length() > r)
                    d.setLength(r);
            } else {
                result.append(DashPiece { 0, QVector<QPointF> { s }, true, 0.0 });
                current = DashPiece { 1, QVector<QPointF>(), true, 0.0 };
            }

            r -= d.length();
            // A remainder shorter than the gap: end the dash a gap before the
            // edge's end.
            if (r > kEpsilon && G > r) {
                const double t = d.length() - G + r;
                if (t > kEpsilon) {
                    d.setLength(t);
                    r -= d.length();
                }
            }

            current.points.append(d.p2());
            current.length += d.length();
            result.append(current);
            s = d.p2();

            if (G < r) {
                const QLineF gap(s, s + G * u);
                result.append(DashPiece { 0, QVector<QPointF> { s }, false, 0.0 });
                result.append(DashPiece { 1, QVector<QPointF> { gap.p2() }, false, 0.0 });
                s = gap.p2();
                r -= gap.length();
            }

            // Rounding can leave a step that moves nothing on a huge edge.
            if (!(r < rBefore))
                break;
        }
    }
    return result;
}
