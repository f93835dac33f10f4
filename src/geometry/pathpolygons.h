#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

// One polygon per subpath of at least two points, mapped through transform, in
// subpath order; cubics are flattened to within tolerance (BezierFlattener).
QList<QPolygonF> flattenPath(const QPainterPath &path, const QTransform &transform,
                             double tolerance);

// Width times height of the polygon's bounding box.
double boxArea(const QPolygonF &polygon);

// The polygon with the largest bounding box, the first of equals; null when
// there is none.
template<class Polygons> const QPolygonF *largestPolygon(const Polygons &polygons)
{
    const QPolygonF *largest = nullptr;
    double largestArea = 0.0;
    for (const QPolygonF &polygon : polygons) {
        const double area = boxArea(polygon);
        if (!largest || area > largestArea) {
            largest = &polygon;
            largestArea = area;
        }
    }
    return largest;
}
