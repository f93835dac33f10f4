#include "canvas/embeddedpicture.h"

#include "model/svgelementimage.h"
#include "platform/picturereader.h"

#include <QBuffer>
#include <QFile>

#include <climits>
#include <new>

namespace {

// Bytes read and encoded at a time: a multiple of 3, so that no piece but
// the last needs padding.
constexpr qint64 kPieceBytes = 3 << 20;
// The most characters a text holds (Qt's limit, with room for its header).
constexpr qint64 kLongestText = (qint64(INT_MAX) - 64) / qint64(sizeof(QChar));

// The base64 text that holds a picture's header: headers come first, and
// this covers even a camera's long ones.
constexpr int kHeaderChars = 1 << 20;

// Whether the text holds the standard base64 alphabet alone, with "=" only as
// the padding at its end: what a strict decoding accepts, and nothing that
// could end an attribute early.
bool isStrictBase64(const QByteArray &text)
{
    if (text.isEmpty() || text.size() % 4 == 1)
        return false;
    int padding = 0;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            if (++padding > 2)
                return false;
        } else if (!letter || padding > 0) {
            return false;
        }
    }
    return padding == 0 || text.size() % 4 == 0;
}

QSizeF millimetresOfBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::ReadOnly) ? pictureMillimetres(&buffer) : QSizeF();
}

// The longest side a picture is decoded to before it goes in: enough to know
// that the canvas will draw it, for a fraction of the time a whole decode
// takes (a JPEG is decoded at an eighth of its size).
constexpr int kCheckedSide = 256;

// Why the pixels on the device would not be drawn; Refusal::None when they
// would. The canvas decodes a picture no larger than MaxImagePixels.
EmbeddedPicture::Refusal pixelsRefusal(QIODevice *device)
{
    const QSize size = Pictures::readHeader(device).size;
    if (qint64(size.width()) * size.height() > MaxImagePixels)
        return EmbeddedPicture::Refusal::OutOfMemory;
    Pictures::Failure failure = Pictures::Failure::None;
    if (!Pictures::read(device, nullptr, &failure, kCheckedSide).isNull())
        return EmbeddedPicture::Refusal::None;
    return failure == Pictures::Failure::OutOfMemory ? EmbeddedPicture::Refusal::OutOfMemory
                                                     : EmbeddedPicture::Refusal::Damaged;
}

} // namespace

EmbeddedPicture embedDroppedPicture(const QString &format, const QByteArray &base64)
{
    EmbeddedPicture picture;
    const QByteArray text = base64.trimmed();
    if (!isStrictBase64(text))
        return picture;
    picture.millimetres = millimetresOfBytes(QByteArray::fromBase64(text.left(kHeaderChars)));
    if (!picture.millimetres.isValid() && text.size() > kHeaderChars)
        picture.millimetres = millimetresOfBytes(QByteArray::fromBase64(text));
    if (!picture.millimetres.isValid())
        return picture;
    {
        QByteArray bytes = QByteArray::fromBase64(text);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        picture.refusal = pixelsRefusal(&buffer);
    }
    if (picture.refusal != EmbeddedPicture::Refusal::None)
        return picture;
    const QString prefix = QStringLiteral("data:image/") + format + QStringLiteral("; base64, ");
    try {
        QString href;
        href.reserve(prefix.size() + text.size());
        href += prefix;
        href += QLatin1String(text.constData(), text.size());
        picture.href = std::move(href);
    } catch (const std::bad_alloc &) {
        picture.refusal = EmbeddedPicture::Refusal::OutOfMemory;
    }
    return picture;
}

QSizeF pictureMillimetres(QIODevice *device)
{
    if (Pictures::drawableFormat(device).isEmpty())
        return QSizeF();
    const Pictures::Header header = Pictures::readHeader(device);
    return header.isValid() ? header.millimetres() : QSizeF();
}

EmbeddedPicture embedPictureFile(const QString &path)
{
    EmbeddedPicture picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return picture;
    const QByteArray format = Pictures::drawableFormat(&file);
    picture.millimetres = pictureMillimetres(&file);
    if (!picture.millimetres.isValid())
        return picture;
    picture.refusal = pixelsRefusal(&file);
    if (picture.refusal != EmbeddedPicture::Refusal::None || !file.seek(0))
        return picture;
    const QString prefix
        = QStringLiteral("data:%1;base64,").arg(QString::fromLatin1(Pictures::mimeType(format)));
    const qint64 length = prefix.size() + (file.size() + 2) / 3 * 4;
    if (length > kLongestText) {
        picture.refusal = EmbeddedPicture::Refusal::OutOfMemory;
        return picture;
    }
    try {
        QString href;
        href.reserve(int(length));
        href += prefix;
        while (!file.atEnd()) {
            const QByteArray piece = file.read(kPieceBytes);
            if (piece.isEmpty()) {
                picture.refusal = EmbeddedPicture::Refusal::NotAPicture;
                return picture;
            }
            const QByteArray text = piece.toBase64();
            href += QLatin1String(text.constData(), text.size());
        }
        picture.href = std::move(href);
    } catch (const std::bad_alloc &) {
        picture.refusal = EmbeddedPicture::Refusal::OutOfMemory;
    }
    return picture;
}
