#pragma once

#include <QGraphicsItem>
#include <QPointer>

class CSVGElementPath;
class CSVGView;

// The preview of the pen path being drawn, with the handle of its last curve.
class SVGPathItem : public QGraphicsItem
{
public:
    // rubber: the path ends in a segment that follows the pointer.
    SVGPathItem(CSVGView *view, CSVGElementPath *element, bool rubber);
    ~SVGPathItem() override;

    CSVGElementPath *element() const { return m_element; }
    bool isRubber() const { return m_rubber; }
    void setRubber(bool rubber) { m_rubber = rubber; }
    // Call after the path changed: its bounds follow the path.
    void pathChanged()
    {
        prepareGeometryChange();
        update();
    }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPointer<CSVGView> m_view;
    bool m_rubber;
    QPointer<CSVGElementPath> m_element;
};
