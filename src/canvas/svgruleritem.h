#pragma once

#include <QGraphicsLineItem>
#include <QPointer>
#include <QString>

class CSVGView;

// A measuring line with its length written at its middle. The label keeps
// its size on screen at every zoom; the end ticks are 20 mm long.
class CSVGRulerItem : public QGraphicsLineItem
{
public:
    explicit CSVGRulerItem(CSVGView *view, const QLineF &line = QLineF());
    ~CSVGRulerItem() override;

    // The label: the length with two decimals in the unit of the settings.
    QString labelText() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPointer<CSVGView> m_view;
};
