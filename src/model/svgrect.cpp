#include "model/svgrect.h"

#include "model/svgmatrix.h"

#include <algorithm>
#include <cmath>

CSVGRect::CSVGRect(double x, double y, double width, double height)
    : x(x)
    , y(y)
    , width(width)
    , height(height)
{
}

void CSVGRect::clear()
{
    *this = CSVGRect();
}

CSVGRect CSVGRect::fromQRectF(const QRectF &rect)
{
    return CSVGRect(rect.x(), rect.y(), rect.width(), rect.height());
}

QRectF CSVGRect::toQRectF() const
{
    return QRectF(x, y, width, height);
}

CSVGRect CSVGRect::inflated(double dx, double dy) const
{
    return CSVGRect(x - dx, y - dy, width + 2 * dx, height + 2 * dy);
}

bool CSVGRect::intersects(const CSVGRect &r) const
{
    return x <= r.x + r.width && y <= r.y + r.height && r.x <= x + width && r.y <= y + height;
}

CSVGRect CSVGRect::united(const CSVGRect &r) const
{
    const double left = std::min(x, r.x);
    const double top = std::min(y, r.y);
    const double right = std::max(x + width, r.x + r.width);
    const double bottom = std::max(y + height, r.y + r.height);
    return CSVGRect(left, top, right - left, bottom - top);
}

bool CSVGRect::isEmpty() const
{
    return std::fabs(width) < 5e-7 || std::fabs(height) < 5e-7;
}

bool CSVGRect::contains(const CSVGRect &r) const
{
    return r.x >= x && r.y >= y && x + width >= r.x + r.width && y + height >= r.y + r.height;
}

bool CSVGRect::encloses(const CSVGRect &r) const
{
    return contains(r);
}

bool CSVGRect::containsPoint(const QPointF &p) const
{
    return x <= p.x() && p.x() <= x + width && y <= p.y() && p.y() <= y + height;
}

CSVGRect CSVGRect::corners() const
{
    return CSVGRect(x, y, x + width, y + height);
}

CSVGRect CSVGRect::transformed(const CSVGMatrix &m) const
{
    const QPointF mapped[4]
        = { m.map(QPointF(x, y)), m.map(QPointF(x + width, y)), m.map(QPointF(x, y + height)),
            m.map(QPointF(x + width, y + height)) };
    double left = mapped[0].x();
    double right = left;
    double top = mapped[0].y();
    double bottom = top;
    for (const QPointF &p : mapped) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return CSVGRect(left, top, right - left, bottom - top);
}
