// Merge and offset: selected pieces replaced by new "path" outlines computed
// on the polygon library, each command one undo step.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "document/svgutils.h"
#include "editing/mergeoffset.h"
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

void MergeOffset::mergeShapes(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    const QList<CSVGElement *> selection = doc.getSelection();
    QList<CSVGElement *> united;
    CSVGShapeBoolean(&doc).unite(united, selection, true);

    CActionComposite *composite = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    for (CSVGElement *path : qAsConst(united))
        composite->add(std::make_unique<CActionAdd>(&doc, doc.getRootElement(), path));
    for (CSVGElement *element : selection) {
        if (!element->parent())
            continue;
        composite->add(std::make_unique<CActionDel>(&doc, element));
        element->detach(true);
    }
    doc.setContentChanged(true, false);
    doc.clearSelection();
}

void MergeOffset::offsetSelection(CSVGDocument &doc, double delta, double roundPrecision,
                                  ClipperLib::JoinType joinType, ClipperLib::EndType endType)
{
    if (doc.getSelection().isEmpty())
        return;
    CActionComposite *composite = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    const QList<CSVGElement *> selection = doc.getSelection();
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

        std::unique_ptr<CSVGElement> made = doc.createElement(QStringLiteral("path"));
        if (!made)
            continue;
        CSVGElement *path = made.get();
        doc.applyNewShapeStyle(path, true);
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
        composite->add(std::make_unique<CActionAdd>(&doc, parent, path));
        composite->add(std::make_unique<CActionDel>(&doc, shape));
        shape->detach(true);
    }
    if (composite->count() == 0)
        doc.undoStack().dropLast(); // nothing was offset: no empty step
    doc.emitChanged();
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
    doc.clearSelection();
}
