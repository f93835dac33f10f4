// Copy and paste through the application's copy buffer.

#include "canvas/canvashost.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "document/svgoverlapcheck.h"
#include "document/toolnumbers.h"
#include "editing/toolstatemachine.h"
#include "services/pastebuffer.h"
#include "services/svgapplication.h"

#include <QPen>

namespace {

// The ghost follows the pointer with a pen of 0.5 / zoom factor; set as soon
// as it shows, so that its picture is drawn once, not again at the first move.
void setFollowingPen(CPasteGhost &ghost, double zoom)
{
    if (!(zoom > 0.0) || ghost.pen().widthF() == 0.5 / zoom)
        return;
    QPen pen = ghost.pen();
    pen.setWidthF(0.5 / zoom);
    ghost.setPen(pen);
}

} // namespace

CPasteBuffer *CSVGView::copyBuffer()
{
    SVGApplication *app = svgApp;
    return app ? &app->copyBuffer() : nullptr;
}

void CSVGView::OnCopy()
{
    CPasteBuffer *buffer = copyBuffer();
    if (!buffer || !checkSelection(true))
        return;
    CPasteGhost *ghost = buffer->copySelection(m_document);
    m_scene->addItem(ghost);
    setFollowingPen(*ghost, zoomFactor());
    ToolStateMachine::setTool(m_document, Tool::PastePlacement);
    if (m_host)
        m_host->updateActions();
}

void CSVGView::OnPaste()
{
    CPasteBuffer *buffer = copyBuffer();
    if (!buffer)
        return;
    buffer->pasteAt(m_document, m_pastePoint);
    if (m_document.isContentChanged()) {
        // The pasted pieces are checked before the window draws again: drawn
        // first, they would all be drawn once more when the check marks the
        // overlaps.
        m_document.overlapCheck().checkNow(false);
        repaint();
    }
    ToolStateMachine::setTool(m_document, Tool::Select);
    if (m_host)
        m_host->updateActions();
}

bool CSVGView::pasteToolPress(const QPointF &scenePos)
{
    CPasteBuffer *buffer = copyBuffer();
    if (m_document.currentTool() != Tool::PastePlacement || !buffer || buffer->isEmpty())
        return false;
    ToolStateMachine::setTool(m_document, Tool::Pasting);
    m_pastePoint = scenePos;
    OnPaste();
    return true;
}

void CSVGView::pasteToolMove(const QPointF &scenePos)
{
    CPasteBuffer *buffer = copyBuffer();
    if (m_document.currentTool() != Tool::PastePlacement || !buffer || buffer->isEmpty())
        return;
    setFollowingPen(*buffer->ghost(), zoomFactor());
    buffer->moveGhost(scenePos);
}
