#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include "common/corvane/src/service/abstractservice.h"
#include "common/corvane/src/service/serviceerrors.h"
#include "common/corvane/src/service/symrequest.h"
#include "common/corvane/src/service/tcprequestimpl.h"

#include "support/nestingstandin.h"

#include <QSettings>
#include <QTcpServer>
#include <QWidget>

#include <thread>

using ZorbixTest::ScriptedPrompt;
using StandIn = ZorbixTest::NestingStandIn;

namespace {

const QByteArray mark("_err://crv/");

QSettings personalStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("personal"),
                     QString());
}

// A heartbeat-style message of exactly `size` bytes; the stand-in echoes its text.
QByteArray echoMessage(int size)
{
    const QByteArray head("_ssn:///echo?\"");
    QByteArray fill;
    for (int i = 0; fill.size() < size - head.size() - 1; ++i)
        fill.append(char('a' + i % 26));
    return head + fill + '"';
}

// A port on 127.0.0.1 where nothing listens.
QByteArray closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return QByteArray::number(server.serverPort());
}

QByteArray echoReply(const QByteArray &message)
{
    return "_ssn:///" + message.mid(13);
}

} // namespace

class tst_AbstractService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void packMessage();
    void sendBufferSize_data();
    void sendBufferSize();
    void pieces_data();
    void pieces();
    void liveConnectionProbed();
    void loginAndLogout();
    void loginRefused();
    void serverAddressChoice_data();
    void serverAddressChoice();
    void noServerConfigured();
    void retryCount_data();
    void retryCount();
    void stalledGreetingSaidOnce();
    void malformedAddress_data();
    void malformedAddress();
    void faults_data();
    void faults();
    void endlessReplyBounded_data();
    void endlessReplyBounded();
    void reportError_data();
    void reportError();
    void reportErrorOffMainThread();
};

void tst_AbstractService::init()
{
    ZorbixTest::resetSettings();
    QSettings store = personalStore();
    store.clear();
    store.sync();
    qunsetenv("ZORBIX_SERVICE_CONFIG");
}

void tst_AbstractService::packMessage()
{
    QCOMPARE(::packMessage("hello"), QByteArray("\0\0\0\5hello", 9));
    QCOMPARE(::packMessage(QByteArray()), QByteArray(4, '\0'));
    QCOMPARE(::packMessage(QByteArray(0x10203, 'x')).left(4), QByteArray("\0\1\2\3", 4));
}

void tst_AbstractService::sendBufferSize_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("used");

    QTest::newRow("absent") << QVariant() << 10485760;
    QTest::newRow("zero") << QVariant(0) << 10485760;
    QTest::newRow("negative") << QVariant(-5) << 10485760;
    QTest::newRow("set") << QVariant(64) << 64;
}

void tst_AbstractService::sendBufferSize()
{
    QFETCH(QVariant, stored);
    QFETCH(int, used);
    if (stored.isValid())
        personalStore().setValue("http/send_buffer_size", stored);

    AbstractService service;
    QCOMPARE(service.sendBufferSize(), used);
    QCOMPARE(personalStore().value("http/send_buffer_size").toInt(),
             stored.isValid() ? stored.toInt() : 10485760);
}

void tst_AbstractService::pieces_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("chunk");

    QTest::newRow("buffer size: one frame") << 32 << 32 << 4096;
    QTest::newRow("one byte more: two frames") << 33 << 32 << 4096;
    QTest::newRow("long reply joined") << 100 << 4096 << 16;
    QTest::newRow("long message, long reply") << 100 << 32 << 16;
}

void tst_AbstractService::pieces()
{
    QFETCH(int, size);
    QFETCH(int, buffer);
    QFETCH(int, chunk);

    StandIn standIn({ "--chunk", QString::number(chunk) });
    QVERIFY(standIn.started());
    AbstractService service;
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    const int before = standIn.frames().size();

    const QByteArray message = echoMessage(size);
    QCOMPARE(message.size(), size);
    QCOMPARE(service.transact(message, buffer), echoReply(message));

    // Pieces are cut from the end; all but the head carry the piece mark.
    QList<QByteArray> expected;
    int end = size;
    while (end > buffer) {
        expected.append("_ssn:///xparam?" + message.mid(end - buffer, buffer));
        end -= buffer;
    }
    expected.append(message.left(end));
    // The head is sent again for every further piece of a long reply.
    const int replyPieces = (echoReply(message).size() + chunk - 1) / chunk;
    for (int i = 1; i < replyPieces; ++i)
        expected.append(message.left(end));
    QCOMPARE(standIn.frames().mid(before), expected);
    QCOMPARE(standIn.messages().last(), message);
}

