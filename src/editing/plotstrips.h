#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QStringList>

class CSVGDocument;
class CSVGElement;

// Plot strips: a design longer than the cutter takes at once is cut in strips
// of a fixed length along x. Every piece of a strip is an open polyline.
namespace PlotStripping {

// The element's outline cut into strips: entry n holds the open pieces
// between strip.left() + n * width and the next border plus overlap, from
// strip 0 up to the last strip the outline reaches (empty entries kept),
// however far right that is. Parts left of the first strip are dropped.
// Empty for a non-shape, an element without outline, a strip without
// positive finite width, or an outline reaching beyond
// CSVGDocument::MaxPlotStrips.
QList<QList<QPolygonF>> clipToStrip(CSVGDocument &doc, CSVGElement *element, const QRectF &strip,
                                    double overlap);
// The strip lists of the top-level shapes, one after the other, each
// shape deleted once it is cut; other top-level elements stay.
QList<QList<QPolygonF>> clipTopLevelToStrips(CSVGDocument &doc, const QRectF &strip,
                                             double overlap);
// Replaces every top-level shape by the strip polylines of strips
// firstStrip to lastStrip (pieces reaching into them), in document
// coordinates. Meant for the writer's temporary plot document.
void splitIntoStrips(CSVGDocument &doc, const QRectF &strip, double overlap, int firstStrip,
                     int lastStrip);
// One complete SVG text per strip of the given length, each moved so that
// its strip starts at x = 0, from a document read for the purpose (a plot
// drawing): it is taken apart on the way, not copied, and afterwards holds
// what is left of the preparation. Empty when the length is not above 0,
// there is no root, or the design does not reach beyond the first strip.
QStringList takePlotStrips(CSVGDocument &doc, double stripLength, bool endMarks);

} // namespace PlotStripping
