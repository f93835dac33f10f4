/*
 * Finds a light or outlined sheet in a photo and warps it into a straight rectangle saved as a new
 * picture file. The search returns four corners in the order that the warp expects, so its result
 * can be passed on, as is or after editing. In both steps the overload taking a path reads the
 * file and hands the image to the other overload, which does the work. Both steps share m_failure,
 * which each call sets anew, so it has to be read before the next call.
 */
#include "common/tracing/opencvtrace.h"

#include "platform/picturereader.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace Corvane {

// The product is taken in double, so large sides cannot overflow an integer; 10000 x 10000 just
// passes. A NaN side fails the comparisons and gives false.
bool fitsTracing(double widthPx, double heightPx)
{
    return widthPx >= 1.0 && heightPx >= 1.0 && widthPx * heightPx <= double(kMaxTracePixels);
}

namespace {

// Grey copy of the image as an OpenCV matrix that owns its pixels; a
// transparent part is the white of the sheet it would be printed on.
cv::Mat toGrey(const QImage &image)
{
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        if (flat.isNull())
            throw std::bad_alloc();
        flat.fill(Qt::white);
        // The painter lives in this inner block so that it has ended before flat is converted
        // below.
        QPainter painter(&flat);
        painter.drawImage(QPoint(0, 0), image);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        throw std::bad_alloc();
    // The matrix borrows the pixels of grey, which die with this function, hence the clone. The
    // line length is passed along because QImage pads its rows: a grey row 5 pixels wide takes 8
    // bytes.
    const cv::Mat view(grey.height(), grey.width(), CV_8UC1, const_cast<uchar *>(grey.constBits()),
                       static_cast<size_t>(grey.bytesPerLine()));
    return view.clone();
}

// Corner order of the quad editor: top-left, bottom-left, bottom-right, top-right.
std::array<cv::Point, 4> orderCorners(const std::vector<cv::Point> &points)
{
    // With y growing downwards, x + y is smallest at the top left and largest at the bottom right,
    // while y - x is largest at the bottom left and smallest at the top right. For a square from
    // (10,10) to (90,90) the sums run from 20 to 180 and the differences from -80 to 80.
    auto bySum = [](const cv::Point &a, const cv::Point &b) { return a.x + a.y < b.x + b.y; };
    auto byDiff = [](const cv::Point &a, const cv::Point &b) { return a.y - a.x < b.y - b.x; };
    const cv::Point topLeft = *std::min_element(points.begin(), points.end(), bySum);
    const cv::Point bottomRight = *std::max_element(points.begin(), points.end(), bySum);
    const cv::Point bottomLeft = *std::max_element(points.begin(), points.end(), byDiff);
    const cv::Point topRight = *std::min_element(points.begin(), points.end(), byDiff);
    return { topLeft, bottomLeft, bottomRight, topRight };
}

// The four corners are picked independently, so one point can win twice. A sheet standing on its
// tip, with points (50,0), (0,50), (50,100), (100,50) in that order, gives (50,0) as both top left
// and top right; the caller then keeps the whole image.
bool distinctCorners(const std::array<cv::Point, 4> &c)
{
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = i + 1; j < c.size(); ++j)
            if (c[i] == c[j])
                return false;
    return true;
}

// The largest convex four-cornered outline among the contours of a binary image.
void collectQuads(const cv::Mat &binary, double minArea, std::vector<cv::Point> &best,
                  double &bestArea)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    for (const auto &contour : contours) {
        // The hull bridges dents in the outline, such as a finger lying over the sheet's edge,
        // which would otherwise add corners.
        std::vector<cv::Point> hull;
        cv::convexHull(contour, hull);
        std::vector<cv::Point> approx;
        // The tolerance grows with the outline: a 600 x 400 sheet has a perimeter of 2000, so
        // bends of up to 40 pixels are flattened.
        cv::approxPolyDP(hull, approx, 0.02 * cv::arcLength(hull, true), true);
        if (approx.size() != 4 || !cv::isContourConvex(approx))
            continue;
        const double area = std::fabs(cv::contourArea(approx));
        // best and bestArea come from the caller and change together. Of two equal areas the first
        // one found stays.
        if (area >= minArea && area > bestArea) {
            bestArea = area;
            best = approx;
        }
    }
}

double length(const cv::Point &a, const cv::Point &b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

} // namespace

OpenCVTrace::OpenCVTrace(QObject *parent)
    : QObject(parent)
{
}

OpenCVTrace::~OpenCVTrace() = default;

// The folder is resolved at each call, so an unset one follows the system's temporary path.
QString OpenCVTrace::outputFolder() const
{
    return m_outputFolder.isEmpty() ? QDir::tempPath() : m_outputFolder;
}

