// Painting of a canvas: the page, the pieces from the canvas's own piece
// layer, then the aids and the selection frame as scene items.

#include "canvas/piecelayer.h"
#include "canvas/scenemutex.h"
#include "canvas/svgscene.h"
#include "canvas/svgselectionitem.h"
#include "canvas/svgview.h"
#include "document/toolnumbers.h"
#include "model/svgconfig.h"

#include <QMutexLocker>
#include <QPainter>

#include <utility>

namespace {

// While a picture is drawn slice after slice, how often it is shown (ms).
constexpr qint64 kShowDrawingEveryMs = 100;

// Whether the held button drags the selection, so that its pieces float.
bool dragsSelection(const CSVGDocument &document, bool leftDown, bool panning, bool rotating)
{
    return leftDown && !panning && !rotating && document.currentTool() == Tool::Select
        && document.isDraggingSelection();
}

} // namespace

void CSVGView::attachPieceLayer()
{
    m_pieceLayer = std::make_unique<CSVGPieceLayer>(m_scene.get());
    connect(m_scene.get(), &CSVGScene::piecesInvalidated, this, [this](const QRectF &rect) {
        m_pieceLayer->invalidate(rect);
        viewport()->update();
    });
    // Queued: the paint that left pieces undrawn has the rest drawn after it
    // has ended, so that input is taken in between.
    connect(m_pieceLayer.get(), &CSVGPieceLayer::drawingContinues, this, &CSVGView::scheduleDrawing,
            Qt::QueuedConnection);
}

void CSVGView::scheduleDrawing()
{
    if (std::exchange(m_drawingScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &CSVGView::drawMorePieces, Qt::QueuedConnection);
}

void CSVGView::drawMorePieces()
{
    m_drawingScheduled = false;
    if (!m_pieceLayer->continueDrawing(viewportTransform(), viewport()->size())) {
        // Changed since the last paint, or complete: a paint takes it in.
        viewport()->update();
        return;
    }
    // Every slice shown would spend on showing the picture and the page
    // what the drawing itself costs; the picture is shown now and then, and
    // once it is complete, and only where it looks different: a picture
    // drawn behind the last complete one shows nothing until it is complete.
    const QRect unshown = m_pieceLayer->unshownArea();
    if (!unshown.isEmpty()
        && (!m_pieceLayer->isDrawingPending() || m_sinceLastPaint.elapsed() >= kShowDrawingEveryMs))
        viewport()->update(unshown);
    if (m_pieceLayer->isDrawingPending())
        scheduleDrawing();
}

bool CSVGView::isDrawingPending() const
{
    // A zoom or a scroll not painted yet leaves pieces to draw as well, and
    // so do dragged pieces that were let go: the next paint lands them.
    return m_pieceLayer->isDrawingPending()
        || !m_pieceLayer->isDrawnFor(viewportTransform(), viewport()->size())
        || (m_pieceLayer->isFloating()
            && !dragsSelection(m_document, m_leftDown, m_panning, m_rotating));
}

void CSVGView::paintEvent(QPaintEvent *event)
{
    const bool smooth
        = zoomFactor() > CSVGConfig::value(QStringLiteral("AntialiasingThreshold")).toDouble();
    setRenderHint(QPainter::Antialiasing, smooth);
    setRenderHint(QPainter::TextAntialiasing, smooth);
    m_scene->setSmoothPieces(smooth);
    m_scene->syncSelection();
    followSelectionDrag();
    m_scene->flushPending();
    m_sinceLastPaint.start();
    QMutexLocker lock(&sceneMutex());
    try {
        QGraphicsView::paintEvent(event);
    } catch (...) {
        // A failing element must not take the event loop down; the rest of
        // the frame is simply not drawn.
    }
}

void CSVGView::drawBackground(QPainter *painter, const QRectF &rect)
{
    m_scene->drawPage(painter, rect);
    m_pieceLayer->paint(*painter, viewportTransform(), viewport()->size(), m_scene->smoothPieces());
}

void CSVGView::hideEvent(QHideEvent *event)
{
    QGraphicsView::hideEvent(event);
    m_pieceLayer->release();
}

void CSVGView::followSelectionDrag()
{
    const bool dragging = dragsSelection(m_document, m_leftDown, m_panning, m_rotating);
    // The drag moves the pieces in the root's units; the scene shows them
    // through the root's matrix. Their elements stay where they are until
    // the drag ends: the picture of the pieces and the selection frame are
    // what moves meanwhile.
    const CSVGElement *root = m_document.getRootElement();
    QTransform rootMatrix = root ? root->ctm().toQTransform() : QTransform();
    rootMatrix.setMatrix(rootMatrix.m11(), rootMatrix.m12(), 0.0, rootMatrix.m21(),
                         rootMatrix.m22(), 0.0, 0.0, 0.0, 1.0);
    const QPointF shift = dragging ? rootMatrix.map(m_document.pendingDragOffset()) : QPointF();
    if (QGraphicsItem *frame = m_scene->selectionItem())
        frame->setPos(shift);
    if (dragging && !m_pieceLayer->isFloating())
        m_pieceLayer->beginFloat(shift);
    else if (dragging)
        m_pieceLayer->moveFloat(shift);
    else if (m_pieceLayer->isFloating())
        m_pieceLayer->endFloat();
}
