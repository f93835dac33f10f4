#include "common/placement/placementtypes.h"

#include <cmath>
#include <utility>

namespace Orvix::Placement {

Matrix4x4::Matrix4x4()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m_m[r][c] = r == c ? 1.0 : 0.0;
}

Matrix4x4 Matrix4x4::planar(int quarterTurns, double dx, double dy)
{
    static const int cosines[4] = { 1, 0, -1, 0 };
    static const int sines[4] = { 0, 1, 0, -1 };
    const int q = ((quarterTurns % 4) + 4) % 4;
    Matrix4x4 m;
    m.m_m[0][0] = cosines[q];
    m.m_m[0][1] = -sines[q];
    m.m_m[1][0] = sines[q];
    m.m_m[1][1] = cosines[q];
    m.m_m[0][3] = dx;
    m.m_m[1][3] = dy;
    return m;
}

Point3D Matrix4x4::rotation() const
{
    // Tait-Bryan angles of the upper 3 x 3 block, R = Rz * Ry * Rx.
    Point3D r;
    const double sy = -m_m[2][0];
    r.y = std::asin(std::max(-1.0, std::min(1.0, sy)));
    r.x = std::atan2(m_m[2][1], m_m[2][2]);
    r.z = std::atan2(m_m[1][0], m_m[0][0]);
    return r;
}

QPointF Matrix4x4::map(const QPointF &point) const
{
    return QPointF(m_m[0][0] * point.x() + m_m[0][1] * point.y() + m_m[0][3],
                   m_m[1][0] * point.x() + m_m[1][1] * point.y() + m_m[1][3]);
}

Point3D Matrix4x4::map(const Point3D &p) const
{
    Point3D out;
    out.x = m_m[0][0] * p.x + m_m[0][1] * p.y + m_m[0][2] * p.z + m_m[0][3];
    out.y = m_m[1][0] * p.x + m_m[1][1] * p.y + m_m[1][2] * p.z + m_m[1][3];
    out.z = m_m[2][0] * p.x + m_m[2][1] * p.y + m_m[2][2] * p.z + m_m[2][3];
    return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4 &other) const
{
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m_m[r][k] * other.m_m[k][c];
            out.m_m[r][c] = sum;
        }
    return out;
}

bool Matrix4x4::operator==(const Matrix4x4 &other) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m_m[r][c] != other.m_m[r][c])
                return false;
    return true;
}

Geometry::Geometry(QVector<QPolygonF> polygons)
    : m_polygons(std::move(polygons))
{
}

Geometry::~Geometry() = default;

void Geometry::transform(const Matrix4x4 &matrix)
{
    for (QPolygonF &polygon : m_polygons)
        for (QPointF &point : polygon)
            point = matrix.map(point);
}

namespace {
template<typename Pick, typename Better>
double extreme(const QVector<QPolygonF> &polygons, Pick pick, Better better)
{
    bool any = false;
    double value = 0;
    for (const QPolygonF &polygon : polygons)
        for (const QPointF &point : polygon) {
            const double v = pick(point);
            if (!any || better(v, value))
                value = v;
            any = true;
        }
    return value;
}
} // namespace

double Geometry::left() const
{
    return extreme(
        m_polygons, [](const QPointF &p) { return p.x(); }, std::less<double>());
}

double Geometry::right() const
{
    return extreme(
        m_polygons, [](const QPointF &p) { return p.x(); }, std::greater<double>());
}

double Geometry::top() const
{
    return extreme(
        m_polygons, [](const QPointF &p) { return p.y(); }, std::greater<double>());
}

double Geometry::bottom() const
{
    return extreme(
        m_polygons, [](const QPointF &p) { return p.y(); }, std::less<double>());
}

} // namespace Orvix::Placement
