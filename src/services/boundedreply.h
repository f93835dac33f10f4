#pragma once

#include "services/httpresponseparser.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>

#include <memory>

class BoundedAccessManager;
class ConnectionLease;
class TcpAcknowledged;
class ConnectionPool;
class QAuthenticator;
class QSslSocket;

// One http or https request, answered as Qt's replies are (metaDataChanged,
// readyRead, downloadProgress, uploadProgress, encrypted, sslErrors,
// redirected, errorOccurred, finished), with the reply's header read within
// ReplyLimit::HeaderBytes and ReplyLimit::HeaderFields.
//
// The request takes a connection to its server from the thread's
// ConnectionPool and gives it back when the reply leaves it fit for another.
// encrypted() is emitted for every https request before anything of it is
// written, on a new connection after its handshake and on a kept one as it is
// taken, so a check connected to it (a pin) sees every request. A kept
// connection the server closed before answering is replaced once for a
// request that may be sent twice (GET, HEAD, PUT, DELETE, OPTIONS), and for
// any other when the server's TCP acknowledged none of it: the server closed
// the connection as the request left, and never had it to read.
//
// An https request through an http proxy asks the proxy for its tunnel
// (CONNECT) itself, and reads the proxy's answer within the same bounds as a
// reply's header; the time limits of ReplyLimit::watch cover it as well.
//
// Redirects follow the request's policy (the manager's when it names none).
// Once a redirect leads to another server, only the request's plain fields
// (User-Agent, Accept, Accept-Language) go on: whatever else the caller set
// (a token, Authorization, cookies) stays with the server it was meant for,
// and a body that would have to follow is refused as an insecure redirect.
// The request's body is read from its device as the connection takes it.
class BoundedReply : public QNetworkReply
{
    Q_OBJECT

public:
    BoundedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 QIODevice *outgoingData, BoundedAccessManager *manager);
    ~BoundedReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

public slots:
    void ignoreSslErrors() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    void ignoreSslErrorsImplementation(const QList<QSslError> &errors) override;
    void setSslConfigurationImplementation(const QSslConfiguration &configuration) override;
    void sslConfigurationImplementation(QSslConfiguration &configuration) const override;

private:
    using Field = QPair<QByteArray, QByteArray>;

    void start();
    // Picks the proxy of the current address; false (and failed) when none fits.
    bool route();
    void acquire();
    void openConnection();
    void attach(QAbstractSocket *socket);
    void askTunnel();
    void readTunnel();
    void connected();
    void sendMore();
    void written(qint64 bytes);
    void readSocket();
    void socketClosed();
    void socketFailed(QAbstractSocket::SocketError socketError);
    void handleSslErrors(const QList<QSslError> &errors);
    void proxyAsks(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    // A kept connection that failed before a byte of the answer: true when the
    // request starts again on a new one.
    bool retriedFresh();
    // Returns false when the reply ended meanwhile (a slot aborted it).
    bool headerArrived();
    // The proxy asked for credentials (its challenge): true when the request
    // goes again with new ones.
    bool answeredProxy(const QByteArray &challenge);
    bool redirect(const QUrl &target);
    bool deliverBody();
    void finishAnswered();
    void fail(NetworkError code, const QString &text);
    // Lets the connection go: back to the pool when reusable, else closed.
    void dropConnection(bool reusable = false);

    QPointer<BoundedAccessManager> m_manager;
    std::shared_ptr<ConnectionPool> m_pool;
    QByteArray m_verb;
    QList<Field> m_fields; // the caller's header fields, as they go out
    QIODevice *m_outgoing = nullptr; // the caller's, or m_bodyCopy
    QByteArray m_bodyCopy; // a sequential body, read whole
    qint64 m_bodySize = 0;
    qint64 m_bodyQueued = 0;
    qint64 m_written = 0;
    qint64 m_headSize = 0;
    QNetworkRequest::RedirectPolicy m_policy;
    int m_redirects = 0;

    QNetworkProxy m_proxy; // of the current address
    bool m_forwarding = false; // plain http through an http proxy: no tunnel
    bool m_tunnelled = false; // https through an http proxy: a tunnel asked for
    std::unique_ptr<HttpResponseParser> m_tunnel; // the proxy's answer, until the tunnel stands
    QPair<QString, QString> m_proxySent; // the proxy credentials of this attempt
    int m_proxyAnswers = 0;

    std::unique_ptr<ConnectionLease> m_lease;
    QAbstractSocket *m_socket = nullptr; // the lease's
    QSslSocket *m_tls = nullptr; // m_socket for https
    bool m_freshOnly = false; // the kept connection failed: a new one
    bool m_answerStarted = false; // a byte of the answer came
    // On a kept connection, until the answer starts: whether the server had any of the request.
    std::unique_ptr<TcpAcknowledged> m_sent;
    bool m_errorsIgnored = false; // this connection's TLS errors were let pass
    QSslConfiguration m_sslSetting; // what each connection starts with
    QSslConfiguration m_sslConfiguration; // what the connection's handshake gave
    bool m_ignoreAllSslErrors = false;
    QList<QSslError> m_expectedSslErrors;

    std::unique_ptr<HttpResponseParser> m_parser;
    bool m_headerSent = false; // metaDataChanged emitted
    QByteArray m_buffer; // received, not read yet
    qint64 m_received = 0;
    bool m_done = false;
};
