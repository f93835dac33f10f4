// The arrow keys: they move the caret of a text being edited, else nudge the
// selection one step and add their direction to the shared nudge offset.

#include "document/svgdocument.h"

#include "editing/arrowkeys.h"
#include "editing/flipnudge.h"
#include "model/svgelementtag.h"

namespace {

QPointF &sharedNudgeOffset()
{
    static QPointF offset;
    return offset;
}

} // namespace

QPointF ArrowKeys::nudgeOffset()
{
    return sharedNudgeOffset();
}

void ArrowKeys::setNudgeOffset(const QPointF &offset)
{
    sharedNudgeOffset() = offset;
}

bool ArrowKeys::OnKeyDown(CSVGDocument &doc)
{
    FlipNudge::moveSelection(doc, 0.0, 1.0);
    sharedNudgeOffset() += QPointF(0.0, 1.0);
    return false;
}

bool ArrowKeys::OnKeyUp(CSVGDocument &doc)
{
    FlipNudge::moveSelection(doc, 0.0, -1.0);
    sharedNudgeOffset() += QPointF(0.0, -1.0);
    return false;
}

bool ArrowKeys::OnKeyLeft(CSVGDocument &doc)
{
    if (!doc.isEditingText()) {
        FlipNudge::moveSelection(doc, -1.0, 0.0);
        sharedNudgeOffset() += QPointF(-1.0, 0.0);
        return false;
    }
    if (doc.textCaretIndex() == 0)
        return true;
    doc.setTextCaretIndex(doc.textCaretIndex() - 1);
    CSVGElement *target = doc.singleSelection(true);
    if (target && target->tagId() == CSVGElementTag::Text) {
        doc.markerSet().update(target, doc.textCaretIndex());
        doc.setMarkerRefresh(true);
        doc.setCaretVisible(true);
    }
    return true;
}

bool ArrowKeys::OnKeyRight(CSVGDocument &doc)
{
    if (!doc.isEditingText()) {
        FlipNudge::moveSelection(doc, 1.0, 0.0);
        sharedNudgeOffset() += QPointF(1.0, 0.0);
        return false;
    }
    CSVGElement *target = doc.singleSelection(true);
    if (!target || target->tagId() != CSVGElementTag::Text)
        return true;
    if (doc.textCaretIndex() < target->text().size())
        doc.setTextCaretIndex(doc.textCaretIndex() + 1);
    doc.markerSet().update(target, doc.textCaretIndex());
    doc.setMarkerRefresh(true);
    doc.setCaretVisible(true);
    return true;
}
