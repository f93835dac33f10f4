#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

#include <functional>

class CSVGElement;

// The order in which the knife visits the pieces of a design. Pieces are
// gathered into bands along x (the length of the film), the bands are cut from
// left to right, and inside them the knife runs a serpentine: the first band
// from the largest y to the smallest, the next from the smallest to the
// largest, and so on. Coordinates are document millimetres, y growing downwards.
//
// Two ways of forming bands, chosen by the sign of the segment length: fixed
// bands by the centre of each piece (zero or more), or bands grown from a seed
// piece (below zero).

// One piece to be ordered, known by the caller's key (an element, a frozen
// node): items of the same key are one piece.
struct CutOrderItem
{
    void *shape = nullptr; // the caller's key, not owned
    QPolygonF outline; // document coordinates, one polygon
    QRectF bounds; // bounding rectangle of the outline

    // An item whose bounds are those of the outline.
    static CutOrderItem fromOutline(void *shape, const QPolygonF &outline);
};

using CutOrderItems = QVector<CutOrderItem>;
using CutOrderBand = QVector<CutOrderItem>;
using CutOrderBands = QVector<CutOrderBand>;

// The outline of a piece in document coordinates, flattened into one polygon.
using CutOrderOutline = std::function<QPolygonF(void *)>;

// The segment length used when the setting is unusable.
constexpr double kDefaultCutSegmentLength = 500.0;

// The setting "SegmentLength", read now. A value that is not a number, not
// finite, zero or negative counts as the default.
double cutSegmentLength();

// One item per piece, in list order, its outline given by outlineOf.
CutOrderItems buildCutOrderItems(const QVector<void *> &pieces, const CutOrderOutline &outlineOf);
// One item per element of the list that is not null and is a shape, in list
// order, its outline given by outlineOf. Other elements give no item.
CutOrderItems buildCutOrderItems(const QList<CSVGElement *> &elements,
                                 const CutOrderOutline &outlineOf);
// The same with each shape's own outline: the largest flattened polygon of its
// outline path in document coordinates.
CutOrderItems buildCutOrderItems(const QList<CSVGElement *> &elements);

// The keys of the items in cut order; every key of the list appears once. A
// segment length of zero or one that is not finite counts as the default.
QVector<void *> orderForCutting(const CutOrderItems &items, double segmentLength);
// The same for items whose keys are elements.
QList<CSVGElement *> elementsInCutOrder(const CutOrderItems &items, double segmentLength);

// Appends the bands of the items not yet taken to bands; empty bands are never
// added. The band test of the centre mode starts at start.
void partitionCutBands(const CutOrderItems &items, CutOrderBands &bands, double start,
                       double segmentLength);

// The item, not yet in any band, with the smallest |x - left| + bottom; of equal
// scores the later one in the list. Null when every item is taken. The pointer
// points into items.
const CutOrderItem *nextCutSeed(const CutOrderItems &items, const CutOrderBands &bands, double x);

// Appends to band, in list order, the items not yet in bands (other than the
// seed) whose right edge is at most the seed's or that overlap it along x.
void growCutBand(const CutOrderItems &items, const CutOrderBands &bands, const CutOrderItem &seed,
                 CutOrderBand &band);

// Whether the narrower rectangle lies within the wider one along x, spans it,
// or covers at least half of its own width of it.
bool overlapsHorizontally(const QRectF &a, const QRectF &b);
