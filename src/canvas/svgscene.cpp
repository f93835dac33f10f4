#include "canvas/svgscene.h"

#include "canvas/canvashost.h"
#include "canvas/scenemutex.h"
#include "canvas/svggraphicsitem.h"
#include "canvas/svgselectionitem.h"
#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"

#include <QMutexLocker>
#include <QPainter>
#include <QScopedValueRollback>

#include <utility>

#include <vector>

namespace {

constexpr double kContentMargin = 25.4;

// The least the scene always spans (millimetres); pieces beyond it widen it,
// with room around them of this share of their extent.
const QRectF kLeastSceneRect(-500000.0, -100000.0, 1000000.0, 200000.0);
constexpr double kSceneRoom = 0.05;

// A group of more pieces than this is drawn piece by piece, each passed
// over when it lies outside the area drawn (files from other programs hold
// all their pieces in one layer group); a piece with its holes stays whole.
constexpr int kLayerPieces = 16;

bool isLayer(CSVGElementShape *shape)
{
    if (!shape->isPaintContainer() || shape->tagId() == CSVGElementTag::Text)
        return false;
    int pieces = 0;
    for (CSVGElement *child : shape->childElements()) {
        if (CSVGElementShape::fromElement(child) && ++pieces > kLayerPieces)
            return true;
    }
    return false;
}

} // namespace

CSVGScene::CSVGScene(CanvasHost *host)
    : m_host(host)
{
    setSceneRect(kLeastSceneRect);
    // A drag moves every selected piece on each step: a spatial index
    // re-files each moved item, which costs far more than the plain list
    // the few area queries (a slice of drawing, a press) walk instead.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

CSVGScene::~CSVGScene()
{
    detachDocument();
    QRectF dropped;
    for (CSVGGraphicsItem *item : qAsConst(m_items))
        dropped |= item->boundingRect();
    m_items.clear();
    m_retired.clear();
    m_selectionItem = nullptr;
    invalidatePieces(dropped);
    // Every item at once: the scene's own clearing forgets its lists first,
    // where deleting item after item would search them each time.
    clear();
}

void CSVGScene::detachDocument()
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
}

void CSVGScene::setDocument(CSVGDocument *document)
{
    if (document == m_document)
        return;
    detachDocument();
    m_document = document;
    m_contentRect = QRectF();
    if (!document)
        return;
    onDocumentChanged();
    connect(document, &CSVGElement::changed, this, &CSVGScene::onDocumentChanged,
            Qt::DirectConnection);
    connect(document, &CSVGDocument::stateChanged, this, &CSVGScene::remeasureItems);
    m_measuredWithHandles = document->currentTool() == Tool::MovePoint;
    connect(document, &CSVGDocument::toolChanged, this, &CSVGScene::onToolChanged);
    connect(document, &CSVGDocument::selectionChanged, this, &CSVGScene::syncSelection);
    auto *selection = new SVGGraphicsSelectionItem(document);
    delete m_selectionItem;
    m_selectionItem = selection;
    addItem(selection);
    selection->onItemChanged();
}

void CSVGScene::onDocumentChanged()
{
    if (!m_document)
        return;
    CSVGElement *root = m_document->getRootElement();
    if (!root)
        return;

    QMutexLocker lock(&sceneMutex());
    if (itemsMatch(root)) {
        // The same pieces as before (the end of an overlap check, a command
        // that changed pieces in place): no item comes or goes.
        for (CSVGGraphicsItem *item : qAsConst(m_items))
            item->refreshGeometry();
        redrawAllPieces();
        pieceChanged();
        applySceneBounds();
        m_document->setContentChanged(false, false);
        return;
    }
    // Items stay in the map where they are: an item that still resolves to
    // its element is kept, every other one retires. Moving thousands of kept
    // items into a second map and back cost more than the rebuild itself.
    QRectF dropped;
    for (auto it = m_items.begin(); it != m_items.end();) {
        // The item must still resolve to this element: a new element may sit
        // where a deleted one was, and an element's id may have been renewed.
        if (it.value()->element() == it.key()) {
            ++it;
            continue;
        }
        dropped |= it.value()->boundingRect();
        retireItem(it.value());
        it = m_items.erase(it);
    }
    invalidatePieces(dropped);
    // The kept items measure themselves now, before every cached pixmap is
    // thrown away; new items do it when made.
    for (CSVGGraphicsItem *item : qAsConst(m_items))
        item->refreshGeometry();
    std::vector<CSVGElement *> fresh;
    for (CSVGElement *child : root->childElements()) {
        if (child->isShape() && !m_items.contains(child))
            fresh.push_back(child);
    }
    m_items.reserve(m_items.size() + int(fresh.size()));
    {
        // One invalidation for the whole rebuild below, not one per new item.
        const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
        for (CSVGElement *element : fresh) {
            if (CSVGGraphicsItem *item = createItem(element))
                m_items.insert(element, item);
        }
    }
    redrawAllPieces();
    pieceChanged();
    // A design just read is fitted before the event loop turns.
    applySceneBounds();
    m_document->setContentChanged(false, false);
}

