#pragma once

#include <QPainterPath>
#include <QPolygonF>

namespace HpglFlattening {

// The polygon that stands for a shape's outline: of the outline's subpaths,
// flattened by CSVGUtils::pathToPolygons (identity transform, setting
// "BezierFlatteningThreshold"), the one whose bounding box has the largest
// area, the first of equal ones; empty when there is none.
//
// This is the element model's largest-polygon rule; once the model offers
// it, this function gives way to it.
QPolygonF largestPolygon(const QPainterPath &path);

} // namespace HpglFlattening
