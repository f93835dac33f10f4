// Painting of a canvas: the page, the pieces from the canvas's own piece
// layer, then the aids and the selection frame as scene items.

#include "canvas/piecelayer.h"
#include "canvas/scenemutex.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "document/toolnumbers.h"
#include "model/svgconfig.h"

#include <QMutexLocker>
#include <QPainter>

namespace {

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
    // Queued: the paint that left pieces undrawn asks for the next one after
    // it has ended, so that input is taken in between.
    connect(
        m_pieceLayer.get(), &CSVGPieceLayer::drawingContinues, this,
        [this]() { viewport()->update(); }, Qt::QueuedConnection);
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
    // through the root's matrix.
    const CSVGElement *root = m_document.getRootElement();
    QTransform rootMatrix = root ? root->ctm().toQTransform() : QTransform();
    rootMatrix.setMatrix(rootMatrix.m11(), rootMatrix.m12(), 0.0, rootMatrix.m21(),
                         rootMatrix.m22(), 0.0, 0.0, 0.0, 1.0);
    const QPointF offset = rootMatrix.map(m_document.selectionDragOffset());
    if (dragging && !m_pieceLayer->isFloating())
        m_pieceLayer->beginFloat(offset);
    else if (dragging)
        m_pieceLayer->moveFloat(offset);
    else if (m_pieceLayer->isFloating())
        m_pieceLayer->endFloat();
}
