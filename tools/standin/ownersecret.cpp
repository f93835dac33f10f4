/*
 * Keeps a secret as one line in a file with owner-only permissions. readOrMake() returns what an
 * existing file holds, or makes a secret and returns it only if write() could store it.
 */
#include "ownersecret.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

namespace OwnerSecret {

QString readOrMake(const QString &path)
{
    QFile existing(path);
    if (existing.exists()) {
        // The owner's alone, whoever made it.
        if (!existing.setPermissions(kOwnerOnly) || !existing.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(existing.read(1024)).trimmed();
    }
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString secret;
    for (int i = 0; i < 24; ++i)
        secret.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(64)]));
    return write(path, secret) ? secret : QString();
}

bool write(const QString &path, const QString &secret)
{
    // QSaveFile replaces path only on commit(), so a failed write leaves the earlier secret in
    // place.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerOnly)
        && file.write(secret.toUtf8() + '\n') > 0 && file.commit();
}

} // namespace OwnerSecret
