#pragma once

#include <QPainterPath>
#include <QPointF>

class CSVGElement;

// Lays the runs of a text element out in reading order, as SVG does: each
// run starts where the one before it ended, unless a tspan gives an "x" or
// "y" of its own (which starts a new chunk); "dx" and "dy" move the pen.
// Links ("a") inside the text flow like tspans without a position. The text
// anchor moves each chunk as a whole, by the width of its glyph box. The
// letters of a textPath are laid along its guide. With topToBottom the runs
// follow each other downwards, each by the height of the one before.
//
// Every run gets its path and bounds, every tspan its own, every textPath
// its glyphs. The result holds each glyph of the text once, in reading order.
QPainterPath layOutText(CSVGElement &text, const QPointF &start, bool topToBottom);
