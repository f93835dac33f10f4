#pragma once

#include <QPainterPath>
#include <QVector>

class CSVGDocument;

// What the cutting encoder reads of a design: the document height, about
// which the y axis is turned to point up, and the outline of every shape to
// cut, in walking order, in document millimetres with the shapes'
// transformations applied.
struct HpglDesign
{
    double height = 0.0;
    QVector<QPainterPath> outlines;

    // The design of a loaded document: its height, and the outline of every
    // shape below the root in pre-order (an element before its children).
    // The root, "g" elements and elements that are not shapes are left out;
    // visibility and locks do not matter. A shape with shape children gives
    // its whole outline and each child its own again.
    static HpglDesign fromDocument(CSVGDocument &document);
};
