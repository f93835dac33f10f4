#include "common/tracing/imagetrace.h"

#include "platform/picturereader.h"

#include <QImage>

#include <potracelib.h>

#include <array>
#include <climits>
#include <memory>
#include <new>
#include <vector>

namespace Corvane {

namespace {

constexpr int kWordBits = int(sizeof(potrace_word) * CHAR_BIT);

// A foreground mask, one byte per pixel, rows top to bottom.
struct Mask
{
    int width = 0;
    int height = 0;
    std::vector<uchar> bits;
    bool any = false;
};

// Qt reports a failed allocation by a null image; the trace by bad_alloc.
void requireImage(const QImage &image)
{
    if (image.isNull())
        throw std::bad_alloc();
}

// Otsu's threshold: the grey level that best separates the histogram into two
// classes. Pixels at or below it are dark. -1 when the image has one level only.
int otsuThreshold(const std::array<quint64, 256> &histogram, quint64 total)
{
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += double(i) * double(histogram[i]);
    double sumBelow = 0;
    quint64 countBelow = 0;
    double bestVariance = -1;
    int best = -1;
    for (int t = 0; t < 255; ++t) {
        countBelow += histogram[t];
        sumBelow += double(t) * double(histogram[t]);
        if (countBelow == 0 || countBelow == total)
            continue;
        const double w0 = double(countBelow) / double(total);
        const double w1 = 1.0 - w0;
        const double mean0 = sumBelow / double(countBelow);
        const double mean1 = (sumAll - sumBelow) / double(total - countBelow);
        const double variance = w0 * w1 * (mean0 - mean1) * (mean0 - mean1);
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    return best;
}

Mask foreground(const QImage &image, bool reverse)
{
    Mask mask;
    mask.width = image.width();
    mask.height = image.height();
    mask.bits.assign(size_t(mask.width) * size_t(mask.height), 0);
    auto set = [&](int x, int y, bool on) {
        on = on != reverse;
        mask.bits[size_t(y) * size_t(mask.width) + size_t(x)] = on ? 1 : 0;
        mask.any = mask.any || on;
    };

    if (image.hasAlphaChannel()) {
        // One converted copy serves the test and the mask.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        requireImage(argb);
        if (Pictures::hasTransparency(argb)) {
            for (int y = 0; y < argb.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
                for (int x = 0; x < argb.width(); ++x)
                    set(x, y, qAlpha(line[x]) > 127);
            }
            return mask;
        }
    }

    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    requireImage(grey);
    std::array<quint64, 256> histogram {};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[line[x]];
    }
    const int threshold = otsuThreshold(histogram, quint64(grey.width()) * quint64(grey.height()));
    // A single grey level has no dark side: all background (all foreground when reversed).
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            set(x, y, threshold >= 0 && line[x] <= threshold);
    }
    return mask;
}

struct BitmapDeleter
{
    void operator()(potrace_bitmap_t *bitmap) const
    {
        if (bitmap)
            delete[] bitmap->map;
        delete bitmap;
    }
};
using BitmapPtr = std::unique_ptr<potrace_bitmap_t, BitmapDeleter>;

struct ParamDeleter
{
    void operator()(potrace_param_t *param) const { potrace_param_free(param); }
};
struct StateDeleter
{
    void operator()(potrace_state_t *state) const { potrace_state_free(state); }
};

// Image row r becomes bitmap line height - 1 - r (potrace counts lines upwards).
BitmapPtr toBitmap(const Mask &mask)
{
    BitmapPtr bitmap(new potrace_bitmap_t {});
    bitmap->w = mask.width;
    bitmap->h = mask.height;
    bitmap->dy = (mask.width + kWordBits - 1) / kWordBits;
    const size_t words = size_t(bitmap->dy) * size_t(mask.height);
    bitmap->map = new potrace_word[words]();
    for (int r = 0; r < mask.height; ++r) {
        potrace_word *line = bitmap->map + size_t(mask.height - 1 - r) * size_t(bitmap->dy);
        const uchar *row = mask.bits.data() + size_t(r) * size_t(mask.width);
        for (int x = 0; x < mask.width; ++x)
            if (row[x])
                line[x / kWordBits] |= potrace_word(1) << (kWordBits - 1 - x % kWordBits);
    }
    return bitmap;
}

QPainterPath toPath(const potrace_curve_t &curve, QPointF scale)
{
    QPainterPath path;
    if (curve.n <= 0)
        return path;
    auto at
        = [scale](const potrace_dpoint_t &p) { return QPointF(p.x * scale.x(), p.y * scale.y()); };
    path.moveTo(at(curve.c[curve.n - 1][2]));
    for (int i = 0; i < curve.n; ++i) {
        if (curve.tag[i] == POTRACE_CURVETO) {
            path.cubicTo(at(curve.c[i][0]), at(curve.c[i][1]), at(curve.c[i][2]));
        } else {
            path.lineTo(at(curve.c[i][1]));
            path.lineTo(at(curve.c[i][2]));
        }
    }
    path.closeSubpath();
    return path;
}

// Outer paths become polygons with their direct holes as children; shapes
// inside a hole start new top-level polygons.
void collect(const potrace_path_t *first, QPointF scale, QList<Polygon> &out)
{
    for (const potrace_path_t *outer = first; outer; outer = outer->sibling) {
        Polygon polygon;
        polygon.path = toPath(outer->curve, scale);
        const int index = out.size();
        out.append(polygon);
        for (const potrace_path_t *hole = outer->childlist; hole; hole = hole->sibling) {
            out[index].children.append(Polygon { toPath(hole->curve, scale), {} });
            collect(hole->childlist, scale, out);
        }
    }
}

} // namespace

