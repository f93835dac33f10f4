#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

class QIODevice;

// Raster pictures, read the same way wherever the program reads one
// (inserting, dropping, tracing):
// - the format is decided by the content, never by the file name, and vector
//   formats (which would be drawn, not read) are refused;
// - a camera's orientation tag is applied, so the picture stands upright;
// - its dots per metre are what the file states, or 96 dots per inch when it
//   states none or an implausible one (below 10 or above 10,000 dots per
//   inch: a broken header, not a picture's size). Qt's readers fill a
//   missing resolution in from the screen, which would make a picture's size
//   depend on the display it was opened on.
namespace Pictures {

enum class Failure { None, Unreadable, OutOfMemory };

// What a picture says about itself, read from its header without decoding
// the pixels.
struct Header
{
    QByteArray format; // empty when the content is no raster picture
    QSize size; // upright
    int dotsPerMeterX = 0; // as stated, or 96 dots per inch
    int dotsPerMeterY = 0;

    bool isValid() const { return !format.isEmpty() && !size.isEmpty(); }
    // Width and height at the picture's resolution.
    QSizeF millimetres() const;
};

Header readHeader(const QString &path);
// The device must allow seeking; its position is kept.
Header readHeader(QIODevice *device);

// The picture with its dots per metre set as above; a null image when it
// cannot be read. format receives the format read, failure why it failed.
// With a longest side, a larger picture is decoded reduced to that on its
// longer side (for drawing: a fraction of the time and memory).
QImage read(const QString &path, QByteArray *format = nullptr, Failure *failure = nullptr);
// The device must allow seeking.
QImage read(QIODevice *device, QByteArray *format = nullptr, Failure *failure = nullptr,
            int longestSide = 0);

// The format of a picture a design may hold and the canvas draws (PNG, JPEG,
// GIF or BMP), told from its first bytes alone: no reader of any other
// format is ever asked, and an SVG drawing would read further files. Empty
// for anything else. The device's position is kept.
QByteArray drawableFormat(QIODevice *device);
// The MIME type of a drawable format, as a data URI names it ("image/jpeg").
QByteArray mimeType(const QByteArray &drawableFormat);

// Whether any pixel of the picture is less than opaque: then its transparent
// parts are its background, wherever it is traced.
bool hasTransparency(const QImage &picture);

// Dots per metre that count: a missing, broken or implausible resolution
// counts as 96 dots per inch.
int effectiveDotsPerMeter(int dotsPerMeter);

// Pixels at a resolution, in millimetres.
QSizeF millimetres(const QSize &pixels, int dotsPerMeterX, int dotsPerMeterY);

// Whether an image of that size and format can be held: Qt refuses images
// above 2 GB, and tests may set a lower limit (MemoryLimit).
bool fitsMemory(const QSize &size, QImage::Format format);
// A new image as QImage(size, format) makes it; null when the memory for it
// is not there, as Qt reports a failed allocation.
QImage allocate(const QSize &size, QImage::Format format);

// Stands for a machine whose memory runs out: while it lives, no picture of
// more than bytes can be held (fitsMemory, allocate, read).
class MemoryLimit
{
public:
    explicit MemoryLimit(qint64 bytes);
    ~MemoryLimit();
    MemoryLimit(const MemoryLimit &) = delete;
    MemoryLimit &operator=(const MemoryLimit &) = delete;

private:
    qint64 m_previous;
};

} // namespace Pictures
