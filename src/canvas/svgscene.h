#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>

class CanvasHost;
class CSVGDocument;
class CSVGElement;
class CSVGGraphicsItem;
class SVGGraphicsSelectionItem;

// The scene of one canvas: one item per top-level shape of the document, the
// selection frame, and the page drawn as background. Scene units are document
// millimetres. The items follow the document: every changed() of the
// document rebuilds the element-to-item map, reusing items.
class CSVGScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // host gives the page rectangle; it may be null (no page).
    explicit CSVGScene(CanvasHost *host);
    ~CSVGScene() override;

    // Attaches the document (not owned); the same document again does nothing.
    void setDocument(CSVGDocument *document);
    CSVGDocument *document() const { return m_document; }

    // An item for a shape (grows the content rectangle); null for a missing
    // element or a non-shape.
    CSVGGraphicsItem *createItem(CSVGElement *element);

    // The host's page rectangle through the document's canvas matrix; null
    // without a host.
    QRectF pageRect() const;
    // The union of the created items' element bounds, each widened by 25.4;
    // null until an item was made for the attached document.
    QRectF contentRect() const { return m_contentRect; }

    SVGGraphicsSelectionItem *selectionItem() const { return m_selectionItem; }
    // The item of a top-level shape; null when it has none.
    CSVGGraphicsItem *itemFor(const CSVGElement *element) const;
    int itemCount() const { return m_items.size(); }

    // Whether the element is in the document's selection. O(1) per call; the
    // lookup is rebuilt only when the selection list itself changed.
    bool isSelected(const CSVGElement *element);
    // Repaints the items whose selected state changed since the last call:
    // an item's device cache knows nothing of the selection, and the
    // document does not announce every change of it (clearing, for one).
    // Costs nothing while the selection list is unchanged.
    void syncSelection();

public slots:
    void onDocumentChanged();
    void forceClearDeviceCache();

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void detachDocument();
    // Throws away the cached pixmap of every item cached in device coordinates.
    void updateCachedItems();

    CanvasHost *m_host;
    QPointer<CSVGDocument> m_document;
    QRectF m_contentRect;
    SVGGraphicsSelectionItem *m_selectionItem = nullptr;
    QHash<const CSVGElement *, CSVGGraphicsItem *> m_items;

    // A shared copy of the selection list: any change of the document's list
    // detaches it from this copy, which tells the lookup to rebuild.
    QList<CSVGElement *> m_selectionSeen;
    QSet<const CSVGElement *> m_selectedSet;
};
