#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

// Flattening of shape outlines into polygons for the cutting encoder, with the
// setting "BezierFlatteningThreshold" as curve tolerance.
//
// These follow the element model's flattening rules (one polygon per subpath,
// the largest one standing for the shape) and are kept in this one place so
// that they can give way to the model's own functions once those exist.
namespace HpglFlattening {

// One polygon per subpath of path; curves flattened adaptively; polygons of
// fewer than two points dropped.
QList<QPolygonF> polygons(const QPainterPath &path);

// The polygon of polygons(path) whose bounding box has the largest area (the
// first of equal ones); empty when there is none.
QPolygonF largestPolygon(const QPainterPath &path);

} // namespace HpglFlattening
