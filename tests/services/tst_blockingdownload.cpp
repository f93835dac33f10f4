#include "services/blockingdownload.h"
#include "services/replylimit.h"
#include "support/standin.h"
#include "support/testenvironment.h"

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

class tst_BlockingDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();

private:
    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_BlockingDownload::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
}

void tst_BlockingDownload::outcomes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<double>("announce"); // with "endless": Content-Length claimed, -1 none
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("error"); // empty: the download succeeds

    QTest::newRow("within the limit") << QString() << -1.0 << ReplyLimit::Picture << QString();
    // A server that never stops sending ends at the limit, not at the clock.
    QTest::newRow("endless, no length")
        << "endless" << -1.0 << ReplyLimit::Picture << "The reply is larger than expected";
    QTest::newRow("endless, length past the limit")
        << "endless" << 1e12 << ReplyLimit::Design << "The reply is larger than expected";
    QTest::newRow("silent") << "silence" << -1.0 << ReplyLimit::Picture
                            << "Timed out after 1000 ms";
}

void tst_BlockingDownload::outcomes()
{
    QFETCH(QString, fault);
    QFETCH(double, announce);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, error);

    const QString path = QStringLiteral("/storage/album/picture.png");
    QVERIFY(m_service->resetFaults());
    QJsonObject order { { QStringLiteral("contentType"), QStringLiteral("image/png") } };
    if (announce >= 0)
        order.insert(QStringLiteral("announce"), announce);
    QVERIFY(m_service->setFault(
        path, fault.isEmpty() ? QStringLiteral("raw") : fault, 0,
        fault.isEmpty() ? QJsonObject { { QStringLiteral("text"), QStringLiteral("PNG") } }
                        : order));
    const int timeoutMs = fault == QLatin1String("silence") ? 1000 : 60000;
    const BlockingDownload download
        = BlockingDownload::get(m_service->url(path), maxBytes, timeoutMs);
    QCOMPARE(download.ok, error.isEmpty());
    QCOMPARE(download.errorText, error);
    if (error.isEmpty())
        QCOMPARE(download.body, QByteArray("PNG"));
    else
        QVERIFY(download.body.isEmpty());
}

ZORBIX_TEST_MAIN(tst_BlockingDownload)
#include "tst_blockingdownload.moc"
