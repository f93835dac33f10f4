#include "services/replylimit.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const char kExceededProperty[] = "zorbixReplyTooLarge";

void stop(QNetworkReply *reply)
{
    if (reply->property(kExceededProperty).toBool())
        return;
    reply->setProperty(kExceededProperty, true);
    reply->abort();
}

} // namespace

namespace ReplyLimit {

void watch(QNetworkReply *reply, qint64 maxBytes)
{
    // An announced length past the limit ends the reply before its body comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        bool known = false;
        const qint64 announced
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes)
            stop(reply);
    });
    // A reply without a length (or with a false one) is stopped as it grows.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64) {
                         if (received > maxBytes)
                             stop(reply);
                     });
}

bool exceeded(const QNetworkReply *reply)
{
    return reply && reply->property(kExceededProperty).toBool();
}

QString errorText(const QNetworkReply *reply)
{
    if (exceeded(reply))
        return QCoreApplication::translate("ReplyLimit", "The reply is larger than expected");
    return reply ? reply->errorString() : QString();
}

} // namespace ReplyLimit
