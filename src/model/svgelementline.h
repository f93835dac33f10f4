#pragma once

#include "model/svgelementbasicshape.h"

// "line": from (x1, y1) to (x2, y2).
class CSVGElementLine : public CSVGElementBasicShape
{
    Q_OBJECT

public:
    explicit CSVGElementLine(CSVGDocument *document);
    ~CSVGElementLine() override;

    // (min x, min y, |dx|, |dy|).
    void buildPath() override;
    // Inside the band reaching the stroke width plus 2 to either side of the
    // segment, and not beyond its ends; a line of zero length is never hit.
    bool hitTest(const QPointF &point, QString &id) override;

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }

protected:
    double *geometryField(const QString &name) override;
    void addOutline(QPainterPath &path) const override;

private:
    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_x2 = 0.0;
    double m_y2 = 0.0;
};
