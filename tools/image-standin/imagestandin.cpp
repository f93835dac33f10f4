#include "imagestandin.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace {

// A picture's body, and the header before it.
constexpr qint64 kMaxRequest = 64 * 1024 * 1024;
constexpr int kMaxHeader = 64 * 1024;
constexpr qint64 kReadBuffer = 64 * 1024;
// What a client is given to read an answer before the connection goes.
constexpr int kLingerMs = 2000;
constexpr qint64 kMaxDropped = 1024 * 1024;
// The service's answer to a token check is a small JSON object.
constexpr qint64 kMaxCheckReply = 1024 * 1024;
constexpr int kCheckTimeoutMs = 15000;

QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// The value of key="..." (or key=token) inside a header value.
QByteArray parameter(const QByteArray &value, const QByteArray &key)
{
    const QByteArray marker = key + '=';
    int at = value.indexOf(marker);
    while (at > 0 && value.at(at - 1) != ';' && value.at(at - 1) != ' ')
        at = value.indexOf(marker, at + 1);
    if (at < 0)
        return QByteArray();
    at += marker.size();
    if (at < value.size() && value.at(at) == '"') {
        const int end = value.indexOf('"', at + 1);
        return end < 0 ? QByteArray() : value.mid(at + 1, end - at - 1);
    }
    const int end = value.indexOf(';', at);
    return value.mid(at, end < 0 ? -1 : end - at).trimmed();
}

QImage withoutNearWhite(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qRed(line[x]) >= 160 && qGreen(line[x]) >= 160 && qBlue(line[x]) >= 160)
                line[x] = qRgba(255, 255, 255, 0);
    }
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

} // namespace

ImageStandin::ImageStandin(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ImageStandin::accept);
}

ImageStandin::~ImageStandin() = default;

void ImageStandin::setTokenCheck(const QUrl &userInfoUrl, const QList<QSslCertificate> &authorities)
{
    m_tokenCheckUrl = userInfoUrl;
    m_authorities = authorities;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

void ImageStandin::checkToken(const QByteArray &token, std::function<void(bool)> done)
{
    if (token.isEmpty()) {
        done(false);
        return;
    }
    QNetworkRequest request(m_tokenCheckUrl);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(m_authorities);
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("token", token);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kCheckTimeoutMs);
    QNetworkReply *check = m_network->post(request, QByteArray("{}"));
    connect(check, &QNetworkReply::downloadProgress, check, [check](qint64 received, qint64) {
        if (received > kMaxCheckReply)
            check->abort();
    });
    connect(check, &QNetworkReply::finished, this, [check, done = std::move(done)] {
        check->deleteLater();
        const QJsonObject answer = check->error() == QNetworkReply::NoError
            ? QJsonDocument::fromJson(check->readAll()).object()
            : QJsonObject();
        done(answer.value(QStringLiteral("code")).toInt() == 1);
    });
}

bool ImageStandin::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 ImageStandin::port() const
{
    return m_server->serverPort();
}

QString ImageStandin::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void ImageStandin::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        if (!m_owner.admits(int(socket->socketDescriptor())) || m_pending.size() >= kMaxConnections
            || m_perPeer.value(peer) >= kMaxPerPeer) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_perPeer[peer];
        socket->setParent(this);
        socket->setReadBufferSize(kReadBuffer);
        Pending &pending = m_pending[socket];
        pending.deadline = new QTimer(socket);
        pending.deadline->setSingleShot(true);
        connect(pending.deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        pending.deadline->start(kHeaderTimeMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
            m_pending.remove(socket);
            if (--m_perPeer[peer] <= 0)
                m_perPeer.remove(peer);
            socket->deleteLater();
        });
    }
}

void ImageStandin::readFrom(QTcpSocket *socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end()) {
        // Answered: the rest is dropped, and a client that goes on sending is cut off.
        const qint64 dropped = socket->property("dropped").toLongLong() + socket->readAll().size();
        socket->setProperty("dropped", dropped);
        if (dropped > kMaxDropped)
            socket->abort();
        return;
    }
    if (it->checking)
        return; // nothing more is taken before the token holds
    Pending &pending = *it;
    pending.buffer += socket->readAll();
    if (pending.head.isEmpty()) {
        const int headEnd = pending.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0 ? pending.buffer.size() > kMaxHeader : headEnd + 4 > kMaxHeader) {
            reply(socket, 431, "Request Header Fields Too Large", "text/plain", "too large");
            return;
        }
        if (headEnd < 0)
            return;
        pending.head = pending.buffer.left(headEnd);
        pending.buffer.remove(0, headEnd + 4);
        admit(socket, pending);
        return;
    }
    if (pending.length < 0 || pending.buffer.size() < pending.length)
        return;
    const QByteArray head = pending.head;
    const QByteArray body = pending.buffer.left(int(pending.length));
    pending.deadline->stop();
    m_pending.remove(socket);
    answer(socket, head, body);
}

