#include "geometry/pixelstroke.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Above this many pixels per segment the painter's own stroking wins: the
// picture's pixels are cleared and laid on the painter whether a line
// crosses them or not.
constexpr double kPixelsPerSegment = 256.0;

// How far a flattened curve may stray from the true one, in pixels: less
// than the antialiasing can show.
constexpr double kCurveTolerance = 0.5;

// The largest picture made: a view of a few screens. A larger box is cut to
// the part the painter may draw first. Positions across it are counted in
// 1/65536 of a pixel in 32 bits.
constexpr qint64 kLargestPicture = 4096LL * 4096LL;
constexpr int kLongestSide = 16384;

// One segment walked along the picture's x (columns) or y (rows): positions
// across the walk in 1/65536 of a pixel.
struct Walk
{
    quint8 *coverage = nullptr;
    int stride = 0;
    qint32 reach = 0;
    qint32 end = 0;
    int first = 0;
    int last = 0;
    qint32 firstCentre = 0;
    qint32 nextCentre = 0;
    qint32 lastCentre = 0;
    qint32 rise = 0;
};

template<bool AlongX> inline void put(const Walk &walk, int step, int pixel, quint32 coverage)
{
    quint8 &target = AlongX ? walk.coverage[pixel * walk.stride + step]
                            : walk.coverage[step * walk.stride + pixel];
    const quint8 covered = quint8(std::min(coverage, 255u));
    if (target < covered)
        target = covered;
}

// The pixels of one step of the walk that the line, centred at centre,
// covers: each by the share of it the line covers, or, not smooth, fully
// when the line covers its middle.
template<bool AlongX, bool Smooth> inline void cover(const Walk &walk, int step, qint32 centre)
{
    const qint32 low = std::max(centre - walk.reach, 0);
    const qint32 high = std::min(centre + walk.reach, walk.end);
    if (high <= low)
        return;
    if (!Smooth) {
        // The pixels whose middles lie past low, up to high included, as the
        // painter's aliased lines take them.
        const int to = (high - 0x8000) >> 16;
        for (int pixel = (low + 0x8000) >> 16; pixel <= to; ++pixel)
            put<AlongX>(walk, step, pixel, 255);
        return;
    }
    const int from = low >> 16;
    const int to = (high - 1) >> 16;
    if (from == to) {
        put<AlongX>(walk, step, from, quint32(high - low) >> 8);
        return;
    }
    put<AlongX>(walk, step, from, quint32((qint32(from + 1) << 16) - low) >> 8);
    for (int pixel = from + 1; pixel < to; ++pixel)
        put<AlongX>(walk, step, pixel, 255);
    put<AlongX>(walk, step, to, quint32(high - (qint32(to) << 16)) >> 8);
}

template<bool AlongX, bool Smooth> void walkSegment(const Walk &walk)
{
    cover<AlongX, Smooth>(walk, walk.first, walk.firstCentre);
    if (walk.last == walk.first)
        return;
    qint32 centre = walk.nextCentre;
    for (int step = walk.first + 1; step < walk.last; ++step, centre += walk.rise)
        cover<AlongX, Smooth>(walk, step, centre);
    cover<AlongX, Smooth>(walk, walk.last, walk.lastCentre);
}

} // namespace

bool PixelStroker::pays(const QRectF &deviceBox, int segments)
{
    const double area = deviceBox.width() * deviceBox.height();
    return segments > 0 && area <= kPixelsPerSegment * segments && area <= double(kLargestPicture)
        && deviceBox.width() <= kLongestSide && deviceBox.height() <= kLongestSide;
}

