// The node tools of the state machine: picking marker handles and outline
// points with a rubber band, dragging the picked handles in the move-point
// tool, and growing a picked stretch of an outline outwards.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "editing/geometryroutines.h"
#include "editing/handleediting.h"
#include "editing/nodepicking.h"
#include "editing/toolstatemachine.h"
#include "geometry/clippergrid.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

#include <QLineF>
#include <QPainterPath>
#include <QSet>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMiterLimit = 2.0;
// In integer units: dense round joins, so that the nearest offset vertex is
// a good anchor for an outline vertex.
constexpr double kArcTolerance = 10.0;

// The outline grown by distance with round joins: the union of the offset
// polygons, each closed. Empty when nothing is left.
QPolygonF grownOutline(const QPolygonF &outline, double distance)
{
    ClipperLib::Paths solution;
    if (!ClipperGrid::offset(outline, distance, kMiterLimit, kArcTolerance, ClipperLib::jtRound,
                             ClipperLib::etClosedPolygon, solution))
        return {};
    QPolygonF united;
    for (const ClipperLib::Path &piece : solution) {
        if (!piece.empty())
            united = united.united(ClipperGrid::toClosedPolygon(piece));
    }
    return united;
}

// Maximal sequences of consecutive picked indexes; a stretch through the
// closing point is one run, its indexes past n - 1 counted on from n.
QVector<QVector<int>> pickedRuns(const QSet<int> &picked, int n)
{
    QVector<QVector<int>> runs;
    if (picked.size() >= n)
        return runs;
    QVector<int> current;
    for (int i = 0; i < n; ++i) {
        if (picked.contains(i)) {
            current.append(i);
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) {
        runs.append(current);
        if (picked.contains(0) && runs.size() > 1) {
            const QVector<int> first = runs.takeFirst();
            for (int index : first)
                runs.last().append(index + n);
        }
    }
    return runs;
}

// The stretch of the outline between picked runs replaced by the matching
// stretch of the grown outline.
class StretchSplicer
{
public:
    StretchSplicer(const QPolygonF &outline, const QPolygonF &grown, const QSet<int> &picked)
        : m_outline(outline), m_grown(grown), m_picked(picked)
    {
    }

    QPolygonF splice(const QVector<QVector<int>> &runs)
    {
        const int n = m_outline.size();
        int next = 0;
        for (const QVector<int> &run : runs) {
            const int r0 = run.constFirst();
            const int rk = run.constLast();
            for (int i = next; i < r0 && i < n; ++i) {
                if (!m_picked.contains(i))
                    add(m_outline.at(i));
            }
            next = rk;
            spliceRun(run);
        }
        for (int i = next; i < n; ++i)
            add(m_outline.at(i));
        if (!m_result.isEmpty())
            m_result.append(m_result.constFirst());
        return m_result;
    }

private:
    void spliceRun(const QVector<int> &run)
    {
        const int n = m_outline.size();
        const int q = m_grown.size();
        const int r0 = run.constFirst();
        const int rk = run.constLast();
        const QPointF a = m_outline.at(r0 % n);
        const QPointF b = m_outline.at(rk % n);
        const int l = nearest(a);
        const int m = nearest(b);

        // A long run may reach its end more quickly the other way round the
        // grown outline; its middle vertex tells which way it lies.
        bool backwards = false;
        if (run.size() >= 3) {
            const int t = nearest(m_outline.at(((r0 + rk) / 2) % n));
            for (int step = 1; step <= q; ++step) {
                const int k = (l + step) % q;
                if (k == t)
                    break;
                if (k == m) {
                    backwards = true;
                    break;
                }
            }
        }

        add(a);
        add(foot(a, l));
        if (m != l) {
            const int step = backwards ? q - 1 : 1;
            for (int k = (l + step) % q, guard = 0; k != m && guard < q; k = (k + step) % q, ++guard)
                add(m_grown.at(k));
        }
        add(foot(b, m));
        add(b);
    }

    // The index i (0 <= i <= q - 2) of the grown outline nearest to p, the
    // first on ties.
    int nearest(const QPointF &p) const
    {
        int best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int i = 0; i + 1 < m_grown.size(); ++i) {
            const double d = QLineF(m_grown.at(i), p).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }

    // The foot of the perpendicular from p on the line through grown[i] and
    // grown[i + 1], not limited to the segment.
    QPointF foot(const QPointF &p, int i) const
    {
        const QPointF s = m_grown.at(i);
        const QPointF d = m_grown.at(i + 1) - s;
        const double length2 = QPointF::dotProduct(d, d);
        if (length2 <= 0.0)
            return s;
        return s + d * (QPointF::dotProduct(p - s, d) / length2);
    }

    // Exact comparison: a point already in the result is not repeated.
    void add(const QPointF &p)
    {
        for (const QPointF &existing : qAsConst(m_result)) {
            if (existing.x() == p.x() && existing.y() == p.y())
                return;
        }
        m_result.append(p);
    }

    const QPolygonF &m_outline;
    const QPolygonF &m_grown;
    const QSet<int> &m_picked;
    QPolygonF m_result;
};

} // namespace