bool CSVGScene::itemsMatch(const CSVGElement *root) const
{
    int shapes = 0;
    for (const CSVGElement *child : root->childElements()) {
        if (!child->isShape())
            continue;
        ++shapes;
        const auto found = m_items.constFind(child);
        // The item must still resolve to this element: a new element may sit
        // where a deleted one was.
        if (found == m_items.constEnd() || found.value()->element() != child)
            return false;
    }
    return shapes == m_items.size();
}

void CSVGScene::remeasureItems()
{
    for (CSVGGraphicsItem *item : qAsConst(m_items))
        item->refreshGeometry();
    redrawAllPieces();
}

void CSVGScene::onToolChanged()
{
    const bool handles = m_document && m_document->currentTool() == Tool::MovePoint;
    if (handles != std::exchange(m_measuredWithHandles, handles))
        remeasureItems();
    else
        redrawAllPieces();
}

void CSVGScene::redrawAllPieces()
{
    QRectF all;
    for (CSVGGraphicsItem *item : qAsConst(m_items))
        all |= item->boundingRect();
    invalidatePieces(all);
}

void CSVGScene::invalidatePieces(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    // A view adds each area to a region, whose cost grows with the number of
    // areas already in it; a few areas are kept apart, so that two small
    // changes far apart do not redraw everything between them.
    constexpr int kKeptAreas = 8;
    if (m_pendingAreas.size() >= kKeptAreas) {
        QRectF joined = rect;
        for (const QRectF &area : qAsConst(m_pendingAreas))
            joined |= area;
        m_pendingAreas = { joined };
    } else {
        m_pendingAreas.append(rect);
    }
    schedulePending();
}

void CSVGScene::pieceChanged()
{
    m_frameStale = true;
    schedulePending();
}

void CSVGScene::schedulePending()
{
    if (std::exchange(m_flushQueued, true))
        return;
    QMetaObject::invokeMethod(this, &CSVGScene::flushPending, Qt::QueuedConnection);
}

void CSVGScene::includeInSceneRect(const QRectF &rect)
{
    if (rect.isEmpty() || m_itemBounds.contains(rect))
        return;
    m_itemBounds = m_itemBounds.isNull() ? rect : m_itemBounds.united(rect);
    // Applied once per turn: a drag of thousands of pieces past the edge
    // would otherwise widen the rectangle once per piece.
    m_itemBoundsPending = true;
    schedulePending();
}

void CSVGScene::applySceneBounds()
{
    if (!std::exchange(m_itemBoundsPending, false))
        return;
    // Some room beyond the pieces: Fit shows a margin around them, and the
    // view's scroll steps are whole pixels, a long way at a small zoom.
    const double room = kSceneRoom * std::max(m_itemBounds.width(), m_itemBounds.height());
    const QRectF wanted = sceneRect().united(m_itemBounds.adjusted(-room, -room, room, room));
    if (wanted != sceneRect())
        setSceneRect(wanted);
}

void CSVGScene::flushPending()
{
    m_flushQueued = false;
    applySceneBounds();
    flushInvalidation();
    if (std::exchange(m_frameStale, false) && m_selectionItem)
        m_selectionItem->onItemChanged();
}

void CSVGScene::flushInvalidation()
{
    const QVector<QRectF> areas = std::exchange(m_pendingAreas, {});
    for (const QRectF &area : areas)
        emit piecesInvalidated(area);
}

void CSVGScene::retireItem(CSVGGraphicsItem *item)
{
    m_floating.remove(item);
    item->retire();
    m_retired.push_back(item);
}

void CSVGScene::invalidateItem(const CSVGGraphicsItem *item, const QRectF &rect)
{
    if (!m_floating.contains(item))
        invalidatePieces(rect);
}

void CSVGScene::setFloatingItems(const QVector<CSVGGraphicsItem *> &items)
{
    m_floating.clear();
    for (const CSVGGraphicsItem *item : items)
        m_floating.insert(item);
}

QVector<CSVGGraphicsItem *> CSVGScene::selectedItems()
{
    QVector<CSVGGraphicsItem *> items;
    if (!m_document)
        return items;
    for (const CSVGElement *element : m_document->getSelection()) {
        if (CSVGGraphicsItem *item = itemFor(element))
            items.append(item);
    }
    return items;
}

