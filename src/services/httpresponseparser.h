#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.1 response from the bytes a connection delivers, as they
// come, within fixed bounds: the header section may hold at most
// maxHeaderBytes bytes and maxHeaderFields fields, so a server that sends
// headers without end fails the reply after a few kilobytes instead of
// growing it in memory. Each byte is looked at once, however the bytes are
// split. The body is decoded from its Content-Length, from chunks, or runs to
// the end of the connection. The request asked for no coding, so a body in
// another transfer or content coding, or a switch to another protocol, fails
// the response: the caller would take it for the body itself.
class HttpResponseParser
{
public:
    using Field = QPair<QByteArray, QByteArray>;

    struct Limits
    {
        int maxHeaderBytes; // the status line and every field line, line ends included
        int maxHeaderFields;
    };

    // bodyless: the request was a HEAD, so no body follows whatever the header says.
    explicit HttpResponseParser(const Limits &limits, bool bodyless = false);

    // Takes the next bytes of the connection. False once the response is
    // malformed or past a limit (see errorText()); bytes after the end of the
    // response are ignored.
    bool feed(const QByteArray &bytes);
    // The connection has closed: a body that runs to the close ends here. False
    // when the response was not complete.
    bool closed();

    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    // The final status line and fields are in (interim 1xx answers are skipped).
    bool headerComplete() const { return m_state > State::Header; }
    bool isComplete() const { return m_state == State::Done; }

    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    const QList<Field> &fields() const { return m_fields; }
    // The first value of a field (name compared ignoring case), or null.
    QByteArray field(const QByteArray &name) const;
    // The announced body length, -1 when the body is chunked or runs to the close.
    qint64 contentLength() const { return m_contentLength; }
    // The connection may carry the next request once this response is
    // complete: HTTP/1.1, not "Connection: close", a body whose end its header
    // marks, and no byte after it.
    bool leavesConnectionReusable() const;
    // Bytes came after the end of the response.
    bool bytesAfterEnd() const { return m_bytesAfterEnd; }

    // The decoded body bytes received since the last call.
    QByteArray takeBody();

private:
    enum class State {
        Header,
        FixedBody,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailer,
        UntilClose,
        Done
    };

    bool fail(const QString &text);
    bool headerLine(const QByteArray &line);
    bool startBody();
    enum class Line { Whole, Partial, TooLong };
    // Moves bytes up to and including the next line end into m_line (a whole
    // line loses its line end), unless that is more than maxNewBytes.
    Line takeLine(const char *&data, const char *end, qint64 maxNewBytes);

    Limits m_limits;
    bool m_bodyless;
    State m_state = State::Header;
    QString m_error;

    QByteArray m_line; // the line being read
    int m_headerBytes = 0;
    int m_interim = 0; // 1xx answers skipped so far
    bool m_statusRead = false;
    bool m_http11 = false;
    int m_status = 0;
    QByteArray m_reason;
    QList<Field> m_fields;

    qint64 m_contentLength = -1;
    qint64 m_remaining = 0; // of the fixed body or the current chunk
    int m_trailerBytes = 0;
    bool m_bytesAfterEnd = false;
    bool m_bodyToClose = false; // the body runs to the end of the connection
    QByteArray m_body;
};