// --- Picking --------------------------------------------------------------------------------

QPainterPath NodePicking::pickNodes(CSVGDocument &doc, const QRectF &rect, bool shift)
{
    const CSVGRect band = CSVGRect::fromQRectF(rect.normalized());

    if (doc.currentTool() == Tool::DeleteFeature) {
        if (!doc.getRootElement())
            return {};
        const QList<CSVGElement *> children = doc.getRootElement()->childElements();
        if (!shift) {
            doc.markerSet().clearPickedHandles();
            for (CSVGElement *child : children) {
                if (child->isShape())
                    child->releaseGraphics();
            }
        }
        bool pickedAny = false;
        const CSVGDocument::RefreshBatch batch(&doc);
        for (CSVGElement *child : children) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(child);
            if (!shape)
                continue;
            const CSVGRect box = shape->bounds();
            if (!box.intersects(band) && !box.contains(band))
                continue;
            shape->pickPointsInRect(band);
            // A group holds no points of its own: its leaves keep them.
            if (!shape->pickedPoints().isEmpty()) {
                // Selecting a shape anew drops its cached picks: keep these.
                const QList<int> points = shape->pickedPoints();
                const QPainterPath region = shape->pickRegion();
                doc.selectElement(child, Qt::green);
                shape->pickedPoints() = points;
                shape->setPickRegion(region);
                pickedAny = true;
            }
        }
        if (pickedAny)
            doc.markerSet().pickHandlesInRect(band);
        return {};
    }

    CSVGElementShape *shape = nullptr;
    for (CSVGElement *element : doc.selectedElements()) {
        shape = CSVGElementShape::fromElement(element);
        if (shape)
            break;
    }
    if (!shape)
        return {};
    if (!shift) {
        shape->releaseGraphics();
        doc.markerSet().clearPickedHandles();
    }
    doc.markerSet().pickHandlesInRect(band);
    const QVector<CSVGHandle> picked = doc.markerSet().pickedHandles();
    if (picked.size() == 1 && doc.currentTool() == Tool::MovePoint) {
        // Shows the curve arms of the one picked node.
        const QList<CSVGElement *> leaves = CSVGUtils::leafElements(shape);
        for (CSVGElement *leaf : leaves)
            doc.markerSet().update(leaf, picked.constFirst().index);
    }
    shape->pickPointsInRect(band);
    return {};
}

// --- Node drag (move point) -----------------------------------------------------------------

void NodePicking::dragNodes(CSVGDocument &doc, const QPointF &point, bool ctrl)
{
    // The first moving step opens the drag's one undo step; the release
    // closes it.
    HandleEditing::beginHandleEdit(doc);
    QVector<CSVGHandle> handles = doc.markerSet().pickedHandles();
    QPointF delta;
    if (!handles.isEmpty()) {
        delta = point - doc.pointerGesture().lastPoint;
    } else {
        if (!doc.hotHandle().element)
            return;
        handles.append(doc.hotHandle());
        delta = point - doc.pointerGesture().pressPoint;
    }
    for (const CSVGHandle &handle : qAsConst(handles))
        HandleEditing::moveHandle(doc, handle.position + delta, handle, ctrl);
}

