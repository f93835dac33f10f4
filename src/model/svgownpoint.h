#pragma once

#include <QPointF>

class CSVGMatrix;

// Maps a point in document coordinates into an element's own coordinates
// through the inverse of its current matrix. False when the matrix cannot be
// inverted: a shape squashed flat has no inside to hit.
bool mapToOwnCoordinates(const CSVGMatrix &ctm, const QPointF &point, QPointF &own);
