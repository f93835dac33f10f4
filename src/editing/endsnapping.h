#pragma once

#include <QPointF>

class CSVGDocument;
class CSVGElement;

// Snapping a pen point onto the loose end of an open outline, so that a new
// stroke continues an existing one.
namespace EndSnapping {

// Snaps the point onto the loose end of an open outline whose bounds hold
// it (edges included) and that lies strictly closer than the snap
// distance, the start before the end; returns that outline's top-level
// element, or null with the point unchanged.
CSVGElement *findOpenPathEnd(CSVGDocument &doc, QPointF &point);

} // namespace EndSnapping
