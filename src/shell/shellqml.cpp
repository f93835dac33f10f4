#include "shell/shellqml.h"

#include "services/boundedaccessmanager.h"
#include "services/networkmanager.h"
#include "services/replylimit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace {

class LimitedAccessManager : public BoundedAccessManager
{
public:
    using BoundedAccessManager::BoundedAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        QNetworkReply *reply
            = BoundedAccessManager::createRequest(operation, request, outgoingData);
        ReplyLimit::watch(reply, ReplyLimit::Picture);
        return reply;
    }
};

// Called from the engine's threads: it only makes a manager.
class LimitedAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        return new LimitedAccessManager(parent);
    }
};

} // namespace

static void initShellResource()
{
    // Outside any namespace, as the resource initialiser requires.
    Q_INIT_RESOURCE(shell);
}

namespace ShellQml {

void initResources()
{
    initShellResource();
}

void limitReplies(QQmlEngine *engine)
{
    // Outlives every engine: engines go with their views, this at exit.
    static LimitedAccessFactory factory;
    engine->setNetworkAccessManagerFactory(&factory);
}

void registerTypes()
{
    qmlRegisterType<NetworkManager>("vur.iv.ezurava", 1, 0, "NetworkManager");
}

} // namespace ShellQml
