#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPair>

#include <memory>

class ConnectionPool;
class QAuthenticator;

// The access manager of every client of the services. Its http and https
// requests go through the program's own HTTP/1.1 transport (BoundedReply),
// which bounds the header section of each reply in size and in number of
// fields: Qt's transport reads headers without limit, so a server could make
// it hold and sort through megabytes of them on the GUI thread. Other schemes
// (data:, file:, qrc:) go to Qt.
//
// As Qt's manager does, it finds the proxy of each address (its own proxy or
// factory when set, else the application's, which follows the system:
// https_proxy for https, no_proxy honoured, never for the local machine),
// asks for proxy credentials through proxyAuthenticationRequired and keeps
// them for the next connection. Connections stay open for the next request
// to the same server (ConnectionPool, shared by the managers of a thread).
class BoundedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit BoundedAccessManager(QObject *parent = nullptr);
    ~BoundedAccessManager() override;

    // Also closes the idle connections of this thread's pool, so that the
    // next request opens (and checks) a new one.
    void clearConnectionCache();

    // The proxies for url, in order of preference.
    QList<QNetworkProxy> proxiesFor(const QUrl &url) const;
    // Fills authenticator for proxy after it refused refusedUser and
    // refusedPassword (empty at the first refusal): the credentials given
    // for it before when they differ, else what a slot connected to
    // proxyAuthenticationRequired gives, kept for later. False when there
    // is nothing new to try.
    bool answerProxy(const QNetworkProxy &proxy, QAuthenticator *authenticator,
                     const QString &refusedUser, const QString &refusedPassword);
    // The credentials known for proxy: its own, else those given before.
    QPair<QString, QString> proxyCredentials(const QNetworkProxy &proxy) const;

    const std::shared_ptr<ConnectionPool> &pool() const { return m_pool; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    std::shared_ptr<ConnectionPool> m_pool;
    QHash<QString, QPair<QString, QString>> m_proxyCredentials;
};
