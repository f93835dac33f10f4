#pragma once

#include "services/httpresponseparser.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>

#include <memory>

class QSslSocket;

// One http or https request on a connection of its own, answered as Qt's
// replies are (metaDataChanged, readyRead, downloadProgress, uploadProgress,
// encrypted, sslErrors, redirected, errorOccurred, finished), with the reply's
// header read within ReplyLimit::HeaderBytes and ReplyLimit::HeaderFields.
// Redirects follow the request's policy (the manager's when it names none).
// The request's body is read from its device as the connection takes it.
class BoundedReply : public QNetworkReply
{
    Q_OBJECT

public:
    BoundedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 QIODevice *outgoingData, QNetworkRequest::RedirectPolicy managerPolicy,
                 QObject *parent = nullptr);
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
    void start();
    void connected();
    void sendMore();
    void written(qint64 bytes);
    void readSocket();
    void socketClosed();
    void socketFailed(QAbstractSocket::SocketError socketError);
    void handleSslErrors(const QList<QSslError> &errors);
    // Returns false when the reply ended meanwhile (a slot aborted it).
    bool headerArrived();
    bool redirect(const QUrl &target);
    bool deliverBody();
    void finishAnswered();
    void fail(NetworkError code, const QString &text);
    void dropSocket();

    QByteArray m_verb;
    QIODevice *m_outgoing = nullptr; // the caller's, or m_bodyCopy
    QByteArray m_bodyCopy; // a sequential body, read whole
    qint64 m_bodySize = 0;
    qint64 m_bodyQueued = 0;
    qint64 m_written = 0;
    qint64 m_headSize = 0;
    QNetworkRequest::RedirectPolicy m_policy;
    int m_redirects = 0;

    QAbstractSocket *m_socket = nullptr;
    QSslSocket *m_tls = nullptr; // m_socket for https
    QSslConfiguration m_sslSetting; // what each connection starts with
    QSslConfiguration m_sslConfiguration; // what the last handshake gave
    bool m_ignoreAllSslErrors = false;
    QList<QSslError> m_expectedSslErrors;

    std::unique_ptr<HttpResponseParser> m_parser;
    bool m_headerSent = false; // metaDataChanged emitted
    QByteArray m_buffer; // received, not read yet
    qint64 m_received = 0;
    bool m_done = false;
};
