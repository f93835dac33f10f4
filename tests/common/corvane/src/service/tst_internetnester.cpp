#include "support/nestingstandin.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include "common/corvane/src/service/onlinenester.h"
#include "common/corvane/src/service/onlinenesterjob.h"
#include "common/corvane/src/service/symrequest.h"
#include "common/corvane/src/service/tcprequestimpl.h"

#include <QSettings>
#include <QWidget>

#include <thread>

using ZorbixTest::NestingStandIn;
using ZorbixTest::ScriptedPrompt;

namespace {

QSettings personalStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("personal"),
                     QString());
}

const QStringList account { "--account", "op7@cut.example:pw",  "--token",
                            "TKN",       "--job-ms-per-second", "1" };

QString server(const NestingStandIn &standIn)
{
    return QStringLiteral("127.0.0.1:") + QString::fromLatin1(standIn.port());
}

// The messages the stand-in received from position `from` on that are nesting commands.
QList<QByteArray> commands(NestingStandIn &standIn, int from = 0)
{
    QList<QByteArray> found;
    const QList<QByteArray> messages = standIn.messages();
    for (int i = from; i < messages.size(); ++i) {
        if (messages.at(i).contains("/nesting/"))
            found.append(messages.at(i));
    }
    return found;
}

const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\">"
                     "<rect id=\"p1\" x=\"10\" y=\"20\" width=\"30\" height=\"5\"/></svg>");

} // namespace

class tst_InternetNester : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void connectServer_data();
    void connectServer();
    void badHeartbeatFailsTheConnect_data();
    void badHeartbeatFailsTheConnect();
    void unaskedFrameIsNoReply();
    void lateFrameShiftsNoReply();
    void commandTexts();
    void replies();
    void jobErrors();
    void withoutToken();
    void failuresNeverThrow();
};

void tst_InternetNester::unaskedFrameIsNoReply()
{
    // The service sends a second frame after its answer to the heartbeat; read as the answer
    // to the login, it became the token.
    NestingStandIn standIn(QStringList(account) << "--extra-frame"
                                                << "_ssn:///\"stale\"");
    QVERIFY(standIn.started());
    ScriptedPrompt prompt;
    InternetNester nester;
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", server(standIn)), QByteArray());
    QCOMPARE(nester.token(), QStringLiteral("TKN"));
    QVERIFY(prompt.messages.isEmpty());
}

void tst_InternetNester::lateFrameShiftsNoReply()
{
    // After its answer to the heartbeat the service sends a frame nobody asked for, and another
    // one later, while the client waits for the (slow) answer to its login. Taken on the same
    // connection, the late one was the login's answer and the login's answer the next one's.
    NestingStandIn standIn(QStringList(account) << "--extra-frame"
                                                << "_ssn:///\"stale\""
                                                << "--late-frame"
                                                << "_ssn:///\"late\""
                                                << "--late-frame-ms"
                                                << "300"
                                                << "--delay-ms"
                                                << "700");
    QVERIFY(standIn.started());
    ScriptedPrompt prompt;
    InternetNester nester;
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", server(standIn)), QByteArray());
    QCOMPARE(nester.token(), QStringLiteral("TKN"));
    QCOMPARE(nester.listJobs("138"), QByteArray("[]"));
    QVERIFY(prompt.messages.isEmpty());
}

void tst_InternetNester::init()
{
    ZorbixTest::resetSettings();
    QSettings store = personalStore();
    store.clear();
    store.sync();
    qunsetenv("ZORBIX_SERVICE_CONFIG");
}

void tst_InternetNester::connectServer_data()
{
    QTest::addColumn<QString>("serverText"); // "PORT" stands for the stand-in's port
    QTest::addColumn<QString>("stored"); // "share/server111"
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("loggedIn");

    QTest::newRow("host and port") << "127.0.0.1:PORT" << QString() << QByteArray() << true;
    QTest::newRow("empty") << QString() << "127.0.0.1:PORT" << QByteArray("Server cannot be empty!")
                           << false;
    QTest::newRow("no colon: the stored server") << "127.0.0.1"
                                                 << "127.0.0.1:PORT" << QByteArray() << true;
    QTest::newRow("two colons: the stored server") << "a:b:c"
                                                   << "127.0.0.1:PORT" << QByteArray() << true;
    // A malformed stored address throws inside; nothing escapes, no token.
    QTest::newRow("malformed stored address") << "127.0.0.1"
                                              << "x:y:z" << QByteArray() << false;
}

