#pragma once

// The numbers of the drawing and editing tools, as the document's current
// tool holds them. The document's own state machine switches on these values.
namespace Tool {
constexpr int Select = 0;
constexpr int Line = 1;
constexpr int Rectangle = 2;
constexpr int Circle = 3;
constexpr int Ellipse = 4;
constexpr int Polyline = 5;
constexpr int Polygon = 7;
constexpr int Pen = 9;
constexpr int Text = 11;
constexpr int Measure = 18;
constexpr int Mirror = 19;
constexpr int Split = 20;
constexpr int PartialExpand = 23;
constexpr int PastePlacement = 24; // a copy follows the pointer until a press places it
constexpr int Pasting = 25; // while the copy is being placed
constexpr int MovePoint = 27;
constexpr int DeleteFeature = 28;
constexpr int AddNode = 31;
} // namespace Tool
