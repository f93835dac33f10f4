#include "support/testproxy.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace ZorbixTest {

namespace {

// Writes to a socket that may have closed meanwhile.
void pass(QTcpSocket *to, const QByteArray &bytes)
{
    if (to->state() == QAbstractSocket::ConnectedState && !bytes.isEmpty())
        to->write(bytes);
}

// Joins two sockets until either closes.
void pipe(QTcpSocket *client, QTcpSocket *upstream)
{
    QObject::connect(client, &QTcpSocket::readyRead, upstream,
                     [client, upstream] { pass(upstream, client->readAll()); });
    QObject::connect(upstream, &QTcpSocket::readyRead, client,
                     [client, upstream] { pass(client, upstream->readAll()); });
    QObject::connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
        pass(client, upstream->readAll());
        client->disconnectFromHost();
    });
    QObject::connect(client, &QTcpSocket::disconnected, upstream,
                     [upstream] { upstream->disconnectFromHost(); });
    if (client->bytesAvailable() > 0)
        pass(upstream, client->readAll());
}

} // namespace

TestProxy::TestProxy(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            serve(client);
    });
}

bool TestProxy::listen()
{
    return QTcpServer::listen(QHostAddress::LocalHost, 0);
}

QString TestProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void TestProxy::serve(QTcpSocket *client)
{
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    auto *head = new QByteArray;
    connect(client, &QObject::destroyed, [head] { delete head; });
    connect(client, &QTcpSocket::readyRead, this, [this, client, head] {
        *head += client->readAll();
        const int end = head->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        client->disconnect(this);
        QList<QByteArray> lines = head->left(end).split('\n');
        const QByteArray rest = head->mid(end + 4);
        for (QByteArray &line : lines)
            line = line.trimmed();
        const QList<QByteArray> requestLine = lines.value(0).split(' ');
        m_requests.append(QString::fromLatin1(lines.value(0)));

        QByteArray given;
        QList<QByteArray> kept;
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i).toLower().startsWith("proxy-authorization:"))
                given = lines.at(i).mid(lines.at(i).indexOf(':') + 1).trimmed();
            else
                kept.append(lines.at(i));
        }
        if (!m_credentials.isEmpty() && given != "Basic " + m_credentials.toBase64()) {
            ++m_refusals;
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                          "Proxy-Authenticate: Basic realm=\"zorbix\"\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }

        const bool tunnel = requestLine.value(0) == "CONNECT";
        if (tunnel && m_connectAnswer != ConnectAnswer::Tunnel) {
            answerWithoutEnd(client);
            return;
        }
        const QUrl target = tunnel ? QUrl(QStringLiteral("//") + requestLine.value(1))
                                   : QUrl(QString::fromLatin1(requestLine.value(1)));
        auto *upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::connected, client, [=] {
            if (tunnel) {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            } else {
                QByteArray forwarded = requestLine.value(0) + ' '
                    + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + ' '
                    + requestLine.value(2) + "\r\n";
                for (const QByteArray &line : kept)
                    forwarded += line + "\r\n";
                upstream->write(forwarded + "\r\n" + rest);
            }
            pipe(client, upstream);
        });
        connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
            pass(client, upstream->readAll());
            client->disconnectFromHost();
        });
        upstream->connectToHost(QHostAddress::LocalHost, quint16(target.port()));
    });
}

void TestProxy::answerWithoutEnd(QTcpSocket *client)
{
    connect(client, &QTcpSocket::bytesWritten, this,
            [this](qint64 bytes) { m_endlessSent += bytes; });
    client->write("HTTP/1.1 200 Connection established\r\n");
    if (m_connectAnswer == ConnectAnswer::Drip) {
        client->write("X-Drip: ");
        auto *drip = new QTimer(client);
        connect(drip, &QTimer::timeout, client, [client] { client->write("a"); });
        drip->start(50);
        return;
    }
    QByteArray block;
    if (m_connectAnswer == ConnectAnswer::EndlessLine) {
        client->write("X-Long: ");
        block = QByteArray(64 * 1024, 'a');
    } else {
        while (block.size() < 64 * 1024)
            block += "X-Filler: 0123456789abcdef\r\n";
    }
    // A few blocks queued at a time, for as long as the client reads.
    const auto fill = [client, block] {
        while (client->state() == QAbstractSocket::ConnectedState
               && client->bytesToWrite() < 4 * block.size())
            client->write(block);
    };
    connect(client, &QTcpSocket::bytesWritten, client, fill);
    fill();
}

} // namespace ZorbixTest