std::vector<CSVGPieceEntry> CSVGScene::piecesIn(const QRectF &rect, Floating floating) const
{
    std::vector<CSVGPieceEntry> entries;
    const QList<QGraphicsItem *> found
        = items(rect, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
    for (QGraphicsItem *graphicsItem : found) {
        auto *item = dynamic_cast<CSVGGraphicsItem *>(graphicsItem);
        if (!item || !item->isVisible())
            continue;
        const bool floats = m_floating.contains(item);
        if ((floating == Floating::Exclude && floats) || (floating == Floating::Only && !floats))
            continue;
        CSVGElementShape *shape = CSVGElementShape::fromElement(item->element());
        if (!shape)
            continue;
        if (isLayer(shape))
            appendLayerPieces(entries, item, shape, rect);
        else
            entries.push_back({ item, nullptr, false, item->generation() });
    }
    return entries;
}

void CSVGScene::appendLayerPieces(std::vector<CSVGPieceEntry> &out, CSVGGraphicsItem *item,
                                  CSVGElementShape *layer, const QRectF &rect) const
{
    if (layer->isHidden())
        return;
    bool first = true;
    for (CSVGElementShape *piece : layer->childrenInPaintOrder()) {
        const bool inner = !first;
        first = false;
        if (!rect.intersects(piece->bounds().toQRectF()))
            continue;
        if (isLayer(piece))
            appendLayerPieces(out, item, piece, rect);
        else
            out.push_back({ item, piece, inner, item->generation() });
    }
}

void CSVGScene::drawPiece(QPainter *painter, const CSVGPieceEntry &entry)
{
    CSVGGraphicsItem *item = entry.item.data();
    if (!item || item->generation() != entry.generation)
        return;
    if (!entry.shape) {
        item->paintPiece(painter);
        return;
    }
    CSVGElement *top = item->element();
    if (!top || !m_document)
        return;
    entry.shape->paint(*painter, CSVGMatrix(), isSelected(top), m_document->isIntersecting(top),
                       true, entry.inner);
}

CSVGGraphicsItem *CSVGScene::createItem(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return nullptr;
    CSVGGraphicsItem *item = nullptr;
    if (m_retired.empty()) {
        item = new CSVGGraphicsItem(element, nullptr, this);
    } else {
        item = m_retired.back();
        m_retired.pop_back();
        item->attach(element);
    }
    const QRectF grown = shape->bounds().toQRectF().adjusted(-kContentMargin, -kContentMargin,
                                                             kContentMargin, kContentMargin);
    m_contentRect = m_contentRect.isEmpty() ? grown : m_contentRect.united(grown);
    includeInSceneRect(item->boundingRect());
    if (!m_rebuilding)
        invalidatePieces(item->boundingRect());
    return item;
}

QRectF CSVGScene::pageRect() const
{
    if (!m_host)
        return QRectF();
    const CSVGRect page = CSVGRect::fromQRectF(m_host->pageRect());
    const CSVGMatrix matrix = m_document ? m_document->canvasMatrix() : CSVGMatrix();
    return page.transformed(matrix).toQRectF();
}

CSVGGraphicsItem *CSVGScene::itemFor(const CSVGElement *element) const
{
    return m_items.value(element, nullptr);
}

bool CSVGScene::isSelected(const CSVGElement *element)
{
    if (!m_document || !element)
        return false;
    syncSelection();
    return m_selectedSet.contains(element);
}

void CSVGScene::syncSelection()
{
    const QList<CSVGElement *> current
        = m_document ? m_document->getSelection() : QList<CSVGElement *>();
    if (current.isSharedWith(m_selectionSeen))
        return;
    QSet<const CSVGElement *> now;
    now.reserve(current.size());
    for (const CSVGElement *e : current)
        now.insert(e);
    QRectF changed;
    const auto repaint = [this, &changed](const CSVGElement *e) {
        if (CSVGGraphicsItem *item = itemFor(e))
            changed |= item->boundingRect();
    };
    for (const CSVGElement *e : qAsConst(m_selectedSet)) {
        if (!now.contains(e))
            repaint(e);
    }
    for (const CSVGElement *e : qAsConst(now)) {
        if (!m_selectedSet.contains(e))
            repaint(e);
    }
    m_selectionSeen = current;
    m_selectedSet = std::move(now);
    invalidatePieces(changed);
}

void CSVGScene::drawPage(QPainter *painter, const QRectF &rect)
{
    // Around the page black at 5 % over white, in one opaque fill: the
    // canvas draws the page on every paint.
    painter->fillRect(rect, QColor(242, 242, 242));
    painter->save();
    QPen pen { QColor() };
    pen.setWidth(0);
    painter->setPen(pen);
    QRectF page = m_host ? m_host->pageRect() : QRectF();
    // A roll without a fixed length runs across the whole exposed width.
    if (page.width() < 0)
        page.setWidth(rect.width());
    const CSVGMatrix matrix = m_document ? m_document->canvasMatrix() : CSVGMatrix();
    page = CSVGRect::fromQRectF(page).transformed(matrix).toQRectF();
    painter->fillRect(page, Qt::white);
    painter->drawRect(page);
    painter->restore();
}