ImageTrace::ImageTrace(QObject *parent)
    : QObject(parent)
{
}

ImageTrace::~ImageTrace() = default;

QList<Polygon> ImageTrace::trace(const QString &imagePath, const TraceSetting &setting,
                                 QPointF mmPerPixel, bool reverse)
{
    // A large picture may not fit in memory: that is an answer, not the end
    // of the program.
    try {
        return traceFile(imagePath, setting, mmPerPixel, reverse);
    } catch (const std::bad_alloc &) {
        m_outcome = Outcome::OutOfMemory;
        return {};
    }
}

QList<Polygon> ImageTrace::traceFile(const QString &imagePath, const TraceSetting &setting,
                                     QPointF mmPerPixel, bool reverse)
{
    m_outcome = Outcome::Unreadable;
    Pictures::Failure failure = Pictures::Failure::None;
    const QImage image = Pictures::read(imagePath, nullptr, &failure);
    if (failure == Pictures::Failure::OutOfMemory)
        throw std::bad_alloc();
    if (image.isNull())
        return {};
    m_outcome = Outcome::NothingFound;
    const Mask mask = foreground(image, reverse);
    if (!mask.any)
        return {};

    const BitmapPtr bitmap = toBitmap(mask);
    const std::unique_ptr<potrace_param_t, ParamDeleter> param(potrace_param_default());
    if (!param)
        throw std::bad_alloc();
    param->turdsize = setting.turdSize();
    param->alphamax = setting.alphaMax();
    param->opticurve = setting.optiCurve() ? 1 : 0;
    param->opttolerance = setting.curveTolerance();

    // potrace answers nothing only when its memory ran out.
    const std::unique_ptr<potrace_state_t, StateDeleter> state(
        potrace_trace(param.get(), bitmap.get()));
    if (!state || state->status != POTRACE_STATUS_OK)
        throw std::bad_alloc();
    QList<Polygon> polygons;
    collect(state->plist, mmPerPixel, polygons);
    m_outcome = polygons.isEmpty() ? Outcome::NothingFound : Outcome::Traced;
    return polygons;
}

} // namespace Corvane
