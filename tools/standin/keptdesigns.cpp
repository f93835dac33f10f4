#include "keptdesigns.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

const QString kRecords = QStringLiteral("records.json");
const QString kObjects = QStringLiteral("objects");

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    std::fprintf(stderr, "standin: cannot keep %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folders hold designs of the person running the service: theirs alone.
bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

KeptDesigns::KeptDesigns(const QString &folder)
    : m_folder(folder)
{
    if (isOn()
        && !(makePrivateFolder(m_folder)
             && makePrivateFolder(m_folder + QLatin1Char('/') + kObjects)))
        std::fprintf(stderr, "standin: cannot make the folder %s\n", qPrintable(m_folder));
}

bool KeptDesigns::loadRecords(QJsonArray &saved, int &nextId) const
{
    if (!isOn())
        return false;
    const QJsonObject kept
        = QJsonDocument::fromJson(readWhole(QDir(m_folder).filePath(kRecords))).object();
    if (!kept.value(QStringLiteral("saved")).isArray())
        return false;
    saved = kept.value(QStringLiteral("saved")).toArray();
    nextId = qMax(nextId, kept.value(QStringLiteral("nextId")).toInt());
    return true;
}

QMap<QString, StoredObject> KeptDesigns::loadObjects() const
{
    QMap<QString, StoredObject> objects;
    if (!isOn())
        return objects;
    const QDir folder(m_folder + QLatin1Char('/') + kObjects);
    for (const QString &name : folder.entryList({ QStringLiteral("*.json") }, QDir::Files)) {
        const QJsonObject about
            = QJsonDocument::fromJson(readWhole(folder.filePath(name))).object();
        const QString key = about.value(QStringLiteral("key")).toString();
        const QString data = folder.filePath(name.chopped(5) + QStringLiteral(".bin"));
        if (key.isEmpty() || !QFile::exists(data))
            continue;
        objects.insert(
            key,
            { readWhole(data), about.value(QStringLiteral("contentType")).toString().toUtf8() });
    }
    return objects;
}

bool KeptDesigns::keepRecords(const QJsonArray &saved, int nextId) const
{
    if (!isOn())
        return true;
    return writeWhole(QDir(m_folder).filePath(kRecords),
                      QJsonDocument(QJsonObject { { QStringLiteral("saved"), saved },
                                                  { QStringLiteral("nextId"), nextId } })
                          .toJson());
}

bool KeptDesigns::keepObject(const QString &key, const StoredObject &object) const
{
    if (!isOn())
        return true;
    const QDir folder(m_folder + QLatin1Char('/') + kObjects);
    const QString stem = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    // The data first: a description is only ever written for data that is there.
    if (!writeWhole(folder.filePath(stem + QStringLiteral(".bin")), object.bytes))
        return false;
    return writeWhole(folder.filePath(stem + QStringLiteral(".json")),
                      QJsonDocument(QJsonObject { { QStringLiteral("key"), key },
                                                  { QStringLiteral("contentType"),
                                                    QString::fromUtf8(object.contentType) } })
                          .toJson());
}