bool PixelStroker::begin(const QRect &area, const QColor &colour, double width, bool smooth)
{
    m_active = false;
    if (area.isEmpty() || !(width >= 1.0) || qint64(area.width()) * area.height() > kLargestPicture
        || area.width() > kLongestSide || area.height() > kLongestSide || width > 64.0)
        return false;
    // The picture holds as many pixels as the largest area stroked so far,
    // in whatever shape: its lines are laid out for each area anew.
    const std::size_t pixels = std::size_t(area.width()) * std::size_t(area.height());
    if (std::size_t(m_store.sizeInBytes()) < pixels * sizeof(quint32)) {
        m_picture = QImage();
        m_store = QImage();
        m_store = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        // Out of memory: the caller strokes with the painter.
        if (m_store.isNull())
            return false;
    }
    try {
        // Cleared after each use, by end().
        if (m_coverage.size() < pixels)
            m_coverage.resize(pixels, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    m_picture = QImage(m_store.bits(), area.width(), area.height(),
                       area.width() * int(sizeof(quint32)), QImage::Format_ARGB32_Premultiplied);
    m_area = area;
    m_halfWidth = width / 2.0;
    m_smooth = smooth;
    const QRgb rgba = colour.rgba();
    if (m_shadesValid && rgba == m_shadesOf) {
        m_active = true;
        return true;
    }
    m_shadesOf = rgba;
    m_shadesValid = true;
    for (int coverage = 0; coverage < 256; ++coverage) {
        const quint32 alpha = quint32(qAlpha(rgba) * coverage + 127) / 255;
        const auto part = [alpha](int channel) { return (quint32(channel) * alpha + 127) / 255; };
        m_shades[coverage] = (alpha << 24) | (part(qRed(rgba)) << 16) | (part(qGreen(rgba)) << 8)
            | part(qBlue(rgba));
    }
    m_active = true;
    return true;
}

void PixelStroker::addPolyline(const QPolygonF &points)
{
    if (!m_active)
        return;
    const double left = m_area.left();
    const double top = m_area.top();
    for (int i = 1; i < points.size(); ++i) {
        const QPointF &a = points.at(i - 1);
        const QPointF &b = points.at(i);
        addSegment(a.x() - left, a.y() - top, b.x() - left, b.y() - top);
    }
}

void PixelStroker::addPath(const QPainterPath &path, const QTransform &toDevice)
{
    if (!m_active)
        return;
    if (m_flattener.tolerance() != kCurveTolerance)
        m_flattener.setTolerance(kCurveTolerance);
    const double left = m_area.left();
    const double top = m_area.top();
    const auto add = [&](const QPointF &a, const QPointF &b) {
        addSegment(a.x() - left, a.y() - top, b.x() - left, b.y() - top);
    };
    QPointF last;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = toDevice.map(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            last = p;
        } else if (e.isLineTo()) {
            add(last, p);
            last = p;
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            const QPointF to = toDevice.map(QPointF(end.x, end.y));
            m_curve.clear();
            m_flattener.flattenCubic(last, p, toDevice.map(QPointF(c2.x, c2.y)), to, m_curve);
            for (int k = 1; k < m_curve.size(); ++k)
                add(m_curve.at(k - 1), m_curve.at(k));
            last = to;
            i += 2;
        }
    }
}

void PixelStroker::addSegment(double ax, double ay, double bx, double by)
{
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)))
        return;
    // Walked along its longer axis, one pixel column (or row) at a time: the
    // line covers a stretch of the crossing pixels as long as the pen's
    // width measured across the walk.
    double dx = bx - ax;
    double dy = by - ay;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    if (!alongX) {
        std::swap(ax, ay);
        std::swap(bx, by);
        std::swap(dx, dy);
    }
    if (dx < 0.0) {
        std::swap(ax, bx);
        std::swap(ay, by);
        dx = -dx;
        dy = -dy;
    }
    const int steps = alongX ? m_area.width() : m_area.height();
    const int across = alongX ? m_area.height() : m_area.width();
    const double slope = dx > 1e-12 ? dy / dx : 0.0;
    const double reach = m_halfWidth * std::sqrt(1.0 + slope * slope);
    if (std::max(ay, by) + reach <= 0.0 || std::min(ay, by) - reach >= across)
        return;
    if (bx < 0.0 || ax >= steps)
        return;
    const int first = int(std::floor(std::max(ax, 0.0)));
    const int last = int(std::floor(std::min(bx, steps - 0.5)));
    if (first > last)
        return;

    // Positions across the walk in 1/65536 of a pixel; far outside the area
    // a centre is only clamped, as nothing there is drawn.
    constexpr double kOne = 65536.0;
    const auto fixed = [](double value) { return qint32(std::clamp(value, -1e9, 1e9)); };
    const auto centreAt = [&](int step) {
        const double at = std::clamp(step + 0.5, ax, bx);
        return fixed((ay + (at - ax) * slope) * kOne);
    };
    Walk walk;
    walk.coverage = m_coverage.data();
    walk.stride = m_area.width();
    walk.reach = qint32(reach * kOne);
    walk.end = qint32(across) << 16;
    walk.first = first;
    walk.last = last;
    walk.firstCentre = centreAt(first);
    walk.nextCentre = fixed((ay + (first + 1.5 - ax) * slope) * kOne);
    walk.lastCentre = centreAt(last);
    walk.rise = qint32(slope * kOne);
    if (alongX)
        m_smooth ? walkSegment<true, true>(walk) : walkSegment<true, false>(walk);
    else
        m_smooth ? walkSegment<false, true>(walk) : walkSegment<false, false>(walk);
}

void PixelStroker::end(QPainter &painter)
{
    if (!m_active)
        return;
    // The coverage becomes the colour's shades, and is cleared on the way.
    const int width = m_area.width();
    quint8 *coverage = m_coverage.data();
    for (int y = 0; y < m_area.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(m_picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = m_shades[coverage[x]];
        std::memset(coverage, 0, std::size_t(width));
        coverage += width;
    }
    // Only the transformation changes: saving the whole painter state for
    // every piece would cost more than the piece's pixels.
    const QTransform transform = painter.transform();
    painter.resetTransform();
    painter.drawImage(m_area.topLeft(), m_picture);
    painter.setTransform(transform);
    m_active = false;
}
