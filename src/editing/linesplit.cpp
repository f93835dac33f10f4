// The split tool's cut: the first selected shape is cut along the drawn line
// into pieces that take its place, as one undo step.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "editing/svgshapeboolean.h"

#include <QLineF>
#include <QPainterPath>

void CSVGDocument::splitShape(const QLineF &line)
{
    CSVGElement *shape = firstSelected();
    if (!shape || !shape->isShape())
        return;
    QPainterPath cut;
    cut.moveTo(line.p1());
    cut.lineTo(line.p2());
    QList<CSVGElement *> pieces;
    CSVGShapeBoolean(this).splitByLine(pieces, shape, cut, true);
    // A cut that leaves nothing keeps the shape and records nothing.
    if (pieces.isEmpty())
        return;

    CActionComposite *composite = m_undoStack.push(std::make_unique<CActionComposite>(this));
    for (CSVGElement *piece : qAsConst(pieces))
        composite->add(std::make_unique<CActionAdd>(this, m_root, piece));
    // The shape leaves the tree, so it must not stay selected.
    unselectElement(shape);
    composite->add(std::make_unique<CActionDel>(this, shape));
    shape->detach(true);
    emitChanged();
    m_contentChanged = true;
    setTool(Tool::Select);
}
