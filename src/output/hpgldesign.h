#pragma once

#include <QPolygonF>
#include <QVector>

#include <functional>
#include <utility>

class CSVGDocument;

// What the cutting encoder reads of a design: the document height, about
// which the y axis is turned to point up, and the polygons to cut, one
// after another, in document millimetres with the shapes' transformations
// applied: each subpath of each outline flattened, the holes of an outline
// before it (PlotPreparation::appendCutPolygons).
struct HpglDesign
{
    HpglDesign() = default;
    HpglDesign(double pageHeight, QVector<QPolygonF> cut)
        : height(pageHeight)
        , polygons(std::move(cut))
    {
    }

    double height = 0.0;
    QVector<QPolygonF> polygons;
    // Polygons that follow those above a part at a time, when part is set:
    // parts of them, part k made when the encoder comes to it and let go
    // once it is cut, so that a design's polygons are never all held at
    // once. Called on the encoder's thread.
    int parts = 0;
    std::function<QVector<QPolygonF>(int)> part;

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
