#pragma once

#include "model/svgelementbasicshape.h"

// "rect": x, y, width, height and the corner radii rx, ry. A missing ry is 0,
// not rx, so a rect with only rx keeps square corners.
class CSVGElementRect : public CSVGElementBasicShape
{
    Q_OBJECT

public:
    explicit CSVGElementRect(CSVGDocument *document);
    ~CSVGElementRect() override;

    // The local bounds are (x, y, width, height) as stored: a negative width
    // or height stays negative.
    void buildPath() override;
    // Inside the normalised rectangle grown by the stroke width on every
    // side, edges included; filled or not, rounded corners ignored.
    bool hitTest(const QPointF &point, QString &id) override;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double rx() const { return m_rx; }
    double ry() const { return m_ry; }
    double width() const { return m_width; }
    double height() const { return m_height; }

protected:
    double *geometryField(const QString &name) override;
    void addOutline(QPainterPath &path) const override;

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_rx = 0.0;
    double m_ry = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
};
