#pragma once

#include "document/svgmarkers.h"

#include <QLineF>
#include <QPointF>

class CSVGDocument;

// Direct manipulation of one element's geometry: the point tools' hit tests,
// vertex insertion, direction constraint and handle drags recorded as one
// undo step per drag.
namespace HandleEditing {

// to snapped onto the horizontal, the diagonal or the vertical through
// from: slopes below 0.84 are horizontal, above 1.2 vertical (either sign).
QPointF constrainDirection(const QPointF &from, const QPointF &to);
// A copy of the first marker handle within the snap distance in x and in
// y; an empty handle (index -1, sub -1, no element) when none.
CSVGHandle hitNode(const CSVGDocument &doc, const QPointF &point);
// The first straight outline segment of the selection whose focal
// ellipse, with the snap distance as slack, holds the point; a null line
// when none.
QLineF nearestSegment(CSVGDocument &doc, const QPointF &point);
// Puts a vertex on the first outline segment of the selection passing
// within the snap distance of the point: the outline is replaced by a new
// "path" of straight pieces, as one undo step, and selected.
void insertVertex(CSVGDocument &doc, const QPointF &point);
// Opens, once per drag, the attribute composite holding the geometry
// attributes of every element with a picked handle (or of the hot
// handle's element); while it is open further calls record nothing.
void beginHandleEdit(CSVGDocument &doc);
// Moves the handle to target (document coordinates), rewriting the
// element's geometry attributes; constrain (or the Orientation mode)
// snaps line ends and polyline points with constrainDirection.
void moveHandle(CSVGDocument &doc, const QPointF &target, const CSVGHandle &handle, bool constrain);

} // namespace HandleEditing
