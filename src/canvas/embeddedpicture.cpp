#include "canvas/embeddedpicture.h"

#include "platform/picturereader.h"

#include <QFile>

#include <climits>
#include <new>

namespace {

// Bytes read and encoded at a time: a multiple of 3, so that no piece but
// the last needs padding.
constexpr qint64 kPieceBytes = 3 << 20;
// The most characters a text holds (Qt's limit, with room for its header).
constexpr qint64 kLongestText = (qint64(INT_MAX) - 64) / qint64(sizeof(QChar));

} // namespace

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
    const QString prefix
        = QStringLiteral("data:%1;base64,").arg(QString::fromLatin1(Pictures::mimeType(format)));
    const qint64 length = prefix.size() + (file.size() + 2) / 3 * 4;
    if (length > kLongestText) {
        picture.outOfMemory = true;
        return picture;
    }
    try {
        QString href;
        href.reserve(int(length));
        href += prefix;
        while (!file.atEnd()) {
            const QByteArray piece = file.read(kPieceBytes);
            if (piece.isEmpty())
                return EmbeddedPicture();
            const QByteArray text = piece.toBase64();
            href += QLatin1String(text.constData(), text.size());
        }
        picture.href = std::move(href);
    } catch (const std::bad_alloc &) {
        picture.outOfMemory = true;
    }
    return picture;
}
