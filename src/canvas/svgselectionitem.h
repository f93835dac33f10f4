#pragma once

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointer>
#include <QRectF>

class CSVGDocument;

// The dashed frame around the selection, with a small centre mark. The frame
// follows the document's selection; it has no handles.
class SVGGraphicsSelectionItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    explicit SVGGraphicsSelectionItem(CSVGDocument *document);

    static QColor frameColor() { return QColor(100, 170, 50, 255); }

    // The frame rectangle grown by the room its dashes and centre mark need.
    QRectF outerRect() const { return m_outer; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void onItemChanged();

private:
    QPointer<CSVGDocument> m_document;
    QRectF m_outer;
};
