/*
 * Fetches the device list from a local HTTPS service and checks the reply both when the service
 * works and when it fails. One service is started for the whole class and its login token is saved
 * in the shared application object, so both tests rely on initTestCase having run. Faults are
 * state of that shared service, so each test resets them before it builds its own source on the
 * application's network manager.
 */
#include "output/devicelistsource.h"
#include "services/svgapplication.h"
#include "support/apptestmain.h"
#include "support/standin.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

// The real source against the local HTTPS stand-in of the service: the reply
// shape the cut dialog reads ({"data": {"data": [records]}}) on success, and a
// reply the dialog rejects when the service fails.
class tst_DeviceListSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void savedTokenGivesCutterRecords();
    void serviceFaultGivesRejectedReply_data();
    void serviceFaultGivesRejectedReply();

private:
    // What the cut dialog accepts as a device list.
    static bool dialogAccepts(const QJsonObject &reply)
    {
        // A missing "data" at either level reads as an empty object or an undefined value, so
        // isArray() is false and the reply is rejected. An empty array is accepted.
        return !reply.contains(QStringLiteral("error"))
            && reply.value(QStringLiteral("data"))
                   .toObject()
                   .value(QStringLiteral("data"))
                   .isArray();
    }

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_DeviceListSource::initTestCase()
{
    QVERIFY(m_certificates.isValid());
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
    const QString token = m_service->login();
    QVERIFY(!token.isEmpty());
    svgApp->saveToken(token);
}

void tst_DeviceListSource::cleanupTestCase()
{
    // Done before the service goes, so that its token does not outlive it in the application
    // object.
    svgApp->saveToken(QString());
    m_service.reset();
}

void tst_DeviceListSource::savedTokenGivesCutterRecords()
{
    QVERIFY(m_service->resetFaults());
    ServiceDeviceListSource source(svgApp->networkManager());
    const QJsonObject reply = source.fetch();
    QVERIFY2(dialogAccepts(reply), QJsonDocument(reply).toJson().constData());

    const QJsonArray records
        = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("data")).toArray();
    // An empty list passes dialogAccepts too, so it has to be ruled out here.
    QVERIFY(!records.isEmpty());
    const QJsonObject first = records.first().toObject();
    QCOMPARE(first.value(QStringLiteral("id")).toInt(), 11);
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("RC-1350 USB"));
    QCOMPARE(first.value(QStringLiteral("pidvidcon")).toString(),
             QStringLiteral("0483,5740;5740,0483"));
}

void tst_DeviceListSource::serviceFaultGivesRejectedReply_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("hasError");
    QTest::newRow("server error") << QStringLiteral("500") << true;
    // No "error" key is expected in this row, so the rejection has to come from the missing inner
    // array.
    QTest::newRow("body not json") << QStringLiteral("badjson") << false;
}

void tst_DeviceListSource::serviceFaultGivesRejectedReply()
{
    QFETCH(QString, mode);
    QFETCH(bool, hasError);
    QVERIFY(m_service->resetFaults());
    QVERIFY(m_service->setFault(QStringLiteral("user/printer_lists"), mode));

    ServiceDeviceListSource source(svgApp->networkManager());
    const QJsonObject reply = source.fetch();
    QVERIFY(!dialogAccepts(reply));
    QCOMPARE(reply.contains(QStringLiteral("error")), hasError);
    // A failed check above returns early and skips this reset, which is why the tests also reset
    // at their start.
    QVERIFY(m_service->resetFaults());
}

ZORBIX_APP_TEST_MAIN(tst_DeviceListSource)
#include "tst_devicelistsource.moc"