void tst_InternetNester::connectServer()
{
    QFETCH(QString, serverText);
    QFETCH(QString, stored);
    QFETCH(QByteArray, result);
    QFETCH(bool, loggedIn);

    NestingStandIn standIn(account);
    QVERIFY(standIn.started());
    const QString port = QString::fromLatin1(standIn.port());
    if (!stored.isEmpty())
        personalStore().setValue("share/server111", QString(stored).replace("PORT", port));

    ScriptedPrompt prompt;
    InternetNester nester;
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", serverText.replace("PORT", port)),
             result);
    QCOMPARE(nester.token(), loggedIn ? QStringLiteral("TKN") : QString());
    if (loggedIn) {
        QCOMPARE(nester.userName(), QStringLiteral("op7@cut.example"));
        QVERIFY(standIn.messages().last().startsWith("crv://@7/login?"));
    }
}

void tst_InternetNester::badHeartbeatFailsTheConnect_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("never answered") << "silent";
    QTest::newRow("connection dropped") << "close";
    QTest::newRow("refused") << "error";
    QTest::newRow("something else") << "_ssn:///\"busy\"";
}

void tst_InternetNester::badHeartbeatFailsTheConnect()
{
    QFETCH(QString, mode);
    QSettings().setValue("network/retry_cout", 2);
    NestingStandIn standIn(QStringList(account) << "--heartbeat" << mode);
    QVERIFY(standIn.started());
    ScriptedPrompt prompt;
    QWidget window;
    InternetNester nester(&window);
    auto *transport = qobject_cast<Corvane::TcpRequestImpl *>(nester.symRequest()->requestImpl());
    QVERIFY(transport);
    transport->setOperationDeadline(std::chrono::milliseconds(300));

    const QByteArray result = nester.connectServer("7", "op7@cut.example", "pw", server(standIn));
    QVERIFY2(result.startsWith("_err://crv/heartbeat: "), result.constData());
    QVERIFY(!nester.symRequest()->isConnected());
    QVERIFY(nester.token().isEmpty());
    // Every attempt was a fresh connection whose probe failed; nothing else was sent.
    QCOMPARE(standIn.messagesWith("echo?").size(), 2);
    QVERIFY(standIn.messagesWith("/login?").isEmpty());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1);
    const QString expected = " The nesting service at " + server(standIn)
        + " accepted the connection but did not answer. Try again later, or check the nesting "
          "server setting.";
    QCOMPARE(prompt.messages.first().text, expected);
    QCOMPARE(nester.lastErr(), expected);
}

void tst_InternetNester::commandTexts()
{
    NestingStandIn standIn(account);
    QVERIFY(standIn.started());
    InternetNester nester;
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", server(standIn)), QByteArray());

    const QByteArray data = svg.toBase64();
    const QByteArray id = nester.createJob("Sm9i:138", data, 180);
    QCOMPARE(id, QByteArray("job-1"));
    nester.listJobs("138");
    nester.moveJob("job-1", -1);
    nester.pickupJobEx("job-1");
    nester.pickupJob("job-1");
    // Quotes and backslashes in values are escaped, so they stay inside the value.
    nester.cancelJob("a\"b\\, jobid: \"x");

    const QByteArray head("crv://TKN@7/nesting/");
    QCOMPARE(
        commands(standIn),
        (QList<QByteArray> {
            head + "create?{job_name: \"Sm9i:138\", marker_data: \"" + data + "\", job_time:180, }",
            head + "list?{user_name: \"138\", }",
            head + "move?{move_step: -1, jobid: \"job-1\", }",
            head + "pickupex?{jobid: \"job-1\", }",
            head + "pickup?{jobid: \"job-1\", }",
            head + "cancel?{jobid: \"a\\\"b\\\\, jobid: \\\"x\", }",
        }));
}

