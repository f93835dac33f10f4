#include "common/placement/placementpolygon.h"

#include <atomic>

namespace Orvix::Placement {

PlacementPolygon::PlacementPolygon(const QList<Point3D> &closedOutlineMm)
    : m_outline(closedOutlineMm)
{
}

QPolygonF PlacementPolygon::polygon() const
{
    QPolygonF out;
    out.reserve(m_outline.size());
    for (const Point3D &p : m_outline)
        out.append(QPointF(p.x, p.y));
    return out;
}

namespace {
std::atomic<int> g_nextCompositeId { 1 };
}

PlacementCompositePolygon::PlacementCompositePolygon()
    : m_id(g_nextCompositeId.fetch_add(1))
{
}

PlacementCompositePolygon::~PlacementCompositePolygon() = default;

void PlacementCompositePolygon::addPolygon(PlacementPolygon *polygon)
{
    if (polygon)
        m_polygons.emplace_back(polygon);
}

int PlacementCompositePolygon::id() const
{
    return m_id;
}

std::unique_ptr<Geometry> PlacementCompositePolygon::geometry() const
{
    QVector<QPolygonF> polygons;
    polygons.reserve(int(m_polygons.size()));
    for (const auto &polygon : m_polygons)
        polygons.append(polygon->polygon());
    return std::make_unique<Geometry>(std::move(polygons));
}

double PlacementCompositePolygon::area() const
{
    double sum = 0;
    for (const auto &polygon : m_polygons)
        sum += polygon->area();
    return sum;
}

} // namespace Orvix::Placement
