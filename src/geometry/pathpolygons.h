#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

// One polygon per subpath of at least two points, mapped through transform, in
// subpath order; cubics are flattened to within tolerance (BezierFlattener).
QList<QPolygonF> flattenPath(const QPainterPath &path, const QTransform &transform,
                             double tolerance);
