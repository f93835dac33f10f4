#include "services/boundedaccessmanager.h"

#include "services/boundedreply.h"

QNetworkReply *BoundedAccessManager::createRequest(Operation operation,
                                                   const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    return new BoundedReply(operation, request, outgoingData, redirectPolicy(), this);
}
