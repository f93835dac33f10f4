// The start-up probe reaches the service's host the way requests do: through
// the proxy the system names for its address, whose answer is read within
// bounds.
#include "platform/connectivityprobe.h"
#include "support/testenvironment.h"
#include "support/testproxy.h"

#include <QTcpServer>
#include <QThread>

using ZorbixTest::TestProxy;

class tst_ConnectivityProbe : public QObject
{
    Q_OBJECT

private slots:
    void throughTheProxy_data();
    void throughTheProxy();
};

void tst_ConnectivityProbe::throughTheProxy_data()
{
    QTest::addColumn<QByteArray>("variable"); // the proxy variable set to the test proxy
    QTest::addColumn<int>("answer"); // TestProxy::ConnectAnswer
    QTest::addColumn<bool>("answers");

    QTest::newRow("https_proxy for an https address")
        << QByteArray("https_proxy") << int(TestProxy::ConnectAnswer::Tunnel) << true;
    QTest::newRow("an answer without end")
        << QByteArray("http_proxy") << int(TestProxy::ConnectAnswer::EndlessLine) << false;
}

void tst_ConnectivityProbe::throughTheProxy()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, answer);
    QFETCH(bool, answers);

    // The host behind the proxy, which the proxy alone knows by its name.
    QTcpServer host;
    QVERIFY(host.listen(QHostAddress::LocalHost));
    // The probe waits without an event loop: the proxy runs on a thread of its own.
    QThread thread;
    thread.start();
    auto *proxy = new TestProxy;
    proxy->setConnectAnswer(TestProxy::ConnectAnswer(answer));
    proxy->moveToThread(&thread);
    bool listening = false;
    QMetaObject::invokeMethod(
        proxy, [&] { listening = proxy->listen(); }, Qt::BlockingQueuedConnection);
    QVERIFY(listening);
    qputenv(variable.constData(), proxy->url().toUtf8());

    const bool answered = SystemConnectivityProbe::hostAnswers(
        QStringLiteral("https://service.zorbix.test:%1/api/").arg(host.serverPort()), 5000);
    qunsetenv(variable.constData());
    QStringList asked;
    qint64 sent = 0;
    QMetaObject::invokeMethod(
        proxy,
        [&] {
            asked = proxy->requests();
            sent = proxy->endlessBytesSent();
            delete proxy;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    QCOMPARE(answered, answers);
    QCOMPARE(
        asked,
        QStringList {
            QStringLiteral("CONNECT service.zorbix.test:%1 HTTP/1.1").arg(host.serverPort()) });
    // An answer without end is given up after its first bytes.
    QVERIFY2(sent < 16 * 1024 * 1024, qPrintable(QString::number(sent)));
}

ZORBIX_TEST_MAIN(tst_ConnectivityProbe)
#include "tst_connectivityprobe.moc"
