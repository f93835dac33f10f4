#pragma once

#include <QPainterPath>
#include <QVector>

// What the cutting encoder reads of a design: the document height, about
// which the y axis is turned to point up, and the outline of every shape to
// cut, in walking order, in document millimetres with the shapes'
// transformations applied.
struct HpglDesign
{
    double height = 0.0;
    QVector<QPainterPath> outlines;
};