QPolygon OpenCVTrace::getPerspectiveRectFromMark(const QString &imagePath, double &widthCm,
                                                 double &heightCm)
{
    Pictures::Failure failure = Pictures::Failure::None;
    const QImage image = Pictures::read(imagePath, nullptr, &failure);
    // This call resets m_failure and reports a null image as Unreadable, so a shortage of memory
    // during reading can be recorded only after it.
    const QPolygon quad = getPerspectiveRectFromMark(image, widthCm, heightCm);
    if (failure == Pictures::Failure::OutOfMemory)
        m_failure = Failure::OutOfMemory;
    return quad;
}

QPolygon OpenCVTrace::getPerspectiveRectFromMark(const QImage &image, double &widthCm,
                                                 double &heightCm)
{
    m_failure = Failure::None;
    const double dpmX = Pictures::effectiveDotsPerMeter(image.dotsPerMeterX());
    const double dpmY = Pictures::effectiveDotsPerMeter(image.dotsPerMeterY());
    // A null image has width 0; the clamp keeps the corner at 0 instead of -1.
    const int right = std::max(image.width() - 1, 0);
    const int bottom = std::max(image.height() - 1, 0);
    // The whole image is the answer prepared in advance, with its size below, so that each early
    // return and each caught exception still leaves a usable quad and matching centimetres.
    QPolygon quad(QVector<QPoint> { QPoint(0, 0), QPoint(0, bottom), QPoint(right, bottom),
                                    QPoint(right, 0) });
    // For example, 1000 pixels at 5000 dots per metre are 20 cm.
    widthCm = image.width() * 100.0 / dpmX;
    heightCm = image.height() * 100.0 / dpmY;
    if (image.isNull()) {
        m_failure = Failure::Unreadable;
        return quad;
    }

    try {
        // The sheet's edges show as well on a copy of a screen's size, and
        // a photo of a hundred million pixels is searched in a fraction of the time.
        const QImage reduced = std::max(image.width(), image.height()) > kMarkSearchSide
            ? image.scaled(kMarkSearchSide, kMarkSearchSide, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation)
            : image;
        if (reduced.isNull())
            throw std::bad_alloc();
        // Each axis has its own factor because the reduced sides are rounded to whole pixels. A
        // picture of 4000 x 3000 is searched at 1200 x 900, a factor of 3.33 both ways.
        const double scaleX = double(image.width()) / reduced.width();
        const double scaleY = double(image.height()) / reduced.height();

        cv::Mat grey = toGrey(reduced);
        cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
        // This counts pixels of the reduced copy, as the contours do: 108000 for 1200 x 900.
        const double minArea = 0.1 * reduced.width() * reduced.height();
        std::vector<cv::Point> best;
        double bestArea = 0;

        // A light sheet on a darker ground shows best in the threshold, whose
        // boundary runs at the edge's mid level; edges find a sheet on any other
        // ground, but their thickened outline lies a pixel or two outside.
        cv::Mat binary;
        // Otsu's method picks the level from the histogram, so the 0 given as threshold is
        // ignored.
        cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        const int light = cv::countNonZero(binary);
        if (light > 0 && light < binary.rows * binary.cols) // a plain image has no sheet
            collectQuads(binary, minArea, best, bestArea);
        if (best.empty()) {
            cv::Mat edges;
            cv::Canny(grey, edges, 30, 90);
            // Two rounds of the default 3 x 3 kernel widen an edge by two pixels on either side,
            // which closes gaps of up to four pixels. A broken outline would not give a contour
            // around the sheet.
            cv::dilate(edges, edges, cv::Mat(), cv::Point(-1, -1), 2);
            collectQuads(edges, minArea, best, bestArea);
        }
        if (best.size() != 4)
            return quad;
        // Back to the picture's own pixels.
        for (cv::Point &point : best) {
            // Corner x 1199 of a copy 1200 wide becomes 3997 in a picture 4000 wide; the clamp
            // holds the result within the picture.
            point.x = std::clamp(int(std::lround(point.x * scaleX)), 0, right);
            point.y = std::clamp(int(std::lround(point.y * scaleY)), 0, bottom);
        }
        const auto c = orderCorners(best);
        if (!distinctCorners(c))
            return quad;
        quad = QPolygon(QVector<QPoint> { QPoint(c[0].x, c[0].y), QPoint(c[1].x, c[1].y),
                                          QPoint(c[2].x, c[2].y), QPoint(c[3].x, c[3].y) });
        // Perspective shortens the side farther from the camera, so the longer one of each pair
        // sets the size and the nearer side keeps its detail.
        const double widthPx = std::max(length(c[0], c[3]), length(c[1], c[2]));
        const double heightPx = std::max(length(c[0], c[1]), length(c[3], c[2]));
        widthCm = widthPx * 100.0 / dpmX;
        heightCm = heightPx * 100.0 / dpmY;
    } catch (const cv::Exception &e) {
        // Keep the whole image; only a shortage of memory is worth a word.
        if (e.code == cv::Error::StsNoMem)
            m_failure = Failure::OutOfMemory;
    } catch (const std::bad_alloc &) {
        m_failure = Failure::OutOfMemory;
    }
    return quad;
}

