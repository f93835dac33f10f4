#pragma once

#include "editing/svgregion.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTransform>

class CSVGDocument;
class CSVGElement;

// Geometry shared by the editing operations: outline regions, their order by
// area and their containment tree, and the flattening of painter paths.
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
    // Half the shoelace sum over the polygon, each point against the one before
    // it (the last before the first): positive when it runs clockwise on screen.
    static double signedArea(const QPolygonF &polygon);
    // The absolute area of a path's fill polygon.
    static double regionArea(const QPainterPath &path);
    // Sets every region's area and sorts the list by area, smallest first;
    // equal areas keep their order.
    static void sortRegions(CSVGRegionList &regions);
    // Nests a list sorted by ascending area into its containment tree: each
    // region goes into the first larger region whose path contains it, that is
    // its smallest container. Returns the outermost regions in ascending area;
    // the input list is left empty.
    static CSVGRegionList buildRegionTree(CSVGRegionList &regions);

    // --- Elements ---------------------------------------------------------------
    // The childless descendants that are drawable (isShape), depth first in
    // child order: an element with children gives its children's leaves, a
    // childless one itself when it is drawable. A null element gives none.
    static QList<CSVGElement *> leafElements(CSVGElement *element);

    // --- Painter paths ---------------------------------------------------------
    // One polygon per subpath of at least two points, mapped through transform,
    // in subpath order. Cubics are flattened with the setting
    // "BezierFlatteningThreshold", read anew on every call.
    static QList<QPolygonF> pathToPolygons(const QPainterPath &path, const QTransform &transform);

    // --- Text ----------------------------------------------------------------
    // Replaces the first occurrence of from, searching from the start each
    // time, until none is left. An empty from leaves the text as it is; a to
    // that contains from replaces the occurrences of the original text once.
    static QString replaceAll(QString text, const QString &from, const QString &to);

private:
    static QList<QPolygonF> flatten(const QPainterPath &path, const QTransform &transform,
                                    double threshold);
    static double flatteningThreshold();

    CSVGDocument *m_document;
};
