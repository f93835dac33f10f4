// The split tool's cut: the first selected shape is cut along the drawn line
// into pieces that take its place, as one undo step.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "editing/linesplit.h"
#include "editing/svgshapeboolean.h"
#include "editing/toolstatemachine.h"

#include <QLineF>
#include <QPainterPath>

void LineSplit::splitShape(CSVGDocument &doc, const QLineF &line)
{
    CSVGElement *shape = doc.firstSelected();
    if (!shape || !shape->isShape())
        return;
    QPainterPath cut;
    cut.moveTo(line.p1());
    cut.lineTo(line.p2());
    QList<CSVGElement *> pieces;
    CSVGShapeBoolean(&doc).splitByLine(pieces, shape, cut, true);
    // A cut that leaves nothing keeps the shape and records nothing.
    if (pieces.isEmpty())
        return;

    CActionComposite *composite = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    for (CSVGElement *piece : qAsConst(pieces))
        composite->add(std::make_unique<CActionAdd>(&doc, doc.getRootElement(), piece));
    // The shape leaves the tree, so it must not stay selected.
    doc.unselectElement(shape);
    composite->add(std::make_unique<CActionDel>(&doc, shape));
    shape->detach(true);
    doc.emitChanged();
    doc.setContentChanged(true, false);
    ToolStateMachine::setTool(doc, Tool::Select);
}
