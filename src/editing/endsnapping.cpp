// Snapping a pen point onto the loose end of an open outline, so that a new
// stroke continues an existing one.

#include "document/svgdocument.h"

#include "document/svgutils.h"
#include "editing/endsnapping.h"
#include "model/svgelementshape.h"

#include <QLineF>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcEndSnapping, "zorbix.editing.snap")

// The ancestor just below the root (the element itself at the top level).
CSVGElement *topLevelAncestor(CSVGElement *element, const CSVGElement *root)
{
    while (element->parent() && element->parent() != root)
        element = element->parent();
    return element;
}

} // namespace

CSVGElement *EndSnapping::findOpenPathEnd(CSVGDocument &doc, QPointF &point)
{
    qCDebug(lcEndSnapping) << "begin CheckIntersection ";
    CSVGElement *root = doc.getRootElement();
    if (!root)
        return nullptr;
    const QList<CSVGElement *> leaves = CSVGUtils::leafElements(root);
    for (CSVGElement *leaf : leaves) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
        if (!shape)
            continue;
        const QPainterPath outline = shape->outlinePath();
        // The box comes first: an end outside it never snaps.
        if (!shape->bounds().containsPoint(point) || outline.isEmpty())
            continue;
        const QPointF start = outline.pointAtPercent(0.0);
        const QPointF end = outline.pointAtPercent(1.0);
        if (start == end)
            continue; // closed
        if (QLineF(point, start).length() < doc.snapDistance())
            point = start;
        else if (QLineF(point, end).length() < doc.snapDistance())
            point = end;
        else
            continue;
        return topLevelAncestor(leaf, root);
    }
    return nullptr;
}
