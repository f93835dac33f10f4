#pragma once

#include <QPolygonF>
#include <QVector>

class CSVGDocument;

// What the cutting encoder reads of a design: the document height, about
// which the y axis is turned to point up, and the polygons to cut, one
// after another, in document millimetres with the shapes' transformations
// applied: each subpath of each outline flattened, the holes of an outline
// before it (PlotPreparation::appendCutPolygons).
struct HpglDesign
{
    double height = 0.0;
    QVector<QPolygonF> polygons;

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
