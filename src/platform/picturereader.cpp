#include "platform/picturereader.h"

#include <QFile>
#include <QIODevice>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>

namespace Pictures {

namespace {

// 96 dots per inch.
constexpr int kFallbackDotsPerMeter = 3780;
// 10 and 10,000 dots per inch, to the nearest dot per metre: what a picture
// may plausibly state. Outside, a picture 10 cm wide would be taken for
// kilometres or for less than a hair.
constexpr int kFewestDotsPerMeter = 394;
constexpr int kMostDotsPerMeter = 393701;
// The header is searched this far at most; the resolution comes before the pixels.
constexpr int kMaxHeaderRecords = 256;

std::atomic<qint64> s_memoryLimit { -1 };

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

qint32 littleEndian32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// The pHYs chunk in pixels per metre; other units only give an aspect ratio.
std::optional<Resolution> pngResolution(QIODevice &device)
{
    if (!device.seek(8))
        return std::nullopt;
    for (int i = 0; i < kMaxHeaderRecords; ++i) {
        const QByteArray head = device.read(8);
        if (head.size() != 8)
            return std::nullopt;
        const quint32 length = bigEndian32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            return std::nullopt;
        if (type == "pHYs" && length == 9) {
            const QByteArray data = device.read(9);
            if (data.size() != 9 || data.at(8) != 1)
                return std::nullopt;
            return Resolution { int(qMin<quint32>(bigEndian32(data, 0), INT_MAX)),
                                int(qMin<quint32>(bigEndian32(data, 4), INT_MAX)) };
        }
        if (!device.seek(device.pos() + qint64(length) + 4))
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
std::optional<Resolution> jpegResolution(QIODevice &device)
{
    if (!device.seek(2))
        return std::nullopt;
    for (int i = 0; i < kMaxHeaderRecords; ++i) {
        const QByteArray marker = device.read(2);
        if (marker.size() != 2 || uchar(marker.at(0)) != 0xFF)
            return std::nullopt;
        const uchar kind = uchar(marker.at(1));
        if (kind == 0xFF) { // fill byte
            device.seek(device.pos() - 1);
            continue;
        }
        if (kind == 0xDA || kind == 0xD9) // start of scan, end of image
            return std::nullopt;
        if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD8))
            continue; // markers without a length
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() != 2)
            return std::nullopt;
        const int length = bigEndian16(lengthBytes, 0);
        if (length < 2)
            return std::nullopt;
        if (kind == 0xE0 && length >= 16) {
            const QByteArray data = device.read(14);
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
        if (!device.seek(device.pos() + length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}

// The pixels per metre of a Windows bitmap's info header (40 bytes or more);
// the older 12-byte header has none, and 0 states nothing.
std::optional<Resolution> bmpResolution(QIODevice &device)
{
    if (!device.seek(0))
        return std::nullopt;
    const QByteArray head = device.read(14 + 40);
    if (head.size() != 14 + 40 || littleEndian32(head, 14) < 40)
        return std::nullopt;
    return Resolution { littleEndian32(head, 38), littleEndian32(head, 42) };
}

// What the file states. Only these formats carry a resolution that Qt's
// readers take over; for every other one, what the decoded image holds came
// from the screen, so it states nothing.
std::optional<Resolution> statedResolution(QIODevice &device, const QByteArray &format)
{
    if (format == "png")
        return pngResolution(device);
    if (format == "jpeg" || format == "jpg")
        return jpegResolution(device);
    if (format == "bmp")
        return bmpResolution(device);
    return std::nullopt;
}

bool isVectorFormat(const QByteArray &format)
{
    return format == "svg" || format == "svgz" || format == "pdf";
}

// Keeps a device's position across the reads of the header.
class PositionKeeper
{
public:
    explicit PositionKeeper(QIODevice &device)
        : m_device(device)
        , m_position(device.pos())
    {
    }
    ~PositionKeeper() { m_device.seek(m_position); }
    PositionKeeper(const PositionKeeper &) = delete;
    PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
    QIODevice &m_device;
    qint64 m_position;
};

bool isPlausible(int dotsPerMeter)
{
    return dotsPerMeter >= kFewestDotsPerMeter && dotsPerMeter <= kMostDotsPerMeter;
}

// The resolution of the upright picture: as stated, or 96 dpi on both axes
// when the statement is missing or either axis of it implausible (one broken
// axis says nothing the other can be trusted with).
Resolution uprightResolution(QIODevice &device, const QByteArray &format, bool turned)
{
    Resolution resolution;
    {
        const PositionKeeper keeper(device);
        resolution = statedResolution(device, format).value_or(Resolution {});
    }
    if (!isPlausible(resolution.x) || !isPlausible(resolution.y))
        return { kFallbackDotsPerMeter, kFallbackDotsPerMeter };
    if (turned)
        std::swap(resolution.x, resolution.y);
    return resolution;
}

void setFailure(Failure *failure, Failure value)
{
    if (failure)
        *failure = value;
}

} // namespace

QSizeF Header::millimetres() const
{
    return Pictures::millimetres(size, dotsPerMeterX, dotsPerMeterY);
}

Header readHeader(QIODevice *device)
{
    Header header;
    if (!device || !device->isOpen() || device->isSequential())
        return header;
    const PositionKeeper keeper(*device);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || isVectorFormat(format))
        return header;
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return header;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (turned)
        size.transpose();
    const Resolution resolution = uprightResolution(*device, format, turned);
    header.format = format;
    header.size = size;
    header.dotsPerMeterX = resolution.x;
    header.dotsPerMeterY = resolution.y;
    return header;
}

Header readHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Header();
    return readHeader(&file);
}

QImage read(QIODevice *device, QByteArray *format, Failure *failure, int longestSide)
{
    setFailure(failure, Failure::Unreadable);
    if (format)
        format->clear();
    if (!device || !device->isOpen() || device->isSequential())
        return QImage();
    const qint64 start = device->pos();
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray kind = reader.format().toLower();
    if (format)
        *format = kind;
    if (kind.isEmpty() || isVectorFormat(kind))
        return QImage();
    const QSize stored = reader.size();
    // Decoders hold four bytes a pixel: refused before the decoding starts.
    if (stored.isValid() && !fitsMemory(stored, QImage::Format_ARGB32)) {
        setFailure(failure, Failure::OutOfMemory);
        return QImage();
    }
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // The turn is applied after the reduction, which keeps the aspect ratio.
    if (longestSide > 0 && stored.isValid()
        && std::max(stored.width(), stored.height()) > longestSide)
        reader.setScaledSize(
            stored.scaled(longestSide, longestSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        // A decoder that could not have its pixels says no more than that it failed.
        if (stored.isValid() && allocate(stored, QImage::Format_ARGB32).isNull())
            setFailure(failure, Failure::OutOfMemory);
        return image;
    }
    device->seek(start);
    const Resolution resolution = uprightResolution(*device, kind, turned);
    image.setDotsPerMeterX(resolution.x);
    image.setDotsPerMeterY(resolution.y);
    setFailure(failure, Failure::None);
    return image;
}

QImage read(const QString &path, QByteArray *format, Failure *failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setFailure(failure, Failure::Unreadable);
        if (format)
            format->clear();
        return QImage();
    }
    return read(&file, format, failure);
}

QByteArray drawableFormat(QIODevice *device)
{
    if (!device || !device->isOpen())
        return QByteArray();
    const QByteArray head = device->peek(8);
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (head.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

QByteArray mimeType(const QByteArray &drawableFormat)
{
    return drawableFormat.isEmpty() ? QByteArray() : QByteArrayLiteral("image/") + drawableFormat;
}

bool hasTransparency(const QImage &picture)
{
    if (!picture.hasAlphaChannel())
        return false;
    // Decoders give 32-bit pixels with alpha; others are looked at through a
    // copy of one line at a time.
    const bool argb32 = picture.format() == QImage::Format_ARGB32
        || picture.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < picture.height(); ++y) {
        const QImage line = argb32
            ? QImage()
            : picture.copy(0, y, picture.width(), 1).convertToFormat(QImage::Format_ARGB32);
        const auto *pixels = reinterpret_cast<const QRgb *>(argb32 ? picture.constScanLine(y)
                                                                   : line.constScanLine(0));
        if (!pixels)
            return false;
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(pixels[x]) < 255)
                return true;
    }
    return false;
}

int effectiveDotsPerMeter(int dotsPerMeter)
{
    return isPlausible(dotsPerMeter) ? dotsPerMeter : kFallbackDotsPerMeter;
}

QSizeF millimetres(const QSize &pixels, int dotsPerMeterX, int dotsPerMeterY)
{
    return QSizeF(double(pixels.width()) * 1000.0 / effectiveDotsPerMeter(dotsPerMeterX),
                  double(pixels.height()) * 1000.0 / effectiveDotsPerMeter(dotsPerMeterY));
}

bool fitsMemory(const QSize &size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0)
        return true;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Whole 32-bit words per line, as QImage lays them out.
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) / 32) * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytesPerLine > INT_MAX || bytes > INT_MAX)
        return false;
    const qint64 limit = s_memoryLimit.load();
    return limit < 0 || bytes <= limit;
}

QImage allocate(const QSize &size, QImage::Format format)
{
    if (!fitsMemory(size, format))
        return QImage();
    return QImage(size, format);
}

MemoryLimit::MemoryLimit(qint64 bytes)
    : m_previous(s_memoryLimit.exchange(bytes))
{
}

MemoryLimit::~MemoryLimit()
{
    s_memoryLimit.store(m_previous);
}

} // namespace Pictures
