#include "services/uploadtoken.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace UploadToken {

QString hmacSha1(const QByteArray &key, const QByteArray &message)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1).toBase64());
}

QByteArray urlSafeBase64(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

QByteArray putPolicy(const QString &bucket, const QString &saveKey, const QDateTime &now)
{
    const quint32 deadline = quint32(now.toSecsSinceEpoch() + 3600);
    const QJsonObject policy { { QStringLiteral("deadline"), qint64(deadline) },
                               { QStringLiteral("saveKey"), saveKey },
                               { QStringLiteral("scope"), bucket } };
    return QJsonDocument(policy).toJson(QJsonDocument::Indented);
}

QByteArray token(const QString &accessKey, const QString &secretKey, const QByteArray &policy)
{
    const QByteArray encodedPolicy = urlSafeBase64(policy);
    QByteArray signature = hmacSha1(secretKey.toUtf8(), encodedPolicy).toLatin1();
    signature.replace('+', '-').replace('/', '_');
    return accessKey.toUtf8() + ':' + signature + ':' + encodedPolicy;
}

QString timestampedObjectName(const QString &fileName, const QDateTime &localTime)
{
    QString name = localTime.toString(QStringLiteral("yyyyMMdd_hhmmss_"));
    for (int i = 0; i < 5; ++i) {
        const quint64 r = QRandomGenerator::global()->generate();
        name.append(QLatin1Char(char('a' + ((r * 26) >> 32))));
    }
    return name + QLatin1Char('.') + fileName.right(3);
}

} // namespace UploadToken
