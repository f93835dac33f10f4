#include "document/svgdocument.h"
#include "document/svgcopypaste.h"
#include "document/svgoverlapcheck.h"
#include "document/toolnumbers.h"

#include "geometry/truncatedint.h"
#include "model/svgconfig.h"

#include <QPointF>

#include <cmath>
#include <limits>

CSVGDocument::CSVGDocument()
    : CSVGElement(this, QStringLiteral("document"), CSVGElementTag::DocumentNode)
    , m_overlapCheck(std::make_unique<CSVGOverlapCheck>(*this))
    , m_copyPaste(std::make_unique<CSVGCopyPaste>(*this))
    , m_defaultFontFamily(QStringLiteral("SIMSUN"))
    , m_defaultFontSize(QStringLiteral("24pt"))
    , m_defaultStroke(QStringLiteral("#000000"))
    , m_defaultFill(QStringLiteral("#FFFFFF"))
    , m_defaultFillOpacity(QStringLiteral("1.0"))
    , m_defaultTextFill(QStringLiteral("#000000"))
    , m_defaultStrokeWidth(QStringLiteral("1"))
    , m_viewportSize(800, 300)
    , m_canvasColor(Qt::white)
{
    m_idMap.insert(QStringLiteral("idnoused"), nullptr);
    const QSizeF canvas = CSVGConfig::canvasSize();
    m_canvasSize = QSize(truncatedInt(canvas.width()), truncatedInt(canvas.height()));
    createRoot();
    m_viewMatrix = CSVGMatrix(1, 0, 0, 1, 100, 100);
    m_currentTool = Tool::Select;
    m_backgroundRefresh = true;
    m_markerRefresh = true;
    m_modified = false;
    m_contentChanged = false;
}

CSVGDocument::~CSVGDocument()
{
    clear();
    // The element part of the document must not report to itself.
    m_document = nullptr;
}

CSVGElement *CSVGDocument::rootSvg()
{
    return m_root;
}

void CSVGDocument::clear()
{
    // The history goes first: an action may still hold an element that is in
    // the tree, which must not be deleted twice.
    m_undoStack.clear();
    m_openComposite = nullptr;
    m_idMap.clear();
    m_usedIds.clear();
    m_overlapCheck->clear();
    // Emptied first, so that the elements deleted below find no entries.
    clearTiles();
    m_markers.clearAll();
    m_hotHandle = CSVGHandle();
    // Whatever is still selected outlives the history: the tree's elements,
    // deleted below, and any held elsewhere.
    for (CSVGElement *element : m_selection.takeAll())
        element->m_selected = false;
    m_selectionInDrawingOrder = true;
    m_selectionRect = QRectF();
    deleteChildren();
    m_root = nullptr;
    noteOrderChange();
    m_highlighted = nullptr;
    m_modified = false;
    m_contentChanged = true;
}

void CSVGDocument::createRoot()
{
    std::unique_ptr<CSVGElement> root = createElement(QStringLiteral("svg"));
    root->setAttribute(
        QStringLiteral("viewBox"),
        QStringLiteral("0 0 %1 %2").arg(m_canvasSize.width()).arg(m_canvasSize.height()), false);
    m_root = root.get();
    if (appendChild(m_root, true, false))
        root.release();
}

// --- Selection ----------------------------------------------------------------------

CSVGElement *CSVGDocument::firstSelected() const
{
    return m_selection.isEmpty() ? nullptr : m_selection.constFirst();
}

void CSVGDocument::forgetIdEntries(CSVGElement *element)
{
    const bool ownUnmapped = element->m_ownIdUnmapped;
    for (const QString &id : qAsConst(element->m_registeredIds)) {
        if (ownUnmapped && id.isSharedWith(element->id()))
            continue;
        m_idMap.eraseIfValue(id, idMapHash(element, id), element);
    }
    if (!element->m_registeredIds.isEmpty())
        noteOrderChange();
}

void CSVGDocument::elementDestroyed(CSVGElement *element)
{
    // The element is being destroyed: compare pointers only, call nothing on it.
    noteOrderChange();
    forgetIdEntries(element);
    forgetElement(element);
    if (m_root == element)
        m_root = nullptr;
}

