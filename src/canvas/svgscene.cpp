#include "canvas/svgscene.h"

#include "canvas/canvashost.h"
#include "canvas/scenemutex.h"
#include "canvas/svggraphicsitem.h"
#include "canvas/svgselectionitem.h"
#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"

#include <QMutexLocker>
#include <QPainter>

#include <vector>

namespace {

constexpr double kContentMargin = 25.4;

} // namespace

CSVGScene::CSVGScene(CanvasHost *host)
    : m_host(host)
{
    setSceneRect(-500000.0, -100000.0, 1000000.0, 200000.0);
}

CSVGScene::~CSVGScene()
{
    detachDocument();
    qDeleteAll(m_items);
    m_items.clear();
    delete m_selectionItem;
    m_selectionItem = nullptr;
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
    connect(document, &CSVGDocument::stateChanged, this, &CSVGScene::forceClearDeviceCache);
    connect(document, &CSVGDocument::toolChanged, this, &CSVGScene::forceClearDeviceCache);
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
    QHash<const CSVGElement *, CSVGGraphicsItem *> kept;
    kept.reserve(m_items.size());
    std::vector<CSVGElement *> fresh;
    for (CSVGElement *child : root->childElements()) {
        if (!child->isShape())
            continue;
        const auto found = m_items.find(child);
        // The item must still resolve to this element: a new element may sit
        // where a deleted one was, and an element's id may have been renewed.
        if (found != m_items.end() && found.value()->element() == child) {
            kept.insert(child, found.value());
            m_items.erase(found);
        } else {
            fresh.push_back(child);
        }
    }
    qDeleteAll(m_items);
    m_items.clear();
    m_items.reserve(kept.size() + int(fresh.size()));
    for (CSVGElement *element : fresh) {
        if (CSVGGraphicsItem *item = createItem(element))
            m_items.insert(element, item);
    }
    // New items measured themselves when made; the kept ones do it now,
    // before every cached pixmap is thrown away.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        it.value()->refreshGeometry();
    updateCachedItems();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        m_items.insert(it.key(), it.value());
    m_document->setContentChanged(false, false);
}

void CSVGScene::forceClearDeviceCache()
{
    // The handles and labels that widen an item depend on the tool and the
    // display flags, so the items measure themselves again first.
    for (CSVGGraphicsItem *item : qAsConst(m_items))
        item->refreshGeometry();
    updateCachedItems();
}

void CSVGScene::updateCachedItems()
{
    const QList<QGraphicsItem *> all = items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->cacheMode() == QGraphicsItem::DeviceCoordinateCache)
            item->update(item->boundingRect());
    }
}

CSVGGraphicsItem *CSVGScene::createItem(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return nullptr;
    auto *item = new CSVGGraphicsItem(element, nullptr, this);
    const QRectF grown = shape->bounds().toQRectF().adjusted(-kContentMargin, -kContentMargin,
                                                             kContentMargin, kContentMargin);
    m_contentRect = m_contentRect.isEmpty() ? grown : m_contentRect.united(grown);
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
    const auto repaint = [this](const CSVGElement *e) {
        if (CSVGGraphicsItem *item = itemFor(e))
            item->update();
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
}

void CSVGScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    QGraphicsScene::drawBackground(painter, rect);
    painter->fillRect(rect, Qt::white);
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
    painter->setOpacity(0.05);
    painter->fillRect(rect, Qt::black);
    painter->setOpacity(1.0);
    painter->fillRect(page, Qt::white);
    painter->drawRect(page);
    painter->restore();
}
