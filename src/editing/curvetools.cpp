// Two drawing-driven curve tools: pulling a straight outline segment into a
// curve, and mirrored copies of the selection across a drawn axis.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgdatarepair.h"
#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "document/writtenpathelements.h"
#include "editing/curvetools.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementshape.h"
#include "model/svgpathdata.h"
#include "model/svgpathwriting.h"
#include "model/svgrect.h"

#include <QLineF>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Whether element index of the path is an on-curve point (not a control point).
bool isVertex(const QPainterPath &path, int index)
{
    switch (path.elementAt(index).type) {
    case QPainterPath::MoveToElement:
    case QPainterPath::LineToElement:
        return true;
    case QPainterPath::CurveToElement:
        return false;
    case QPainterPath::CurveToDataElement:
        return index >= 2 && path.elementAt(index - 2).type == QPainterPath::CurveToElement;
    }
    return false;
}

// The index of the line-to element ending the straight segment from a to b;
// -1 when the outline has none.
int straightSegmentEnd(const QPainterPath &outline, const QPointF &a, const QPointF &b)
{
    for (int i = 0; i + 1 < outline.elementCount(); ++i) {
        const QPainterPath::Element next = outline.elementAt(i + 1);
        if (next.type == QPainterPath::LineToElement && QPointF(next) == b
            && QPointF(outline.elementAt(i)) == a && isVertex(outline, i)) {
            return i + 1;
        }
    }
    return -1;
}

// The outline as path data with the line-to element at curvedIndex replaced
// by the quadratic curve from its start through the pull point raised to a
// cubic: it leaves the start towards the pull point and reaches the end from it.
QString curvedPathData(const QPainterPath &outline, int curvedIndex, const QPointF &pull)
{
    CSVGPathData data;
    const int count = outline.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            if (i == curvedIndex) {
                const QPointF start = outline.elementAt(i - 1);
                const QPointF end = e;
                const QPointF c1 = (start + 2 * pull) / 3;
                const QPointF c2 = (end + 2 * pull) / 3;
                data.curveTo(c1.x(), c1.y(), c2.x(), c2.y(), end.x(), end.y());
            } else {
                data.lineTo(e.x, e.y);
            }
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element c2 = outline.elementAt(i + 1);
                const QPainterPath::Element end = outline.elementAt(i + 2);
                data.curveTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed by its curve-to
        }
    }
    if (outline.pointAtPercent(0.0) == outline.pointAtPercent(1.0))
        data.closePath();
    return data.pathData();
}

// The reflection across the line through the axis (whose ends differ).
QTransform reflectionAcross(const QLineF &axis)
{
    const double length = axis.length();
    const double ux = axis.dx() / length;
    const double uy = axis.dy() / length;
    const double m11 = ux * ux - uy * uy;
    const double m12 = 2 * ux * uy;
    const double m22 = -m11;
    const QPointF p = axis.p1();
    // The axis' points stay where they are.
    return QTransform(m11, m12, m12, m22, p.x() - (m11 * p.x() + m12 * p.y()),
                      p.y() - (m12 * p.x() + m22 * p.y()));
}

QString positionIdOf(const CSVGRegion &region)
{
    return region.source ? region.source->getAttribute(QStringLiteral("position_id")) : QString();
}

// The mirrored outline as the copy's path holds it. The outline is
// taken as the repair's path element would hold it (two-decimal path data),
// so the copy is the same as one made from the repaired element. Touches no
// element.
QPainterPath mirroredOutline(const QPainterPath &path, const QTransform &toDocument)
{
    const QPainterPath outline = toDocument.map(writtenPath(path));
    // The repair ran every closed outline one way round, and the reflection
    // turned each the other way: reversed, the copy runs as the repair leaves
    // outlines, which the knife's direction follows.
    const int count = outline.elementCount();
    const bool closed
        = count > 1 && QPointF(outline.elementAt(0)) == QPointF(outline.elementAt(count - 1));
    return closed ? outline.toReversed() : outline;
}

