#pragma once

#include "model/svgelementbasicshape.h"

// "circle": centre cx, cy and radius r.
class CSVGElementCircle : public CSVGElementBasicShape
{
    Q_OBJECT

public:
    explicit CSVGElementCircle(CSVGDocument *document);
    ~CSVGElementCircle() override;

    // (cx - r, cy - r, 2r, 2r).
    void buildPath() override;
    // Within r plus the stroke width of the centre (that sum floored at
    // 0.0001), filled or not.
    bool hitTest(const QPointF &point, QString &id) override;

    double cx() const { return m_cx; }
    double cy() const { return m_cy; }
    double r() const { return m_r; }

protected:
    double *geometryField(const QString &name) override;
    void addOutline(QPainterPath &path) const override;

private:
    double m_cx = 0.0;
    double m_cy = 0.0;
    double m_r = 0.0;
};
