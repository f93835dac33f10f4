#pragma once

#include "model/svgelementbasicshape.h"

// "ellipse": radii rx, ry and centre cx, cy.
class CSVGElementEllipse : public CSVGElementBasicShape
{
    Q_OBJECT

public:
    explicit CSVGElementEllipse(CSVGDocument *document);
    ~CSVGElementEllipse() override;

    // (cx - rx, cy - ry, 2rx, 2ry) with the radii as stored.
    void buildPath() override;
    // Inside the ellipse whose radii are grown by the stroke width (each
    // floored at 0.0001), filled or not.
    bool hitTest(const QPointF &point, QString &id) override;

    double rx() const { return m_rx; }
    double ry() const { return m_ry; }
    double cx() const { return m_cx; }
    double cy() const { return m_cy; }

protected:
    double *geometryField(const QString &name) override;
    void addOutline(QPainterPath &path) const override;

private:
    double m_rx = 0.0;
    double m_ry = 0.0;
    double m_cx = 0.0;
    double m_cy = 0.0;
};
