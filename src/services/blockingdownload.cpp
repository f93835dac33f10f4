#include "services/blockingdownload.h"

#include "services/boundedaccessmanager.h"
#include "services/inputshield.h"
#include "services/replylimit.h"
#include "services/servicetls.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>

BlockingDownload BlockingDownload::get(const QString &url, qint64 maxBytes, int timeoutMs)
{
    BlockingDownload result;
    BoundedAccessManager access;
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    installServiceCaCertificates();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    std::unique_ptr<QNetworkReply> reply(access.get(request));
    ReplyLimit::watch(reply.get(), maxBytes);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        const InputShield shield;
        timer.start(timeoutMs);
        loop.exec();
    }
    if (timedOut && !reply->isFinished()) {
        reply->abort();
        result.errorText = QStringLiteral("Timed out after %1 ms").arg(timeoutMs);
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.errorText = ReplyLimit::errorText(reply.get());
        return result;
    }
    result.ok = true;
    result.body = reply->readAll();
    return result;
}
