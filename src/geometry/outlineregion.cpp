#include "geometry/outlineregion.h"

#include <cmath>

double signedArea(const QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    QPointF before = polygon.at(n - 1);
    for (int i = 0; i < n; ++i) {
        const QPointF &p = polygon.at(i);
        sum += before.x() * p.y() - p.x() * before.y();
        before = p;
    }
    return sum / 2.0;
}

double regionArea(const QPainterPath &path)
{
    return std::abs(signedArea(path.toFillPolygon(QTransform())));
}
