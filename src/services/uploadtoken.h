#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Upload tokens of the object store's form upload: the store accepts a file
// when the token's policy was signed with the account's secret key.
namespace UploadToken {

// HMAC-SHA1 of message keyed with key, as standard Base64 text.
QString hmacSha1(const QByteArray &key, const QByteArray &message);

// Base64 with "-" and "_" in place of "+" and "/"; the padding is kept.
QByteArray urlSafeBase64(const QByteArray &bytes);

// The put policy as indented JSON: deadline (Unix seconds, 3600 s after now,
// as an unsigned 32-bit value), saveKey (the stored object's key) and scope
// (the bucket).
QByteArray putPolicy(const QString &bucket, const QString &saveKey, const QDateTime &now);

// "access key:signature:encoded policy", the signature being the URL-safe
// HMAC-SHA1 of the encoded policy.
QByteArray token(const QString &accessKey, const QString &secretKey, const QByteArray &policy);

// "yyyyMMdd_hhmmss_" + 5 random lower-case letters + "." + the last three
// characters of fileName (all of it when shorter).
QString timestampedObjectName(const QString &fileName, const QDateTime &localTime);

} // namespace UploadToken