// Appends the made element to parent as a step of the undo step. The
// element was made by the document, which registered its id then.
CSVGElement *appendMade(CSVGDocument &doc, CSVGElement *parent, std::unique_ptr<CSVGElement> made,
                        CActionComposite &step)
{
    CSVGElement *added = made.get();
    parent->appendChild(made.release(), false, true);
    added->updateCTM(nullptr, false);
    step.add(std::make_unique<CActionAdd>(&doc, parent, added));
    return added;
}

} // namespace

void CurveTools::applySegmentCurve(CSVGDocument &doc, const QPainterPath &guide)
{
    doc.setContentChanged(true, false);
    if (guide.elementCount() != 3)
        return;
    const QPointF a = guide.elementAt(0);
    const QPointF pull = guide.elementAt(1);
    const QPointF b = guide.elementAt(2);

    for (CSVGElement *selected : doc.getSelection()) {
        for (CSVGElement *leaf : CSVGUtils::leafElements(selected)) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
            if (!shape)
                continue;
            const QPainterPath outline = shape->outlinePath();
            const int curvedIndex = straightSegmentEnd(outline, a, b);
            if (curvedIndex < 0)
                continue;

            CSVGElement *parent = leaf->parent();
            if (!parent)
                return; // nothing to put it in
            // The outline is in document coordinates: the path cancels
            // whatever matrix the new parent carries, which needs an inverse.
            CSVGMatrix toParent = parent->ctm();
            if (!toParent.invert())
                continue;
            std::unique_ptr<CSVGElement> path = doc.createElement(QStringLiteral("path"));
            doc.applyNewShapeStyle(path.get(), false);
            path->setAttribute(QStringLiteral("position_id"),
                               leaf->getAttribute(QStringLiteral("position_id")), true);
            path->setAttribute(QStringLiteral("d"), curvedPathData(outline, curvedIndex, pull),
                               true);
            if (!toParent.isIdentity())
                path->setAttribute(QStringLiteral("transform"), toParent.toString(), true);

            CSVGElement *added = path.get();
            parent->adoptChild(path.release(), true);
            added->updateCTM(nullptr, false);
            added->invalidateGeometryUpward();
            if (CSVGElementShape *addedShape = CSVGElementShape::fromElement(added))
                addedShape->updateGeometry();

            auto step = std::make_unique<CActionComposite>(&doc);
            step->add(std::make_unique<CActionAdd>(&doc, parent, added));
            step->add(std::make_unique<CActionDel>(&doc, leaf));
            parent->removeChild(leaf, true);
            doc.undoStack().push(std::move(step));

            doc.clearSelection();
            doc.selectElement(added, Qt::green);
            doc.markerSet().update(added, -1);
            doc.setContentChanged(true, true);
            return;
        }
    }
}

