#include "httpserver.h"

#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <limits>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the client is given to read a refusal before the connection goes.
constexpr int kLingerMs = 2000;
// What is read and dropped of a refused request's rest meanwhile.
constexpr qint64 kMaxDropped = 1024 * 1024;
// The client's bytes held while the connection is not read.
constexpr qint64 kReadBuffer = 64 * 1024;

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

// One client connection: reads requests one at a time and answers them in order.
class Connection : public QObject
{
public:
    Connection(QSslSocket *socket, int serial, const HttpsServer::Admit &admit,
               const HttpsServer::Handler &handler, const HttpsServer::Limits &limits)
        : QObject(socket)
        , m_socket(socket)
        , m_serial(serial)
        , m_admit(admit)
        , m_handler(handler)
        , m_limits(limits)
        , m_headerTimer(new QTimer(this))
        , m_idleTimer(new QTimer(this))
        , m_bodyTimer(new QTimer(this))
    {
        // From the connection's start (its handshake included) to its first
        // header; then a body's silences and the whole body.
        for (QTimer *timer : { m_headerTimer, m_idleTimer, m_bodyTimer }) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, m_socket, &QSslSocket::abort);
        }
        m_headerTimer->start(m_limits.headerTimeMs);
        connect(socket, &QSslSocket::readyRead, this, &Connection::pump);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Clients that refuse our certificate just go away.
        connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
                [] {});
    }

