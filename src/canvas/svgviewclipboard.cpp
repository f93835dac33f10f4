// Copy and paste through the application's copy buffer.

#include "canvas/canvashost.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "document/svgcopypaste.h"
#include "document/svgoverlapcheck.h"
#include "document/toolnumbers.h"
#include "editing/toolstatemachine.h"
#include "services/pastebuffer.h"
#include "platform/cancellation.h"
#include "services/svgapplication.h"

#include <QPen>
#include <QThread>
#include <QtConcurrent>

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

// Elements a paste builds at once on the window's thread: a few hundred
// take a few milliseconds, less than the hop to another thread and back
// costs the canvas (busy and closed meanwhile).
constexpr std::size_t ElementsPastedAtOnce = 200;

bool isLargeCopy(const CSVGCopy &copy)
{
    return copy.elementCount > ElementsPastedAtOnce;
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
    // A small copy goes in at once; a large one is read and built off the
    // window's thread. Behind work still waiting it waits too, so that it
    // lands in the order asked for.
    const std::shared_ptr<const CSVGCopy> copy = buffer->copy();
    if (copy && !m_document.isEditingText() && (!m_pendingWork.empty() || isLargeCopy(*copy))) {
        buffer->takeForPaste();
        const QPointF point = m_pastePoint;
        pasteWhenReady(
            [copy](QThread *owner) { return CSVGCopyPaste::readApart(*copy, owner); }, point,
            [this, copy, point] { m_document.copyPaste().pasteCopyAt(*copy, point); });
    } else {
        buffer->pasteAt(m_document, m_pastePoint);
        pasteLanded();
    }
    ToolStateMachine::setTool(m_document, Tool::Select);
    if (m_host)
        m_host->updateActions();
}

void CSVGView::pasteLanded()
{
    if (m_document.isContentChanged()) {
        // The pasted pieces are checked before the window draws again: drawn
        // first, they would all be drawn once more when the check marks the
        // overlaps.
        m_document.overlapCheck().checkNow(false);
        repaint();
    }
}

void CSVGView::pasteWhenReady(std::function<std::unique_ptr<CSVGDocument>(QThread *owner)> read,
                              const QPointF &point, std::function<void()> pasteAtOnce)
{
    using Read = std::shared_ptr<CSVGDocument>;
    auto preparing = std::make_unique<QFutureWatcher<Read>>();
    QFutureWatcher<Read> *const incoming = preparing.get();
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    placeWhenReady(
        std::move(preparing),
        [this, incoming, point, pasteAtOnce = std::move(pasteAtOnce)] {
            const Read read = incoming->result();
            // A text edited by now takes the paste at its caret.
            if (!read || m_document.isEditingText())
                pasteAtOnce();
            else
                m_document.copyPaste().pasteReadAt(*read, point);
            pasteLanded();
            if (m_host)
                m_host->updateActions();
        },
        true, cancelled);
    QThread *const owner = thread();
    incoming->setFuture(QtConcurrent::run([read = std::move(read), owner, cancelled] {
        const Cancellation::Scope scope(*cancelled);
        return Read(read(owner));
    }));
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
