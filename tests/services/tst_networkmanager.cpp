#include "services/networkmanager.h"
#include "services/replylimit.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSslConfiguration>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

class tst_NetworkManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultTlsConfiguration();
    void blockingOutcomes_data();
    void blockingOutcomes();
    void pinning_data();
    void pinning();
    void pinsApplyToOpenConnections();
    void requestShape();
    void signalsInOrder_data();
    void signalsInOrder();
    void secretsFollowNoRedirect_data();
    void secretsFollowNoRedirect();
    void endlessReplyFails_data();
    void endlessReplyFails();
    void formPost_data();
    void formPost();

private:
    TestCertificates m_certificates;
    TestCertificates m_otherAuthority;
    std::unique_ptr<StandIn> m_service;
    std::unique_ptr<StandIn> m_secondLeaf;
    std::unique_ptr<StandIn> m_unknownCa;
};

void tst_NetworkManager::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_secondLeaf = std::make_unique<StandIn>(m_certificates,
                                             StandIn::Options { StandIn::Leaf::Second, false });
    m_unknownCa = std::make_unique<StandIn>(m_otherAuthority,
                                            StandIn::Options { StandIn::Leaf::First, false });
    m_service = std::make_unique<StandIn>(m_certificates);
    for (StandIn *service : { m_secondLeaf.get(), m_unknownCa.get(), m_service.get() })
        QVERIFY2(service->start(), qPrintable(service->errorString()));
}

void tst_NetworkManager::init()
{
    m_service->writeServiceConfig();
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
}

void tst_NetworkManager::defaultTlsConfiguration()
{
    NetworkManager network;
    const QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QCOMPARE(tls.protocol(), QSsl::TlsV1_2OrLater);
    QCOMPARE(tls.peerVerifyMode(), QSslSocket::VerifyPeer);
    QVERIFY(tls.caCertificates().contains(m_certificates.ca()));
    QVERIFY(network.pinsLoaded());
    QCOMPARE(network.pinsUrl(), m_service->url(QStringLiteral("/.well-known/pins.json")));
}

void tst_NetworkManager::blockingOutcomes_data()
{
    QTest::addColumn<QString>("url"); // "%1" is the stand-in's origin without scheme
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("faultMs");
    QTest::addColumn<QString>("outcome"); // "code1", "error", "empty"
    QTest::addColumn<QString>("errorText"); // part of the error text
    QTest::addColumn<bool>("reachesServer");

    const QString layout = QStringLiteral("%1/api/common/getLayout");
    QTest::newRow("http refused, nothing sent")
        << QStringLiteral("http://") + layout << QString() << 0 << "error"
        << "HTTP not allowed - use HTTPS" << false;
    QTest::newRow("upper-case scheme accepted")
        << QStringLiteral("HTTPS://") + layout << QString() << 0 << "code1" << QString() << true;
    QTest::newRow("404") << QStringLiteral("https://%1/api/no/such/path") << QString() << 0
                         << "error"
                         << "Not Found" << true;
    QTest::newRow("500") << QStringLiteral("https://") + layout << "500" << 0 << "error"
                         << "Internal Server Error" << true;
    QTest::newRow("401") << QStringLiteral("https://") + layout << "401" << 0 << "error"
                         << QString() << true;
    QTest::newRow("array body") << QStringLiteral("https://") + layout << "array" << 0 << "empty"
                                << QString() << true;
    QTest::newRow("junk body") << QStringLiteral("https://") + layout << "badjson" << 0 << "empty"
                               << QString() << true;
    QTest::newRow("silence ends at the limit")
        << QStringLiteral("https://") + layout << "silence" << 0 << "empty" << QString() << true;
    QTest::newRow("slow but within the limit")
        << QStringLiteral("https://") + layout << "slow" << 150 << "code1" << QString() << true;
}