QString OpenCVTrace::doPerspective(const QString &imagePath, const QPolygon &quad, double widthPx,
                                   double heightPx)
{
    // Refused is set ahead of the checks so that their return already carries its reason. They run
    // before the file is read, which spares decoding a picture for a request that cannot be met.
    m_failure = Failure::Refused;
    if (!(widthPx >= 1.0) || !(heightPx >= 1.0) || quad.size() != 4
        || !fitsTracing(widthPx, heightPx))
        return QString();
    Pictures::Failure failure = Pictures::Failure::None;
    const QImage source = Pictures::read(imagePath, nullptr, &failure);
    if (source.isNull()) {
        m_failure = failure == Pictures::Failure::OutOfMemory ? Failure::OutOfMemory
                                                              : Failure::Unreadable;
        return QString();
    }
    return doPerspective(source, QFileInfo(imagePath).suffix(), quad, widthPx, heightPx);
}

QString OpenCVTrace::doPerspective(const QImage &source, const QString &suffix,
                                   const QPolygon &quad, double widthPx, double heightPx)
{
    m_failure = Failure::Refused;
    // The negated comparisons also turn away NaN. The checks are repeated here because this
    // overload can be called directly.
    if (!(widthPx >= 1.0) || !(heightPx >= 1.0) || quad.size() != 4
        || !fitsTracing(widthPx, heightPx))
        return QString();
    if (source.isNull()) {
        m_failure = Failure::Unreadable;
        return QString();
    }
    // Fractions are cut off, so 99.9 becomes 99. Both sides are at least 1 and their product is
    // limited, so neither can exceed the range of int.
    const int w = static_cast<int>(widthPx);
    const int h = static_cast<int>(heightPx);

    // Four bytes a pixel are warped as they are (the order of the channels
    // does not matter to the warp); anything else is converted once.
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage in = source.format() == format ? source : source.convertToFormat(format);
    QImage result = Pictures::allocate(QSize(w, h), format);
    if (in.isNull() || result.isNull()) {
        m_failure = Failure::OutOfMemory;
        return QString();
    }
    try {
        // Both matrices are views on QImage memory, so in and result must outlive them and must
        // not be reallocated during the warp.
        const cv::Mat from(in.height(), in.width(), CV_8UC4, const_cast<uchar *>(in.constBits()),
                           static_cast<size_t>(in.bytesPerLine()));
        cv::Mat out(h, w, CV_8UC4, result.bits(), static_cast<size_t>(result.bytesPerLine()));
        const cv::Point2f corners[4]
            = { cv::Point2f(quad[0].x(), quad[0].y()), cv::Point2f(quad[1].x(), quad[1].y()),
                cv::Point2f(quad[2].x(), quad[2].y()), cv::Point2f(quad[3].x(), quad[3].y()) };
        // The targets are pixel positions, so the last one is at size minus 1: (799,599) for 800 x
        // 600. Their order must match the quad's, or the picture comes out turned or mirrored.
        const cv::Point2f to[4] = { cv::Point2f(0, 0), cv::Point2f(0, h - 1),
                                    cv::Point2f(w - 1, h - 1), cv::Point2f(w - 1, 0) };
        const cv::Mat transform = cv::getPerspectiveTransform(corners, to);
        // Samples falling outside the source repeat its border pixels instead of turning black.
        cv::warpPerspective(from, out, transform, out.size(), cv::INTER_LINEAR,
                            cv::BORDER_REPLICATE);
        // OpenCV allocates a new buffer if size or type do not match; the pixels would then be
        // missing from result.
        if (out.data != result.bits())
            return QString();
    } catch (const cv::Exception &e) {
        if (e.code == cv::Error::StsNoMem)
            m_failure = Failure::OutOfMemory;
        return QString();
    } catch (const std::bad_alloc &) {
        m_failure = Failure::OutOfMemory;
        return QString();
    }
    // OpenCV's writers drop the resolution; the trace needs it for its scale.
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());

    QString kind = suffix.toLower();
    // An empty or unsupported suffix falls back to PNG. The same kind names the file and selects
    // the encoder, so the two agree.
    if (!QImageWriter::supportedImageFormats().contains(kind.toLatin1()))
        kind = QStringLiteral("png");
    QTemporaryFile file(QDir(outputFolder()).filePath(QStringLiteral("corrected-XXXXXX.") + kind));
    // The file has to outlast this object, as its path is the result; a failed save therefore
    // removes it explicitly.
    file.setAutoRemove(false);
    // Set before opening so that both failing returns below report it; None follows once the file
    // is written.
    m_failure = Failure::Unwritable;
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    if (!result.save(&file, kind.toLatin1().constData())) {
        file.remove();
        return QString();
    }
    file.close();
    m_failure = Failure::None;
    return path;
}

} // namespace Corvane