// --- Partial expand (tool 23) -------------------------------------------------------------------

void NodePicking::partialExpand(CSVGDocument &doc, const QPainterPath &, double distance)
{
    const auto finish = [&doc]() {
        doc.emitChanged();
        doc.setContentChanged(true, false);
        ToolStateMachine::setTool(doc, Tool::Select);
        doc.setMarkerRefresh(true);
    };
    if (doc.getSelection().isEmpty()) {
        finish();
        return;
    }

    CSVGElement *target = doc.getSelection().constFirst();
    const QList<CSVGElement *> leaves = CSVGUtils::leafElements(target);
    for (CSVGElement *leaf : leaves) {
        const CSVGElementShape *leafShape = CSVGElementShape::fromElement(leaf);
        if (leafShape && !leafShape->pickedPoints().isEmpty()) {
            target = leaf;
            break;
        }
    }
    CSVGElementShape *shape = CSVGElementShape::fromElement(target);
    CSVGElement *parent = target->parent();
    // The outline is taken in document coordinates: the new path cancels the
    // parent's matrix, which needs an inverse.
    CSVGMatrix toParent = parent ? parent->ctm() : CSVGMatrix();
    if (!shape || shape->pickedPoints().isEmpty() || !parent || !toParent.invert()) {
        ToolStateMachine::setTool(doc, Tool::Select);
        return;
    }

    QPolygonF outline = pathToPolygon(shape->outlinePath());
    QPolygonF grown = grownOutline(outline, distance);
    // An offset that leaves nothing changes nothing.
    if (grown.size() < 2) {
        ToolStateMachine::setTool(doc, Tool::Select);
        return;
    }
    if (outline.size() > 1 && outline.constFirst() == outline.constLast())
        outline.removeLast();
    const int n = outline.size();
    QSet<int> picked;
    for (int index : shape->pickedPoints()) {
        if (index >= 0 && index < n)
            picked.insert(index);
    }

    const QVector<QVector<int>> runs = pickedRuns(picked, n);
    if (!runs.isEmpty()) {
        if (isNegativeArea(grown) != isNegativeArea(outline))
            std::reverse(grown.begin(), grown.end());
        grown = StretchSplicer(outline, grown, picked).splice(runs);
    }

    std::unique_ptr<CSVGElement> created = doc.createElement(QStringLiteral("path"));
    auto *path = qobject_cast<CSVGElementPath *>(created.get());
    if (!path) {
        ToolStateMachine::setTool(doc, Tool::Select);
        return;
    }
    doc.applyNewShapeStyle(path, true);
    path->setAttribute(QStringLiteral("position_id"), target->getAttribute(QStringLiteral("position_id")),
                       true);
    if (!grown.isEmpty()) {
        path->moveTo(grown.constFirst().x(), grown.constFirst().y());
        for (int i = 1; i < grown.size(); ++i)
            path->lineTo(grown.at(i).x(), grown.at(i).y());
    }
    path->setAttribute(QStringLiteral("d"), path->pathData(), true);

    auto *composite = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    doc.clearSelection();
    path->setAttribute(QStringLiteral("transform"), toParent.toString(), true);
    if (!parent->adoptChild(path, true)) {
        doc.undoStack().dropLast();
        ToolStateMachine::setTool(doc, Tool::Select);
        return;
    }
    created.release(); // the parent owns it now
    path->updateCTM(parent, true);
    path->invalidateGeometryUpward();
    composite->add(std::make_unique<CActionAdd>(&doc, parent, path));
    composite->add(std::make_unique<CActionDel>(&doc, target));
    target->detach(true); // the deletion action keeps it for undo

    finish();
}
