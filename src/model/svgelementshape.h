#pragma once

#include "model/svgelementstyleable.h"
#include "model/svgpaintvalues.h"
#include "model/svgrect.h"

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <clipper.hpp>

#include <memory>
#include <vector>

class CSVGFrozenShape;
class ClipRegion;
class QPainter;

// Base of every drawable element: paths, polylines and polygons, the basic
// shapes, images, text and its parts, the root "svg", groups, "use" and
// "clipPath" (which answers false to isShape but keeps the geometry).
//
// Geometry is cached lazily: a subclass builds its painter path (own,
// untransformed coordinates) in updateGeometry() while the geometry-dirty flag
// is set, and its local bounds in buildPath(). Whoever changes geometry marks
// it dirty (invalidateGeometry, or invalidateGeometryUpward so that the
// containers' bounds follow); every reader here goes through updateGeometry()
// first, so the cache is rebuilt at most once per change. The views in
// document coordinates (millimetres): outlinePath(), bounds() and
// offsetPolygons(); they are computed afresh on every call, except the box
// of a drawn piece's outline, which is kept until its geometry or CTM changes.
//
// The shape also carries the point picks of the node tools: the indices of
// picked outline points and the region they were picked in, filled by
// pickPointsInRect() and cleared by releaseGraphics().
class CSVGElementShape : public CSVGElementStyleable
{
    Q_OBJECT

public:
    CSVGElementShape(CSVGDocument *document, const QString &tagName, quint16 tagId);
    ~CSVGElementShape() override;

    // The element as a shape when it answers isShape() and derives from this
    // class; null otherwise.
    static CSVGElementShape *fromElement(CSVGElement *element);
    static const CSVGElementShape *fromElement(const CSVGElement *element);
    // The area of the element's box, for putting pieces in order of size; -1
    // for an element that is not a shape or whose box has no area as a
    // number, so that those come first.
    static double boundsArea(CSVGElement *element);

    // --- Overrides of the element base ------------------------------------------
    // A "g" passes the call to its shape children and keeps its own picks;
    // any other shape forgets its picked points and pick region.
    void releaseGraphics() override;
    void prefetchForDeletion() const override;
    bool isShape() const override;
    CSVGElementShape *asShape() override { return this; }
    const CSVGElementShape *asShape() const override { return this; }
    // A path item holding a copy of the painter path (geometry updated first).
    std::unique_ptr<QGraphicsItem> createGraphicsItem() override;
    // Whether bounds() lie inside the clip, edges included.
    bool liesInsideClip(const CSVGRect &clip) override;

    // --- Virtual operations of shapes ---------------------------------------------
    // Whether the point (document coordinates) hits the shape; id receives
    // the id of the element hit. The base answers false.
    virtual bool hitTest(const QPointF &point, QString &id);
    // Whether a corner of the local bounds mapped through the CTM lies in the
    // rectangle (edges included). Uses the local bounds as they are, without
    // an update. The document's root answers false.
    virtual bool intersectsRect(const CSVGRect &rect);
    // Base part: buildPath(), then, when the geometry was dirty, the outline
    // copy that painting strokes; clears the dirty flag. Element classes
    // rebuild their painter path first when dirty and then call this.
    virtual void updateGeometry();
    // Marks the geometry dirty and updates it at once.
    virtual void invalidateGeometry();
    // The outline (largest flattened polygon of outlinePath) offset by delta
    // millimetres (positive outward) on Clipper's integer grid of 0.1 µm.
    // Each result polygon is closed and simplified; empty when the outline is
    // empty or the offset leaves nothing.
    virtual std::vector<QPolygonF> offsetPolygons(double delta, double arcTolerance,
                                                  ClipperLib::JoinType joinType,
                                                  ClipperLib::EndType endType);
    // The local bounds of a container: the union of its shape children's local
    // boxes in its own coordinates, empty boxes skipped. A childless element
    // keeps its bounds. Element classes replace it with their own bounds.
    virtual void buildPath();

    // How finely curves are flattened where a clip's border crosses them, in
    // millimetres.
    static constexpr double ClipTolerance = 0.01;

