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

#include <functional>

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // the request line's target as sent
    QString path; // decoded, without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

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

// HTTP/1.1 over TLS on a QTcpServer (keep-alive, Content-Length bodies).
// Each connection must bring its request's header within the limits: a
// header past maxHeaderBytes is answered 431 and the connection closed; a
// connection that has not brought a whole header headerTimeMs after its start
// or its last answer is closed. Each byte of a header is looked at once, so
// one client sending headers without end cannot hold the others up.
class HttpsServer : public QTcpServer
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    struct Limits
    {
        int maxHeaderBytes = 64 * 1024;
        int headerTimeMs = 10000;
    };

    HttpsServer(const QSslCertificate &certificate, const QSslKey &key, Handler handler,
                QObject *parent = nullptr);
    void setLimits(const Limits &limits) { m_limits = limits; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    Handler m_handler;
    Limits m_limits;
};