void tst_InternetNester::replies()
{
    NestingStandIn standIn(account + QStringList { "--chunk", "64" });
    QVERIFY(standIn.started());
    InternetNester nester;
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", server(standIn)), QByteArray());

    // create: the id without the head and its quotes.
    const QString jobName = encodeJobName(QStringLiteral("Door::Left"), QStringLiteral("138"));
    QCOMPARE(nester.createJob(jobName, svg.toBase64(), 1), QByteArray("job-1"));
    QCOMPARE(nester.createJob(jobName, svg.toBase64(), 1), QByteArray("job-2"));

    // list: the payload without its 8-byte head, joined from several pieces.
    const QByteArray list = nester.listJobs("138");
    QVERIFY2(list.startsWith("[{"), list.constData());
    const QList<OnlineNesterJob> jobs = parseJobList(list);
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(0).jobId, QStringLiteral("job-1"));
    QCOMPARE(jobs.at(0).name, QStringLiteral("Door"));
    QCOMPARE(jobs.at(0).subName, QStringLiteral("Left"));
    QCOMPARE(jobs.at(0).user, QStringLiteral("138"));
    QCOMPARE(nester.listJobs("nobody"), QByteArray("[]"));

    // move and cancel: unchanged, head included.
    QCOMPARE(nester.moveJob("job-2", 0), QByteArray("_ssn:///\"ok\""));
    QCOMPARE(nester.cancelJob("job-1"), QByteArray("_ssn:///\"ok\""));

    // pickup: escaped line breaks come back as CR LF; the text decodes to the result.
    for (const bool final : { false, true }) {
        const QByteArray payload = final ? nester.pickupJob("job-2") : nester.pickupJobEx("job-2");
        QVERIFY(payload.contains("\r\n"));
        QVERIFY(!payload.contains('\\'));
        QVERIFY(!payload.contains('"'));
        const QByteArray arranged = decodeUrlBase64(payload);
        QVERIFY2(arranged.contains("id=\"p1\""), arranged.constData());
        QVERIFY(arranged.contains("transform=\"matrix("));
    }
    // The final pickup removed the job; a failed command gives nothing.
    QCOMPARE(nester.pickupJob("job-2"), QByteArray());
    QCOMPARE(nester.listJobs("138"), QByteArray("[]"));
}

void tst_InternetNester::jobErrors()
{
    NestingStandIn standIn(account + QStringList { "--job-error", "7:Piece exceeds the sheet" });
    QVERIFY(standIn.started());
    InternetNester nester;
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", server(standIn)), QByteArray());
    QCOMPARE(nester.createJob("Sm9i:138", svg.toBase64(), 60), QByteArray("job-1"));
    const QList<OnlineNesterJob> jobs = parseJobList(nester.listJobs("138"));
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.first().errorCode, 7);
    QCOMPARE(jobs.first().errorMsg, QStringLiteral("Piece exceeds the sheet"));
    QCOMPARE(jobs.first().completePercent, QStringLiteral("0"));
}

void tst_InternetNester::withoutToken()
{
    NestingStandIn standIn(account);
    QVERIFY(standIn.started());
    ScriptedPrompt prompt;
    QWidget window;
    InternetNester nester(&window);
    // Refused login: the failure was reported, the connection itself worked.
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "wrong", server(standIn)), QByteArray());
    QCOMPARE(nester.token(), QString());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1);
    const int sent = standIn.messages().size();

    QCOMPARE(nester.createJob("Sm9i:138", svg.toBase64(), 60), QByteArray());
    QCOMPARE(nester.listJobs("138"), QByteArray());
    QCOMPARE(nester.moveJob("job-1", 1), QByteArray());
    QCOMPARE(nester.pickupJob("job-1"), QByteArray());
    QCOMPARE(nester.pickupJobEx("job-1"), QByteArray());
    QCOMPARE(standIn.messages().size(), sent);

    // Cancel goes out without a token.
    nester.cancelJob("job-1");
    QCOMPARE(commands(standIn, sent),
             QList<QByteArray> { "crv://@7/nesting/cancel?{jobid: \"job-1\", }" });
}

void tst_InternetNester::failuresNeverThrow()
{
    NestingStandIn standIn(account);
    QVERIFY(standIn.started());
    ScriptedPrompt prompt;
    QWidget window;
    InternetNester nester(&window);
    QCOMPARE(nester.connectServer("7", "op7@cut.example", "pw", server(standIn)), QByteArray());

    // A failure reply: reported in a box on the main thread, result empty.
    const auto refused = nester.sendCommand("crv://", "nesting/unknown", "{}");
    QCOMPARE(refused, qMakePair(QByteArray(), false));
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1);
    QVERIFY(prompt.messages.last().text.contains("unknown command"));

    // Off the main thread: logged only.
    QPair<QByteArray, bool> offThread { "unset", true };
    std::thread worker([&] { offThread = nester.sendCommand("crv://", "nesting/unknown", "{}"); });
    worker.join();
    QCOMPARE(offThread, qMakePair(QByteArray(), false));
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1);

    // A malformed stored server throws inside connect; the command road catches it.
    personalStore().setValue("share/server111", "x:y:z");
    QPair<QByteArray, bool> thrown { "unset", true };
    std::thread again([&] { thrown = nester.sendCommand("crv://", "nesting/cancel", "{}"); });
    again.join();
    QCOMPARE(thrown, qMakePair(QByteArray(), false));
}

ZORBIX_TEST_MAIN(tst_InternetNester)
#include "tst_internetnester.moc"
