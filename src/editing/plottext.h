#pragma once

#include <QByteArray>

class CSVGDocument;

// The document's plot text (as SvgWriter::exportPlotSvg gives it) as UTF-8
// bytes, written without a UTF-16 copy; empty when the overlap check or the
// preparation refuses the cut (either has told the user why).
QByteArray plotTextUtf8(CSVGDocument &document, int stripLength, double overlap, int firstStrip,
                        int lastStrip, bool endMarks);

// The same preparation run in place on a drawing loaded from a plot text
// (as loadPlotDrawing makes it), so that the cut needs no copy read back
// from text: afterwards the drawing holds what plotTextUtf8 of the same
// arguments writes. False when the overlap check or the preparation refuses
// the cut (either has told the user why).
bool preparePlotInPlace(CSVGDocument &drawing, int stripLength, double overlap, int firstStrip,
                        int lastStrip, bool endMarks);

// The text of a prepared plot document, XML declaration first; the
// declaration alone for none.
QByteArray plotTextOfDocument(CSVGDocument *plot);
