#include "standinserver.h"

#include "common/corvane/src/service/abstractservice.h"
#include "common/corvane/src/service/relaxedjson.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

const QByteArray sessionHead("_ssn:///");
const QByteArray pieceMark("_ssn:///xparam?");
const QByteArray echoHead("_ssn:///echo?");
const QByteArray errorMark("_err://crv/");
const quint32 maxRequestLength = 64u * 1024u * 1024u;

void record(const char *kind, const QByteArray &bytes)
{
    std::fprintf(stdout, "%s %s\n", kind, bytes.toBase64().constData());
    std::fflush(stdout);
}

} // namespace

StandInServer::StandInServer(const StandInOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_jobs(options.nesting)
{
    for (const QString &seed : options.seedJobs)
        m_jobs.seed(seed);
    m_options.chunk = qMax(16, m_options.chunk);
    connect(&m_server, &QTcpServer::newConnection, this, &StandInServer::onNewConnection);
}

bool StandInServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 StandInServer::port() const
{
    return m_server.serverPort();
}

void StandInServer::sendFrame(QTcpSocket *socket, const QByteArray &payload)
{
    socket->write(packMessage(payload));
    socket->flush();
}

void StandInServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (!m_options.owner.admits(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
        if (m_options.silentGreeting)
            continue; // accepted, and then nothing
        sendFrame(socket,
                  m_options.greetingError ? errorMark + "busy: not ready"
                                          : sessionHead + "\"ready\"");
    }
}

void StandInServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->input.append(socket->readAll());
    while (it->input.size() >= 4) {
        const auto *b = reinterpret_cast<const uchar *>(it->input.constData());
        const quint32 length
            = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
        if (length > maxRequestLength) {
            socket->abort();
            return;
        }
        if (quint32(it->input.size()) < 4 + length)
            return;
        const QByteArray payload = it->input.mid(4, int(length));
        it->input.remove(0, int(4 + length));
        handleFrame(socket, payload);
        it = m_connections.find(socket);
        if (it == m_connections.end() || socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void StandInServer::handleFrame(QTcpSocket *socket, const QByteArray &payload)
{
    Connection &connection = m_connections[socket];
    // A repeat of the final request piece asks for the next piece of a long reply. The
    // requests for an endless one are not recorded: the client would have to read them all.
    if (connection.endless && payload == connection.lastFinal) {
        sendFrame(socket, pieceMark + QByteArray(m_options.endlessPieceBytes, 'x'));
        return;
    }
    connection.endless = false;
    record("frame", payload);

    if (!connection.pending.isEmpty() && payload == connection.lastFinal) {
        sendFrame(socket, connection.pending.takeFirst());
        return;
    }
    connection.pending.clear();

    if (payload.startsWith(pieceMark)) {
        connection.pieces.prepend(payload.mid(pieceMark.size()));
        sendFrame(socket, sessionHead);
        return;
    }
    const QByteArray message = payload + connection.pieces;
    connection.pieces.clear();
    connection.lastFinal = payload;
    record("message", message);

    const bool heartbeat = message.startsWith(echoHead);
    if (heartbeat && !m_options.heartbeat.isEmpty()) {
        if (m_options.heartbeat == "silent")
            return;
        if (m_options.heartbeat == "close") {
            socket->disconnectFromHost();
            return;
        }
        sendFrame(socket,
                  m_options.heartbeat == "error" ? errorMark + "busy: heartbeat refused"
                                                 : m_options.heartbeat);
        return;
    }
    if (!heartbeat) {
        if (m_options.closeAfterRequest) {
            socket->disconnectFromHost();
            return;
        }
        if (m_options.zeroLength) {
            socket->write(QByteArray(4, '\0'));
            socket->flush();
            return;
        }
        if (m_options.oversizeLength) {
            socket->write(QByteArray(4, '\xff'));
            socket->flush();
            return;
        }
        if (m_options.endlessPieceBytes >= 0) {
            connection.endless = true;
            sendFrame(socket, pieceMark + QByteArray(m_options.endlessPieceBytes, 'x'));
            return;
        }
    }

    const QByteArray reply = (!heartbeat && !m_options.errorReply.isEmpty())
        ? errorMark + m_options.errorReply
        : answer(message);
    QList<QByteArray> pieces = cut(reply);
    const QByteArray first = pieces.takeFirst();
    connection.pending = pieces;

    if (!heartbeat && m_options.delayMs > 0) {
        QTimer::singleShot(m_options.delayMs, socket,
                           [socket, first] { sendFrame(socket, first); });
        return;
    }
    if (heartbeat && !m_options.lateFrame.isEmpty()) {
        // A frame nobody asked for, some time after the heartbeat's answer: it comes while
        // the client waits for the answer to its next request.
        QTimer::singleShot(m_options.lateFrameMs, socket,
                           [socket, late = m_options.lateFrame] { sendFrame(socket, late); });
    }
    if (heartbeat && !m_options.extraFrame.isEmpty()) {
        // A frame nobody asked for, written with the heartbeat's answer.
        socket->write(packMessage(first) + packMessage(m_options.extraFrame));
        socket->flush();
        return;
    }
    sendFrame(socket, first);
}

// A long reply goes tail first; every piece but the head carries the piece mark.
QList<QByteArray> StandInServer::cut(const QByteArray &reply) const
{
    QList<QByteArray> pieces;
    int end = reply.size();
    while (end > m_options.chunk) {
        pieces.append(pieceMark + reply.mid(end - m_options.chunk, m_options.chunk));
        end -= m_options.chunk;
    }
    pieces.append(reply.left(end));
    return pieces;
}

QByteArray StandInServer::answer(const QByteArray &message)
{
    if (message.startsWith(echoHead))
        return sessionHead + message.mid(echoHead.size());

    const QByteArray scheme("crv://");
    if (!message.startsWith(scheme))
        return errorMark + "request: bad request";
    const int slash = message.indexOf('/', scheme.size());
    const int query = message.indexOf('?', slash);
    if (slash < 0 || query < 0)
        return errorMark + "request: bad request";
    const QByteArray authority = message.mid(scheme.size(), slash - scheme.size());
    const QByteArray path = message.mid(slash + 1, query - slash - 1);
    const QByteArray params = message.mid(query + 1);
    const QString token = QString::fromUtf8(
        authority.left(authority.indexOf('@') < 0 ? authority.size() : authority.indexOf('@')));

    if (path == "login")
        return login(params);
    if (path == "logout") {
        m_tokens.remove(token);
        return sessionHead;
    }
    const QByteArray nesting("nesting/");
    if (path.startsWith(nesting))
        return m_jobs.answer(path.mid(nesting.size()), params,
                             !token.isEmpty() && m_tokens.contains(token));
    return errorMark + "request: unknown command " + path;
}

QByteArray StandInServer::login(const QByteArray &params)
{
    QJsonParseError error;
    const QJsonObject object = RelaxedJsonParser::parse(params, &error).object();
    if (error.error != QJsonParseError::NoError)
        return errorMark + "request: bad parameters";
    const QString user = object.value(QStringLiteral("username")).toString();
    const QString password = object.value(QStringLiteral("password")).toString();
    const auto account = m_options.accounts.constFind(user);
    if (user.isEmpty() || account == m_options.accounts.cend() || *account != password)
        return errorMark + "auth: Invalid user or password";
    QString token = m_options.fixedToken;
    if (token.isEmpty())
        token = QString::number(QRandomGenerator::global()->generate64(), 16);
    m_tokens.insert(token);
    return sessionHead + '"' + token.toUtf8() + '"';
}
