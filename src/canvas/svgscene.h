#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QVector>

#include <vector>

class CanvasHost;
class CSVGDocument;
class CSVGElement;
class CSVGElementShape;
class CSVGGraphicsItem;
class SVGGraphicsSelectionItem;

// One piece to draw: a top-level shape as its item draws it, or, for a
// layer of many pieces, one piece inside it as the layer would draw it.
// Guarded: the document may delete either before the entry is drawn.
struct CSVGPieceEntry
{
    QPointer<CSVGGraphicsItem> item;
    // Null for the whole item.
    QPointer<CSVGElementShape> shape;
    bool inner = false;
    // The item's attachment when gathered: a retired item serving another
    // shape by now draws nothing for this entry.
    int generation = 0;
};

// The scene of one canvas: one item per top-level shape of the document and
// the selection frame; the canvas draws the page (drawPage()) and the pieces
// (piecesIn(), drawPiece()) under them. Scene units are document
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

    // The scene rectangle spans at least x -500 m .. 500 m, y -100 m .. 100 m
    // and grows to hold every item as made or moved, with some room around
    // them (it never shrinks), so that scrolling and centring reach every
    // piece of a long design. A growth is applied at the end of the rebuild
    // or of the event-loop turn, or by applySceneBounds().
    void includeInSceneRect(const QRectF &rect);
    void applySceneBounds();

    SVGGraphicsSelectionItem *selectionItem() const { return m_selectionItem; }
    // The item of a top-level shape; null when it has none.
    CSVGGraphicsItem *itemFor(const CSVGElement *element) const;
    int itemCount() const { return m_items.size(); }

    // Whether the element is in the document's selection. O(1) per call; the
    // lookup is rebuilt only when the selection list itself changed.
    bool isSelected(const CSVGElement *element);
    // Redraws the pieces whose selected state changed since the last call:
    // the canvas's picture of the pieces knows nothing of the selection, and
    // the document does not announce every change of it (clearing, for one).
    // Costs nothing while the selection list is unchanged.
    void syncSelection();

    // Each canvas keeps its own picture of the pieces (CSVGPieceLayer): a
    // repaint or a scroll without change shows that picture instead of
    // drawing every piece again. Whatever changes how a piece looks must mark
    // its scene area here. The areas are gathered and handed to the views
    // once per event-loop turn (or at the next paint, whichever comes
    // first): a command on thousands of pieces marks thousands of areas, and
    // the views keep them as a region.
    void invalidatePieces(const QRectF &rect);
    // An item's element announced a change: the selection frame follows at
    // the end of the turn (a command changes many pieces, the frame is
    // measured once).
    void pieceChanged();
    // Hands the gathered areas to the views and brings the selection frame
    // up to date now; the canvas calls it before it paints.
    void flushPending();
    // Antialiasing of the pieces; the view sets it from the zoom.
    void setSmoothPieces(bool smooth) { m_smoothPieces = smooth; }
    bool smoothPieces() const { return m_smoothPieces; }

    // --- Drawing piece by piece (for a canvas's own cache of the pieces) ----
    enum class Floating { Include, Exclude, Only };
    // The pieces that may show in the scene rectangle, in drawing order
    // (the items' stacking order; inside a layer of many pieces, the order
    // the layer draws them in). floating chooses whether the pieces of the
    // floating items take part.
    std::vector<CSVGPieceEntry> piecesIn(const QRectF &rect, Floating floating) const;
    // Draws one entry through the painter's scene transformation; a deleted
    // piece draws nothing.
    void drawPiece(QPainter *painter, const CSVGPieceEntry &entry);
    // The page drawn under the pieces: grey around a white page.
    void drawPage(QPainter *painter, const QRectF &rect);

    // While the selection is dragged, the canvas shows the selected pieces
    // as they were drawn, moved along: their items' changes mark nothing.
    void setFloatingItems(const QVector<CSVGGraphicsItem *> &items);
    bool isFloating(const CSVGGraphicsItem *item) const { return m_floating.contains(item); }
    // The items of the selected top-level shapes.
    QVector<CSVGGraphicsItem *> selectedItems();
    // What an item's change marks (nothing while the item floats).
    void invalidateItem(const CSVGGraphicsItem *item, const QRectF &rect);

signals:
    // Areas whose pieces look different now, handed over once per turn.
    void piecesInvalidated(const QRectF &rect);

public slots:
    void onDocumentChanged();
    // The handles and labels that widen an item follow the tool and the
    // display flags: every item measures itself again and every piece is
    // drawn again.
    void remeasureItems();
    // Only the move-point tool widens the items (by its handles): another
    // change of tool draws the pieces again without measuring them again.
    void onToolChanged();

private:
    void detachDocument();
    // Takes an item out of service: kept for the next new shape.
    void retireItem(CSVGGraphicsItem *item);
    // Whether every shape child of the root has its item and no other item is left.
    bool itemsMatch(const CSVGElement *root) const;
    // Marks the area of every item, so that the canvases draw every piece again.
    void redrawAllPieces();
    // Appends the pieces of a layer that may show in rect, as the layer
    // orders them; layers within follow the same rule.
    void appendLayerPieces(std::vector<CSVGPieceEntry> &out, CSVGGraphicsItem *item,
                           CSVGElementShape *layer, const QRectF &rect) const;

    // Turns a gathered area into a view update; called by flushPending().
    void flushInvalidation();
    void schedulePending();

    CanvasHost *m_host;
    QPointer<CSVGDocument> m_document;
    QRectF m_contentRect;
    // The union of every item rectangle seen, and whether the scene
    // rectangle has yet to follow it.
    QRectF m_itemBounds;
    bool m_itemBoundsPending = false;
    SVGGraphicsSelectionItem *m_selectionItem = nullptr;
    QHash<const CSVGElement *, CSVGGraphicsItem *> m_items;
    // Items whose shapes left the document, hidden, for the next new shapes.
    std::vector<CSVGGraphicsItem *> m_retired;

    // A shared copy of the selection list: any change of the document's list
    // detaches it from this copy, which tells the lookup to rebuild.
    QList<CSVGElement *> m_selectionSeen;
    QSet<const CSVGElement *> m_selectedSet;
    bool m_smoothPieces = false;
    bool m_rebuilding = false;
    // Whether the items were last measured with the move-point handles.
    bool m_measuredWithHandles = false;

    // Areas marked since the last flush; beyond a few they are joined into
    // their bounding rectangle.
    QVector<QRectF> m_pendingAreas;
    bool m_frameStale = false;
    bool m_flushQueued = false;
    QSet<const CSVGGraphicsItem *> m_floating;
};