void tst_NetworkManager::blockingOutcomes()
{
    QFETCH(QString, url);
    QFETCH(QString, fault);
    QFETCH(int, faultMs);
    QFETCH(QString, outcome);
    QFETCH(QString, errorText);
    QFETCH(bool, reachesServer);

    if (!fault.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("common/getLayout"), fault, faultMs));
    NetworkManager network;
    network.setSyncTimeout(1500);
    QSignalSpy pinning(&network, &NetworkManager::sslPinningFailed);
    const QString target = url.arg(m_service->origin().mid(8));

    for (const bool get : { false, true }) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject reply = get
            ? network.syncGet(target)
            : network.syncPost(target, { { QStringLiteral("admin_id"), 260 } });
        QVERIFY(clock.elapsed() < 5000);
        if (outcome == QLatin1String("code1")) {
            QCOMPARE(reply.value(QStringLiteral("code")).toInt(), 1);
            QCOMPARE(reply.value(QStringLiteral("data"))
                         .toObject()
                         .value(QStringLiteral("layout_id"))
                         .toInt(),
                     1);
        } else if (outcome == QLatin1String("empty")) {
            QCOMPARE(reply, QJsonObject());
        } else {
            QCOMPARE(reply.size(), 1);
            QVERIFY2(reply.value(QStringLiteral("error")).toString().contains(errorText),
                     qPrintable(reply.value(QStringLiteral("error")).toString()));
        }
        if (fault == QLatin1String("silence"))
            QVERIFY(clock.elapsed() >= 1400);
    }
    QCOMPARE(pinning.count(), 0);
    QCOMPARE(m_service->requestLog().size(), reachesServer ? 2 : 0);
}

void tst_NetworkManager::pinning_data()
{
    QTest::addColumn<QString>("server"); // "service", "second leaf", "unknown CA"
    QTest::addColumn<QString>("pin"); // "configured", "upper case", "expired"
    QTest::addColumn<QString>("failure"); // sslPinningFailed text, empty when none

    QTest::newRow("configured pin") << "service"
                                    << "configured" << QString();
    QTest::newRow("upper-case pin matches") << "service"
                                            << "upper case" << QString();
    QTest::newRow("expired pin") << "service"
                                 << "expired"
                                 << "SSL Pinning rejected: 127.0.0.1";
    QTest::newRow("second leaf of the same CA") << "second leaf"
                                                << "configured"
                                                << "SSL Pinning rejected: 127.0.0.1";
    QTest::newRow("unknown CA") << "unknown CA"
                                << "configured"
                                << "SSL error, connection aborted";
}

void tst_NetworkManager::pinning()
{
    QFETCH(QString, server);
    QFETCH(QString, pin);
    QFETCH(QString, failure);

    const QString leafPin = TestCertificates::pinOf(m_certificates.leaf());
    if (pin == QLatin1String("upper case")) {
        const QString upper = QStringLiteral("sha256/") + leafPin.mid(7).toUpper();
        QVERIFY(upper != leafPin);
        m_service->writeServiceConfig({ { QStringLiteral("PinnedKeys"), upper } });
    }
    NetworkManager network;
    if (pin == QLatin1String("expired")) {
        // The pin counts when merged and has lapsed when the request is made.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QSignalSpy updated(&network, &NetworkManager::pinsUpdated);
        network.mergePins(QJsonObject {
            { QStringLiteral("pins"),
              QJsonArray { QJsonObject {
                  { QStringLiteral("fingerprint"), leafPin },
                  { QStringLiteral("valid_from"), now.addDays(-1).toString(Qt::ISODateWithMs) },
                  { QStringLiteral("valid_until"),
                    now.addMSecs(300).toString(Qt::ISODateWithMs) } } } } });
        QCOMPARE(updated.count(), 1);
        QTest::qWait(400);
    }
    StandIn *target = server == QLatin1String("service") ? m_service.get()
        : server == QLatin1String("second leaf")         ? m_secondLeaf.get()
                                                         : m_unknownCa.get();
    target->clearRequestLog();
    QSignalSpy pinning(&network, &NetworkManager::sslPinningFailed);
    const QVariantMap headers { { QStringLiteral("token"), QStringLiteral("secret-token") } };
    const QJsonObject reply
        = network.syncPost(target->apiBase() + QStringLiteral("common/getLayout"),
                           { { QStringLiteral("admin_id"), 260 } }, headers);
    if (failure.isEmpty()) {
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(), 1);
        QCOMPARE(pinning.count(), 0);
        return;
    }
    QVERIFY2(reply.contains(QStringLiteral("error")), QJsonDocument(reply).toJson().constData());
    QCOMPARE(pinning.count(), 1);
    QCOMPARE(pinning.first().first().toString(), failure);
    // The request, and the token with it, never reached the server.
    QCOMPARE(target->requestLog().size(), 0);
}

