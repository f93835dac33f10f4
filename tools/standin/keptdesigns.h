#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QString>

// An object of the stand-in's storage: the bytes and the type they are served with.
struct StoredObject
{
    QByteArray bytes;
    QByteArray contentType;
};

// The saved designs of the stand-in, kept in a folder between runs: the
// records in records.json and every object the program uploaded under
// objects/. Object keys come from the client, so a key never becomes a file
// name: each object is stored under the SHA-256 of its key, with a JSON file
// beside it that names the key and the content type. Without a folder nothing
// is kept.
class KeptDesigns
{
public:
    explicit KeptDesigns(const QString &folder = QString());

    bool isOn() const { return !m_folder.isEmpty(); }
    // The records and the next record id an earlier run kept; false when there are none.
    bool loadRecords(QJsonArray &saved, int &nextId) const;
    QMap<QString, StoredObject> loadObjects() const;

    // False when the folder could not take them (the reason goes to stderr):
    // the caller must not answer as if they were kept.
    bool keepRecords(const QJsonArray &saved, int nextId) const;
    bool keepObject(const QString &key, const StoredObject &object) const;

private:
    QString m_folder;
};
