#include "httpserver.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

constexpr qint64 kMaxBody = 64 * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 507:
        return "Insufficient Storage";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// One client connection: parses requests one at a time and answers them in order.
class Connection : public QObject
{
public:
    Connection(QSslSocket *socket, HttpsServer::Handler handler, const HttpsServer::Limits &limits)
        : QObject(socket)
        , m_socket(socket)
        , m_handler(std::move(handler))
        , m_limits(limits)
        , m_headerTimer(new QTimer(this))
    {
        // From the connection's start (its handshake included) to its first header.
        m_headerTimer->setSingleShot(true);
        connect(m_headerTimer, &QTimer::timeout, m_socket, &QSslSocket::abort);
        m_headerTimer->start(m_limits.headerTimeMs);
        connect(socket, &QSslSocket::readyRead, this, [this] {
            m_buffer += m_socket->readAll();
            // Whatever the state, no more than one header and one body is held.
            if (m_buffer.size() > qint64(m_limits.maxHeaderBytes) + kMaxBody) {
                m_socket->abort();
                return;
            }
            processNext();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Clients that refuse our certificate just go away.
        connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
                [] {});
    }

private:
    // Finds the end of the header in what has come since the last look.
    bool headerComplete()
    {
        if (m_headerEnd >= 0)
            return true;
        const int end = m_buffer.indexOf("\r\n\r\n", qMax(0, m_scanned - 3));
        if (end < 0) {
            m_scanned = m_buffer.size();
            return false;
        }
        m_headerEnd = end;
        return true;
    }

    void processNext()
    {
        if (m_busy)
            return;
        const bool complete = headerComplete();
        if ((complete ? m_headerEnd + 4 : m_buffer.size()) > m_limits.maxHeaderBytes) {
            m_headerTimer->stop();
            respond(HttpResponse { 431, "text/plain", "header too large" }, true);
            return;
        }
        if (!complete)
            return;
        m_headerTimer->stop();
        const int headerEnd = m_headerEnd;
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        HttpRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const QUrl target = QUrl::fromEncoded("https://standin" + requestLine.value(1));
        request.path = target.path();
        request.query = QUrlQuery(target);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
        }
        if (!request.header("transfer-encoding").isEmpty()) {
            respond(HttpResponse { 411, "text/plain", "chunked bodies are not supported" }, true);
            return;
        }
        bool ok = true;
        const QByteArray lengthText = request.header("content-length");
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxBody) {
            respond(HttpResponse { 413, "text/plain", "bad length" }, true);
            return;
        }
        if (m_buffer.size() < headerEnd + 4 + length)
            return;
        request.body = m_buffer.mid(headerEnd + 4, int(length));
        m_buffer.remove(0, headerEnd + 4 + int(length));
        m_headerEnd = -1;
        m_scanned = 0;
        const bool close = request.header("connection").toLower() == "close";

        const HttpResponse response = m_handler(request);
        if (response.drop) {
            m_busy = true;
            m_socket->abort();
            return;
        }
        if (response.silent) {
            m_busy = true; // never answer, never read on
            return;
        }
        if (response.delayMs > 0) {
            m_busy = true;
            QTimer::singleShot(response.delayMs, this, [this, response, close] {
                m_busy = false;
                respond(response, close);
            });
            return;
        }
        respond(response, close);
    }

    void respond(const HttpResponse &response, bool close)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + reason(response.status) + "\r\n";
        if (response.status != 204)
            head += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        if (response.endlessHeader != HttpResponse::EndlessHeader::None) {
            const bool oneLine = response.endlessHeader == HttpResponse::EndlessHeader::OneLine;
            QByteArray unit;
            while (unit.size() < 64 * 1024)
                unit
                    += oneLine ? QByteArray(64, 'a') : QByteArray("X-Filler: 0123456789abcdef\r\n");
            m_busy = true;
            m_socket->write(head + (oneLine ? "X-Long: " : ""));
            streamForever(unit, response.dripMs);
            return;
        }
        if (response.endless) {
            // Read until the connection closes, which this side never does.
            if (response.announcedLength >= 0)
                head += "Content-Length: " + QByteArray::number(response.announcedLength) + "\r\n";
            head += "Connection: close\r\n\r\n";
            m_busy = true;
            m_socket->write(head);
            streamForever(QByteArray(64 * 1024, 'x'), response.dripMs);
            return;
        }
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        // A client following a redirect starts afresh; a kept connection
        // would only race with the new one.
        if (response.status / 100 == 3)
            close = true;
        head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        m_socket->write(head + "\r\n" + response.body);
        if (close) {
            m_busy = true;
            m_socket->disconnectFromHost();
            return;
        }
        // The next request's header has its own time.
        m_headerTimer->start(m_limits.headerTimeMs);
        processNext();
    }

    // Keeps a few blocks queued for as long as the client reads, or with
    // dripMs sends one byte at a time.
    void streamForever(const QByteArray &block, int dripMs)
    {
        if (dripMs > 0) {
            auto *drip = new QTimer(this);
            connect(drip, &QTimer::timeout, this, [this, block, next = 0]() mutable {
                if (m_socket->state() == QAbstractSocket::ConnectedState)
                    m_socket->write(block.mid(next++ % block.size(), 1));
            });
            drip->start(dripMs);
            return;
        }
        const auto fill = [this, block] {
            // Both buffers count: the socket's own and the encrypted bytes
            // waiting for the network, or a slow reader would grow them without end.
            while (m_socket->state() == QAbstractSocket::ConnectedState
                   && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite()
                       < 4 * block.size())
                m_socket->write(block);
        };
        connect(m_socket, &QSslSocket::bytesWritten, this, fill);
        connect(m_socket, &QSslSocket::encryptedBytesWritten, this, fill);
        fill();
    }

    QSslSocket *m_socket;
    HttpsServer::Handler m_handler;
    HttpsServer::Limits m_limits;
    QTimer *m_headerTimer;
    QByteArray m_buffer;
    int m_headerEnd = -1; // of the request being read, once found
    int m_scanned = 0; // bytes of m_buffer looked at for the header's end
    bool m_busy = false;
};

} // namespace

HttpsServer::HttpsServer(const QSslCertificate &certificate, const QSslKey &key, Handler handler,
                         QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_key(key)
    , m_handler(std::move(handler))
{
}

void HttpsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    new Connection(socket, m_handler, m_limits);
    socket->startServerEncryption();
}
