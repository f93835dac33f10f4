#pragma once

#include "document/svgregion.h"

#include <QList>
#include <QPainterPath>

#include <clipper.hpp>

class CSVGDocument;
class CSVGElement;

// Union of shapes and cuts along a drawn line on Clipper's integer grid.
// Outlines go in on ClipperGrid (millimetres times 10000, truncated toward zero), with the
// non-zero fill rule; the resulting outlines come back as elements through
// CSVGUtils::regionsToPaths (a "g" for an outline with holes, otherwise a
// "path"), all children of the root. Nothing is recorded for undo: the
// callers record the added results and the removed inputs.
//
// One object serves one operation: build it on the stack, call unite or
// splitByLine once and drop it.
class CSVGShapeBoolean : public ClipperLib::Clipper
{
public:
    explicit CSVGShapeBoolean(CSVGDocument *document);
    ~CSVGShapeBoolean() override;
    CSVGShapeBoolean(const CSVGShapeBoolean &) = delete;
    CSVGShapeBoolean &operator=(const CSVGShapeBoolean &) = delete;

    // Adds the region's first flattened polygon as a closed subject, reversed
    // when asked, then its children with the flag inverted, so that holes run
    // against their outline and stay empty under the non-zero rule. A region
    // without a polygon adds nothing, its children neither.
    void addRegion(const CSVGRegion &region, bool reverse);

    // Replaces result by the union of the drawable shapes' outlines. Each
    // shape brings its own containment tree; the results carry the
    // "position_id" of the largest outline of the last shape. Returns result.
    QList<CSVGElement *> &unite(QList<CSVGElement *> &result, const QList<CSVGElement *> &shapes,
                                bool close);
    // Replaces result by what is left of the shape after cutting it along
    // the line. A line of one segment cuts a sliver one unit to each side of
    // it, reaching one unit past both ends; any other line path cuts out its
    // own polygons. Returns result.
    QList<CSVGElement *> &splitByLine(QList<CSVGElement *> &result, CSVGElement *shape,
                                      const QPainterPath &line, bool close);

private:
    // The shape's regions in their containment tree, added as subjects; the
    // element of the largest outermost region, or null when it has none.
    CSVGElement *addShape(CSVGElement *shape);
    // Executes the operation and turns its polygons into elements on the root.
    void collectResult(ClipperLib::ClipType type, CSVGElement *element, bool close,
                       QList<CSVGElement *> &result);

    CSVGDocument *m_document;
};
