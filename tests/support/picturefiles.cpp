#include "support/picturefiles.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace ZorbixTest {

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format) ? bytes : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

// Where the segment after the JFIF header starts (Qt writes SOI, then APP0).
int afterApp0(const QByteArray &jpeg)
{
    if (jpeg.size() < 6 || uchar(jpeg.at(2)) != 0xFF || uchar(jpeg.at(3)) != 0xE0)
        return -1;
    return 4 + qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(jpeg.constData()) + 4);
}

} // namespace

bool writeJpegWithOrientation(const QImage &image, const QString &path, int orientation)
{
    QByteArray jpeg = encoded(image, "JPG");
    const int at = afterApp0(jpeg);
    if (at < 0)
        return false;
    // A big-endian TIFF block with one entry: Orientation (0x0112), SHORT, 1 value.
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff += bigEndian16(1);
    tiff += bigEndian16(0x0112) + bigEndian16(3) + QByteArray("\0\0\0\x01", 4);
    tiff += bigEndian16(quint16(orientation)) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray segment
        = QByteArray("\xFF\xE1", 2) + bigEndian16(quint16(exif.size() + 2)) + exif;
    jpeg.insert(at, segment);
    return writeFile(path, jpeg);
}

bool writeSidewaysPhoto(const QString &path)
{
    QImage stored(40, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            stored.setPixel(x, y, qRgb(0, 0, 0));
    stored.setDotsPerMeterX(5906);
    stored.setDotsPerMeterY(5906);
    return writeJpegWithOrientation(stored, path, 6);
}

bool writeJpegWithoutResolution(const QImage &image, const QString &path)
{
    QByteArray jpeg = encoded(image, "JPG");
    // SOI, APP0 marker and length, "JFIF\0", version: the unit follows.
    if (afterApp0(jpeg) < 0 || jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        return false;
    jpeg[13] = '\0';
    return writeFile(path, jpeg);
}

bool writePngWithoutResolution(const QImage &image, const QString &path)
{
    QByteArray png = encoded(image, "PNG");
    const int at = png.indexOf("pHYs");
    if (at < 4)
        return false;
    // Length, type, 9 bytes of data and the CRC.
    png.remove(at - 4, 4 + 4 + 9 + 4);
    return writeFile(path, png);
}

} // namespace ZorbixTest
