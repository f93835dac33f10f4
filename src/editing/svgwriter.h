#pragma once

#include <QList>
#include <QString>

class CSVGDocument;
class CSVGElement;
class CSVGRect;

// The SVG text that leaves a document: the plain text of the design, and the
// plot text prepared for the cutter (pieces on the canvas, in cut order, with
// end marks and strips on request).
namespace SvgWriter {

// The root's SVG text, without declaration, into out (also returned). An
// empty clip gives the plain text: the design written, read back and
// written again. A clip gives the plot text: only top-level shapes lying
// wholly inside it, in cut order, each group's largest child last; end
// marks behind the design when asked; with a strip length above 0 the
// pieces are grouped and, when they reach beyond it, replaced by the
// polylines of strips firstStrip to lastStrip. Every call stores the
// custom positions in the root's "custom_positions" (marking the document
// modified) and leaves id registration on. Empty without a root.
QString exportSvg(CSVGDocument &doc, QString &out, const CSVGRect &clip, int stripLength,
                  double overlap, int firstStrip, int lastStrip, bool endMarks);
// The XML declaration, without a line break, then exportSvg.
QString exportSvgDocument(CSVGDocument &doc, QString &out, const CSVGRect &clip, int stripLength,
                          double overlap, int firstStrip, int lastStrip, bool endMarks);
// The plot text of the canvas with declaration; empty when the overlap
// check refuses the cut (it has warned the user).
QString exportPlotSvg(CSVGDocument &doc, QString &out, int stripLength, double overlap,
                      int firstStrip, int lastStrip, bool endMarks);

} // namespace SvgWriter
