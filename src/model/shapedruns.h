#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// The glyph outlines of one run of characters, with the baseline start at
// (0, 0), their box and the advance to where the next run starts.
struct ShapedRun
{
    QPainterPath path;
    QRectF box;
    double advance = 0.0;
};

// Shapes text in font. Short runs are kept per thread, so that a text of many
// small runs (a letter per tspan, read, saved and laid out again on the way to
// the cutter) has each distinct run outlined once rather than each time.
ShapedRun shapeRun(const QFont &font, const QString &text);
