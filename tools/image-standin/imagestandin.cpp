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

#include <algorithm>

namespace {

constexpr qint64 kMaxRequest = 64 * 1024 * 1024;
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
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ImageStandin::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > 65536)
            socket->abort();
        return;
    }
    const QByteArray head = buffer.left(headEnd);
    const qint64 length = headerValue(head.split('\n'), "content-length").toLongLong();
    if (length < 0 || length > kMaxRequest) {
        reply(socket, 413, "Payload Too Large", "text/plain", "too large");
        return;
    }
    if (buffer.size() - headEnd - 4 < length)
        return;
    const QByteArray body = buffer.mid(headEnd + 4, int(length));
    buffer.clear();
    answer(socket, head, body);
}

void ImageStandin::answer(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> request = lines.value(0).split(' ');
    m_lastAuthorization = headerValue(lines, "authorization");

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
    ++m_requests;

    if (m_mode == Mode::Mute)
        return;
    if (m_mode == Mode::ServerError) {
        reply(socket, 500, "Internal Server Error", "text/plain", "failure");
        return;
    }
    if (request.value(0) != "POST" || request.value(1) != "/backend/api/v1/image/rembg") {
        reply(socket, 404, "Not Found", "text/plain", "not found");
        return;
    }
    if (!m_tokenCheckUrl.isEmpty()) {
        const QPointer<QTcpSocket> asker(socket);
        checkToken(m_lastAuthorization, [this, asker, image](bool valid) {
            if (!asker)
                return;
            if (valid)
                answerImage(asker, image);
            else
                reply(asker, 401, "Unauthorized", "text/plain", "unauthorized");
        });
        return;
    }
    if (m_token.isEmpty() || m_lastAuthorization != m_token) {
        reply(socket, 401, "Unauthorized", "text/plain", "unauthorized");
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
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: " + type + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    socket->disconnectFromHost();
}
