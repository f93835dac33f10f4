#include "common/tracing/picturereader.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>

#include <optional>

namespace Corvane {

namespace {

// 96 dots per inch.
constexpr int kFallbackDotsPerMeter = 3780;
// The header is searched this far at most; the resolution comes before the pixels.
constexpr int kMaxHeaderRecords = 256;

struct Resolution
{
    int x = 0;
    int y = 0;
};

quint32 bigEndian32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

quint16 bigEndian16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// The pHYs chunk in pixels per metre; other units only give an aspect ratio.
std::optional<Resolution> pngResolution(QFile &file)
{
    if (!file.seek(8))
        return std::nullopt;
    for (int i = 0; i < kMaxHeaderRecords; ++i) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return std::nullopt;
        const quint32 length = bigEndian32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            return std::nullopt;
        if (type == "pHYs" && length == 9) {
            const QByteArray data = file.read(9);
            if (data.size() != 9 || data.at(8) != 1)
                return std::nullopt;
            return Resolution { int(qMin<quint32>(bigEndian32(data, 0), INT_MAX)),
                                int(qMin<quint32>(bigEndian32(data, 4), INT_MAX)) };
        }
        if (!file.seek(file.pos() + qint64(length) + 4))
            return std::nullopt;
    }
    return std::nullopt;
}

int perMeterFromPerInch(int perInch)
{
    return int(qRound64(perInch * 100.0 / 2.54));
}

// The JFIF density: per inch (unit 1) or per centimetre (unit 2); unit 0 is
// only an aspect ratio. Qt's own reader truncates the conversion from inches,
// so a 150-dpi picture would lose a dot per metre on every JPEG round.
std::optional<Resolution> jpegResolution(QFile &file)
{
    if (!file.seek(2))
        return std::nullopt;
    for (int i = 0; i < kMaxHeaderRecords; ++i) {
        const QByteArray marker = file.read(2);
        if (marker.size() != 2 || uchar(marker.at(0)) != 0xFF)
            return std::nullopt;
        const uchar kind = uchar(marker.at(1));
        if (kind == 0xFF) { // fill byte
            file.seek(file.pos() - 1);
            continue;
        }
        if (kind == 0xDA || kind == 0xD9) // start of scan, end of image
            return std::nullopt;
        if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD8))
            continue; // markers without a length
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() != 2)
            return std::nullopt;
        const int length = bigEndian16(lengthBytes, 0);
        if (length < 2)
            return std::nullopt;
        if (kind == 0xE0 && length >= 16) {
            const QByteArray data = file.read(14);
            if (data.size() != 14 || !data.startsWith(QByteArray("JFIF\0", 5)))
                return std::nullopt;
            const int unit = uchar(data.at(7));
            const int x = bigEndian16(data, 8);
            const int y = bigEndian16(data, 10);
            if (x <= 0 || y <= 0)
                return std::nullopt;
            if (unit == 1)
                return Resolution { perMeterFromPerInch(x), perMeterFromPerInch(y) };
            if (unit == 2)
                return Resolution { x * 100, y * 100 };
            return std::nullopt;
        }
        if (!file.seek(file.pos() + length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}

// What the file states, for the formats whose reader leaves a missing
// resolution to the screen. Other readers state theirs or nothing.
std::optional<Resolution> statedResolution(const QString &path, const QByteArray &format,
                                           const QImage &decoded)
{
    QFile file(path);
    if (format == "png")
        return file.open(QIODevice::ReadOnly) ? pngResolution(file) : std::nullopt;
    if (format == "jpeg" || format == "jpg")
        return file.open(QIODevice::ReadOnly) ? jpegResolution(file) : std::nullopt;
    // A new image carries the screen's resolution: that is no statement.
    const QImage fresh(1, 1, QImage::Format_Mono);
    if (decoded.dotsPerMeterX() == fresh.dotsPerMeterX()
        && decoded.dotsPerMeterY() == fresh.dotsPerMeterY())
        return std::nullopt;
    return Resolution { decoded.dotsPerMeterX(), decoded.dotsPerMeterY() };
}

bool isVectorFormat(const QByteArray &format)
{
    return format == "svg" || format == "svgz" || format == "pdf";
}

} // namespace

int effectiveDotsPerMeter(int dotsPerMeter)
{
    return dotsPerMeter > 0 ? dotsPerMeter : kFallbackDotsPerMeter;
}

QImage readPicture(const QString &path, QByteArray *format)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray kind = reader.format().toLower();
    if (format)
        *format = kind;
    if (kind.isEmpty() || isVectorFormat(kind))
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        return image;

    Resolution resolution = statedResolution(path, kind, image).value_or(Resolution {});
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        std::swap(resolution.x, resolution.y);
    image.setDotsPerMeterX(effectiveDotsPerMeter(resolution.x));
    image.setDotsPerMeterY(effectiveDotsPerMeter(resolution.y));
    return image;
}

} // namespace Corvane
