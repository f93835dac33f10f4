#include "geometry/outlineregion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

// Vectors of regions move them when they grow only if the move cannot throw.
static_assert(std::is_nothrow_move_constructible_v<OutlineRegion<void>>);

double signedArea(const QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    QPointF before = polygon.at(n - 1);
    for (int i = 0; i < n; ++i) {
        const QPointF &p = polygon.at(i);
        sum += before.x() * p.y() - p.x() * before.y();
        before = p;
    }
    return sum / 2.0;
}

std::size_t outlineKey(const QPainterPath &path)
{
    std::uint64_t key = std::uint64_t(path.elementCount()) * 2 + std::uint64_t(path.fillRule());
    const auto mix = [&key](std::uint64_t value) {
        key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    };
    // The coordinates' bits, 0 for both zeros: outlines sameOutline() finds
    // equal get equal keys. Hashing each number's bytes cost more than the
    // rest of the tree's bookkeeping.
    const auto bits = [](double value) {
        std::uint64_t word = 0;
        if (value != 0.0)
            std::memcpy(&word, &value, sizeof word);
        return word;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &element = path.elementAt(i);
        mix(std::uint64_t(element.type));
        mix(bits(element.x));
        mix(bits(element.y));
    }
    return std::size_t(key);
}

bool sameOutline(const QPainterPath &a, const QPainterPath &b)
{
    if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element x = a.elementAt(i);
        const QPainterPath::Element y = b.elementAt(i);
        if (x.type != y.type || x.x != y.x || x.y != y.y)
            return false;
    }
    return true;
}

double regionArea(const QPainterPath &path)
{
    return std::abs(signedArea(path.toFillPolygon(QTransform())));
}

// --- RegionBoxIndex ------------------------------------------------------------

namespace {

constexpr int MaxSide = 1024;
// A box over more cells than this is tested for every query instead.
constexpr long WideCells = 64;

bool isFinite(const QRectF &box)
{
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right())
        && std::isfinite(box.bottom());
}

// Rounding may put an outline that lies inside another a hair beyond its box.
QRectF grown(const QRectF &box)
{
    const double slack = 1e-6
        * std::max({ 1.0, std::abs(box.left()), std::abs(box.right()), std::abs(box.top()),
                     std::abs(box.bottom()) });
    return box.adjusted(-slack, -slack, slack, slack);
}

} // namespace

RegionBoxIndex::RegionBoxIndex(std::vector<QRectF> boxes)
    : m_boxes(std::move(boxes))
{
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (QRectF &box : m_boxes) {
        box = grown(box);
        if (!isFinite(box))
            continue;
        left = any ? std::min(left, box.left()) : box.left();
        top = any ? std::min(top, box.top()) : box.top();
        right = any ? std::max(right, box.right()) : box.right();
        bottom = any ? std::max(bottom, box.bottom()) : box.bottom();
        any = true;
    }
    m_extent = QRectF(QPointF(left, top), QPointF(right, bottom));
    const int side = std::clamp(static_cast<int>(std::sqrt(double(m_boxes.size()))), 1, MaxSide);
    // An extent too wide for a double leaves one column (or row): the grid
    // then only sorts, and every answer stays right.
    m_columns = m_extent.width() > 0 && std::isfinite(m_extent.width()) ? side : 1;
    m_rows = m_extent.height() > 0 && std::isfinite(m_extent.height()) ? side : 1;
    m_cells.resize(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows));

    const auto column = [this](double x) {
        if (m_columns == 1)
            return 0;
        const double at = (x - m_extent.left()) / m_extent.width() * m_columns;
        return std::clamp(static_cast<int>(std::floor(at)), 0, m_columns - 1);
    };
    const auto row = [this](double y) {
        if (m_rows == 1)
            return 0;
        const double at = (y - m_extent.top()) / m_extent.height() * m_rows;
        return std::clamp(static_cast<int>(std::floor(at)), 0, m_rows - 1);
    };
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_all.push_back(i);
        const QRectF &box = m_boxes[i];
        if (!isFinite(box)) {
            m_wide.push_back(i);
            continue;
        }
        const int c0 = column(box.left()), c1 = column(box.right());
        const int r0 = row(box.top()), r1 = row(box.bottom());
        if (long(c1 - c0 + 1) * long(r1 - r0 + 1) > WideCells) {
            m_wide.push_back(i);
            continue;
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                m_cells[static_cast<std::size_t>(r) * m_columns + c].push_back(i);
        }
    }
}

const std::vector<std::size_t> &RegionBoxIndex::candidatesOf(std::size_t inner) const
{
    const QRectF &box = m_boxes[inner];
    if (!isFinite(box))
        return m_all;
    // A container's box holds the inner box, so it holds its centre's cell.
    const QPointF centre = box.center();
    int c = 0, r = 0;
    if (m_columns > 1) {
        const double at = (centre.x() - m_extent.left()) / m_extent.width() * m_columns;
        c = std::clamp(static_cast<int>(std::floor(at)), 0, m_columns - 1);
    }
    if (m_rows > 1) {
        const double at = (centre.y() - m_extent.top()) / m_extent.height() * m_rows;
        r = std::clamp(static_cast<int>(std::floor(at)), 0, m_rows - 1);
    }
    return m_cells[static_cast<std::size_t>(r) * m_columns + c];
}

bool RegionBoxIndex::mayContain(std::size_t outer, std::size_t inner) const
{
    const QRectF &o = m_boxes[outer];
    const QRectF &i = m_boxes[inner];
    if (!isFinite(o) || !isFinite(i))
        return true;
    return o.left() <= i.left() && o.top() <= i.top() && o.right() >= i.right()
        && o.bottom() >= i.bottom();
}
