#pragma once

#include <QByteArray>
#include <QRectF>

#include <memory>

class CSVGDocument;

// The drawing the plot road cuts: the design's plot export loaded into a
// document of its own on the design's canvas, the canvas size also written
// into the drawing so that the strips and the encoder see it.
std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design);

// The same in two halves, so that only the first runs on the thread that owns
// the design. plotSourceUtf8 (GUI thread): the design's root as UTF-8 text,
// after the overlap check, which warns and gives empty text when it refuses
// the cut. plotTextOfSource (any thread): the plot text of such a source on
// the canvas, the text makePlotDrawing loads (empty when refused).
QByteArray plotSourceUtf8(CSVGDocument &design);
QByteArray plotTextOfSource(const QByteArray &source, const QRectF &canvas);

// The drawing of a plot text on the canvas: what makePlotDrawing makes of
// the design whose plot text it is.
std::unique_ptr<CSVGDocument> loadPlotDrawing(const QByteArray &plotText, const QRectF &canvas);

// Where the drawing's pieces end on the right, in millimetres.
double plotRightEdge(const CSVGDocument &drawing);
