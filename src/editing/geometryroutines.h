#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

class CSVGDocument;
class CSVGElement;

// Plane geometry shared by the editing tools and commands. Points are in
// document millimetres, y growing downwards.

// The n corners of the regular polygon about centre z whose corner 0 is p0,
// turning clockwise on the canvas.
QVector<QPointF> regularPolygonPoints(const QPointF &z, const QPointF &p0, int n);

// What the polygon tool draws while Alt is held: the regular polygon on the edge
// from the first to the second point, on the side of the third. Lists of two
// points or fewer, and a first edge of zero length, come back unchanged.
QVector<QPointF> regularPolygonFromPoints(const QVector<QPointF> &points);

// The outline points of one shape with its picked point indices and pick region.
struct PickRecord
{
    QPolygonF outline;
    // Sorted ascending, so that a look-up is a binary search.
    QList<int> picked;
    QPainterPath region;
};

// Finds, within about 1 mm, where the segment from the unpicked point a to the
// picked point b enters the pick region. Indices wrap (-1 is the last point).
// False, with out unchanged, unless a is unpicked and b picked.
bool bisectPickBoundary(const PickRecord &record, int a, int b, QPointF &out);

// The pieces of a polyline inside the rectangle whose right edge is moved right
// by margin (Cohen-Sutherland clipping of each segment).
QList<QPolygonF> clipPolylineToRect(const QPolygonF &polyline, const QRectF &rect, double margin);
// One segment of that clipping: false when nothing of a-b lies inside (edges
// included), else a and b moved onto the part inside.
bool clipSegmentToRect(QPointF &a, QPointF &b, const QRectF &rect, double margin);

// Whether the open sum of cross products runs negative: compares the
// orientation of two outlines whose last point repeats the first.
bool isNegativeArea(const QPolygonF &points);

namespace GeometryRoutines {

// The regular polygon the polygon tool draws while Alt is held.
QVector<QPointF> regularPolygon(const QVector<QPointF> &points);
// The root's children the rubber band touches, topmost first: shapes
// whose outline meets the rectangle without enclosing all of it.
QList<CSVGElement *> elementsInRect(CSVGDocument &doc, const QRectF &rect);

} // namespace GeometryRoutines
