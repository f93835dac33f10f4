#pragma once

#include <QByteArray>
#include <QRectF>

#include <memory>

class CSVGDocument;

// The drawing the plot road cuts: the design's plot export loaded into a
// document of its own on the design's canvas, the canvas size also written
// into the drawing so that the strips and the encoder see it.
std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design);

// The drawing of a plot text on the canvas: what makePlotDrawing makes of
// the design whose plot text it is.
std::unique_ptr<CSVGDocument> loadPlotDrawing(const QByteArray &plotText, const QRectF &canvas);
