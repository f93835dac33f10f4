#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <vector>

// The flattened outline of one piece for the overlap check: closed rings
// (the last point joins the first) filled by a fill rule, as a painter path
// fills its subpaths.
//
// Two outlines intersect when their boundaries meet (touching counts) or
// when one lies in the other's filled area. Only the boundary parts that lie
// where the two boxes overlap are compared, so pieces whose boxes merely
// overlap at a corner cost next to nothing.
class OverlapOutline
{
public:
    OverlapOutline() = default;
    OverlapOutline(const QList<QPolygonF> &rings, Qt::FillRule fillRule);

    bool isEmpty() const { return m_rings.empty(); }
    // The box of every ring; null when empty.
    QRectF bounds() const { return m_bounds; }

    bool intersects(const OverlapOutline &other) const;
    // Whether the point lies in the filled area (boundary points may go
    // either way; callers test the boundaries first).
    bool contains(const QPointF &point) const;

private:
    struct Ring
    {
        QPolygonF points;
        QRectF bounds;
    };

    bool boundariesMeet(const OverlapOutline &other) const;
    // Whether the first point of one of the other's rings lies in this area.
    bool holdsARingOf(const OverlapOutline &other) const;

    std::vector<Ring> m_rings;
    QRectF m_bounds;
    Qt::FillRule m_fillRule = Qt::OddEvenFill;
};