void tst_NetworkManager::pinsApplyToOpenConnections()
{
    NetworkManager network;
    const QString url = m_service->apiBase() + QStringLiteral("common/getLayout");
    QCOMPARE(network.syncPost(url, QJsonObject()).value(QStringLiteral("code")).toInt(), 1);
    // A new list without the server's key: the kept-alive connection must not bypass it.
    network.mergePins(
        QJsonObject { { QStringLiteral("pins"),
                        QJsonArray { QJsonObject { { QStringLiteral("fingerprint"),
                                                     QString(64, QLatin1Char('a')) } } } } });
    QSignalSpy pinning(&network, &NetworkManager::sslPinningFailed);
    QVERIFY(network.syncPost(url, QJsonObject()).contains(QStringLiteral("error")));
    QCOMPARE(pinning.count(), 1);
    QCOMPARE(m_service->requestLog().size(), 1);
}

void tst_NetworkManager::requestShape()
{
    NetworkManager network;
    const QVariantMap headers { { QStringLiteral("token"), QStringLiteral("abc123") },
                                { QStringLiteral("x-client"), 7 } };
    network.syncPost(
        m_service->apiBase() + QStringLiteral("common/getLayout"),
        { { QStringLiteral("b"), QStringLiteral("two words") }, { QStringLiteral("a"), 1 } },
        headers);
    network.syncGet(m_service->apiBase() + QStringLiteral("common/getLayout"));
    const QJsonArray log = m_service->requestLog();
    QCOMPARE(log.size(), 2);
    const QJsonObject post = log.at(0).toObject();
    QCOMPARE(post.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(post.value(QStringLiteral("body")).toString(),
             QStringLiteral("{\"a\":1,\"b\":\"two words\"}"));
    const QJsonObject postHeaders = post.value(QStringLiteral("headers")).toObject();
    QCOMPARE(postHeaders.value(QStringLiteral("token")).toString(), QStringLiteral("abc123"));
    QCOMPARE(postHeaders.value(QStringLiteral("x-client")).toString(), QStringLiteral("7"));
    const QJsonObject get = log.at(1).toObject();
    QCOMPARE(get.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    for (const QJsonValue &entry : log)
        QCOMPARE(entry[QStringLiteral("headers")][QStringLiteral("content-type")].toString(),
                 QStringLiteral("application/json"));
}

void tst_NetworkManager::signalsInOrder_data()
{
    QTest::addColumn<QString>("call"); // "get", "post", "nonblocking"
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("expected");

    const QStringList finished { QStringLiteral("requestFinished:code") };
    const QStringList failed { QStringLiteral("requestError") };
    QTest::newRow("get") << "get"
                         << "https" << QString() << finished;
    QTest::newRow("post") << "post"
                          << "https" << QString() << finished;
    QTest::newRow("post 500") << "post"
                              << "https"
                              << "500" << failed;
    QTest::newRow("post http") << "post"
                               << "http" << QString() << failed;
    QTest::newRow("post array") << "post"
                                << "https"
                                << "array" << QStringList { "requestFinished:{}" };
    QTest::newRow("non-blocking") << "nonblocking"
                                  << "https" << QString()
                                  << QStringList { "requestFinished:code",
                                                   "syncPostFinished:code" };
    QTest::newRow("non-blocking 500")
        << "nonblocking"
        << "https"
        << "500" << QStringList { "requestError", "syncPostFinished:error" };
    QTest::newRow("non-blocking http")
        << "nonblocking"
        << "http" << QString() << QStringList { "requestError", "syncPostFinished:error" };
}

void tst_NetworkManager::signalsInOrder()
{
    QFETCH(QString, call);
    QFETCH(QString, scheme);
    QFETCH(QString, fault);
    QFETCH(QStringList, expected);

    if (!fault.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("common/getLayout"), fault));
    NetworkManager network;
    QStringList seen;
    const auto describe = [](const QJsonObject &object) {
        return object.isEmpty()                        ? QStringLiteral("{}")
            : object.contains(QStringLiteral("error")) ? QStringLiteral("error")
            : object.contains(QStringLiteral("code"))  ? QStringLiteral("code")
                                                       : QStringLiteral("other");
    };
    connect(&network, &NetworkManager::requestFinished, this, [&](const QJsonObject &reply) {
        seen << QStringLiteral("requestFinished:") + describe(reply);
    });
    connect(&network, &NetworkManager::requestError, this,
            [&](const QString &) { seen << QStringLiteral("requestError"); });
    connect(&network, &NetworkManager::syncPostFinished, this, [&](const QJsonObject &reply) {
        seen << QStringLiteral("syncPostFinished:") + describe(reply);
    });

    const QString url
        = scheme + m_service->origin().mid(5) + QStringLiteral("/api/common/getLayout");
    const QJsonObject body { { QStringLiteral("admin_id"), 260 } };
    if (call == QLatin1String("get"))
        network.get(url);
    else if (call == QLatin1String("post"))
        network.post(url, body);
    else
        network.syncPostNonBlocking(url, body,
                                    { { QStringLiteral("token"), QStringLiteral("t") } });
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), expected.size(), 5000);
    QTest::qWait(50); // nothing more arrives
    QCOMPARE(seen, expected);
}

