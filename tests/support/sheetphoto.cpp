#include "support/sheetphoto.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <random>

namespace ZorbixTest {

namespace {

QImage boxBlur(const QImage &in)
{
    QImage out = in;
    for (int y = 1; y < in.height() - 1; ++y) {
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 1; x < in.width() - 1; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const auto *src = reinterpret_cast<const QRgb *>(in.constScanLine(y + dy));
                for (int dx = -1; dx <= 1; ++dx) {
                    r += qRed(src[x + dx]);
                    g += qGreen(src[x + dx]);
                    b += qBlue(src[x + dx]);
                }
            }
            dst[x] = qRgb(r / 9, g / 9, b / 9);
        }
    }
    return out;
}

} // namespace

SheetPhoto makeSheetPhoto()
{
    SheetPhoto photo;
    photo.dotsPerMeter = 2000;
    photo.sheetMm = QSizeF(200, 150);
    photo.cornersPx = QPolygonF(QVector<QPointF> { QPointF(90, 60), QPointF(70, 420),
                                                   QPointF(580, 440), QPointF(540, 40) });

    // An L (not symmetric in either axis) with a square hole in its upper arm.
    QPainterPath outline;
    outline.addPolygon(QPolygonF(
        QVector<QPointF> { QPointF(30, 20), QPointF(130, 20), QPointF(130, 60), QPointF(70, 60),
                           QPointF(70, 120), QPointF(30, 120), QPointF(30, 20) }));
    outline.addRect(QRectF(40, 30, 20, 20));
    outline.setFillRule(Qt::OddEvenFill);
    photo.shapeMm = outline;
    photo.shapeAreaMm2 = 100 * 40 + 40 * 60 - 20 * 20;

    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QTransform toPhoto;
        const QRectF sheet(QPointF(0, 0), photo.sheetMm);
        const QPolygonF sheetCorners(QVector<QPointF> { sheet.topLeft(), sheet.bottomLeft(),
                                                        sheet.bottomRight(), sheet.topRight() });
        QTransform::quadToQuad(sheetCorners, photo.cornersPx, toPhoto);
        painter.setTransform(toPhoto);
        painter.fillRect(sheet, Qt::white);
        // The fill rule does not survive a perspective transform: paint the hole apart.
        QPainterPath arms;
        arms.addPolygon(outline.toSubpathPolygons().at(0));
        painter.fillPath(arms, Qt::black);
        painter.fillRect(QRectF(40, 30, 20, 20), Qt::white);
    }
    image = boxBlur(boxBlur(image));
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            auto add = [&](int v) { return std::clamp(v + noise(random), 0, 255); };
            line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
        }
    }
    image.setDotsPerMeterX(photo.dotsPerMeter);
    image.setDotsPerMeterY(photo.dotsPerMeter);
    photo.image = image;
    return photo;
}

double pathArea(const QPainterPath &path)
{
    double area = 0;
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        double twice = 0;
        for (int i = 0; i < polygon.size(); ++i) {
            const QPointF &a = polygon[i];
            const QPointF &b = polygon[(i + 1) % polygon.size()];
            twice += a.x() * b.y() - b.x() * a.y();
        }
        area += std::fabs(twice) / 2.0;
    }
    return area;
}

bool writeBmpWithDotsPerMeter(const QImage &image, const QString &path, qint32 dpm)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP") || bytes.size() < 46)
        return false;
    // BITMAPINFOHEADER: horizontal resolution at offset 38, vertical at 42.
    const qint32 le = qToLittleEndian(dpm);
    bytes.replace(38, 4, reinterpret_cast<const char *>(&le), 4);
    bytes.replace(42, 4, reinterpret_cast<const char *>(&le), 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace ZorbixTest
