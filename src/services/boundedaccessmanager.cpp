#include "services/boundedaccessmanager.h"

#include "services/boundedreply.h"
#include "services/connectionpool.h"

#include <QAuthenticator>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

namespace {

QString proxyKey(const QNetworkProxy &proxy)
{
    return QString::number(int(proxy.type())) + QLatin1Char(' ') + proxy.hostName().toLower()
        + QLatin1Char(':') + QString::number(proxy.port());
}

} // namespace

BoundedAccessManager::BoundedAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , m_pool(ConnectionPool::ofThisThread())
{
}

BoundedAccessManager::~BoundedAccessManager() = default;

void BoundedAccessManager::clearConnectionCache()
{
    QNetworkAccessManager::clearConnectionCache();
    m_pool->closeIdle();
}

QNetworkReply *BoundedAccessManager::createRequest(Operation operation,
                                                   const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    return new BoundedReply(operation, request, outgoingData, this);
}

QList<QNetworkProxy> BoundedAccessManager::proxiesFor(const QUrl &url) const
{
    const QNetworkProxyQuery query(url);
    if (QNetworkProxyFactory *factory = proxyFactory())
        return factory->queryProxy(query);
    if (proxy().type() != QNetworkProxy::DefaultProxy)
        return { proxy() };
    return QNetworkProxyFactory::proxyForQuery(query);
}

QPair<QString, QString> BoundedAccessManager::proxyCredentials(const QNetworkProxy &proxy) const
{
    if (!proxy.user().isEmpty())
        return { proxy.user(), proxy.password() };
    return m_proxyCredentials.value(proxyKey(proxy));
}

bool BoundedAccessManager::answerProxy(const QNetworkProxy &proxy, QAuthenticator *authenticator,
                                       const QString &refusedUser, const QString &refusedPassword)
{
    const QPair<QString, QString> refused { refusedUser, refusedPassword };
    const auto known = m_proxyCredentials.constFind(proxyKey(proxy));
    if (known != m_proxyCredentials.cend() && *known != refused) {
        authenticator->setUser(known->first);
        authenticator->setPassword(known->second);
        return true;
    }
    emit proxyAuthenticationRequired(proxy, authenticator);
    const QPair<QString, QString> given { authenticator->user(), authenticator->password() };
    if (given.first.isEmpty() || given == refused)
        return false;
    m_proxyCredentials.insert(proxyKey(proxy), given);
    return true;
}
