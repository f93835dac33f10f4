#include "services/httpclient.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// What one request delivered to its callbacks.
struct Outcome
{
    int successes = 0;
    int failures = 0;
    QString text;
    QString error;
    // No QNetworkReply error has the value -1, so a code that was never delivered cannot pass for
    // an expected one.
    int code = -1;

    // The callbacks capture this, so the Outcome must stay where it is until the request has
    // ended. Call it before get() or post().
    void attach(HttpClient &client)
    {
        client
            .onSuccess([this](const QString &reply) {
                ++successes;
                text = reply;
            })
            .onFail([this](const QString &message, int errorCode) {
                ++failures;
                error = message;
                code = errorCode;
            });
    }
    bool done() const { return successes + failures > 0; }
};

} // namespace

class tst_HttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void getQuery_data();
    void getQuery();
    void postBodyIsFormEncodedInOrder();
    void laterHeaderReplacesEarlier();
    void replyKeepsLineEnds();
    void failures_data();
    void failures();
    void failureWithoutCallbackShowsBox();
    void callbacksArriveAfterBuilderIsGone();
    void tokenGoesOnlyToThePinnedService_data();
    void tokenGoesOnlyToThePinnedService();
    void limits_data();
    void limits();

private:
    // Gives the newest log entry, or an empty object if nothing arrived; the caller's comparisons
    // then fail on empty values.
    QJsonObject lastRequest();

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
    // Its certificate comes from the same CA as that of m_service, so only a check of the key
    // itself can tell the two apart.
    std::unique_ptr<StandIn> m_secondLeaf;
};

void tst_HttpClient::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    m_secondLeaf = std::make_unique<StandIn>(m_certificates,
                                             StandIn::Options { StandIn::Leaf::Second, false });
    QVERIFY2(m_secondLeaf->start(), qPrintable(m_secondLeaf->errorString()));
}

// Runs before each data row as well, so a fault set by one row does not reach the next.
void tst_HttpClient::init()
{
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
}

QJsonObject tst_HttpClient::lastRequest()
{
    const QJsonArray log = m_service->requestLog();
    return log.isEmpty() ? QJsonObject() : log.last().toObject();
}

void tst_HttpClient::getQuery_data()
{
    QTest::addColumn<QVariantList>("params"); // name, value, name, value, ...
    QTest::addColumn<QString>("target");

    QTest::newRow("no parameters, no question mark")
        << QVariantList() << "/api/common/getAdminParams";
    // "z" stands before "a" to show that parameters are not sorted. The space becomes %20, "&"
    // becomes %26 so that it cannot start a new parameter, "é" becomes its UTF-8 bytes C3 A9, and
    // the number 7 is sent as text.
    QTest::newRow("fully encoded, in order")
        << QVariantList { "z", "a b&c", "a", QStringLiteral("\u00e9"), "n", 7 }
        << "/api/common/getAdminParams?z=a%20b%26c&a=%C3%A9&n=7";
}

void tst_HttpClient::getQuery()
{
    QFETCH(QVariantList, params);
    QFETCH(QString, target);

    Outcome outcome;
    HttpClient client(m_service->apiBase() + QStringLiteral("common/getAdminParams"));
    // Takes the list two entries at a time as name and value. It is a flat list because a map
    // would sort the names and hide the order under test.
    for (int i = 0; i + 1 < params.size(); i += 2)
        client.addParam(params.at(i).toString(), params.at(i + 1));
    outcome.attach(client);
    client.get();
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);

    const QJsonObject request = lastRequest();
    QCOMPARE(request.value("method").toString(), QStringLiteral("GET"));
    // Compares the raw target; decoded parameters would look the same under a different encoding.
    QCOMPARE(request.value("target").toString(), target);
    // A GET has no body, so a content type would describe nothing.
    QVERIFY(!request.value("headers").toObject().contains("content-type"));
}

void tst_HttpClient::postBodyIsFormEncodedInOrder()
{
    Outcome outcome;
    HttpClient client(m_service->apiBase() + QStringLiteral("common/getAdminParams"));
    // Mixes single parameters with a map to show that the calls keep their order: "z" first, then
    // the map's "b" and "m", then "a". The "=" inside the first value has to become %3D.
    client.addParam(QStringLiteral("z"), QStringLiteral("a b&c=d"))
        .addParams(
            { { QStringLiteral("m"), 1 }, { QStringLiteral("b"), QStringLiteral("\u00fc") } })
        .addParam(QStringLiteral("a"), QStringLiteral("+/"));
    outcome.attach(client);
    client.post();
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);

    const QJsonObject request = lastRequest();
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("target").toString(), QStringLiteral("/api/common/getAdminParams"));
    QCOMPARE(request.value("headers").toObject().value("content-type").toString(),
             QStringLiteral("application/x-www-form-urlencoded"));
    // The map's entries follow in key order; "+" must not arrive as a space.
    QCOMPARE(request.value("body").toString(),
             QStringLiteral("z=a%20b%26c%3Dd&b=%C3%BC&m=1&a=%2B/"));
    // The service's own decoding must give the original value back. A bare "+" in a form body
    // stands for a space, which is why it travels as %2B.
    QCOMPARE(request.value("params").toObject().value("a").toString(), QStringLiteral("+/"));
}

