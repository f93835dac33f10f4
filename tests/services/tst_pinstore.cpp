#include "services/networkmanager.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

const QString kA = QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('7'));
const QString kB = QStringLiteral("CD").repeated(32);

QStringList fingerprints(const NetworkManager &network)
{
    QStringList list;
    for (const CertificatePin &pin : network.pins())
        list << pin.fingerprint;
    return list;
}

void writePinsFile(const QByteArray &content)
{
    QDir().mkpath(QFileInfo(NetworkManager::pinsFilePath()).absolutePath());
    QFile file(NetworkManager::pinsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class tst_PinStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void mergePins_data();
    void mergePins();
    void missingDatesTakeDefaults();
    void reloadRewritesWithoutExpiredPins();
    void unreadablePinsFileIsDeleted_data();
    void unreadablePinsFileIsDeleted();
    void fetchTakesPinnedList();
    void fetchRefused_data();
    void fetchRefused();

private:
    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
    std::unique_ptr<StandIn> m_secondLeaf;
    QString m_builtIn;
};

void tst_PinStore::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_secondLeaf = std::make_unique<StandIn>(m_certificates,
                                             StandIn::Options { StandIn::Leaf::Second, false });
    m_service = std::make_unique<StandIn>(m_certificates);
    for (StandIn *service : { m_secondLeaf.get(), m_service.get() })
        QVERIFY2(service->start(), qPrintable(service->errorString()));
    m_builtIn = TestCertificates::pinOf(m_certificates.leaf());
}

void tst_PinStore::init()
{
    QFile::remove(NetworkManager::pinsFilePath());
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
    m_secondLeaf->clearRequestLog();
}

void tst_PinStore::mergePins_data()
{
    QTest::addColumn<QString>("list"); // {A}, {B}, {PAST}, {FUTURE} are filled in
    QTest::addColumn<QStringList>("expected"); // empty: the pins in force stay
    QTest::addColumn<QString>("pinsUrl"); // empty: unchanged

    QTest::newRow("prefix in upper case")
        << R"({"pins":[{"fingerprint":"SHA256/{A}"}]})" << QStringList { kA } << QString();
    QTest::newRow("prefix in mixed case, blanks around")
        << R"({"pins":[{"fingerprint":"  Sha256/{A} "}]})" << QStringList { kA } << QString();
    QTest::newRow("no prefix, digit case kept")
        << R"({"pins":[{"fingerprint":"{B}","backup":true}]})" << QStringList { kB } << QString();
    QTest::newRow("63 digits") << R"({"pins":[{"fingerprint":"sha256/)" + kA.left(63) + R"("}]})"
                               << QStringList() << QString();
    QTest::newRow("not hexadecimal")
        << R"({"pins":[{"fingerprint":"sha256/)" + kA.left(63) + R"(g"}]})" << QStringList()
        << QString();
    QTest::newRow("prefix twice") << R"({"pins":[{"fingerprint":"sha256/sha256/{A}"}]})"
                                  << QStringList() << QString();
    QTest::newRow("expired") << R"({"pins":[{"fingerprint":"{A}","valid_until":"{PAST}"}]})"
                             << QStringList() << QString();
    QTest::newRow("no pins member") << R"({"pins_url":7})" << QStringList() << QString();
    QTest::newRow("only future pins: pins stay, https pins_url taken")
        << R"({"pins":[{"fingerprint":"{A}","valid_from":"{FUTURE}"}],
              "pins_url":"https://pins.example.test/list.json"})"
        << QStringList() << "https://pins.example.test/list.json";
    QTest::newRow("http pins_url ignored")
        << R"({"pins":[{"fingerprint":"{A}"}],"pins_url":"http://pins.example.test/list.json"})"
        << QStringList { kA } << QString();
    QTest::newRow("a valid and a future pin")
        << R"({"pins":[{"fingerprint":"{A}"},{"fingerprint":"{B}","valid_from":"{FUTURE}"}]})"
        << QStringList { kA, kB } << QString();
    QTest::newRow("unparsable dates take the defaults")
        << R"({"pins":[{"fingerprint":"{A}","valid_from":"soon","valid_until":"later"}]})"
        << QStringList { kA } << QString();
}

