#pragma once

#include "model/svgelementpath.h"

#include <QPainterPath>

#include <memory>

// The geometry a "path" element has once the painter path is written to its
// "d" (two-decimal path data) and read back: the text, the segments as the
// parser gives them, and the painter path and bounds built from those.
// Outlines made by the program go through here, so that an element takes its
// segments without reading its own fresh text again (CSVGElementPath::
// expectGeometry), and so that a tool can work on an outline exactly as the
// element made from it would hold it without making the element.
std::shared_ptr<const CSVGElementPath::FrozenGeometry>
writtenPathGeometry(const QPainterPath &path);
// The painter path of that geometry alone.
QPainterPath writtenPath(const QPainterPath &path);
