#pragma once

#include <memory>

class CSVGDocument;

// The drawing the plot road cuts: the design's plot export loaded into a
// document of its own on the design's canvas, the canvas size also written
// into the drawing so that the strips and the encoder see it.
std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design);

// Where the drawing's pieces end on the right, in millimetres.
double plotRightEdge(const CSVGDocument &drawing);