private:
    enum class State {
        Header, // reading a request's header
        Vet, // reading the first bytes of a body for admit()
        Body, // reading an admitted body
        Busy, // answering: nothing is read meanwhile
        Closing // refused: what still comes is dropped until the close
    };

    void pump()
    {
        if (m_state == State::Busy)
            return;
        const QByteArray bytes = m_socket->readAll();
        if (m_state == State::Closing) {
            // A client that goes on sending after its answer is cut off.
            m_dropped += bytes.size();
            if (m_dropped > kMaxDropped)
                m_socket->abort();
            return;
        }
        if (!bytes.isEmpty() && (m_state == State::Vet || m_state == State::Body))
            m_idleTimer->start(m_limits.headerTimeMs);
        m_buffer += bytes;
        process();
    }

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

    void process()
    {
        for (;;) {
            switch (m_state) {
            case State::Header:
                if (!readHeader())
                    return;
                continue;
            case State::Vet: {
                // admit() looks again as the first bytes come, until it has
                // what it needs or they are all in.
                const int have = qMin(m_buffer.size(), m_vetBytes);
                if (have == 0)
                    return;
                m_request.body = m_buffer.left(have);
                const Admission admission = m_admit(m_request);
                m_request.body.clear();
                if (admission.refusal.status == 0 && admission.vetBytes > 0) {
                    if (have < m_vetBytes)
                        return;
                    refuse(HttpResponse { 400, "text/plain", "the form's proof is missing" });
                    return;
                }
                if (!admitted(admission))
                    return;
                startBody();
                continue;
            }
            case State::Body:
                if (m_buffer.size() < m_length)
                    return;
                m_idleTimer->stop();
                m_bodyTimer->stop();
                m_request.body = m_buffer.left(int(m_length));
                m_buffer.remove(0, int(m_length));
                answer();
                if (m_state != State::Header)
                    return;
                continue;
            case State::Busy:
            case State::Closing:
                return;
            }
        }
    }

    // False while the header is not whole, or once the request was refused.
    bool readHeader()
    {
        const bool complete = headerComplete();
        if ((complete ? m_headerEnd + 4 : m_buffer.size()) > m_limits.maxHeaderBytes) {
            refuse(HttpResponse { 431, "text/plain", "header too large" });
            return false;
        }
        if (!complete)
            return false;
        m_headerTimer->stop();
        const QList<QByteArray> lines = m_buffer.left(m_headerEnd).split('\n');
        m_buffer.remove(0, m_headerEnd + 4);
        m_headerEnd = -1;
        m_scanned = 0;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        m_request = HttpRequest();
        m_request.connection = m_serial;
        m_request.method = requestLine.value(0);
        m_request.target = requestLine.value(1);
        const QUrl target = QUrl::fromEncoded("https://standin" + requestLine.value(1));
        m_request.path = target.path();
        m_request.query = QUrlQuery(target);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                m_request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                         lines.at(i).mid(colon + 1).trimmed());
        }
        if (!m_request.header("transfer-encoding").isEmpty()) {
            refuse(HttpResponse { 411, "text/plain", "chunked bodies are not supported" });
            return false;
        }
        bool ok = true;
        const QByteArray lengthText = m_request.header("content-length");
        m_length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || m_length < 0) {
            refuse(HttpResponse { 400, "text/plain", "bad length" });
            return false;
        }
        // The proof comes with the header: nothing more is taken without it.
        const Admission admission = m_admit(m_request);
        if (!admitted(admission))
            return false;
        m_vetBytes = int(qMin<qint64>(admission.vetBytes, m_length));
        if (m_vetBytes > 0) {
            m_state = State::Vet;
            m_idleTimer->start(m_limits.headerTimeMs);
        } else {
            startBody();
        }
        return true;
    }

    bool admitted(const Admission &admission)
    {
        if (admission.refusal.status != 0) {
            refuse(admission.refusal);
            return false;
        }
        if (m_length > admission.maxBody) {
            refuse(HttpResponse { 413, "text/plain", "body too large" });
            return false;
        }
        return true;
    }

    void startBody()
    {
        m_state = State::Body;
        m_idleTimer->start(m_limits.headerTimeMs);
        m_bodyTimer->start(
            int(qMin<qint64>(m_limits.headerTimeMs + m_length * 1000 / HttpsServer::kSlowestBody,
                             std::numeric_limits<int>::max())));
    }

    void answer()
    {
        const bool close = m_request.header("connection").toLower() == "close";
        m_state = State::Busy;
        const HttpResponse response = m_handler(m_request);
        if (response.drop) {
            m_socket->abort();
            return;
        }
        if (response.silent)
            return; // never answer, never read on
        if (response.delayMs > 0) {
            QTimer::singleShot(response.delayMs, this,
                               [this, response, close] { respond(response, close); });
            return;
        }
        respond(response, close);
    }

    // Answers a request refused before its body and closes the connection,
    // reading on meanwhile so that the client sees the answer.
    void refuse(const HttpResponse &response)
    {
        for (QTimer *timer : { m_headerTimer, m_idleTimer, m_bodyTimer })
            timer->stop();
        m_buffer.clear();
        respond(response, true);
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
            m_state = State::Busy;
            m_socket->write(head + (oneLine ? "X-Long: " : ""));
            streamForever(unit, response.dripMs);
            return;
        }
        if (response.endless) {
            // Read until the connection closes, which this side never does.
            if (response.announcedLength >= 0)
                head += "Content-Length: " + QByteArray::number(response.announcedLength) + "\r\n";
            head += "Connection: close\r\n\r\n";
            m_state = State::Busy;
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
            m_state = State::Closing;
            closeWhenSent();
            return;
        }
        // The next request's header has its own time.
        m_state = State::Header;
        m_headerTimer->start(m_limits.headerTimeMs);
        if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &Connection::pump);
    }

    // Ends the sending side once the answer has left, and lets the client
    // close: closed with its request's rest unread, the connection would be
    // reset and the client could lose the answer.
    void closeWhenSent()
    {
        const auto shutWhenFlushed = [this] {
            if (m_sendingShut || m_socket->bytesToWrite() > 0
                || m_socket->encryptedBytesToWrite() > 0)
                return;
            m_sendingShut = true;
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        };
        connect(m_socket, &QSslSocket::encryptedBytesWritten, this, shutWhenFlushed);
        shutWhenFlushed();
        QTimer::singleShot(kLingerMs, m_socket, &QSslSocket::abort);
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
    int m_serial;
    const HttpsServer::Admit &m_admit;
    const HttpsServer::Handler &m_handler;
    HttpsServer::Limits m_limits;
    QTimer *m_headerTimer;
    QTimer *m_idleTimer;
    QTimer *m_bodyTimer;
    State m_state = State::Header;
    QByteArray m_buffer;
    int m_headerEnd = -1; // of the request being read, once found
    int m_scanned = 0; // bytes of m_buffer looked at for the header's end
    HttpRequest m_request; // the request being read
    qint64 m_length = 0; // of its body
    int m_vetBytes = 0;
    bool m_sendingShut = false;
    qint64 m_dropped = 0; // of what came after the connection was refused
};

} // namespace

Admission Admission::refuse(const HttpResponse &response)
{
    Admission admission;
    admission.refusal = response;
    return admission;
}

Admission Admission::upTo(qint64 maxBody, int vetBytes)
{
    Admission admission;
    admission.maxBody = maxBody;
    admission.vetBytes = vetBytes;
    return admission;
}

HttpsServer::HttpsServer(const QSslCertificate &certificate, const QSslKey &key, Admit admit,
                         Handler handler, QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_key(key)
    , m_admit(std::move(admit))
    , m_handler(std::move(handler))
{
}

void HttpsServer::incomingConnection(qintptr descriptor)
{
    if (!m_owner.admits(int(descriptor))) {
        ::close(int(descriptor));
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString peer = socket->peerAddress().toString();
    if (m_open >= m_limits.maxConnections || m_perPeer.value(peer) >= m_limits.maxPerPeer) {
        socket->abort();
        delete socket;
        return;
    }
    ++m_open;
    ++m_perPeer[peer];
    connect(socket, &QObject::destroyed, this, [this, peer] {
        --m_open;
        if (--m_perPeer[peer] <= 0)
            m_perPeer.remove(peer);
    });
    socket->setReadBufferSize(kReadBuffer);
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    new Connection(socket, ++m_serial, m_admit, m_handler, m_limits);
    socket->startServerEncryption();
}
