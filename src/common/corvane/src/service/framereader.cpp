/*
 * Reads length-prefixed frames from a byte source: four prefix bytes are decoded first, then that
 * many payload bytes are fetched. The two reads sit in separate try blocks, so an exception comes
 * out as a logged failure text and not as a throw. The outcome shows both in the returned bytes
 * and in the optional flag.
 */
#include "common/corvane/src/service/framereader.h"

#include <QDebug>

#include <exception>
#include <new>

namespace Corvane {

FrameSource::~FrameSource() = default;

namespace {

QByteArray failure(const QByteArray &text)
{
    return QByteArray(errorMark) + text;
}

void logException(const char *what, int line)
{
    qDebug().noquote() << __DATE__ << __TIME__ << "Error:" << what << __FILE__ << '\t' << line;
}

} // namespace

QByteArray readFrame(FrameSource &source, quint32 maxLength, bool *failed)
{
    // Assumed failed from the start, so the error returns below need not touch the flag; the empty
    // frame and the complete payload clear it.
    if (failed)
        *failed = true;
    QByteArray error;
    quint32 length = 0;
    try {
        unsigned char prefix[4];
        if (!source.readExactly(reinterpret_cast<char *>(prefix), sizeof prefix, error))
            return failure(error);
        // The bytes are widened before shifting; 00 00 01 02 gives 256 + 2 = 258.
        length = (quint32(prefix[0]) << 24) | (quint32(prefix[1]) << 16) | (quint32(prefix[2]) << 8)
            | quint32(prefix[3]);
    } catch (const std::exception &e) {
        logException(e.what(), __LINE__);
        return failure(e.what());
    } catch (...) {
        logException("", __LINE__);
        return failure(QByteArray());
    }

    if (length == 0) {
        if (failed)
            *failed = false;
        return QByteArray();
    }
    // Refused before any allocation: the length is under the peer's control.
    if (length > maxLength)
        return failure("Reply of " + QByteArray::number(length) + " bytes exceeds the limit of "
                       + QByteArray::number(maxLength) + " bytes");

    try {
        // Allocated inside the try, so running out of memory also ends as a failure text.
        QByteArray payload(int(length), Qt::Uninitialized);
        if (!source.readExactly(payload.data(), length, error))
            return failure(error);
        if (failed)
            *failed = false;
        return payload;
    } catch (const std::exception &e) {
        logException(e.what(), __LINE__);
        return failure(e.what());
    } catch (...) {
        logException("", __LINE__);
        return failure(QByteArray());
    }
}

} // namespace Corvane