void CSVGDocument::forgetElement(CSVGElement *element)
{
    // Pointer comparisons and the element's own fields only: it may be half
    // destroyed.
    forgetTileEntries(element);
    if (isSelected(element)) {
        element->m_selected = false;
        m_selection.removeOne(element);
        m_selectionRect = QRectF();
        m_markerRefresh = true;
    }
    if (m_highlighted == element) {
        m_highlighted = nullptr;
        m_markerRefresh = true;
    }
    m_markers.forget(element);
    if (m_hotHandle.element == element)
        m_hotHandle = CSVGHandle();
}

// --- Tool and flags ---------------------------------------------------------------------

bool CSVGDocument::isSnapTool() const
{
    switch (m_currentTool) {
    case Tool::Line:
    case Tool::Polyline:
    case Tool::PolylineDrawing:
    case Tool::Pen:
    case Tool::PathContinuation:
    case Tool::MovePoint:
    case Tool::AddNode:
        return true;
    default:
        return false;
    }
}

void CSVGDocument::setCaretVisible(bool visible)
{
    if (visible != m_caretVisible)
        m_markerRefresh = true;
    m_caretVisible = visible;
}

void CSVGDocument::setContentChanged(bool value, bool emitChanged)
{
    if (emitChanged)
        this->emitChanged();
    m_contentChanged = value;
}

void CSVGDocument::setShowGrid(bool show)
{
    m_showGrid = show;
    m_backgroundRefresh = true;
    emit stateChanged();
}

void CSVGDocument::setShowRule(bool show)
{
    m_showRule = show;
    m_markerRefresh = true;
    emit stateChanged();
}

void CSVGDocument::setOrientationMode(bool on)
{
    m_orientationMode = on;
    emit stateChanged();
}

void CSVGDocument::setPositionColor(bool on)
{
    m_positionColor = on;
    emit stateChanged();
}

void CSVGDocument::setShowComment(bool on)
{
    m_showComment = on;
    emit stateChanged();
}

// --- Canvas -------------------------------------------------------------------------------

void CSVGDocument::setCanvasColor(const QColor &color)
{
    m_canvasColor = color;
    m_backgroundRefresh = true;
}

void CSVGDocument::setCanvasBackground(bool on)
{
    m_backgroundRefresh = true;
    m_canvasBackground = on;
    if (!on)
        m_canvasColor = Qt::white;
}

void CSVGDocument::setCanvasRect(const QRectF &rect)
{
    m_canvasRect = rect;
    if (m_root) {
        m_root->setAttribute(QStringLiteral("width"), CSVGConfig::millimetreText(rect.width()),
                             true);
        m_root->setAttribute(QStringLiteral("height"), CSVGConfig::millimetreText(rect.height()),
                             true);
    }
}

QPoint CSVGDocument::mapFromView(const QPoint &point) const
{
    CSVGMatrix inverse = m_viewMatrix;
    if (!inverse.invert())
        return point;
    const QPointF mapped = inverse.map(QPointF(point));
    return QPoint(truncatedInt(mapped.x()), truncatedInt(mapped.y()));
}

// --- Sets ---------------------------------------------------------------------------------

bool CSVGDocument::isReferenced(const QString &id) const
{
    return m_referencedIds.count(id) > 0;
}

bool CSVGDocument::lessByZNumber(const CSVGElement *first, const CSVGElement *second)
{
    if (!first || !second)
        return false;
    return first->zNumber() < second->zNumber();
}

void CSVGDocument::setChildOrder(CSVGElement *parent, const QList<CSVGElement *> &order)
{
    if (!parent)
        return;
    QSet<const CSVGElement *> kept;
    QList<CSVGElement *> children;
    children.reserve(parent->m_children.size());
    for (CSVGElement *element : order) {
        if (element && element->m_parent == parent && !kept.contains(element)) {
            kept.insert(element);
            children.append(element);
        }
    }
    QList<CSVGElement *> dropped;
    for (CSVGElement *child : qAsConst(parent->m_children)) {
        if (!kept.contains(child))
            dropped.append(child);
    }
    parent->m_children.assign(children + dropped);
    noteOrderChange();
    // From the last: each is then found at the end of the list at once.
    for (auto it = dropped.crbegin(); it != dropped.crend(); ++it)
        parent->deleteChild(*it);
    parent->setNeedsUpdate(true);
}
