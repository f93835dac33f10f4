#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QVector>

#include <cstdint>

namespace Orvix::Placement {

struct Point3D
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// Where a piece came from: its index among the document's pieces, a reserved 0 and the running
// number within one run.
struct PieceInfo
{
    int32_t index = 0;
    int32_t reserved = 0;
    int32_t sequence = 0;
};

struct PlacementInfo
{
    double efficiency = 0; // fraction 0..1 of the used film covered by pieces
    QList<double> sectionTimes; // seconds of search granted per section
    bool valid = false; // false until a first complete layout exists
};

enum e_PlacementType { Undefined = 0, Automatic = 1, Type2 = 2 };

// A 4 x 4 affine transformation acting on column vectors. Layouts only use a turn about the
// z axis followed by a translation in the sheet plane.
class Matrix4x4
{
public:
    Matrix4x4(); // identity

    // Turn by quarterTurns x 90 degrees counter-clockwise (y up), then move by (dx, dy).
    // Quarter turns use exact 0 and +-1 entries so that grid coordinates stay exact.
    static Matrix4x4 planar(int quarterTurns, double dx, double dy);

    double at(int row, int column) const { return m_m[row][column]; }
    void set(int row, int column, double value) { m_m[row][column] = value; }

    // Turns about x, y and z in radians; z is the turn in the sheet plane, in (-pi, pi].
    Point3D rotation() const;
    QPointF translation() const { return QPointF(m_m[0][3], m_m[1][3]); }
    QPointF map(const QPointF &point) const;
    Point3D map(const Point3D &point) const;

    Matrix4x4 operator*(const Matrix4x4 &other) const;
    bool operator==(const Matrix4x4 &other) const;
    bool operator!=(const Matrix4x4 &other) const { return !(*this == other); }

private:
    double m_m[4][4];
};

// Outlines in sheet millimetres, y up.
class Geometry
{
public:
    Geometry() = default;
    explicit Geometry(QVector<QPolygonF> polygons);
    virtual ~Geometry();

    virtual void transform(const Matrix4x4 &matrix);
    // Bounding box; 0 for a geometry without points.
    virtual double left() const;
    virtual double right() const;
    virtual double top() const; // largest y
    virtual double bottom() const; // smallest y

    const QVector<QPolygonF> &polygons() const { return m_polygons; }

private:
    QVector<QPolygonF> m_polygons;
};

} // namespace Orvix::Placement
