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
// it finds its element by id on every call and lets the element paint itself,
// so an element removed between two rebuilds simply paints nothing.
class CSVGGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    // Adds itself to the scene when one is given.
    CSVGGraphicsItem(CSVGElement *element, QGraphicsItem *parent, CSVGScene *scene);
    ~CSVGGraphicsItem() override;

    // The document's element for the stored id when it exists and is a
    // shape, else null.
    CSVGElement *element() const;
    QString elementId() const { return m_id; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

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
    QPointer<CSVGDocument> m_document;
    CSVGScene *m_owner;
    // The rectangle as last computed, and the one the scene's index was told of.
    QRectF m_rect;
    QRectF m_announced;
};
