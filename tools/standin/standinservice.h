#pragma once

#include "httpserver.h"
#include "keptdesigns.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The online service as the program sees it, with realistic fixture data held
// in memory for one run. Every API reply is HTTP 200 with
// {"code": 1 or 0, "msg": ..., "data": ...}; see main.cpp for the address map.
class StandInService
{
public:
    struct Options
    {
        QString pin; // "sha256/..." of the served key, for /.well-known/pins.json
        QString uploadAccessKey; // form-upload token keys; empty: form uploads refused
        QString uploadSecretKey;
        QString uploadBucket = QStringLiteral("zorbix-designs");
        QString signatureToken; // header "Token" the signature endpoint accepts
        bool testControls = false; // serve /_standin/ (request log, faults) for tests
        QString keepFolder; // saved designs are kept here between runs; empty: not kept
        // The owner's sign-in password. When set, only the owner signs in (the
        // first fixture account, with this password; the other accounts cannot),
        // every request but the sign-in and those made before it needs a login
        // token, and stored objects are served only under a path made from it.
        QString ownerSecret;
        QString ownerSecretFile; // where the owner's password is kept when changed
        // Bytes the uploaded objects may take together.
        qint64 quotaBytes = qint64(1) << 30;
    };

    explicit StandInService(const Options &options);
    // Called once the port is known: "https://127.0.0.1:PORT".
    void start(const QString &origin);
    // What a request may bring, from its header (and for uploads the first
    // fields of its form): a request without the token or the signature it
    // needs is refused before its body, and no body is larger than what the
    // request needs.
    Admission admit(const HttpRequest &request);
    HttpResponse handle(const HttpRequest &request);
    // The account the owner signs in with (the first fixture account).
    QString ownerAccount() const;

private:
    struct Fault
    {
        QString mode;
        int ms = 0;
        QJsonObject body;
        int times = 0; // requests it answers before it clears itself; 0: until cleared
    };
    struct Policy
    {
        QString key; // exact key, or a prefix ending in "/" when keyIsPrefix
        bool keyIsPrefix = false;
        QDateTime expires;
        qint64 maxBytes = 0; // of the file, as the signature's request announced it
    };

    HttpResponse control(const HttpRequest &request);
    HttpResponse api(const QString &endpoint, const HttpRequest &request);
    HttpResponse storageGet(const QString &path) const;
    HttpResponse signature(const HttpRequest &request);
    HttpResponse signedUpload(const HttpRequest &request);
    HttpResponse formUpload(const HttpRequest &request);
    // The upload's policy for the signature and policy fields of parts, or null.
    const Policy *uploadPolicy(const QHash<QString, QByteArray> &fields) const;
    // Why a form upload's token is refused; empty when it holds. key: its object's key.
    QString formTokenProblem(const QByteArray &token, QString *key) const;
    bool tokenNeeded(const QString &endpoint) const;
    HttpResponse articleList();
    // The key of the fault set for path; a null text when none.
    QString faultKey(const QString &path) const;
    void log(const HttpRequest &request);

    // Endpoints of the JSON API.
    QJsonObject login(const QJsonObject &params);
    QJsonObject category(const QJsonObject &params) const;
    QJsonObject templateIndex(const QJsonObject &params) const;
    QJsonObject imagesByCode(const QJsonObject &params) const;
    QJsonObject recordPage(const QJsonArray &records, int userId, const QJsonObject &params,
                           bool cutLog) const;
    QJsonObject deleteRecord(int userId, const QJsonObject &params);
    QJsonObject share(int userId, const QJsonObject &params);
    QJsonObject openShared(const QJsonObject &params) const;
    QJsonObject save(int userId, const QJsonObject &params);
    QJsonObject changePassword(int userId, const QJsonObject &params);

    QJsonObject recordOut(const QJsonObject &record, bool cutLog) const;
    QString storageUrl(const QString &key) const;
    int userForToken(const HttpRequest &request) const;
    bool signatureAllowed(const HttpRequest &request) const;
    QJsonObject userInfo(int userId) const;
    void seedStorage();
    void restoreKept();
    // Whether an uploaded object was stored: a failed keep is a failed upload.
    enum class Stored { Yes, OverQuota, NotKept };
    Stored store(const QString &key, const StoredObject &object);
    // Answers a change of the saved designs once it is kept; one that cannot be
    // kept is undone and answered as failed.
    HttpResponse keepChange(const QJsonObject &reply, const QJsonArray &before, int nextIdBefore);

    Options m_options;
    KeptDesigns m_kept;
    QString m_origin;
    QJsonArray m_users;
    QJsonObject m_admin;
    QJsonObject m_templates;
    QJsonArray m_saved;
    QJsonArray m_cuts;
    QJsonArray m_devices;
    QJsonArray m_videos;
    QByteArray m_design;
    QHash<QString, int> m_tokens;
    QMap<QString, StoredObject> m_storage;
    QMap<QString, StoredObject> m_public; // served to anyone at /branding/
    QString m_storageKey; // with an owner: the first segment of every storage path
    QHash<QString, qint64> m_uploadedSizes; // what the quota counts
    qint64 m_usedBytes = 0;
    QHash<QString, Fault> m_faults;
    QHash<QString, Policy> m_policies; // by signature
    QJsonArray m_log;
    int m_nextId = 900;
};