    // --- Geometry -----------------------------------------------------------------
    // The painter path in own coordinates (geometry updated first).
    const QPainterPath &path();
    // Bounds of the painter path in own coordinates (geometry updated first).
    CSVGRect localBounds();
    // The painter path mapped through the CTM, followed by the outlines of
    // the shape children (each through its own CTM): document coordinates.
    QPainterPath outlinePath();
    // The same outline as it is drawn (shownOutline), in the coordinates
    // frame maps this element's own coordinates into: each drawn descendant
    // through its own "transform" after frame (the stored matrices are not
    // read), limited by the clip paths this element and its descendants name
    // (not those of its ancestors: a copy shows it elsewhere), curves that a
    // clip's border crosses flattened to within tolerance (units of frame).
    // Added to out; budget counts the path elements still allowed and false
    // is returned, with out incomplete, when it runs out.
    bool outlineIn(const CSVGMatrix &frame, QPainterPath &out, qint64 &budget,
                   double tolerance = ClipTolerance);
    // Whether the element's own painter path already holds its children's
    // outlines (a text's and a tspan's hold their runs' glyphs).
    bool pathHoldsChildren() const;
    // The exact box of outlinePath() (curve extremes, not control points);
    // for an element without an outline the local bounds mapped through the CTM.
    CSVGRect bounds();
    // The exact box of outlinePath() into box, false when that outline is
    // empty. A container's box is the union of its children's, so no joined
    // outline is built.
    bool outlineBox(QRectF &box);
    // pathToPolygon(outlinePath()), a container's taken from its children's
    // without joining their outlines.
    QPolygonF largestOutlinePolygon();
    // The same, each shape's polygon kept in known and taken from there: a
    // caller that asks for a container and then for its children flattens
    // every outline once.
    using OutlinePolygons = QHash<const CSVGElement *, QPolygonF>;
    QPolygonF largestOutlinePolygon(OutlinePolygons &known);
    // The outline stroked by painting: the painter path as of the last update
    // that found the geometry dirty.
    const QPainterPath &drawnOutline() const { return m_drawnOutline; }

    // --- What is drawn and cut (svgelementshown.cpp) -------------------------------------
    // The canvas draws and the cut road cuts by these answers alone, so that
    // what the operator sees is what the blade cuts.
    //
    // How the element's own style shows it: "display:none" takes it out of
    // the drawing and of a text's flow (Absent), "visibility:hidden" keeps
    // its place but draws nothing (Invisible). Only its own declarations
    // count (attributes, "style", class rules): its ancestors decide for
    // themselves, and a copy shows it wherever its use stands.
    enum class OwnDisplay { Shown, Invisible, Absent };
    OwnDisplay ownDisplay();
    // The child as a shape drawn as part of this element, or null. A
    // container ("g", "svg", "a", "switch", "symbol") draws its shape
    // children but a "symbol", which shows only as a copy; a text and the
    // runs in it draw their runs, tspans, links and text paths; nothing else
    // draws a child (a shape inside a rectangle, a text inside a text). A
    // child its own "display" takes out is not drawn, nor a run its own
    // style hides; any other child but a container is not drawn when its
    // visibility, its own or inherited, hides it (isHidden): a container is
    // drawn for what it holds, whose visibility may undo its own.
    CSVGElementShape *drawnChild(CSVGElement *child);
    // The region the clip paths of this element and of the elements it is
    // drawn inside limit it to, in document millimetres; false when none
    // does. A clip path named by the runs of a text does not count. A nested
    // viewport clips like a clip path.
    bool clipRegion(ClipRegion &region);
    // The region of the clip path the element itself names (and, for a
    // nested viewport, its rectangle), placed by frame (its own coordinates
    // into the frame's); false when it names none. A clip path in units of
    // the element's box measures userBox (own coordinates), else its local
    // bounds.
    bool ownClipRegion(const CSVGMatrix &frame, double tolerance, ClipRegion &region,
                       const CSVGRect *userBox = nullptr);
    // outlinePath() as it is drawn and cut: limited by every clip path that
    // applies to the element or to a drawn descendant. The outline limited
    // by a clip is flattened where the clip's border crosses it; outlinePath()
    // itself when no clip applies.
    QPainterPath shownOutline();
    // The element's part of these answers, frozen for another thread: its
    // own painter path (shared) and matrix, whether its parent draws it and
    // its style hides it, and its shown outline where a clip applies. The
    // geometry is brought up to date first.
    CSVGFrozenShape freeze();

    // The computed-style entry of the attribute; empty when absent.
    QString styleValue(const QString &name);
    // What its painting refers to other elements by, as it is now.
    CSVGPaintValues paintValues();

    // --- Transformations ------------------------------------------------------------
    // Scales about the centre of bounds() by rewriting "transform" from the CTM
    // (meant for top-level pieces, whose parent matrix is the identity).
    void scale(double sx, double sy);
    // Scales so that bounds() become width x height millimetres. An axis whose
    // current size is (nearly) zero keeps its scale.
    void resize(int width, int height);

