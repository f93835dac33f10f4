#pragma once

#include "support/testcertificates.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class QNetworkAccessManager;

namespace ZorbixTest {

// Runs tools/standin (the local HTTPS stand-in of the online service) as a
// child process on 127.0.0.1 and stops it again.
//
//   TestCertificates certificates;
//   StandIn service(certificates);
//   QVERIFY2(service.start(), qPrintable(service.errorString()));
//   NetworkManager network; // reads the services.ini written by start()
//   network.syncPost(service.apiBase() + "user/index", {}, {{"token", service.login()}});
//
// start() writes a services.ini (ApiBase, ApiBaseRegional, PinnedKeys = the pin
// of the certificates' first leaf, CaCertificates = their CA, the storage keys,
// FormUploadUrl, DesignBucket and SignatureToken of this run) and points
// ZORBIX_SERVICE_CONFIG at it. Later code adds its own keys with
// writeServiceConfig(). Fixture accounts: kAccount/kPassword (media_area 1, all
// rights) and kOtherAccount/kOtherPassword (media_area 3, few rights).
class StandIn
{
public:
    static constexpr const char *kAccount = "18800000001";
    static constexpr const char *kPassword = "cut-film-1";
    static constexpr const char *kOtherAccount = "18800000002";
    static constexpr const char *kOtherPassword = "cut-film-2";

    enum class Leaf { First, Second };
    struct Options
    {
        Leaf leaf = Leaf::First; // Second: same CA, key that matches no pin
        bool becomeServiceConfig = true; // point ZORBIX_SERVICE_CONFIG at this stand-in
        QStringList arguments = {}; // further options of tools/standin (--keep, --secret, ...)
    };

    explicit StandIn(const TestCertificates &certificates);
    StandIn(const TestCertificates &certificates, const Options &options);
    ~StandIn();

    bool start();
    void stop();
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    QString origin() const; // "https://127.0.0.1:PORT"
    QString apiBase() const; // origin + "/api/"
    QString url(const QString &path) const { return origin() + path; }

    // Rewrites services.ini: the defaults above, then extra (key -> value).
    void writeServiceConfig(const QVariantMap &extra = QVariantMap());
    QString serviceConfigFile() const;

    // Form-upload token keys and bucket the stand-in checks (random per run).
    QString uploadAccessKey() const { return m_accessKey; }
    QString uploadSecretKey() const { return m_secretKey; }
    QString uploadBucket() const { return QStringLiteral("zorbix-test-designs"); }
    // Header "Token" the signature endpoint accepts besides a login token.
    QString signatureToken() const { return m_signatureToken; }

    // Control channel (trusts the test CA, checks no pin).
    // mode: "401", "500", "slow" (ms), "silence", "badjson", "array", "reply" (body), "clear",
    // "raw" (body {"status", "text", "contentType"}), "drop" (connection closed unanswered),
    // "redirect" (body {"status" (307), "location"}), "endless" (a body without end; body
    // {"contentType", "announce": Content-Length to claim}; ms > 0: one byte every ms),
    // "headers" (header lines without end; body {"line": true}: one line without end;
    // ms > 0: one byte every ms).
    // times: the fault answers that many requests, then clears itself; 0 until cleared.
    bool setFault(const QString &path, const QString &mode, int ms = 0,
                  const QJsonObject &body = QJsonObject(), int times = 0);
    bool resetFaults();
    QJsonArray requestLog();
    void clearRequestLog();
    // Logs in and returns the token; empty on failure.
    QString login(const QString &account = QString::fromLatin1(kAccount),
                  const QString &password = QString::fromLatin1(kPassword));

private:
    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body);

    const TestCertificates &m_certificates;
    Options m_options;
    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QNetworkAccessManager> m_control;
    QString m_accessKey;
    QString m_secretKey;
    QString m_signatureToken;
    QString m_error;
    quint16 m_port = 0;
};

} // namespace ZorbixTest