void tst_PinStore::mergePins()
{
    QFETCH(QString, list);
    QFETCH(QStringList, expected);
    QFETCH(QString, pinsUrl);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    list.replace(QLatin1String("{A}"), kA)
        .replace(QLatin1String("{B}"), kB)
        .replace(QLatin1String("{PAST}"), now.addSecs(-60).toString(Qt::ISODate))
        .replace(QLatin1String("{FUTURE}"), now.addDays(2).toString(Qt::ISODate));
    const QJsonDocument document = QJsonDocument::fromJson(list.toUtf8());
    QVERIFY(document.isObject());

    NetworkManager network;
    const QStringList before = fingerprints(network);
    QCOMPARE(before, QStringList { m_builtIn });
    const QString urlBefore = network.pinsUrl();
    QSignalSpy updated(&network, &NetworkManager::pinsUpdated);
    network.mergePins(document.object());

    QCOMPARE(fingerprints(network), expected.isEmpty() ? before : expected);
    QCOMPARE(updated.count(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty())
        QCOMPARE(updated.first().first().toInt(), expected.size());
    QCOMPARE(QFile::exists(NetworkManager::pinsFilePath()), !expected.isEmpty());
    QCOMPARE(network.pinsUrl(), pinsUrl.isEmpty() ? urlBefore : pinsUrl);
    QVERIFY(network.pinsLoaded());
}

void tst_PinStore::missingDatesTakeDefaults()
{
    NetworkManager network;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    network.mergePins(
        QJsonObject { { QStringLiteral("pins"),
                        QJsonArray { QJsonObject { { QStringLiteral("fingerprint"), kA } },
                                     QJsonObject { { QStringLiteral("fingerprint"), kB },
                                                   { QStringLiteral("backup"), true } } } } });
    const QList<CertificatePin> pins = network.pins();
    QCOMPARE(pins.size(), 2);
    QVERIFY(qAbs(pins.at(0).validFrom.secsTo(now.addDays(-1))) < 60);
    QVERIFY(qAbs(pins.at(0).validUntil.secsTo(now.addYears(1))) < 60);
    QCOMPARE(pins.at(0).backup, false);
    QCOMPARE(pins.at(1).backup, true);
}

void tst_PinStore::reloadRewritesWithoutExpiredPins()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonObject stored {
        { QStringLiteral("pins"),
          QJsonArray { QJsonObject {
                           { QStringLiteral("fingerprint"), QStringLiteral("sha256/") + kA },
                           { QStringLiteral("valid_from"), now.addDays(-3).toString(Qt::ISODate) },
                           { QStringLiteral("valid_until"), now.addDays(30).toString(Qt::ISODate) },
                           { QStringLiteral("backup"), false } },
                       QJsonObject {
                           { QStringLiteral("fingerprint"), kB },
                           { QStringLiteral("valid_from"), now.addDays(-30).toString(Qt::ISODate) },
                           { QStringLiteral("valid_until"), now.addDays(-1).toString(Qt::ISODate) },
                           { QStringLiteral("backup"), true } } } },
        { QStringLiteral("pins_url"), QStringLiteral("https://pins.example.test/p.json") }
    };
    writePinsFile(QJsonDocument(stored).toJson(QJsonDocument::Indented));

    NetworkManager network;
    QSignalSpy updated(&network, &NetworkManager::pinsUpdated);
    network.reloadLocalPins();
    QCOMPARE(fingerprints(network), QStringList { kA });
    QCOMPARE(updated.count(), 1);

    QFile file(NetworkManager::pinsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(!text.contains('\n') && !text.contains("  "), text.constData()); // compact
    const QJsonObject saved = QJsonDocument::fromJson(text).object();
    const QJsonArray pins = saved.value(QStringLiteral("pins")).toArray();
    QCOMPARE(pins.size(), 1);
    const QJsonObject pin = pins.first().toObject();
    QCOMPARE(pin.value(QStringLiteral("fingerprint")).toString(), kA);
    QVERIFY(pin.value(QStringLiteral("valid_until")).toString().endsWith(QLatin1Char('Z')));
    QCOMPARE(QDateTime::fromString(pin.value(QStringLiteral("valid_from")).toString(), Qt::ISODate),
             QDateTime::fromString(now.addDays(-3).toString(Qt::ISODate), Qt::ISODate));
    QCOMPARE(saved.value(QStringLiteral("pins_url")).toString(),
             QStringLiteral("https://pins.example.test/p.json"));
    QVERIFY(QDateTime::fromString(saved.value(QStringLiteral("updated")).toString(), Qt::ISODate)
                .isValid());
}

void tst_PinStore::unreadablePinsFileIsDeleted_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("pins: none\n");
    QTest::newRow("an array") << QByteArray(R"([{"fingerprint":"x"}])");
    QTest::newRow("empty") << QByteArray();
}

