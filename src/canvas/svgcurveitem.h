#pragma once

#include <QGraphicsPathItem>
#include <QPointer>

class CSVGView;

// The curve of the move-point tool: its path holds start, middle (the
// pointer) and end, and it shows the quadratic curve through the middle as
// control point.
class SVGCurveItem : public QGraphicsPathItem
{
public:
    explicit SVGCurveItem(CSVGView *view);
    ~SVGCurveItem() override;

    // The curve drawn for the three points; empty unless the path has exactly three.
    QPainterPath curve() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPointer<CSVGView> m_view;
};
