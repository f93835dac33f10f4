#pragma once

#include <QByteArray>
#include <QRectF>

#include <memory>

class CSVGDocument;
class CSVGPlainTextSnapshot;

// The drawing the plot road cuts: the design's plot export loaded into a
// document of its own on the design's canvas, the canvas size also written
// into the drawing so that the strips and the encoder see it.
std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design);

// The same in two halves, so that only a moment of it runs on the thread that
// owns the design. plotSourceSnapshot (GUI thread): after the overlap check,
// which warns and gives null when it refuses the cut (null too without a
// root), the design frozen as its plot export writes it; takeRootUtf8 writes
// it on any thread while the design is edited on. plotTextOfSource (any
// thread): the plot text of such a source on the canvas, the text
// makePlotDrawing loads (empty when refused).
std::shared_ptr<CSVGPlainTextSnapshot> plotSourceSnapshot(CSVGDocument &design);
QByteArray plotTextOfSource(const QByteArray &source, const QRectF &canvas);

// The plot text of a source with the drawing it reads back as: the design
// prepared in place, on the canvas as loadPlotDrawing sets it, so that the
// dialog's drawing needs no second read. Both empty when refused.
struct PlotDrawing
{
    QByteArray plotText;
    std::unique_ptr<CSVGDocument> drawing;
};
PlotDrawing plotDrawingOfSource(const QByteArray &source, const QRectF &canvas);
// The same of the source's root (uses the snapshot up), built straight from
// the snapshot where that builds what its text reads as (plain shapes and
// groups, no character data), else read from the root's text.
PlotDrawing plotDrawingOfSnapshot(CSVGPlainTextSnapshot &source, const QRectF &canvas);

// The drawing of a plot text on the canvas: what makePlotDrawing makes of
// the design whose plot text it is.
std::unique_ptr<CSVGDocument> loadPlotDrawing(const QByteArray &plotText, const QRectF &canvas);
// What loadPlotDrawing does to a drawing once read: the canvas, and its size
// as the drawing's own width and height.
void setPlotCanvas(CSVGDocument &drawing, const QRectF &canvas);

// Where the drawing's pieces end on the right, in millimetres.
double plotRightEdge(const CSVGDocument &drawing);

// Whether a drawing prepared in place cuts as its plot text read back does
// when it is prepared again (with strips, frames or end marks): true when it
// holds only plain shapes and groups, whose geometry comes from their
// attributes alone. Copies, texts, style rules and the like keep geometry
// made from more than their attributes (a copy's outline, letters laid on a
// path) and are cut from the text read back.
bool preparesAsItsText(const CSVGDocument &drawing);
