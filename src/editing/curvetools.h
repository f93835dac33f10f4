#pragma once

#include <QLineF>
#include <QPainterPath>

class CSVGDocument;

// Two drawing-driven curve tools: pulling a straight outline segment into a
// curve, and mirrored copies of the selection across a drawn axis.
namespace CurveTools {

// The guide A, D, B of a segment drag: the first straight segment A-B of
// a selected outline becomes the quadratic curve A, D, B (as a cubic),
// the outline being rebuilt into a new "path" in its place, selected; one
// undo step. Nothing unless the guide has three points and a segment
// matches. The tool stays as it is.
void applySegmentCurve(CSVGDocument &doc, const QPainterPath &guide);
// Adds the selection reflected across the axis as plain "path" pieces
// (a group of paths for a group) at the end of the root, joined with open
// outlines they meet; one undo step; ends in tool 0. An axis of zero
// length does nothing.
void mirrorCopy(CSVGDocument &doc, const QLineF &axis);

} // namespace CurveTools