void tst_AbstractService::liveConnectionProbed()
{
    // This stand-in drops the connection instead of answering a request.
    StandIn standIn({ "--close-after-request" });
    QVERIFY(standIn.started());
    AbstractService service;
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    const QByteArray probe("_ssn:///echo?\"heartbeat\"");
    QCOMPARE(standIn.messages(), (QList<QByteArray> { probe, probe }));

    QVERIFY(service.request("crv://", "logout", QByteArray()).startsWith(mark));
    // The dead connection fails its probe and is replaced on the next attempt.
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    QVERIFY(service.symRequest()->isConnected());
    // Only the fresh connection's probe arrives; the dead one went nowhere.
    QCOMPARE(standIn.messages().mid(3), (QList<QByteArray> { probe }));
}

void tst_AbstractService::loginAndLogout()
{
    StandIn standIn({ "--account", "u:p", "--token", "abc" });
    QVERIFY(standIn.started());
    AbstractService service;
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());

    QCOMPARE(service.login("u", "p", QString()), QByteArray("_ssn:///\"abc\""));
    QCOMPARE(service.token(), QStringLiteral("abc"));
    QCOMPARE(standIn.messages().last(),
             QByteArray("crv:///login?{password:\"p\",shr_name:\"\",username:\"u\",}"));

    // A held token makes login a no-op: nothing is sent.
    const int sent = standIn.messages().size();
    QCOMPARE(service.login("u", "p", QString()), QByteArray());
    QCOMPARE(standIn.messages().size(), sent);

    // A bare "_ssn:///" reply carries nothing.
    QCOMPARE(service.logout(), QByteArray());
    QCOMPARE(standIn.messages().last(), QByteArray("crv://abc/logout?"));
    QVERIFY(service.token().isEmpty());

    // The domain follows the token in every request text.
    QCOMPARE(service.login("u", "p", "7"), QByteArray("_ssn:///\"abc\""));
    QCOMPARE(standIn.messages().last(),
             QByteArray("crv://@7/login?{password:\"p\",shr_name:\"7\",username:\"u\",}"));
    service.logout();
    QCOMPARE(standIn.messages().last(), QByteArray("crv://abc@7/logout?"));
}

void tst_AbstractService::loginRefused()
{
    StandIn standIn({ "--account", "u:p" });
    QVERIFY(standIn.started());
    AbstractService service;
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    QCOMPARE(service.login("u", "wrong", QString()), QByteArray());
    QVERIFY(service.token().isEmpty());
    QCOMPARE(service.lastErr(), QStringLiteral(" Invalid user or password"));
}

void tst_AbstractService::serverAddressChoice_data()
{
    QTest::addColumn<bool>("viaServer111");
    QTest::addColumn<bool>("viaConfig");

    QTest::newRow("share/server111 wins over host and port") << true << false;
    QTest::newRow("service configuration when no host") << false << true;
}

void tst_AbstractService::serverAddressChoice()
{
    QFETCH(bool, viaServer111);
    QFETCH(bool, viaConfig);

    StandIn standIn;
    QVERIFY(standIn.started());
    const QString address = "127.0.0.1:" + QString::fromLatin1(standIn.port());
    QTemporaryDir dir;
    if (viaServer111)
        personalStore().setValue("share/server111", address);
    if (viaConfig) {
        const QString path = dir.filePath("services.ini");
        QSettings config(path, QSettings::IniFormat);
        config.setValue("NestingServer", address);
        config.sync();
        qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(path));
    }

    AbstractService service;
    const QByteArray otherPort = closedPort();
    QCOMPARE(service.connect(viaServer111 ? "127.0.0.1" : "", otherPort.constData()), QByteArray());
    QCOMPARE(QByteArray(service.host()), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(service.port()), standIn.port());
}

void tst_AbstractService::noServerConfigured()
{
    ScriptedPrompt prompt;
    QWidget window;
    AbstractService service(&window);
    const QByteArray reply = service.connect("", "");
    QVERIFY2(reply.startsWith(mark), reply.constData());
    QVERIFY(!service.lastErr().isEmpty());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1);
}

void tst_AbstractService::retryCount_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("attempts");

    QTest::newRow("default") << QVariant() << 3;
    QTest::newRow("zero tries once") << QVariant(0) << 1;
    QTest::newRow("negative tries once") << QVariant(-2) << 1;
    QTest::newRow("two") << QVariant(2) << 2;
}

