#include "canvas/svggraphicsitem.h"

#include "canvas/rectcompare.h"
#include "canvas/svgscene.h"
#include "document/svgdocument.h"
#include "document/svgoverlapcheck.h"
#include "document/toolnumbers.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgmatrix.h"

#include <algorithm>

namespace {

// Whether the marked element is the element or lies inside it.
bool belongsTo(const CSVGElement *marked, const CSVGElement *element)
{
    for (const CSVGElement *e = marked; e; e = e->parent()) {
        if (e == element)
            return true;
    }
    return false;
}

} // namespace

CSVGGraphicsItem::CSVGGraphicsItem(CSVGElement *element, QGraphicsItem *parent, CSVGScene *scene)
    : QGraphicsItem(parent)
    , m_owner(scene)
{
    if (scene)
        scene->addItem(this);
    // The canvas draws the piece into its own picture of all pieces (see
    // CSVGPieceLayer): a pixmap per item does not fit any cache at 10,000
    // pieces and was redrawn on every repaint. The item itself paints
    // nothing, so the scene skips it when drawing items, yet it stays in the
    // scene for lookups and hit tests. The flags change at once, not one by
    // one: the scene is told of each change, thousands of times for a paste.
    setFlags((flags() & ~(ItemIsSelectable | ItemIsMovable)) | ItemSendsGeometryChanges
             | ItemHasNoContents);
    setAcceptDrops(false);
    setAcceptHoverEvents(false);
    attach(element);
}

void CSVGGraphicsItem::attach(CSVGElement *element)
{
    ++m_generation;
    m_id = element ? element->id() : QString();
    m_element = element;
    m_document = element ? element->document() : nullptr;
    if (element) {
        connect(element, &CSVGElement::changed, this, &CSVGGraphicsItem::onElementChanged);
        connect(element, &QObject::destroyed, this, &CSVGGraphicsItem::onElementDestroyed);
    }
    setZValue(element && element->tagId() == CSVGElementTag::Image ? -100 : 0);
    const QRectF r = computeRect();
    if (r != m_rect)
        prepareGeometryChange();
    m_rect = r;
    m_announced = r;
    setVisible(true);
}

void CSVGGraphicsItem::retire()
{
    if (CSVGElement *e = m_element)
        disconnect(e, nullptr, this, nullptr);
    setVisible(false);
    if (!m_rect.isNull())
        prepareGeometryChange();
    m_rect = QRectF();
    m_announced = QRectF();
    m_element = nullptr;
    m_document = nullptr;
    m_id.clear();
}

CSVGGraphicsItem::~CSVGGraphicsItem() = default;

CSVGElement *CSVGGraphicsItem::element() const
{
    // The element itself, not a search by id: the scene asks for it for
    // every item on every rebuild. It counts while it is a top-level shape
    // of the document; taken out (an undo step may keep it alive) or moved
    // into a group it is no item's element any more.
    CSVGElement *e = m_element;
    if (!e || !m_document || !e->isShape())
        return nullptr;
    return e->parent() == m_document->getRootElement() ? e : nullptr;
}

QRectF CSVGGraphicsItem::computeRect() const
{
    CSVGElement *e = element();
    CSVGElementShape *shape = CSVGElementShape::fromElement(e);
    if (!shape || !m_document)
        return QRectF();
    QRectF r = shape->bounds().toQRectF();
    if (m_document->currentTool() == Tool::MovePoint) {
        // Curve handles may stand outside the outline.
        for (const auto &marker : m_document->markerSet().markers()) {
            if (!belongsTo(marker->element(), e))
                continue;
            for (const CSVGMarkerArm &arm : marker->arms())
                r |= QRectF(arm.line.p1(), arm.line.p2()).normalized();
        }
    } else if (m_document->isShowComment()) {
        const QRectF label = shape->labelRect();
        if (!label.isNull())
            r |= label;
    }
    const double margin = std::max(0.01 * std::max(r.width(), r.height()), 25.4);
    return r.adjusted(-margin, -margin, margin, margin);
}

QRectF CSVGGraphicsItem::boundingRect() const
{
    // The element's bounds are measured afresh on every request, and the
    // scene asks for the rectangle on every paint of every item: the
    // rectangle is computed where it can change (element or document
    // changed, state or tool changed, a new label) and only read here.
    return m_rect;
}

bool CSVGGraphicsItem::refreshGeometry()
{
    // Compared with what the index knows, not with m_rect: a boundingRect()
    // call in between must not swallow the announcement.
    const QRectF r = computeRect();
    if (fuzzyEqualRects(r, m_announced))
        return false;
    prepareGeometryChange();
    if (m_owner) {
        m_owner->invalidateItem(this, m_announced | r);
        m_owner->includeInSceneRect(r);
    }
    m_rect = r;
    m_announced = r;
    return true;
}

void CSVGGraphicsItem::onElementDestroyed()
{
    m_element = nullptr;
    // Nothing of the document is read here: it may be going away itself.
    if (m_rect.isNull() && m_announced.isNull())
        return;
    prepareGeometryChange();
    if (m_owner)
        m_owner->invalidatePieces(m_announced | m_rect);
    m_rect = QRectF();
    m_announced = QRectF();
}

void CSVGGraphicsItem::onElementChanged()
{
    refreshGeometry();
    if (m_owner) {
        m_owner->invalidateItem(this, m_rect);
        m_owner->pieceChanged();
    }
}

void CSVGGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintPiece(painter);
}

void CSVGGraphicsItem::paintPiece(QPainter *painter)
{
    if (!m_document)
        return;
    CSVGElement *e = element();
    CSVGElementShape *shape = CSVGElementShape::fromElement(e);
    if (!shape)
        return;
    const bool selected = m_owner ? m_owner->isSelected(e) : m_document->getSelection().contains(e);
    const QRectF label = shape->labelRect();
    shape->paint(*painter, CSVGMatrix(), selected, m_document->overlapCheck().isFlagged(e), true,
                 false);
    // The label is placed while painting; the rectangle follows it on the
    // next turn of the event loop (geometry may not change during a paint).
    if (m_document->isShowComment() && shape->labelRect() != label) {
        QMetaObject::invokeMethod(this, &CSVGGraphicsItem::onElementChanged, Qt::QueuedConnection);
    }
}