void tst_HttpClient::laterHeaderReplacesEarlier()
{
    Outcome outcome;
    HttpClient client(m_service->apiBase() + QStringLiteral("common/getAdminParams"));
    client.addHeader(QStringLiteral("X-Trace"), QStringLiteral("first"))
        .addHeader(QStringLiteral("X-Trace"), QStringLiteral("second"));
    outcome.attach(client);
    client.get();
    QTRY_VERIFY(outcome.done());
    // Names in the log are in lower case. Had both values been sent, the result would not be
    // exactly "second".
    QCOMPARE(lastRequest().value("headers").toObject().value("x-trace").toString(),
             QStringLiteral("second"));
}

void tst_HttpClient::replyKeepsLineEnds()
{
    // A design's text: joining its lines would merge "20" and "30".
    const QString body = QStringLiteral("<path\nd=\"M 10 20\n30 40\"/>\r\n\u00e4\n");
    // The "raw" fault makes the service answer this path with the given status and text.
    QVERIFY(m_service->setFault(
        QStringLiteral("/storage/design.svg"), QStringLiteral("raw"), 0,
        { { QStringLiteral("status"), 200 }, { QStringLiteral("text"), body } }));
    Outcome outcome;
    HttpClient client(m_service->url(QStringLiteral("/storage/design.svg")));
    outcome.attach(client);
    client.get();
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);
    // The exact comparison covers the bare line feeds, the CR LF pair, the line end at the very
    // end and the letter outside ASCII.
    QCOMPARE(outcome.text, body);
}

// An empty faultMode leaves the service working. An empty error accepts any text, because the test
// only asks whether the message starts with it.
void tst_HttpClient::failures_data()
{
    QTest::addColumn<QString>("faultMode");
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error"); // start of the error text
    QTest::addColumn<int>("requestsSeen"); // -1: at least one

    QTest::newRow("500") << "500" << true << int(QNetworkReply::InternalServerError) << QString()
                         << 1;
    QTest::newRow("401") << "401" << true << int(QNetworkReply::AuthenticationRequiredError)
                         << QString() << 1;
    // Qt's transport may resend a request whose connection closed before any answer.
    QTest::newRow("dropped connection")
        << "drop" << true << int(QNetworkReply::RemoteHostClosedError) << QString() << -1;
    // The service would answer this path over HTTPS, so the failure must come from the client, and
    // no request may be logged.
    QTest::newRow("token over http is refused unsent")
        << QString() << false << int(QNetworkReply::ProtocolUnknownError)
        << "HTTP not allowed - use HTTPS" << 0;
}

void tst_HttpClient::failures()
{
    QFETCH(QString, faultMode);
    QFETCH(bool, https);
    QFETCH(int, code);
    QFETCH(QString, error);
    QFETCH(int, requestsSeen);

    const QString path = QStringLiteral("/api/user/index");
    if (!faultMode.isEmpty())
        QVERIFY(m_service->setFault(path, faultMode));
    QString url = m_service->url(path);
    // Only the scheme changes; host and port remain those of the running service.
    if (!https)
        url.replace(QStringLiteral("https://"), QStringLiteral("http://"));

    ScriptedPrompt prompt;
    Outcome outcome;
    HttpClient client(url);
    client.addHeader(QStringLiteral("token"), m_service->login());
    outcome.attach(client);
    // Emptied after login(), so the count at the end covers only what post() sends.
    m_service->clearRequestLog();
    client.post();
    QCOMPARE(outcome.failures, 0); // never from inside the call
    QTRY_VERIFY(outcome.done());
    QTest::qWait(50); // a second report would arrive now

    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.successes, 0);
    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
    // A failure that has a callback must not open a message box as well.
    QVERIFY(prompt.messages.isEmpty());
    if (requestsSeen < 0)
        QVERIFY(!m_service->requestLog().isEmpty());
    else
        QCOMPARE(m_service->requestLog().size(), requestsSeen);
}

// Without an onFail callback the failure goes to the user as a message box, which ScriptedPrompt
// records. The client is a temporary that is gone at the end of the statement, so the report
// cannot depend on it.
void tst_HttpClient::failureWithoutCallbackShowsBox()
{
    QVERIFY(m_service->setFault(QStringLiteral("common/getAdminParams"), QStringLiteral("500")));
    ScriptedPrompt prompt;
    bool succeeded = false;
    HttpClient(m_service->apiBase() + QStringLiteral("common/getAdminParams"))
        .addParam(QStringLiteral("admin_id"), 260)
        .onSuccess([&succeeded](const QString &) { succeeded = true; })
        .post();
    QTRY_COMPARE(prompt.messages.size(), 1);
    // One box is already there; the pause lets a second one show up.
    QTest::qWait(50);
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.first().title, QStringLiteral("Warning"));
    QCOMPARE(prompt.messages.first().text, QStringLiteral("Network Error"));
    QVERIFY(!succeeded);
}

