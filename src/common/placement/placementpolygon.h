#pragma once

#include "common/placement/placementtypes.h"

#include <memory>
#include <vector>

namespace Orvix::Placement {

// One closed outline of a piece, in millimetres.
class PlacementPolygon
{
public:
    explicit PlacementPolygon(const QList<Point3D> &closedOutlineMm);

    void setArea(double mm2) { m_area = mm2; }
    double area() const { return m_area; }
    void setPieceInfo(const PieceInfo &info) { m_info = info; }
    const PieceInfo &pieceInfo() const { return m_info; }
    const QList<Point3D> &outline() const { return m_outline; }
    QPolygonF polygon() const;

private:
    QList<Point3D> m_outline;
    double m_area = 0;
    PieceInfo m_info;
};

// A piece made of one or more outlines that move together; the layout keeps every one of them
// clear of the other pieces.
class PlacementCompositePolygon
{
public:
    PlacementCompositePolygon();
    virtual ~PlacementCompositePolygon();
    PlacementCompositePolygon(const PlacementCompositePolygon &) = delete;
    PlacementCompositePolygon &operator=(const PlacementCompositePolygon &) = delete;

    void addPolygon(PlacementPolygon *polygon); // takes ownership
    // Unique among all composites of the process, so within any one engine.
    virtual int id() const;
    // A fresh copy of the outlines as handed over, so transforms never pile up.
    virtual std::unique_ptr<Geometry> geometry() const;

    const std::vector<std::unique_ptr<PlacementPolygon>> &polygons() const { return m_polygons; }
    double area() const; // sum of the polygons' areas

private:
    int m_id;
    std::vector<std::unique_ptr<PlacementPolygon>> m_polygons;
};

} // namespace Orvix::Placement
