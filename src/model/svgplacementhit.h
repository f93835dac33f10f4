#pragma once

#include "model/svgmatrix.h"
#include "model/svgrect.h"

#include <QPointF>

// The pick of elements that are hit anywhere inside a box of their own
// coordinates ("use", "image"): the point (document coordinates) mapped
// through the inverse of the element's matrix lies in the box grown by
// margin on every side, edges included. A singular matrix hits nothing.
bool placementBoxHit(const CSVGRect &box, double margin, const CSVGMatrix &ctm,
                     const QPointF &point);
