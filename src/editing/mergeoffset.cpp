// Merge and offset: selected pieces replaced by new "path" outlines computed
// on the polygon library, each command one undo step.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "editing/svgshapeboolean.h"
#include "geometry/pathpolygons.h"
#include "model/svgelementshape.h"
#include "model/svgpathdata.h"

#include <QPolygonF>

#include <vector>

namespace {

// Straight segments through the points; the last point repeats the first, so
// the outline closes without a close command.
QString polygonPathData(const QPolygonF &polygon)
{
    CSVGPathData data;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF &p = polygon.at(i);
        if (i == 0)
            data.moveTo(p.x(), p.y());
        else
            data.lineTo(p.x(), p.y());
    }
    return data.pathData();
}

} // namespace

void CSVGDocument::mergeShapes()
{
    if (m_selection.size() < 2)
        return;
    const QList<CSVGElement *> selection = m_selection;
    QList<CSVGElement *> united;
    CSVGShapeBoolean(this).unite(united, selection, true);

    CActionComposite *composite = m_undoStack.push(std::make_unique<CActionComposite>(this));
    for (CSVGElement *path : qAsConst(united))
        composite->add(std::make_unique<CActionAdd>(this, m_root, path));
    for (CSVGElement *element : selection) {
        if (!element->parent())
            continue;
        composite->add(std::make_unique<CActionDel>(this, element));
        element->detach(true);
    }
    m_contentChanged = true;
    clearSelection();
}

void CSVGDocument::offsetSelection(double delta, double roundPrecision,
                                   ClipperLib::JoinType joinType, ClipperLib::EndType endType)
{
    if (m_selection.isEmpty())
        return;
    CActionComposite *composite = m_undoStack.push(std::make_unique<CActionComposite>(this));
    const QList<CSVGElement *> selection = m_selection;
    for (CSVGElement *element : selection) {
        // The leaf with the largest box is the outline an offset replaces.
        CSVGElementShape *shape = CSVGUtils::largestLeaf(element, CSVGUtils::FlatLeaves::Excluded);
        CSVGElement *parent = shape ? shape->parent() : nullptr;
        if (!parent)
            continue;
        // The outline is in document coordinates; inside a transformed
        // parent the path takes the inverse of the parent's matrix so that it
        // stays where it was computed. A parent that flattens the plane has
        // none: the piece stays as it is.
        CSVGMatrix toParent = parent->ctm();
        if (!toParent.invert())
            continue;
        const std::vector<QPolygonF> polygons
            = shape->offsetPolygons(delta, roundPrecision, joinType, endType);
        if (polygons.empty())
            continue;

        std::unique_ptr<CSVGElement> made = createElement(QStringLiteral("path"));
        if (!made)
            continue;
        CSVGElement *path = made.get();
        applyNewShapeStyle(path, true);
        const QString positionId = QStringLiteral("position_id");
        path->setAttribute(positionId, shape->getAttribute(positionId), true);
        path->setAttribute(QStringLiteral("d"), polygonPathData(*largestPolygon(polygons)), true);

        if (parent->tagId() == CSVGElementTag::G || !toParent.isIdentity())
            path->setAttribute(QStringLiteral("transform"), toParent.toString(), true);

        if (!parent->appendChild(path, true, true))
            continue;
        made.release();
        path->updateCTM(nullptr, true);
        path->invalidateGeometryUpward();
        composite->add(std::make_unique<CActionAdd>(this, parent, path));
        composite->add(std::make_unique<CActionDel>(this, shape));
        shape->detach(true);
    }
    if (composite->count() == 0)
        m_undoStack.dropLast(); // nothing was offset: no empty step
    emitChanged();
    m_markerRefresh = true;
    m_contentChanged = true;
    clearSelection();
}
