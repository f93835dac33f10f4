#include "support/testproxy.h"

#include <QTcpSocket>
#include <QUrl>

namespace ZorbixTest {

namespace {

// Joins two sockets until either closes.
void pipe(QTcpSocket *client, QTcpSocket *upstream)
{
    QObject::connect(client, &QTcpSocket::readyRead, upstream,
                     [client, upstream] { upstream->write(client->readAll()); });
    QObject::connect(upstream, &QTcpSocket::readyRead, client,
                     [client, upstream] { client->write(upstream->readAll()); });
    QObject::connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    QObject::connect(client, &QTcpSocket::disconnected, upstream,
                     [upstream] { upstream->disconnectFromHost(); });
    if (client->bytesAvailable() > 0)
        upstream->write(client->readAll());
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
            client->write(upstream->readAll());
            client->disconnectFromHost();
        });
        upstream->connectToHost(QHostAddress::LocalHost, quint16(target.port()));
    });
}

} // namespace ZorbixTest
