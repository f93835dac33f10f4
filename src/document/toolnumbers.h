#pragma once

// The numbers of the drawing and editing tools, as the document's current
// tool holds them. The document's own state machine switches on these values.
namespace Tool {
constexpr int Select = 0;
constexpr int Line = 1;
constexpr int Rectangle = 2;
constexpr int Circle = 3;
constexpr int Ellipse = 4;
constexpr int Polyline = 5; // before the first point
constexpr int PolylineDrawing = 6; // set by the first press of Polyline
constexpr int Polygon = 7; // before the first point
constexpr int PolygonDrawing = 8; // set by the first press of Polygon
constexpr int Pen = 9;
constexpr int PathContinuation = 10; // an open path drawn on from its end
constexpr int Text = 11;
// No command selects 13; a switch away from it still tidies a degenerate
// shape, as from the other drawing tools.
constexpr int UnusedDrawing = 13;
constexpr int Measure = 18;
constexpr int Mirror = 19;
constexpr int Split = 20;
constexpr int CutCurve = 21;
constexpr int DeletePoints = 22;
constexpr int PartialExpand = 23;
constexpr int PastePlacement = 24; // a copy follows the pointer until a press places it
constexpr int Pasting = 25; // while the copy is being placed
constexpr int MovePoint = 27;
constexpr int DeleteFeature = 28;
// 29 and 30 select nothing but count as pick tools, between MovePoint and AddNode.
constexpr int AddNode = 31;
} // namespace Tool