void tst_NetworkManager::secretsFollowNoRedirect_data()
{
    QTest::addColumn<QVariantMap>("headers");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("location"); // "%1" is the stand-in's origin without scheme
    QTest::addColumn<bool>("followed");

    const QVariantMap token { { QStringLiteral("token"), QStringLiteral("secret-token") } };
    const QJsonObject plain { { QStringLiteral("admin_id"), 260 } };
    const QJsonObject password { { QStringLiteral("account"), QStringLiteral("a") },
                                 { QStringLiteral("password"), QStringLiteral("p") } };
    const QString sameHost = QStringLiteral("https://%1/api/common/getAdminParams");
    QTest::newRow("token") << token << plain << sameHost << false;
    QTest::newRow("password") << QVariantMap() << password << sameHost << false;
    QTest::newRow("token to http")
        << token << plain << QStringLiteral("http://%1/api/common/getAdminParams") << false;
    // Nothing secret on board: a redirect that stays on https is followed.
    QTest::newRow("plain") << QVariantMap() << plain << sameHost << true;
}

void tst_NetworkManager::secretsFollowNoRedirect()
{
    QFETCH(QVariantMap, headers);
    QFETCH(QJsonObject, body);
    QFETCH(QString, location);
    QFETCH(bool, followed);

    QVERIFY(m_service->setFault(
        QStringLiteral("/api/common/getLayout"), QStringLiteral("redirect"), 0,
        { { QStringLiteral("status"), 307 },
          { QStringLiteral("location"), location.arg(m_service->origin().mid(8)) } }));
    NetworkManager network;
    network.setSyncTimeout(60000); // two TLS exchanges on a loaded machine
    const QJsonObject reply = network.syncPost(
        m_service->apiBase() + QStringLiteral("common/getLayout"), body, headers);
    const QJsonArray log = m_service->requestLog();
    if (followed) {
        QVERIFY2(reply.value(QStringLiteral("code")).toInt() == 1,
                 QJsonDocument(reply).toJson().constData());
        QCOMPARE(log.size(), 2);
        return;
    }
    QVERIFY2(reply.contains(QStringLiteral("error")), QJsonDocument(reply).toJson().constData());
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0)[QStringLiteral("path")].toString(), QStringLiteral("/api/common/getLayout"));
}

void tst_NetworkManager::endlessReplyFails_data()
{
    QTest::addColumn<QString>("call"); // "sync", "async", "form"
    QTest::addColumn<double>("announce"); // Content-Length claimed, -1 for none

    QTest::newRow("blocking, no length") << "sync" << -1.0;
    QTest::newRow("blocking, huge length") << "sync" << 8e12;
    QTest::newRow("asynchronous") << "async" << -1.0;
    QTest::newRow("form post") << "form" << -1.0;
}

