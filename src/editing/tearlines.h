#pragma once

class CSVGDocument;

// Tear lines: one outline around the pieces at the separation distance,
// marked so that copying, the overlap check and the commands keep it apart.
namespace TearLines {

// With on: one outline around the selected pieces (every piece that is
// not a tear line when nothing is selected), each offset outward by the
// setting "Separation" (whole millimetres) and united; its leaves carry
// "tear_line"="true" and it ends the root's children; no undo step is
// recorded. Without on: deletes every tear line, at any depth (whole
// subtrees that hold nothing but tear line, never a piece beside them),
// as one undo step. changed() is emitted and the content-changed flag set.
void createTearLine(CSVGDocument &doc, bool on);

} // namespace TearLines
