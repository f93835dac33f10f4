#pragma once

#include "nestingjobs.h"
#include "peerowner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// Settings of the stand-in, from its command line.
struct StandInOptions
{
    QHash<QString, QString> accounts; // user -> password
    QString fixedToken; // empty: a random token per login
    int chunk = 4096; // largest reply piece
    // Faults, applied to requests (never to the heartbeat probe).
    bool greetingError = false;
    int delayMs = 0;
    bool closeAfterRequest = false;
    bool zeroLength = false;
    bool oversizeLength = false;
    int endlessPieceBytes = -1; // 0 or more: every request gets an endless reply of such pieces
    QByteArray errorReply;
    // How the heartbeat probe is answered: "" echoes it; "silent" never answers, "close" drops
    // the connection, "error" answers with an error text, anything else is sent as the reply.
    QByteArray heartbeat;
    // Sent unasked as a second frame, in the same write as every answer to the heartbeat probe.
    QByteArray extraFrame;
    // Sent unasked lateFrameMs after every answer to the heartbeat probe.
    QByteArray lateFrame;
    int lateFrameMs = 0;
    // Connections are accepted but never greeted.
    bool silentGreeting = false;
    // The nesting queue and the jobs it holds from the start ("user:name").
    NestingJobOptions nesting;
    QStringList seedJobs;
    // The user whose connections are served; others are closed as they come.
    PeerOwner owner;
};

// A local nesting service on 127.0.0.1, for its owner's connections alone: one
// greeting frame per connection, then
// exactly one reply frame per request frame. Every frame received and every
// complete message is written to stdout as "frame <base64>" / "message <base64>".
class StandInServer : public QObject
{
    Q_OBJECT
public:
    explicit StandInServer(const StandInOptions &options, QObject *parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const;

private:
    struct Connection
    {
        QByteArray input;
        QByteArray pieces; // request pieces received so far, joined
        QList<QByteArray> pending; // reply pieces still to send
        QByteArray lastFinal; // the final request piece the pending pieces answer
        bool endless = false; // every repeat of lastFinal gets one more piece
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleFrame(QTcpSocket *socket, const QByteArray &payload);
    QByteArray answer(const QByteArray &message);
    QByteArray login(const QByteArray &params);
    QList<QByteArray> cut(const QByteArray &reply) const;
    static void sendFrame(QTcpSocket *socket, const QByteArray &payload);

    StandInOptions m_options;
    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QSet<QString> m_tokens;
    NestingJobs m_jobs;
};
