/*
 * Looks up the addresses and credentials of the online services in an INI file chosen at run time.
 * Nearly all named getters go through text(), which trims what value() finds; value() in turn asks
 * filePath() for the file on every call, so nothing is cached here. A missing file or key leads to
 * an empty result, not an error, and callers have to expect that.
 */
#include "platform/serviceconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// The fallback cuts the last path section: "/opt/app/bin/tool" gives "/opt/app/bin".
QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (static initialisation) fall back to
    // the executable's own link.
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath()
        .section(QLatin1Char('/'), 0, -2);
}

} // namespace

QString ServiceConfig::filePath()
{
    const QString fromEnv = qEnvironmentVariable("ZORBIX_SERVICE_CONFIG");
    // A variable that is set decides alone: if its file does not exist, the result is empty and
    // the file beside the program is not tried.
    if (!fromEnv.isEmpty())
        return QFileInfo::exists(fromEnv) ? fromEnv : QString();
    const QString beside = QDir(programFolder()).filePath(QStringLiteral("services.ini"));
    return QFileInfo::exists(beside) ? beside : QString();
}

QVariant ServiceConfig::value(const QString &key, const QVariant &defaultValue)
{
    const QString path = filePath();
    if (path.isEmpty())
        return defaultValue;
    const QSettings file(path, QSettings::IniFormat);
    return file.value(key, defaultValue);
}

namespace {

QString text(const char *key)
{
    return ServiceConfig::value(QString::fromLatin1(key)).toString().trimmed();
}

} // namespace

QString ServiceConfig::apiBase()
{
    return text("ApiBase");
}

QString ServiceConfig::apiBaseRegional()
{
    return text("ApiBaseRegional");
}

QStringList ServiceConfig::pinnedKeys()
{
    // QSettings gives a list for "a, b" and a string for a single entry.
    const QVariant raw = value(QStringLiteral("PinnedKeys"));
    // Both forms end up as the same parts. Blank parts are dropped below, so "a, ,b" gives "a" and
    // "b", and an unset key, which splits into one empty part, gives an empty list.
    const QStringList parts = raw.type() == QVariant::StringList
        ? raw.toStringList()
        : raw.toString().split(QLatin1Char(','));
    QStringList keys;
    for (const QString &part : parts) {
        const QString key = part.trimmed();
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

QString ServiceConfig::pinsUrl()
{
    return text("PinsUrl");
}

QString ServiceConfig::caCertificatesFile()
{
    const QString file = text("CaCertificates");
    if (file.isEmpty())
        return QString();
    // An absolute path passes through unchanged; "ca.pem" with "/etc/x/services.ini" becomes
    // "/etc/x/ca.pem". Whether the file exists is not checked.
    return QFileInfo(filePath()).dir().absoluteFilePath(file);
}

QString ServiceConfig::storageAccessKey()
{
    return text("StorageAccessKey");
}

QString ServiceConfig::storageSecretKey()
{
    return text("StorageSecretKey");
}

QString ServiceConfig::formUploadUrl()
{
    return text("FormUploadUrl");
}

QString ServiceConfig::designBucket()
{
    return text("DesignBucket");
}

QString ServiceConfig::signatureToken()
{
    return text("SignatureToken");
}

QString ServiceConfig::signInAccount()
{
    return text("SignInAccount");
}

QString ServiceConfig::signInPassword()
{
    return text("SignInPassword");
}
