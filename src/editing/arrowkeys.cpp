// The arrow keys: they move the caret of a text being edited, else nudge the
// selection one step and add their direction to the shared nudge offset.

#include "document/svgdocument.h"

#include "model/svgelementtag.h"

namespace {

QPointF &sharedNudgeOffset()
{
    static QPointF offset;
    return offset;
}

} // namespace

QPointF CSVGDocument::nudgeOffset()
{
    return sharedNudgeOffset();
}

void CSVGDocument::setNudgeOffset(const QPointF &offset)
{
    sharedNudgeOffset() = offset;
}

bool CSVGDocument::OnKeyDown()
{
    moveSelection(0.0, 1.0);
    sharedNudgeOffset() += QPointF(0.0, 1.0);
    return false;
}

bool CSVGDocument::OnKeyUp()
{
    moveSelection(0.0, -1.0);
    sharedNudgeOffset() += QPointF(0.0, -1.0);
    return false;
}

bool CSVGDocument::OnKeyLeft()
{
    if (!isEditingText()) {
        moveSelection(-1.0, 0.0);
        sharedNudgeOffset() += QPointF(-1.0, 0.0);
        return false;
    }
    if (m_textCaretIndex == 0)
        return true;
    --m_textCaretIndex;
    CSVGElement *target = singleSelection(true);
    if (target && target->tagId() == CSVGElementTag::Text) {
        m_markers.update(target, m_textCaretIndex);
        m_markerRefresh = true;
        setCaretVisible(true);
    }
    return true;
}

bool CSVGDocument::OnKeyRight()
{
    if (!isEditingText()) {
        moveSelection(1.0, 0.0);
        sharedNudgeOffset() += QPointF(1.0, 0.0);
        return false;
    }
    CSVGElement *target = singleSelection(true);
    if (!target || target->tagId() != CSVGElementTag::Text)
        return true;
    if (m_textCaretIndex < target->text().size())
        ++m_textCaretIndex;
    m_markers.update(target, m_textCaretIndex);
    m_markerRefresh = true;
    setCaretVisible(true);
    return true;
}