void ImageStandin::admit(QTcpSocket *socket, Pending &pending)
{
    QList<QByteArray> lines = pending.head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> request = lines.value(0).split(' ');
    ++m_requests;
    m_lastAuthorization = headerValue(lines, "authorization");
    if (request.value(0) != "POST" || request.value(1) != "/backend/api/v1/image/rembg") {
        reply(socket, 404, "Not Found", "text/plain", "not found");
        return;
    }
    const QByteArray lengthText = headerValue(lines, "content-length");
    bool ok = !lengthText.isEmpty();
    for (const char c : lengthText)
        ok = ok && c >= '0' && c <= '9';
    const qint64 length = ok ? lengthText.toLongLong(&ok) : -1;
    if (!ok || length > kMaxRequest) {
        reply(socket, 413, "Payload Too Large", "text/plain", "too large");
        return;
    }
    pending.length = length;
    if (m_tokenCheckUrl.isEmpty()) {
        admitted(socket, !m_token.isEmpty() && m_lastAuthorization == m_token);
        return;
    }
    pending.checking = true;
    const QPointer<QTcpSocket> asker(socket);
    checkToken(m_lastAuthorization, [this, asker](bool valid) {
        if (asker)
            admitted(asker, valid);
    });
}

void ImageStandin::admitted(QTcpSocket *socket, bool tokenValid)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    if (!tokenValid) {
        reply(socket, 401, "Unauthorized", "text/plain", "unauthorized");
        return;
    }
    it->checking = false;
    it->deadline->start(int(kHeaderTimeMs + it->length * 1000 / kSlowestBody));
    readFrom(socket);
}

void ImageStandin::answer(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    // Find the "image" part of the form.
    const QByteArray boundary = parameter(headerValue(lines, "content-type"), "boundary");
    QByteArray image;
    m_lastFileName.clear();
    m_lastPartType.clear();
    if (!boundary.isEmpty()) {
        const QByteArray delimiter = "--" + boundary;
        int at = body.indexOf(delimiter);
        while (at >= 0) {
            const int start = at + delimiter.size() + 2; // past CRLF
            const int next = body.indexOf("\r\n" + delimiter, start);
            if (next < 0)
                break;
            const QByteArray part = body.mid(start, next - start);
            const int partHeadEnd = part.indexOf("\r\n\r\n");
            if (partHeadEnd >= 0) {
                const QList<QByteArray> partLines = part.left(partHeadEnd).split('\n');
                const QByteArray disposition = headerValue(partLines, "content-disposition");
                if (parameter(disposition, "name") == "image") {
                    m_lastFileName = QString::fromUtf8(parameter(disposition, "filename"));
                    m_lastPartType = headerValue(partLines, "content-type");
                    image = part.mid(partHeadEnd + 4);
                }
            }
            at = next + 2;
        }
    }
    if (m_mode == Mode::Mute)
        return;
    if (m_mode == Mode::ServerError) {
        reply(socket, 500, "Internal Server Error", "text/plain", "failure");
        return;
    }
    answerImage(socket, image);
}

void ImageStandin::answerImage(QTcpSocket *socket, const QByteArray &image)
{
    const QImage decoded = QImage::fromData(image);
    if (decoded.isNull()) {
        reply(socket, 400, "Bad Request", "text/plain", "no image");
        return;
    }
    QImage answer = withoutNearWhite(decoded);
    if (m_mode == Mode::HalfSize) {
        answer = answer.scaled(std::max(1, answer.width() / 2), std::max(1, answer.height() / 2),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // 72 dpi, as servers that drop the resolution often write.
        answer.setDotsPerMeterX(2835);
        answer.setDotsPerMeterY(2835);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    answer.save(&out, "PNG");
    reply(socket, 200, "OK", "image/png", png);
}

void ImageStandin::reply(QTcpSocket *socket, int status, const QByteArray &reason,
                         const QByteArray &type, const QByteArray &body)
{
    m_pending.remove(socket);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: " + type + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    // The rest of a refused request may still come: the sending side ends once
    // the answer has left and what comes is dropped, so that closing with it
    // unread does not reset the connection before the client has the answer.
    const auto shutWhenFlushed = [socket] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, shutWhenFlushed);
    QTimer::singleShot(kLingerMs, socket, &QTcpSocket::abort);
}