    // --- Point picking ----------------------------------------------------------------
    // A "g" passes the rectangle to its shape children, then emits changed().
    // Any other shape adds the rectangle to its pick region and picks every
    // outline point inside it (edges included) not picked yet, then emits
    // changed(); an empty outline changes nothing. Returns an empty path.
    QPainterPath pickPointsInRect(const CSVGRect &rect);
    // Indices into pathToPolygon(outlinePath()) without its closing point, in
    // pick order.
    const QList<int> &pickedPoints() const { return m_pickedPoints; }
    QList<int> &pickedPoints()
    {
        setPicksMayBeHeld(true);
        return m_pickedPoints;
    }
    // Union of the rubber bands points were picked with, document coordinates.
    const QPainterPath &pickRegion() const { return m_pickRegion; }
    void setPickRegion(const QPainterPath &region)
    {
        setPicksMayBeHeld(true);
        m_pickRegion = region;
    }
    // The pick region with those of every shape descendant added, depth first.
    QPainterPath fullPickRegion() const;

    // --- Painting (svgelementshapepaint.cpp) ------------------------------------------
    // Draws the element for the cutter's operator: the outline in its state
    // colour, the position fill and label, and on screen the point and
    // open-end marks. matrix is put in front of the CTM. Nothing when its
    // parent does not draw it (drawnChild) or its style hides it.
    void paint(QPainter &painter, const CSVGMatrix &matrix, bool selected, bool overlapping,
               bool screen, bool inner);
    // Draws a shape frozen for another thread (freeze(), a shape that paints
    // no children) as paint() draws its element on a page that shows no
    // position colours or names, neither selected nor overlapping nor on
    // screen: the outline (limited by its clips), a picture's bitmap.
    static void paintFrozen(QPainter &painter, const CSVGFrozenShape &shape,
                            const CSVGMatrix &matrix);
    // Whether the style hides the element and everything in it: "display"
    // none (its own or an ancestor's), or for anything but a container a
    // visibility of hidden or collapse (which a container's children may
    // undo).
    bool isHidden();
    // Whether paint() draws nothing of its own but its shape children (a
    // group, a link, a nested "svg", a switch, a symbol, a text).
    bool isPaintContainer() const;
    // The drawn children (drawnChild) in the order paint() draws them: the
    // largest box first, so that small pieces lie on top of big ones (ties
    // keep the tree order). All but the first are drawn as inner pieces.
    std::vector<CSVGElementShape *> childrenInPaintOrder();

    // Scene rectangle of the position label last painted; empty until then.
    QRectF labelRect() const { return m_labelRect; }
    void setLabelRect(const QRectF &rect) { m_labelRect = rect; }

protected:
    // The styleable names plus "transform".
    void addAttributeNames(CSVGNameSet &names) const override;
    // A shape's own cache always follows its fields, so that a hit test or a
    // bounds query never reads the previous outline; the containers learn of
    // it only with notify.
    void fieldChanged(bool notify) override;
    // The cached painter path and local bounds as they are (no update), for
    // the element classes that build them.
    QPainterPath &cachedPath() { return m_path; }
    const QPainterPath &cachedPath() const { return m_path; }
    const CSVGRect &cachedLocalBounds() const { return m_localBounds; }
    void setLocalBounds(const CSVGRect &bounds) { m_localBounds = bounds; }

private:
    // Adds the outline of this element and of its drawn descendants to out,
    // limited to region (null: no limit) and to the clip paths they name.
    // With a frame each is placed as outlineIn places it; without one, by
    // its stored matrix as outlinePath() places it. False when budget runs
    // out.
    bool appendShown(const CSVGMatrix *frame, const ClipRegion *region, QPainterPath &out,
                     qint64 &budget, double tolerance);
    // Whether the element or a drawn descendant names a clip path.
    bool namesClipInside();
    // The outline limited by the clip paths it and its drawn descendants
    // name, and by above (the region of the elements it lies in; null: none).
    QPainterPath limitedOutline(const ClipRegion *above);

    // Whether outlinePath() is just the children's outlines one after the
    // other (a container with no outline of its own); updates the geometry.
    bool outlineIsUnion();
    // Whether the outline's box depends on nothing but the own painter path
    // and the CTM: the drawn kinds without shape children.
    bool hasOwnBoxOnly() const;

    // The box of outlinePath() as last measured, with the CTM it was
    // measured under: canvas, selection and content boxes ask for it again
    // and again, and measuring maps the whole outline. Dropped whenever the
    // geometry is rebuilt; a CTM that differs by a translation only moves it.
    struct OutlineBoxCache
    {
        bool valid = false;
        bool present = false;
        QRectF box;
        double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
    };
    OutlineBoxCache m_boxCache;

    CSVGRect m_localBounds;
    QPainterPath m_path;
    QList<int> m_pickedPoints;
    QPainterPath m_pickRegion;
    QRectF m_labelRect;
    QPainterPath m_drawnOutline;
};

// The largest flattened polygon of the path (curves flattened with the setting
// "BezierFlatteningThreshold"): the one whose bounding box has the largest
// width x height, the first one on a tie. Empty for a path without polygons.
QPolygonF pathToPolygon(const QPainterPath &path);
