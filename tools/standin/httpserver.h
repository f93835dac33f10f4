#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include "peerowner.h"

#include <functional>

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // the request line's target as sent
    QString path; // decoded, without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body; // for admit(): empty, or the first bytes it asked to see
    int connection = 0; // the serial number of the connection it came on

    QByteArray header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    int delayMs = 0; // answer this much later
    bool silent = false; // keep the connection open and never answer
    bool drop = false; // close the connection without answering
    QList<QPair<QByteArray, QByteArray>> headers = {}; // further header lines
    bool endless = false; // after the head, body bytes without end
    qint64 announcedLength = -1; // with endless: the Content-Length claimed, -1 for none
    // After the status line, header bytes without end: many short lines, or one
    // line that never ends.
    enum class EndlessHeader { None, ManyLines, OneLine } endlessHeader = EndlessHeader::None;
    int dripMs = 0; // with endless or endlessHeader: one byte every dripMs instead of blocks
};

// What a request may bring after its header, decided before its body is read.
struct Admission
{
    // Sent at once, and the connection closed, unless its status is 0.
    HttpResponse refusal = HttpResponse { 0, "text/plain", QByteArray() };
    qint64 maxBody = 0; // a longer body is refused (413) before it is read
    // The first bytes of the body (at most this many) are shown to admit()
    // again, as they come, before the rest is read: a form that carries its
    // proof in its first fields. A second look that asks the same again has
    // not found the proof yet; once all of them are in, that is a refusal.
    int vetBytes = 0;

    static Admission refuse(const HttpResponse &response);
    static Admission upTo(qint64 maxBody, int vetBytes = 0);
};

// HTTP/1.1 over TLS on a QTcpServer (keep-alive, Content-Length bodies), for
// clients that may not be trusted. A connection whose far end is not the
// owner's (PeerOwner: the user running the server) is closed at once, before
// it counts anywhere, so no other local user can take the owner's places. A
// connection beyond maxConnections, or beyond maxPerPeer from one address, is
// closed at once. Each connection
// must bring its request's header within the limits: a header past
// maxHeaderBytes is answered 431 and the connection closed; a connection
// that has not brought a whole header headerTimeMs after its start or its
// last answer is closed. Each byte of a header is looked at once, so one
// client sending headers without end cannot hold the others up. Once the
// header is in, admit() decides what the request may bring (a request
// without its proof is refused before its body); the body then has to come
// within headerTimeMs of silence and headerTimeMs plus its size at
// kSlowestBody bytes a second in all. Nothing is read from a connection
// while its request is being answered.
class HttpsServer : public QTcpServer
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    using Admit = std::function<Admission(const HttpRequest &)>;

    static constexpr qint64 kSlowestBody = 64 * 1024;

    struct Limits
    {
        int maxHeaderBytes = 64 * 1024;
        int headerTimeMs = 10000;
        int maxConnections = 64;
        int maxPerPeer = 24;
    };

    HttpsServer(const QSslCertificate &certificate, const QSslKey &key, Admit admit,
                Handler handler, QObject *parent = nullptr);
    void setLimits(const Limits &limits) { m_limits = limits; }
    void setOwner(const PeerOwner &owner) { m_owner = owner; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    Admit m_admit;
    Handler m_handler;
    Limits m_limits;
    PeerOwner m_owner;
    QHash<QString, int> m_perPeer;
    int m_open = 0;
    int m_serial = 0;
};
