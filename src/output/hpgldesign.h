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
    // drawn shape below the root in pre-order, each once, as the canvas
    // draws it (CSVGElementShape::drawnChild, shownOutline: limited by its
    // clip paths). "g" elements are opened and give their children one by
    // one; any other shape gives its whole outline, which holds its drawn
    // children's (a text its glyphs, a "use" its copy), and its children
    // nothing more. Below an element that is not a shape ("defs", clip
    // paths) nothing is drawn and nothing is cut. A hidden shape
    // ("display:none", "visibility:hidden", also through its class or a
    // parent) is not drawn and not cut; locks do not matter.
    static HpglDesign fromDocument(CSVGDocument &document);
};
