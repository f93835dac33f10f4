#include "services/httpresponseparser.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Interim answers ("100 Continue") a server may send before the real one.
constexpr int kMaxInterim = 8;
// A chunk-size line: hexadecimal digits and optional extensions.
constexpr int kMaxChunkLine = 1024;
// Larger chunks than this are no design's.
constexpr qint64 kMaxChunk = qint64(1) << 40;

bool isTokenChar(char c)
{
    return c > 32 && c < 127 && !std::strchr("()<>@,;:\\\"/[]?={}", c);
}

// Digits alone: no sign, no "0x", no space.
bool isNumber(const QByteArray &text, bool hexadecimal)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hexadecimal && letter))
            return false;
    }
    return true;
}

// Whether a comma-separated field value holds token (ignoring case and spaces).
bool listHolds(const QByteArray &value, const char *token)
{
    for (const QByteArray &item : value.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString unsupportedCodingText()
{
    return QCoreApplication::translate("HttpResponseParser",
                                       "The reply's encoding is not supported");
}

} // namespace

HttpResponseParser::HttpResponseParser(const Limits &limits, bool bodyless)
    : m_limits(limits)
    , m_bodyless(bodyless)
{
}

QByteArray HttpResponseParser::field(const QByteArray &name) const
{
    for (const Field &field : m_fields)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    return QByteArray();
}

QByteArray HttpResponseParser::takeBody()
{
    QByteArray body;
    body.swap(m_body);
    return body;
}

bool HttpResponseParser::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

HttpResponseParser::Line HttpResponseParser::takeLine(const char *&data, const char *end,
                                                      qint64 maxNewBytes)
{
    const void *newline = std::memchr(data, '\n', size_t(end - data));
    const char *stop = newline ? static_cast<const char *>(newline) + 1 : end;
    const qint64 count = stop - data;
    if (count > maxNewBytes)
        return Line::TooLong;
    m_line.append(data, int(count));
    data = stop;
    if (!newline)
        return Line::Partial;
    m_line.chop(m_line.endsWith("\r\n") ? 2 : 1);
    return Line::Whole;
}

bool HttpResponseParser::feed(const QByteArray &bytes)
{
    if (failed())
        return false;
    const char *data = bytes.constData();
    const char *const end = data + bytes.size();
    if (m_state == State::Done && !bytes.isEmpty())
        m_bytesAfterEnd = true;
    while (data < end && m_state != State::Done) {
        switch (m_state) {
        case State::Header:
        case State::Trailer: {
            int &used = m_state == State::Trailer ? m_trailerBytes : m_headerBytes;
            const char *const before = data;
            const Line line = takeLine(data, end, m_limits.maxHeaderBytes - used);
            if (line == Line::TooLong) {
                return fail(QCoreApplication::translate(
                    "HttpResponseParser", "The reply's header is larger than allowed"));
            }
            used += int(data - before);
            if (line == Line::Partial)
                continue;
            QByteArray whole;
            whole.swap(m_line);
            if (m_state == State::Trailer) {
                if (whole.isEmpty())
                    m_state = State::Done;
            } else if (!headerLine(whole)) {
                return false;
            }
            continue;
        }
        case State::FixedBody:
        case State::ChunkData: {
            const qint64 count = qMin<qint64>(m_remaining, end - data);
            m_body.append(data, int(count));
            data += count;
            m_remaining -= count;
            if (m_remaining == 0)
                m_state = m_state == State::FixedBody ? State::Done : State::ChunkDataEnd;
            continue;
        }
        case State::ChunkDataEnd:
        case State::ChunkSize: {
            const Line line = takeLine(data, end, kMaxChunkLine - m_line.size());
            if (line == Line::TooLong)
                return fail(QCoreApplication::translate("HttpResponseParser",
                                                        "The reply's chunks are malformed"));
            if (line == Line::Partial)
                continue;
            QByteArray whole;
            whole.swap(m_line);
            if (m_state == State::ChunkDataEnd) {
                if (!whole.isEmpty())
                    return fail(QCoreApplication::translate("HttpResponseParser",
                                                            "The reply's chunks are malformed"));
                m_state = State::ChunkSize;
                continue;
            }
            const int extension = whole.indexOf(';');
            const QByteArray digits = (extension < 0 ? whole : whole.left(extension)).trimmed();
            bool ok = isNumber(digits, true) && digits.size() <= 11;
            const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
            if (!ok || size < 0 || size > kMaxChunk)
                return fail(QCoreApplication::translate("HttpResponseParser",
                                                        "The reply's chunks are malformed"));
            m_remaining = size;
            m_state = size == 0 ? State::Trailer : State::ChunkData;
            continue;
        }
        case State::UntilClose:
            m_body.append(data, int(end - data));
            data = end;
            continue;
        case State::Done:
            break;
        }
    }
    if (data < end)
        m_bytesAfterEnd = true;
    return !failed();
}

bool HttpResponseParser::headerLine(const QByteArray &line)
{
    if (!m_statusRead) {
        // "HTTP/1.1 200 OK"; the reason may be empty.
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
            return fail(QCoreApplication::translate("HttpResponseParser", "The reply is not HTTP"));
        bool ok = false;
        const int status = line.mid(9, 3).toInt(&ok);
        if (!ok || status < 100 || status > 999 || (line.size() > 12 && line.at(12) != ' '))
            return fail(QCoreApplication::translate("HttpResponseParser", "The reply is not HTTP"));
        m_status = status;
        m_http11 = line.at(7) != '0';
        m_reason = line.mid(13).trimmed();
        m_statusRead = true;
        return true;
    }
    if (line.isEmpty()) {
        // Nothing asked to switch protocols: what follows would not be this reply.
        if (m_status == 101)
            return fail(QCoreApplication::translate("HttpResponseParser", "The reply is not HTTP"));
        if (m_status >= 100 && m_status < 200) {
            // An interim answer: the real one follows.
            if (++m_interim > kMaxInterim)
                return fail(
                    QCoreApplication::translate("HttpResponseParser", "The reply is not HTTP"));
            m_statusRead = false;
            m_fields.clear();
            return true;
        }
        return startBody();
    }
    if (line.at(0) == ' ' || line.at(0) == '\t') {
        // A value folded onto the next line.
        if (m_fields.isEmpty())
            return fail(QCoreApplication::translate("HttpResponseParser",
                                                    "The reply's header is malformed"));
        m_fields.last().second += ' ' + line.trimmed();
        return true;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return fail(
            QCoreApplication::translate("HttpResponseParser", "The reply's header is malformed"));
    const QByteArray name = line.left(colon);
    for (const char c : name)
        if (!isTokenChar(c))
            return fail(QCoreApplication::translate("HttpResponseParser",
                                                    "The reply's header is malformed"));
    if (m_fields.size() >= m_limits.maxHeaderFields) {
        return fail(QCoreApplication::translate("HttpResponseParser",
                                                "The reply's header is larger than allowed"));
    }
    m_fields.append({ name, line.mid(colon + 1).trimmed() });
    return true;
}

bool HttpResponseParser::startBody()
{
    if (m_bodyless || m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return true;
    }
    QByteArray coding;
    QByteArray length;
    for (const Field &field : m_fields) {
        if (field.first.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            coding = coding.isEmpty() ? field.second : coding + ',' + field.second;
        } else if (field.first.compare("content-encoding", Qt::CaseInsensitive) == 0) {
            for (const QByteArray &item : field.second.split(','))
                if (item.trimmed().compare("identity", Qt::CaseInsensitive) != 0)
                    return fail(unsupportedCodingText());
        } else if (field.first.compare("content-length", Qt::CaseInsensitive) == 0) {
            if (!length.isNull() && length != field.second)
                return fail(QCoreApplication::translate("HttpResponseParser",
                                                        "The reply's length is malformed"));
            length = field.second;
        }
    }
    if (!coding.isEmpty()) {
        // Chunks are the one transfer coding a request without "TE" may get.
        if (coding.trimmed().compare("chunked", Qt::CaseInsensitive) != 0)
            return fail(unsupportedCodingText());
        m_state = State::ChunkSize;
        return true;
    }
    if (!length.isNull()) {
        bool ok = isNumber(length, false);
        const qint64 value = ok ? length.toLongLong(&ok) : -1;
        if (!ok || value < 0)
            return fail(QCoreApplication::translate("HttpResponseParser",
                                                    "The reply's length is malformed"));
        m_contentLength = value;
        m_remaining = value;
        m_state = value == 0 ? State::Done : State::FixedBody;
        return true;
    }
    m_state = State::UntilClose;
    m_bodyToClose = true;
    return true;
}

bool HttpResponseParser::leavesConnectionReusable() const
{
    if (m_state != State::Done || failed() || m_bytesAfterEnd || !m_http11 || m_bodyToClose)
        return false;
    for (const Field &field : m_fields)
        if (field.first.compare("connection", Qt::CaseInsensitive) == 0
            && listHolds(field.second, "close"))
            return false;
    return true;
}

bool HttpResponseParser::closed()
{
    if (failed())
        return false;
    if (m_state == State::UntilClose)
        m_state = State::Done;
    if (m_state != State::Done)
        return fail(QCoreApplication::translate(
            "HttpResponseParser", "The connection closed before the reply was complete"));
    return true;
}