void tst_AbstractService::retryCount()
{
    QFETCH(QVariant, setting);
    QFETCH(int, attempts);
    if (setting.isValid())
        QSettings().setValue("network/retry_cout", setting);

    AbstractService service;
    const QByteArray port = closedPort();
    QElapsedTimer timer;
    timer.start();
    // A failure is never reported as a connection, whatever the count; it is said plainly.
    QCOMPARE(service.connect("127.0.0.1", port.constData()),
             mark + "connect: No nesting service is listening at 127.0.0.1:" + port + ".");
    // 100 ms follow every attempt, the last included.
    QVERIFY(timer.elapsed() >= 100 * attempts);
    QVERIFY(timer.elapsed() < 100 * (attempts + 1) + 2000);
}

// A service that accepts and never greets is said to do so after one connect deadline: a
// second attempt would wait it out again.
void tst_AbstractService::stalledGreetingSaidOnce()
{
    QSettings().setValue("network/retry_cout", 3);
    StandIn standIn({ "--silent-greeting" });
    QVERIFY(standIn.started());
    AbstractService service;
    auto *transport = qobject_cast<Corvane::TcpRequestImpl *>(service.symRequest()->requestImpl());
    QVERIFY(transport);
    transport->setConnectDeadline(std::chrono::milliseconds(400));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()),
             mark + "connect: The nesting service at 127.0.0.1:" + standIn.port()
                 + " accepted the connection but did not greet within 0.4 s.");
    // One attempt (400 ms and the 100 ms pause), not three.
    QVERIFY2(timer.elapsed() < 1300, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(service.lastErr(),
             QStringLiteral(" The nesting service at 127.0.0.1:%1 accepted the connection but did "
                            "not greet within 0.4 s.")
                 .arg(QString::fromLatin1(standIn.port())));
}

void tst_AbstractService::malformedAddress_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("server111");

    QTest::newRow("colon in host") << QByteArray("a:b") << QString();
    QTest::newRow("stored without port") << QByteArray("127.0.0.1") << QStringLiteral("nohost");
    QTest::newRow("stored with two colons") << QByteArray("127.0.0.1") << QStringLiteral("h:1:2");
}

void tst_AbstractService::malformedAddress()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, server111);
    if (!server111.isEmpty())
        personalStore().setValue("share/server111", server111);

    AbstractService service;
    try {
        service.connect(host.constData(), "9099");
        QFAIL("no exception");
    } catch (const AssertionError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid Operation"));
    }
    QVERIFY(!service.symRequest()->isConnected());
}

void tst_AbstractService::faults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("connectReply");
    QTest::addColumn<QByteArray>("requestReply"); // a prefix
    QTest::addColumn<bool>("connectedAfter");

    QTest::newRow("greeting error")
        << QStringList { "--greeting-error" } << QByteArray("_err://crv/busy: not ready")
        << QByteArray() << false;
    QTest::newRow("reply past the deadline")
        << QStringList { "--delay-ms", "1500" } << QByteArray()
        << mark + QByteArray("The nesting service did not answer in time.") << false;
    QTest::newRow("closed after the request")
        << QStringList { "--close-after-request" } << QByteArray() << mark << true;
    QTest::newRow("zero length") << QStringList { "--zero-length" } << QByteArray() << QByteArray()
                                 << true;
    QTest::newRow("oversize length")
        << QStringList { "--oversize-length" } << QByteArray()
        << QByteArray("_err://crv/Reply of 4294967295 bytes exceeds") << false;
    QTest::newRow("error reply") << QStringList { "--error-reply", "busy: try later" }
                                 << QByteArray() << QByteArray("_err://crv/busy: try later")
                                 << true;
}

void tst_AbstractService::faults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, connectReply);
    QFETCH(QByteArray, requestReply);
    QFETCH(bool, connectedAfter);

    QSettings().setValue("network/retry_cout", 1);
    StandIn standIn(arguments);
    QVERIFY(standIn.started());
    AbstractService service;
    auto *transport = qobject_cast<Corvane::TcpRequestImpl *>(service.symRequest()->requestImpl());
    QVERIFY(transport);
    transport->setOperationDeadline(std::chrono::milliseconds(300));

    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), connectReply);
    if (!connectReply.isEmpty()) {
        QVERIFY(!service.symRequest()->isConnected());
        QCOMPARE(service.lastErr(), QStringLiteral(" not ready"));
        return;
    }
    const QByteArray reply = service.request("crv://", "logout", QByteArray());
    if (requestReply.isEmpty())
        QCOMPARE(reply, QByteArray());
    else
        QVERIFY2(reply.startsWith(requestReply), reply.constData());
    // The stand-in closing shows only on the next read; a deadline or a refused reply
    // closes at once.
    if (!connectedAfter)
        QVERIFY(!service.symRequest()->isConnected());
}

