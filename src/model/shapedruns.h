#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVector>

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

// One glyph cluster of a shaped run: the glyphs that stand together (a
// letter with its marks, a ligature) with the baseline start of the run at
// (0, 0), where the cluster starts along the line and its advance.
struct ShapedCluster
{
    QPainterPath path;
    double left = 0.0;
    double advance = 0.0;
};

// Shapes text in font as one line, as shapeRun does (bidirectional order,
// joining, ligatures), and gives its glyph clusters in visual order, left to
// right; advance receives the width of the whole line.
QVector<ShapedCluster> shapeClusters(const QFont &font, const QString &text, double &advance);
