#pragma once

#include <QPointF>
#include <QRectF>

class CSVGMatrix;

// A rectangle of four doubles in which elements report their bounds. Width and
// height are used as given; nothing keeps them non-negative.
class CSVGRect
{
public:
    CSVGRect() = default;
    CSVGRect(double x, double y, double width, double height);

    void clear();

    static CSVGRect fromQRectF(const QRectF &rect);
    QRectF toQRectF() const;

    // Grown by dx on the left and right and by dy at the top and bottom.
    CSVGRect inflated(double dx, double dy) const;
    // Touching edges count as intersecting.
    bool intersects(const CSVGRect &r) const;
    // True when the width or the height is (nearly) 0.
    bool isEmpty() const;
    // True when r lies inside, edges included.
    bool contains(const CSVGRect &r) const;
    // The same test as contains().
    bool encloses(const CSVGRect &r) const;
    // Edges included.
    bool containsPoint(const QPointF &p) const;
    // (left, top, right, bottom) in the places of (x, y, width, height).
    CSVGRect corners() const;
    // The axis-aligned bounds of the four corners mapped through m.
    CSVGRect transformed(const CSVGMatrix &m) const;
    // The smallest rectangle holding both.
    CSVGRect united(const CSVGRect &r) const;

    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};