// The inner block destroys the client while the request is still running. The string lives outside
// the block because the callback writes to it by reference later.
void tst_HttpClient::callbacksArriveAfterBuilderIsGone()
{
    QString received;
    {
        HttpClient client(m_service->apiBase() + QStringLiteral("user/index"));
        client.addHeader(QStringLiteral("token"), m_service->login())
            .onSuccess([&received](const QString &text) { received = text; })
            .post();
    }
    // Still empty here, so post() did not call back before returning.
    QVERIFY(received.isEmpty());
    QTRY_VERIFY(!received.isEmpty());
    QVERIFY2(received.contains(QStringLiteral("\"userinfo\"")), qPrintable(received));
}

void tst_HttpClient::tokenGoesOnlyToThePinnedService_data()
{
    QTest::addColumn<bool>("secondLeaf"); // a server of the same CA whose key is not pinned
    QTest::addColumn<QString>("redirectTo"); // "" for no redirect
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("pinned service") << false << QString() << true;
    QTest::newRow("same CA, key not pinned") << true << QString() << false;
    // %1 is replaced by the target's own host and port. The expected result is a failure even
    // though the new address is on the pinned service: a redirect is not followed at all.
    QTest::newRow("redirect on the service")
        << false << "https://%1/api/common/getAdminParams" << false;
    QTest::newRow("redirect to http") << false << "http://%1/api/common/getAdminParams" << false;
}

void tst_HttpClient::tokenGoesOnlyToThePinnedService()
{
    QFETCH(bool, secondLeaf);
    QFETCH(QString, redirectTo);
    QFETCH(bool, succeeds);

    StandIn *target = secondLeaf ? m_secondLeaf.get() : m_service.get();
    // The token comes from m_service in each row, also when the request goes to the other server.
    const QString token = m_service->login();
    if (!redirectTo.isEmpty())
        QVERIFY(target->setFault(
            QStringLiteral("/api/user/index"), QStringLiteral("redirect"), 0,
            { { QStringLiteral("location"), redirectTo.arg(target->origin().mid(8)) } }));
    target->clearRequestLog();
    ScriptedPrompt prompt;
    Outcome outcome;
    HttpClient client(target->apiBase() + QStringLiteral("user/index"));
    client.addHeader(QStringLiteral("token"), token);
    outcome.attach(client);
    client.post();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 15000);
    QCOMPARE(outcome.successes, succeeds ? 1 : 0);
    QCOMPARE(outcome.failures, succeeds ? 0 : 1);
    // With the unpinned key the connection has to fail before any request is sent, so the log
    // stays empty. In the other rows it holds the first request alone, which shows that the
    // redirect was not followed.
    const QJsonArray log = target->requestLog();
    // The token reached no other server and no other address.
    QCOMPARE(log.size(), secondLeaf ? 0 : 1);
    for (const QJsonValue &entry : log)
        QCOMPARE(entry[QStringLiteral("path")].toString(), QStringLiteral("/api/user/index"));
    // init() does not reset m_secondLeaf, so the server used is reset here.
    target->resetFaults();
}

void tst_HttpClient::limits_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("limit"); // 0: the default
    QTest::addColumn<int>("timeoutMs"); // 0: the default
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("code");

    // The reply never ends by itself, so the failure can only come from the size limit.
    QTest::newRow("endless reply, default limit")
        << "endless" << qint64(0) << 0 << "The reply is larger than expected"
        << int(QNetworkReply::OperationCanceledError);
    QTest::newRow("endless reply, own limit")
        << "endless" << qint64(100000) << 0 << "The reply is larger than expected"
        << int(QNetworkReply::OperationCanceledError);
    // The server stays silent, so the client's own timer, set to 700 ms, has to end the request.
    QTest::newRow("silent server")
        << "silence" << qint64(0) << 700 << "No answer from the server in time"
        << int(QNetworkReply::TimeoutError);
}

void tst_HttpClient::limits()
{
    QFETCH(QString, fault);
    QFETCH(qint64, limit);
    QFETCH(int, timeoutMs);
    QFETCH(QString, error);
    QFETCH(int, code);

    QVERIFY(m_service->setFault(QStringLiteral("common/getAdminParams"), fault));
    Outcome outcome;
    HttpClient client(m_service->apiBase() + QStringLiteral("common/getAdminParams"));
    // Zero skips the setter and so tests the built-in default; passing 0 on would test something
    // else.
    if (limit > 0)
        client.limitReply(limit);
    if (timeoutMs > 0)
        client.timeout(timeoutMs);
    outcome.attach(client);
    client.post();
    // Much longer than in the other tests, because with the default limit the client first has to
    // receive that much data.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 60000);
    QTest::qWait(50);
    // Ending the request early must give one report, not a second one when the connection closes
    // afterwards.
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.successes, 0);
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.code, code);
}

ZORBIX_TEST_MAIN(tst_HttpClient)
#include "tst_httpclient.moc"
