#include "common/tracing/opencvtrace.h"

#include "common/tracing/picturereader.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryFile>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Corvane {

bool fitsTracing(double widthPx, double heightPx)
{
    return widthPx >= 1.0 && heightPx >= 1.0 && widthPx * heightPx <= double(kMaxTracePixels);
}

namespace {

// Grey copy of the image as an OpenCV matrix that owns its pixels.
cv::Mat toGrey(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat view(grey.height(), grey.width(), CV_8UC1, const_cast<uchar *>(grey.constBits()),
                       static_cast<size_t>(grey.bytesPerLine()));
    return view.clone();
}

// Corner order of the quad editor: top-left, bottom-left, bottom-right, top-right.
std::array<cv::Point, 4> orderCorners(const std::vector<cv::Point> &points)
{
    auto bySum = [](const cv::Point &a, const cv::Point &b) { return a.x + a.y < b.x + b.y; };
    auto byDiff = [](const cv::Point &a, const cv::Point &b) { return a.y - a.x < b.y - b.x; };
    const cv::Point topLeft = *std::min_element(points.begin(), points.end(), bySum);
    const cv::Point bottomRight = *std::max_element(points.begin(), points.end(), bySum);
    const cv::Point bottomLeft = *std::max_element(points.begin(), points.end(), byDiff);
    const cv::Point topRight = *std::min_element(points.begin(), points.end(), byDiff);
    return { topLeft, bottomLeft, bottomRight, topRight };
}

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
        std::vector<cv::Point> hull;
        cv::convexHull(contour, hull);
        std::vector<cv::Point> approx;
        cv::approxPolyDP(hull, approx, 0.02 * cv::arcLength(hull, true), true);
        if (approx.size() != 4 || !cv::isContourConvex(approx))
            continue;
        const double area = std::fabs(cv::contourArea(approx));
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

QString OpenCVTrace::outputFolder() const
{
    return m_outputFolder.isEmpty() ? QDir::tempPath() : m_outputFolder;
}

QPolygon OpenCVTrace::getPerspectiveRectFromMark(const QString &imagePath, double &widthCm,
                                                 double &heightCm)
{
    const QImage image = readPicture(imagePath);
    const double dpmX = effectiveDotsPerMeter(image.dotsPerMeterX());
    const double dpmY = effectiveDotsPerMeter(image.dotsPerMeterY());
    const int right = std::max(image.width() - 1, 0);
    const int bottom = std::max(image.height() - 1, 0);
    QPolygon quad(QVector<QPoint> { QPoint(0, 0), QPoint(0, bottom), QPoint(right, bottom),
                                    QPoint(right, 0) });
    widthCm = image.width() * 100.0 / dpmX;
    heightCm = image.height() * 100.0 / dpmY;
    if (image.isNull())
        return quad;

    try {
        cv::Mat grey = toGrey(image);
        cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
        const double minArea = 0.1 * image.width() * image.height();
        std::vector<cv::Point> best;
        double bestArea = 0;

        // A light sheet on a darker ground shows best in the threshold, whose
        // boundary runs at the edge's mid level; edges find a sheet on any other
        // ground, but their thickened outline lies a pixel or two outside.
        cv::Mat binary;
        cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        const int light = cv::countNonZero(binary);
        if (light > 0 && light < binary.rows * binary.cols) // a plain image has no sheet
            collectQuads(binary, minArea, best, bestArea);
        if (best.empty()) {
            cv::Mat edges;
            cv::Canny(grey, edges, 30, 90);
            cv::dilate(edges, edges, cv::Mat(), cv::Point(-1, -1), 2);
            collectQuads(edges, minArea, best, bestArea);
        }
        if (best.size() != 4)
            return quad;
        const auto c = orderCorners(best);
        if (!distinctCorners(c))
            return quad;
        quad = QPolygon(QVector<QPoint> { QPoint(c[0].x, c[0].y), QPoint(c[1].x, c[1].y),
                                          QPoint(c[2].x, c[2].y), QPoint(c[3].x, c[3].y) });
        const double widthPx = std::max(length(c[0], c[3]), length(c[1], c[2]));
        const double heightPx = std::max(length(c[0], c[1]), length(c[3], c[2]));
        widthCm = widthPx * 100.0 / dpmX;
        heightCm = heightPx * 100.0 / dpmY;
    } catch (const cv::Exception &) {
        // Keep the whole image.
    }
    return quad;
}

QString OpenCVTrace::doPerspective(const QString &imagePath, const QPolygon &quad, double widthPx,
                                   double heightPx)
{
    if (!(widthPx >= 1.0) || !(heightPx >= 1.0) || quad.size() != 4)
        return QString();
    if (!fitsTracing(widthPx, heightPx))
        return QString();
    const int w = static_cast<int>(widthPx);
    const int h = static_cast<int>(heightPx);
    const QImage source = readPicture(imagePath);
    if (source.isNull())
        return QString();

    const bool alpha = source.hasAlphaChannel();
    const QImage rgba
        = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result(w, h, rgba.format());
    if (rgba.isNull() || result.isNull())
        return QString();
    try {
        const cv::Mat in(rgba.height(), rgba.width(), alpha ? CV_8UC4 : CV_8UC3,
                         const_cast<uchar *>(rgba.constBits()),
                         static_cast<size_t>(rgba.bytesPerLine()));
        cv::Mat out(h, w, in.type(), result.bits(), static_cast<size_t>(result.bytesPerLine()));
        const cv::Point2f from[4]
            = { cv::Point2f(quad[0].x(), quad[0].y()), cv::Point2f(quad[1].x(), quad[1].y()),
                cv::Point2f(quad[2].x(), quad[2].y()), cv::Point2f(quad[3].x(), quad[3].y()) };
        const cv::Point2f to[4] = { cv::Point2f(0, 0), cv::Point2f(0, h - 1),
                                    cv::Point2f(w - 1, h - 1), cv::Point2f(w - 1, 0) };
        const cv::Mat transform = cv::getPerspectiveTransform(from, to);
        cv::warpPerspective(in, out, transform, out.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        if (out.data != result.bits())
            return QString();
    } catch (const cv::Exception &) {
        return QString();
    }
    // OpenCV's writers drop the resolution; the trace needs it for its scale.
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());

    QString suffix = QFileInfo(imagePath).suffix().toLower();
    if (!QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
        suffix = QStringLiteral("png");
    QTemporaryFile file(
        QDir(outputFolder()).filePath(QStringLiteral("corrected-XXXXXX.") + suffix));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    if (!result.save(&file, suffix.toLatin1().constData())) {
        file.remove();
        return QString();
    }
    file.close();
    return path;
}

} // namespace Corvane
