#pragma once

#include <QPolygonF>
#include <QVector>

// One piece of a window-cut outline. A solid kind-0 piece starts a cut line
// at its point, the solid kind-1 piece after it carries the line on through
// its points; the two non-solid pieces around each gap are skipped by the
// encoder.
struct DashPiece
{
    int kind = 0;
    QVector<QPointF> points;
    bool solid = true;
    double length = 0.0; // length of the dash cut so far (kind 1)
};

// Cuts the open polyline points (millimetres) into dashes of dashLength with
// gaps of gapLength between them. A dash that reaches the end of an edge
// before it is dashLength long is carried on along the next edge.
//
// Throws std::invalid_argument when dashLength is below 1 mm.
QVector<DashPiece> dashPieces(const QPolygonF &points, int dashLength, double gapLength);
