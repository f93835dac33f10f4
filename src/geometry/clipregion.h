#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

#include <clipper.hpp>

// An area of the plane that limits outlines as a clip path limits what is
// drawn, in millimetres on ClipperGrid. Outlines are lines to cut, not
// areas: a closed outline becomes the outline of its area inside the region
// (the border of the region where it runs through the outline), an open one
// the pieces of it that lie inside.
class ClipRegion
{
public:
    // The area the polygons enclose under the fill rule, each polygon closed
    // by its last edge; points that do not fit the grid drop their polygon.
    static ClipRegion fromPolygons(const QList<QPolygonF> &polygons, Qt::FillRule rule);

    // The area both regions hold.
    ClipRegion intersected(const ClipRegion &other) const;
    // The area either region holds.
    ClipRegion united(const ClipRegion &other) const;
    bool isEmpty() const { return m_area.empty(); }

    // The region as a path (non-zero fill), for a painter's clip.
    QPainterPath toPath() const;

    // The outline limited to the region, subpath by subpath. A subpath that
    // ends where it starts is closed: it becomes the closed outlines of its
    // area inside the region. Any other becomes its pieces inside the region,
    // open. A subpath wholly inside is kept as it is, curves and all; where
    // the border crosses one, its curves are flattened to within tolerance
    // millimetres first.
    QPainterPath limit(const QPainterPath &outline, double tolerance) const;

private:
    ClipRegion combined(const ClipRegion &other, ClipperLib::ClipType operation) const;

    ClipperLib::Paths m_area;
};