void tst_NetworkManager::endlessReplyFails()
{
    QFETCH(QString, call);
    QFETCH(double, announce);

    QJsonObject order;
    if (announce >= 0)
        order.insert(QStringLiteral("announce"), announce);
    QVERIFY(m_service->setFault(QStringLiteral("common/getLayout"), QStringLiteral("endless"), 0,
                                order));
    // The size limit ends it, not the clock: a busy machine streams the
    // ceiling slower than the everyday limits allow.
    const ReplyLimit::ScopedTimes patient({ 600000, 120000, 120000 });
    NetworkManager network;
    network.setSyncTimeout(600000);
    const QString url = m_service->apiBase() + QStringLiteral("common/getLayout");
    QString error;
    if (call == QLatin1String("sync")) {
        error = network.syncPost(url, QJsonObject()).value(QStringLiteral("error")).toString();
    } else if (call == QLatin1String("async")) {
        QSignalSpy failed(&network, &NetworkManager::requestError);
        network.post(url, QJsonObject());
        QVERIFY(failed.wait(600000));
        error = failed.first().first().toString();
    } else {
        QSignalSpy finished(&network, &NetworkManager::formFinished);
        QVERIFY(network.postForm(url, QStringLiteral("a=1"), QVariantMap()) > 0);
        QVERIFY(finished.wait(600000));
        QCOMPARE(finished.first().at(1).toInt(), 0);
        return;
    }
    QCOMPARE(error, QStringLiteral("The reply is larger than expected"));
}

void tst_NetworkManager::formPost_data()
{
    QTest::addColumn<QString>("server"); // "service", "second leaf"
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status"); // -1: nothing sent
    QTest::addColumn<int>("requestsSeen");

    QTest::newRow("sent") << "service"
                          << "https" << QString() << 200 << 1;
    QTest::newRow("http refused") << "service"
                                  << "http" << QString() << -1 << 0;
    QTest::newRow("server not pinned") << "second leaf"
                                       << "https" << QString() << 0 << 0;
    QTest::newRow("redirect answered, not followed") << "service"
                                                     << "https"
                                                     << "redirect" << 307 << 1;
    QTest::newRow("500") << "service"
                         << "https"
                         << "500" << 500 << 1;
}

void tst_NetworkManager::formPost()
{
    QFETCH(QString, server);
    QFETCH(QString, scheme);
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(int, requestsSeen);

    StandIn *target = server == QLatin1String("service") ? m_service.get() : m_secondLeaf.get();
    const QString token = m_service->login(QString::fromLatin1(StandIn::kOtherAccount),
                                           QString::fromLatin1(StandIn::kOtherPassword));
    target->clearRequestLog();
    if (!fault.isEmpty())
        QVERIFY(target->setFault(
            QStringLiteral("user/changepwd"), fault, 0,
            { { QStringLiteral("location"), m_service->url(QStringLiteral("/api/user/index")) } }));
    NetworkManager network;
    QSignalSpy finished(&network, &NetworkManager::formFinished);
    const QString url = scheme + target->origin().mid(5) + QStringLiteral("/api/user/changepwd");
    const int id = network.postForm(url, QStringLiteral("oldpassword=wrong&newpassword=a%26b"),
                                    { { QStringLiteral("token"), token } });
    if (status < 0) {
        QCOMPARE(id, 0);
    } else {
        QVERIFY(id > 0);
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.first().at(0).toInt(), id);
        QCOMPARE(finished.first().at(1).toInt(), status);
    }
    const QJsonArray log = target->requestLog();
    QCOMPARE(log.size(), requestsSeen);
    if (status == 200) {
        QVERIFY(finished.first().at(2).toString().contains(QStringLiteral("\"code\":0")));
        const QJsonObject sent = log.at(0).toObject();
        QCOMPARE(sent[QStringLiteral("headers")][QStringLiteral("token")].toString(), token);
        QCOMPARE(sent[QStringLiteral("params")][QStringLiteral("newpassword")].toString(),
                 QStringLiteral("a&b"));
        QVERIFY(
            sent[QStringLiteral("headers")][QStringLiteral("content-type")].toString().startsWith(
                QStringLiteral("application/x-www-form-urlencoded")));
    }
}

ZORBIX_TEST_MAIN(tst_NetworkManager)
#include "tst_networkmanager.moc"
