#pragma once

#include <QGraphicsItem>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class CSVGDocument;
class CSVGElement;
class CSVGScene;

// The canvas item of one top-level shape. It keeps no geometry of its own:
// it lets its element paint itself, and an element removed between two
// rebuilds (deleted, or taken out of the tree) simply paints nothing.
//
// An item whose shape left the document is retired rather than deleted and
// serves the next new shape: taking thousands of items out of a scene costs
// the scene's item lists time for each item by the number of items, so that
// deleting all pieces, or undoing a paste of all, would grow with the
// square of the design's size.
class CSVGGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    // Adds itself to the scene when one is given.
    CSVGGraphicsItem(CSVGElement *element, QGraphicsItem *parent, CSVGScene *scene);
    ~CSVGGraphicsItem() override;

    // Serves the element from now on, as a new item would.
    void attach(CSVGElement *element);
    // Lets go of its element and hides; it may be attached again.
    void retire();
    // Counts the attachments: what was gathered for one element is not drawn
    // for the next.
    int generation() const { return m_generation; }

    // The element while it is a top-level shape of the document, else null.
    CSVGElement *element() const;
    QString elementId() const { return m_id; }

    QRectF boundingRect() const override;
    // Not called by the scene's item drawing (the item has no contents of
    // its own there); paints the piece like paintPiece for direct callers.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Draws the element through the painter's scene transformation.
    void paintPiece(QPainter *painter);

    // Computes the rectangle again and announces a geometry change when it
    // moved; true when it did.
    bool refreshGeometry();

public slots:
    void onElementChanged();
    // The element is gone: the item stays empty until the next rebuild drops it.
    void onElementDestroyed();

private:
    // The element's bounds, widened for the handles or the label shown now,
    // plus a margin for strokes and marks; null without an element.
    QRectF computeRect() const;

    QString m_id;
    // Cleared when the element is destroyed (onElementDestroyed) or the item
    // retires: read for every item in every pass, so no guarded pointer,
    // whose check would reach into memory of its own.
    CSVGElement *m_element = nullptr;
    QPointer<CSVGDocument> m_document;
    CSVGScene *m_owner;
    // The rectangle as last computed, and the one the scene's index was told of.
    QRectF m_rect;
    QRectF m_announced;
    int m_generation = 0;
};