void CurveTools::mirrorCopy(CSVGDocument &doc, const QLineF &axis)
{
    if (axis.p1() == axis.p2())
        return; // no axis, no mirror image

    // The pieces as a copy takes them: in drawing order, tear lines and what
    // is no shape left out.
    QList<CSVGElement *> pieces = doc.getSelection();
    std::stable_sort(pieces.begin(), pieces.end(), &CSVGDocument::lessByZNumber);
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const CSVGElement *piece) {
                                    return piece->hasTearLine() || !piece->isShape();
                                }),
                 pieces.end());

    // The outlines a repair makes of the selection, as the knife cuts them
    // (clip paths applied): open ones stay open, and those whose ends meet
    // are joined here already; each outer outline with the outlines inside
    // it is one piece. Mirrored straight from there: the repaired elements
    // themselves would only be read back for their outlines.
    auto step = std::make_unique<CActionComposite>(&doc);
    CSVGElement *root = doc.getRootElement();
    QList<CSVGElement *> made;
    bool open = false;
    if (root && !pieces.isEmpty()) {
        // The paths that carry joined outlines never enter a tree: they are
        // made in a scratch document, which keeps the design's ids untouched.
        CSVGDocument scratch;
        scratch.setIdTracking(false);
        CSVGDataRepair repair(&scratch, pieces);
        repair.setClosePaths(false);
        CSVGRegionList outlines = repair.outlines(1000);
        open = repair.metOpenOutlines();
        const CSVGRegionList nested = CSVGUtils(&doc).nestedRegions(outlines);

        // The outlines are in the design's coordinates; the copies go into
        // the root, under its matrix.
        QTransform toDocument;
        const CSVGMatrix rootMatrix = root->ctm();
        if (!rootMatrix.isIdentity())
            toDocument = rootMatrix.toQTransform().inverted();
        toDocument *= reflectionAcross(axis);
        // The mirrored outlines' geometry is made first, on several threads;
        // the paths are made from it here, in the same order.
        std::vector<std::size_t> counts;
        const std::vector<const CSVGRegion *> order = CSVGUtils::pathOrder(nested, counts);
        // Each outline with outlines inside makes a group, each other counted
        // one a path: then the step is pushed, and the undone steps it drops
        // go first, so that the copies take the memory they held.
        bool makes = false;
        for (std::size_t r = 0; r < nested.size() && !makes; ++r)
            makes = !nested[r].children.empty() || counts[r] > 0;
        if (makes)
            doc.undoStack().dropUndone();
        std::vector<WrittenGeometry> geometries = writtenGeometries(
            int(order.size()),
            [&](int i) { return mirroredOutline(order[std::size_t(i)]->path, toDocument); });
        std::size_t next = 0;
        const auto nextPath = [&]() {
            const std::size_t i = next++;
            std::unique_ptr<CSVGElement> path
                = createWrittenPathElement(doc, std::move(geometries[i]));
            if (path)
                path->setAttribute(QStringLiteral("position_id"), positionIdOf(*order[i]), true);
            return path;
        };
        for (std::size_t r = 0; r < nested.size(); ++r) {
            const CSVGRegion &piece = nested[r];
            if (piece.children.empty()) {
                if (counts[r] == 0)
                    continue;
                if (std::unique_ptr<CSVGElement> mirrored = nextPath())
                    made.append(appendMade(doc, root, std::move(mirrored), *step));
                continue;
            }
            // The group takes the outer outline's "position_id".
            std::unique_ptr<CSVGElement> group = doc.createElement(QStringLiteral("g"));
            if (!group) {
                next += counts[r];
                continue;
            }
            CSVGElement *addedGroup = group.get();
            group->setAttribute(QStringLiteral("position_id"), positionIdOf(piece), true);
            group->updateCTM(nullptr, false);
            for (std::size_t k = 0; k < counts[r]; ++k) {
                if (std::unique_ptr<CSVGElement> path = nextPath())
                    appendMade(doc, addedGroup, std::move(path), *step);
            }
            root->adoptChild(group.release(), true);
            addedGroup->updateCTM(nullptr, false);
            step->add(std::make_unique<CActionAdd>(&doc, root, addedGroup));
            made.append(addedGroup);
        }
    }

    if (!made.isEmpty() && open) {
        // Open outlines go through the repair once more, in the same step:
        // ends that meet only once mirrored, at the join precision, are
        // joined, and each runs the way the repair turns it. Closed outlines
        // alone were grouped with the outlines inside them above and have
        // nothing to join: a second run would only make every copy again.
        CSVGDataRepair repair(&doc, made);
        repair.setClosePaths(false);
        if (std::unique_ptr<CActionComposite> joined = repair.repair(1000)) {
            if (!joined->isEmpty())
                step->add(std::move(joined));
        }
    }
    if (!made.isEmpty())
        doc.undoStack().push(std::move(step));
    doc.setContentChanged(true, false);
    ToolStateMachine::setTool(doc, Tool::Select);
}
