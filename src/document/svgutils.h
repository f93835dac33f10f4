#pragma once

#include "document/svgregion.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTransform>

class CSVGDocument;
class CSVGElement;
class CSVGElementShape;

// Outline regions of elements and elements made from them, and the flattening
// of painter paths with the user's setting. The regions' geometry (areas,
// order, containment tree) is in geometry/outlineregion.h.
// Bound to one document (not owned); callers build it on the stack for one
// operation.
class CSVGUtils : public QObject
{
    Q_OBJECT

public:
    explicit CSVGUtils(CSVGDocument *document);
    ~CSVGUtils() override;

    CSVGDocument *document() const { return m_document; }

    // --- Regions -------------------------------------------------------------
    // One region per subpath of a path already in document coordinates, in
    // subpath order, each turned to run with a non-negative signed area; a
    // subpath that is a lone move gives none. area stays 0, children empty.
    static CSVGRegionList pathRegions(CSVGElement *element, const QPainterPath &path);
    // As above, cubics flattened within threshold millimetres to tell how a
    // subpath runs; reads no setting and no element, so any thread may call it.
    static CSVGRegionList pathRegions(CSVGElement *element, const QPainterPath &path,
                                      double threshold);
    // The regions of the element's own painter path mapped through its matrix
    // (geometry updated first); none for an element that is not a shape.
    static CSVGRegionList elementRegions(CSVGElement *element);
    // Appends the regions of the element (unless it is a "text", whose runs
    // hold the outlines) and then, in child order, those of its shape
    // descendants. Containers have no outline of their own.
    static void collectRegions(CSVGElement *element, CSVGRegionList &regions);
    // elementRegions() as the knife cuts them: limited by the clip paths of
    // the element and of the elements it lies in (shownOutline), so that an
    // outline made from them cuts what the element cut.
    static CSVGRegionList cutRegions(CSVGElement *element);
    // collectRegions() with cutRegions() for each element.
    static void collectCutRegions(CSVGElement *element, CSVGRegionList &regions);
    // collectCutRegions() of each element, in the order given. The elements
    // are read on the calling thread; their outlines are limited and split on
    // several threads, which wait for each other before this returns.
    static std::vector<CSVGRegionList>
    collectCutRegions(const std::vector<CSVGElement *> &elements);

    // --- Regions back into elements (use the document) ---------------------------
    // Sorts the regions, drops those of direct children of the root below the
    // setting "NestingMinArea", nests the rest and makes one element per
    // outermost region, in that order: a "g" (already appended to the root)
    // for a region with regions inside it, otherwise a detached "path" that
    // the caller owns; a root region that only goes out along a line and back
    // (three path elements, start equal to end) is dropped. Paths and groups
    // take the "position_id" of their region's element. The list is empty
    // afterwards.
    QList<CSVGElement *> regionsToPaths(CSVGRegionList &regions);
    // The first steps of regionsToPaths alone: the regions sorted, those of
    // direct children of the root below "NestingMinArea" dropped and the rest
    // nested. Returns the outermost regions, each with the regions inside it;
    // the list is empty afterwards.
    CSVGRegionList nestedRegions(CSVGRegionList &regions) const;
    // A "g" appended to the root, holding one "path" per region of the
    // subtree, each after the regions nested in it, so the outer outline
    // comes last. Without a root nothing is made and the region's own element
    // is returned.
    CSVGElement *regionToGroup(const CSVGRegion &region);
    // The regions whose paths regionsToPaths makes of the outermost regions,
    // in the order it makes them: a root with regions inside it gives its
    // subtree, each region after those nested in it; any other root gives
    // itself, unless it only goes out along a line and back. counts receives
    // how many each root gave.
    static std::vector<const CSVGRegion *> pathOrder(const CSVGRegionList &roots,
                                                     std::vector<std::size_t> &counts);

    // --- Separate parts ------------------------------------------------------------
    // Whether the "g" holds two or more outer outlines that come from
    // different elements; outer receives those elements in ascending area.
    // False, with outer empty, for a null element or document, an element
    // that is not a "g", fewer than two outlines, one outer outline, or outer
    // outlines of which one has no element or two share one.
    static bool separateParts(CSVGElement *element, CSVGDocument *document,
                              QList<CSVGElement *> &outer);
    static bool hasSeparateParts(CSVGElement *element, CSVGDocument *document);

    // --- Elements ---------------------------------------------------------------
    // The childless descendants that are drawable (isShape), depth first in
    // child order: an element with children gives its children's leaves, a
    // childless one itself when it is drawable. A null element gives none.
    static QList<CSVGElement *> leafElements(CSVGElement *element);
    // Whether a leaf whose own box has no area may be the largest leaf.
    enum class FlatLeaves { Excluded, Included };
    // The leaf (leafElements) with the largest own box, width times height,
    // the first of equals; the element itself, as a shape, when it has no
    // leaves. With flat leaves excluded a leaf without area never wins;
    // included, the first leaf wins when none has an area. Null when no
    // leaf qualifies or the element is no shape.
    static CSVGElementShape *largestLeaf(CSVGElement *element, FlatLeaves flat);

    // --- Painter paths ---------------------------------------------------------
    // One polygon per subpath of at least two points, mapped through transform,
    // in subpath order. Cubics are flattened with the setting
    // "BezierFlatteningThreshold", read anew on every call.
    static QList<QPolygonF> pathToPolygons(const QPainterPath &path, const QTransform &transform);
    // Millimetres a flattened cubic may stray: the setting
    // "BezierFlatteningThreshold", read anew on every call.
    static double flatteningThreshold();

    // --- Text ----------------------------------------------------------------
    // Replaces the first occurrence of from, searching from the start each
    // time, until none is left. An empty from leaves the text as it is; a to
    // that contains from replaces the occurrences of the original text once.
    static QString replaceAll(QString text, const QString &from, const QString &to);

private:
    CSVGDocument *m_document;
};
