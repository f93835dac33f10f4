#pragma once

#include "services/certificatepin.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QVariantMap>

class BoundedAccessManager;
class QNetworkReply;
class QSslCertificate;

// JSON client of the online service. Every request goes over https; every TLS
// connection it opens must present a server key whose SHA-256 matches a pin in
// force; a request that carries the token or a password follows no redirect;
// every reply is limited in size and time as ReplyLimit::Json allows. Blocking
// calls run a local event loop for at most syncTimeout() ms, during which
// presses are ignored.
//
// The pins in force start from ServiceConfig::pinnedKeys(); a pin list (a local
// "pins.json" or one fetched over pinned https) replaces them only when one of
// its pins is valid now, so a list can never lock the client out.
class NetworkManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool pinsLoaded READ pinsLoaded NOTIFY pinsLoadedChanged)
    Q_PROPERTY(QString pinsUrl READ pinsUrl NOTIFY pinsUrlChanged)

public:
    explicit NetworkManager(QObject *parent = nullptr);
    ~NetworkManager() override;

    Q_INVOKABLE void get(const QString &url);
    Q_INVOKABLE void post(const QString &url, const QJsonObject &body);
    // {} after a timeout or for a body that is not a JSON object, {"error": text} on failure;
    // a failure after the whole request was sent also holds {"outcomeUnknown": true}.
    Q_INVOKABLE QJsonObject syncGet(const QString &url);
    Q_INVOKABLE QJsonObject syncPost(const QString &url, const QJsonObject &body);
    Q_INVOKABLE QJsonObject syncPost(const QString &url, const QJsonObject &body,
                                     const QVariantMap &headers);
    Q_INVOKABLE void syncPostNonBlocking(const QString &url, const QJsonObject &body);
    Q_INVOKABLE void syncPostNonBlocking(const QString &url, const QJsonObject &body,
                                         const QVariantMap &headers);
    // Sends body, a form already encoded, as an asynchronous POST with the extra
    // headers. Returns the request's id (0 when the address is not https and
    // nothing was sent); formFinished() reports it with the HTTP status and the
    // reply text, or with status 0 and the reason when no answer came (transport
    // or TLS failure, a server whose key is not pinned, a reply past its size or
    // time limits).
    Q_INVOKABLE int postForm(const QString &url, const QString &body, const QVariantMap &headers);
    // Fetches a pin list from url (the pins URL when empty) and merges it. Only an
    // https URL is fetched, and only a reply that passed the pin check is taken.
    Q_INVOKABLE void fetchRemotePins(const QString &url);
    Q_INVOKABLE void fetchRemotePins();
    // Merges "pins.json"; a file that is not a JSON object is deleted.
    Q_INVOKABLE void reloadLocalPins();

    bool pinsLoaded() const { return m_pinsLoaded; }
    QString pinsUrl() const { return m_pinsUrl; }
    QList<CertificatePin> pins() const { return m_pins; }

    // Limit of syncGet and syncPost, 15000 ms unless changed.
    int syncTimeout() const { return m_syncTimeoutMs; }
    void setSyncTimeout(int milliseconds) { m_syncTimeoutMs = milliseconds; }

    // True when a reply of syncGet or syncPost leaves open whether the service
    // did what was asked: the request went out whole and no readable answer
    // came back (no answer in time, a connection closed, an unreadable answer).
    static bool outcomeUnknown(const QJsonObject &reply);

    // Merges a pin list of the "pins.json" shape into the pins in force.
    void mergePins(const QJsonObject &list);
    bool matchesPin(const QSslCertificate &certificate) const;
    // SHA-256 of the certificate's SubjectPublicKeyInfo DER, 64 lower-case hex digits.
    static QString publicKeyHash(const QSslCertificate &certificate);
    // "pins.json" in the per-user application-data folder.
    static QString pinsFilePath();

signals:
    void requestFinished(const QJsonObject &response);
    void requestError(const QString &error);
    void sslPinningFailed(const QString &error);
    void syncPostFinished(const QJsonObject &response);
    void pinsUrlChanged();
    void pinsLoadedChanged();
    void pinsUpdated(int count);
    void formFinished(int id, int status, const QString &text);

private:
    // A request that carries the token (headers) or a password (fieldNames)
    // follows no redirect; others follow those that stay on https.
    QNetworkRequest buildJsonRequest(const QUrl &url, const QVariantMap &headers,
                                     const QStringList &fieldNames) const;
    // Connects the TLS checks to a reply before anything else happens to it.
    void watch(QNetworkReply *reply);
    void checkPinnedCertificate(QNetworkReply *reply);
    // Runs a local event loop until the reply or the time limit, ignoring presses meanwhile.
    QJsonObject waitFor(QNetworkReply *reply);
    // Emits requestFinished or requestError for a finished reply and returns what it emitted.
    QJsonObject finishAsync(QNetworkReply *reply);
    void savePins() const;
    void setPinsUrl(const QString &url);

    BoundedAccessManager *m_access;
    QSslConfiguration m_tls;
    QList<CertificatePin> m_pins;
    QString m_pinsUrl;
    bool m_pinsLoaded = false;
    int m_syncTimeoutMs = 15000;
    int m_lastFormId = 0;
};