void tst_AbstractService::endlessReplyBounded_data()
{
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<qint64>("maxReplyBytes");
    QTest::addColumn<int>("maxTimeMs");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("empty pieces: the time limit")
        << 0 << qint64(64 * 1024 * 1024) << 500
        << mark + QByteArray("The nesting service did not answer in time.");
    QTest::newRow("large pieces: the size limit")
        << 256 * 1024 << qint64(4 * 1024 * 1024) << 600000
        << QByteArray("_err://crv/Reply of more than 4194304 bytes exceeds the limit");
}

void tst_AbstractService::endlessReplyBounded()
{
    QFETCH(int, pieceBytes);
    QFETCH(qint64, maxReplyBytes);
    QFETCH(int, maxTimeMs);
    QFETCH(QByteArray, reply);

    // Every request is answered with continued pieces that never end.
    StandIn standIn({ "--endless-pieces", QString::number(pieceBytes) });
    QVERIFY(standIn.started());
    AbstractService service;
    service.setTransactLimits(maxReplyBytes, std::chrono::milliseconds(maxTimeMs));
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    QCOMPARE(service.request("crv://", "logout", QByteArray()), reply);
    // The rest of the endless reply is still on the way: that connection is given up.
    QVERIFY(!service.symRequest()->isConnected());
    QCOMPARE(service.connect("127.0.0.1", standIn.port().constData()), QByteArray());
    QVERIFY(service.symRequest()->isConnected());
}

void tst_AbstractService::reportError_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("window"); // 0 none, 1 top-level, 2 child widget
    QTest::addColumn<QString>("lastErr");
    QTest::addColumn<bool>("shown");

    QTest::newRow("prefix up to the colon removed")
        << QByteArray("_err://crv/word: message") << 1 << QStringLiteral(" message") << true;
    QTest::newRow("no colon: whole text")
        << QByteArray("_err://crv/no colon") << 1 << QStringLiteral("no colon") << true;
    QTest::newRow("only the first colon")
        << QByteArray("_ssn:///_err://crv/a:b:c") << 1 << QStringLiteral("b:c") << true;
    QTest::newRow("marks alone: nothing")
        << QByteArray("_err://crv/_ssn:///") << 1 << QString() << false;
    QTest::newRow("empty: nothing") << QByteArray() << 1 << QString() << false;
    QTest::newRow("child window: kept, not shown")
        << QByteArray("_err://crv/word: message") << 2 << QStringLiteral(" message") << false;
    QTest::newRow("no window: kept, not shown")
        << QByteArray("_err://crv/word: message") << 0 << QStringLiteral(" message") << false;
}

void tst_AbstractService::reportError()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, window);
    QFETCH(QString, lastErr);
    QFETCH(bool, shown);

    ScriptedPrompt prompt;
    QWidget topLevel;
    QWidget *child = new QWidget(&topLevel);
    AbstractService service(window == 1 ? &topLevel : window == 2 ? child : nullptr);
    service.reportError(reply);
    QCOMPARE(service.lastErr(), lastErr);
    QCOMPARE(prompt.messages.size(), shown ? 1 : 0);
    if (shown) {
        QCOMPARE(prompt.messages.first().kind, ScriptedPrompt::Kind::Critical);
        QCOMPARE(prompt.messages.first().title, QStringLiteral("Network Error"));
        QCOMPARE(prompt.messages.first().text, lastErr);
    }
}

void tst_AbstractService::reportErrorOffMainThread()
{
    ScriptedPrompt prompt;
    QWidget window;
    AbstractService service(&window);
    QTest::ignoreMessage(QtDebugMsg, " message");
    std::thread worker([&service] { service.reportError("_err://crv/word: message"); });
    worker.join();
    QCOMPARE(service.lastErr(), QStringLiteral(" message"));
    QVERIFY(prompt.messages.isEmpty());
}

ZORBIX_TEST_MAIN(tst_AbstractService)
#include "tst_abstractservice.moc"
