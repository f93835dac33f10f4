#pragma once

#include <QLineF>

class CSVGDocument;

// The split tool's cut: the first selected shape is cut along the drawn line
// into pieces that take its place, as one undo step.
namespace LineSplit {

// Cuts the first selected shape along the line into pieces that replace
// it, as one undo step, and ends the split tool. When the cut leaves no
// piece nothing changes.
void splitShape(CSVGDocument &doc, const QLineF &line);

} // namespace LineSplit