void tst_PinStore::unreadablePinsFileIsDeleted()
{
    QFETCH(QByteArray, content);
    writePinsFile(content);
    NetworkManager network;
    network.reloadLocalPins();
    QVERIFY(!QFile::exists(NetworkManager::pinsFilePath()));
    QCOMPARE(fingerprints(network), QStringList { m_builtIn });
}

void tst_PinStore::fetchTakesPinnedList()
{
    NetworkManager network;
    QCOMPARE(network.pinsUrl(), m_service->url(QString::fromLatin1("/.well-known/pins.json")));
    // A request first, so that the fetch may ride on a kept-alive connection.
    QCOMPARE(
        network.syncPost(m_service->apiBase() + QStringLiteral("common/getLayout"), QJsonObject())
            .value(QStringLiteral("code"))
            .toInt(),
        1);
    QSignalSpy updated(&network, &NetworkManager::pinsUpdated);
    network.fetchRemotePins();
    QVERIFY(updated.wait(5000));
    QCOMPARE(updated.first().first().toInt(), 1);
    QCOMPARE(fingerprints(network), QStringList { m_builtIn.mid(7) });
    QVERIFY(QFile::exists(NetworkManager::pinsFilePath()));
}

void tst_PinStore::fetchRefused_data()
{
    QTest::addColumn<QString>("server"); // "service" or "second leaf"
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("reachesServer");

    QTest::newRow("http URL") << "service"
                              << "http" << QString() << false;
    QTest::newRow("server key matches no pin") << "second leaf"
                                               << "https" << QString() << false;
    QTest::newRow("not JSON") << "service"
                              << "https"
                              << "badjson" << true;
    QTest::newRow("500") << "service"
                         << "https"
                         << "500" << true;
}

void tst_PinStore::fetchRefused()
{
    QFETCH(QString, server);
    QFETCH(QString, scheme);
    QFETCH(QString, fault);
    QFETCH(bool, reachesServer);

    StandIn *target = server == QLatin1String("service") ? m_service.get() : m_secondLeaf.get();
    if (!fault.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("/.well-known/pins.json"), fault));
    NetworkManager network;
    const QStringList before = fingerprints(network);
    QSignalSpy updated(&network, &NetworkManager::pinsUpdated);
    auto *access = network.findChild<QNetworkAccessManager *>();
    QVERIFY(access);
    QSignalSpy answered(access, &QNetworkAccessManager::finished);
    network.fetchRemotePins(scheme + target->origin().mid(5)
                            + QStringLiteral("/.well-known/pins.json"));
    // A refused list says nothing: the fetch is over once its reply is (an
    // address in the clear is never asked), however long a busy machine takes.
    if (scheme == QLatin1String("https"))
        QVERIFY(answered.wait(60000));
    QCOMPARE(answered.count(), scheme == QLatin1String("https") ? 1 : 0);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(fingerprints(network), before);
    QCOMPARE(target->requestLog().size(), reachesServer ? 1 : 0);
    QVERIFY(!QFile::exists(NetworkManager::pinsFilePath()));
}

ZORBIX_TEST_MAIN(tst_PinStore)
#include "tst_pinstore.moc"
