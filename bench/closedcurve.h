#pragma once

// Generated outlines for the benchmarks: a closed path through points, each
// point joined to the next by a cubic whose handles follow the tangent, so the
// outlines are curved as real designs are.

#include <QPointF>
#include <QString>

#include <vector>

inline QString closedCurveThrough(const std::vector<QPointF> &points, int decimals)
{
    const auto number = [decimals](double value) { return QString::number(value, 'f', decimals); };
    const int count = int(points.size());
    QString d
        = QStringLiteral("M") + number(points[0].x()) + QLatin1Char(' ') + number(points[0].y());
    for (int i = 0; i < count; ++i) {
        const QPointF &p0 = points[(i + count - 1) % count];
        const QPointF &p1 = points[i];
        const QPointF &p2 = points[(i + 1) % count];
        const QPointF &p3 = points[(i + 2) % count];
        const QPointF c1 = p1 + (p2 - p0) / 6.0;
        const QPointF c2 = p2 - (p3 - p1) / 6.0;
        d += QStringLiteral(" C") + number(c1.x()) + QLatin1Char(' ') + number(c1.y())
            + QLatin1Char(' ') + number(c2.x()) + QLatin1Char(' ') + number(c2.y())
            + QLatin1Char(' ') + number(p2.x()) + QLatin1Char(' ') + number(p2.y());
    }
    return d + QStringLiteral(" Z");
}
