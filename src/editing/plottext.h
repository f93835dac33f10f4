#pragma once

#include <QByteArray>

class CSVGDocument;

// The document's plot text (as CSVGDocument::exportPlotSvg gives it) as UTF-8
// bytes, written without a UTF-16 copy; empty when the overlap check or the
// preparation refuses the cut (either has told the user why).
QByteArray plotTextUtf8(CSVGDocument &document, int stripLength, double overlap, int firstStrip,
                        int lastStrip, bool endMarks);
