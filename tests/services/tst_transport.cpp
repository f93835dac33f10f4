// The program's HTTP transport (BoundedAccessManager) as a network sees it:
// connections kept and shared within limits, a request the server never had
// sent again when it closed a kept connection, the proxy found per address as
// the system says, its answer bounded, proxy credentials asked for once, and
// nothing the caller gave one server carried to another by a redirect.
#include "services/boundedaccessmanager.h"
#include "services/httpclient.h"
#include "services/replylimit.h"
#include "services/servicetls.h"
#include "support/standin.h"
#include "support/testenvironment.h"
#include "support/testproxy.h"

#include "imagestandin.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSet>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <memory>
#include <utility>
#include <vector>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;
using ZorbixTest::TestProxy;

namespace {

// Waits for every reply (at most a minute).
void waitForAll(const std::vector<QNetworkReply *> &replies)
{
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.begin(), replies.end(),
                                         [](QNetworkReply *r) { return r->isFinished(); }),
                             60000);
}

QNetworkReply *finished(QNetworkReply *reply)
{
    waitForAll({ reply });
    return reply;
}

// The connections the stand-in saw requests of path on.
QSet<int> connectionsOf(StandIn &service, const QString &path)
{
    QSet<int> connections;
    for (const QJsonValue &entry : service.requestLog())
        if (entry[QStringLiteral("path")].toString() == path)
            connections.insert(entry[QStringLiteral("connection")].toInt());
    return connections;
}

// Sets the proxy variables for a test and clears them after it.
class ProxyEnvironment
{
public:
    ProxyEnvironment(const QByteArray &name, const QString &value) { set(name, value); }
    ~ProxyEnvironment()
    {
        for (const QByteArray &name : m_names)
            qunsetenv(name.constData());
    }
    void set(const QByteArray &name, const QString &value)
    {
        qputenv(name.constData(), value.toUtf8());
        m_names.append(name);
    }

private:
    QList<QByteArray> m_names;
};

// The fields a redirected request is sent with, as the stand-in logs them.
const QStringList kFields { "user-agent", "accept", "token", "authorization", "x-client" };

// An https server of its own that keeps its connections and answers every
// request whole, so that a test can close a kept connection at the moment it
// chooses.
class KeepingServer : public QTcpServer
{
public:
    explicit KeepingServer(const TestCertificates &certificates)
        : m_certificate(certificates.leaf())
    {
        QFile key(certificates.leafKeyFile());
        if (key.open(QIODevice::ReadOnly))
            m_key = QSslKey(key.readAll(), QSsl::Ec);
    }

    QString url() const { return QStringLiteral("https://127.0.0.1:%1/save").arg(serverPort()); }
    // Requests read whole so far.
    int requestsRead() const { return m_read; }
    // Closes every connection now, reading nothing more of it.
    void closeAll()
    {
        for (const QPointer<QSslSocket> &socket : qAsConst(m_sockets))
            if (socket)
                socket->abort();
    }
    // The next request is read whole and its connection closed unanswered.
    void closeAfterNextRequest() { m_closeAfterNext = true; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        m_sockets.append(socket);
        auto *received = new QByteArray;
        connect(socket, &QObject::destroyed, [received] { delete received; });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            const int headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = received->left(headEnd).toLower();
            const int at = head.indexOf("content-length:");
            const int length = at < 0
                ? 0
                : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (received->size() < headEnd + 4 + length)
                return;
            received->clear();
            ++m_read;
            if (m_closeAfterNext) {
                m_closeAfterNext = false;
                socket->abort();
                return;
            }
            const QByteArray body = "{\"code\":1,\"read\":" + QByteArray::number(m_read) + '}';
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<QPointer<QSslSocket>> m_sockets;
    int m_read = 0;
    bool m_closeAfterNext = false;
};

QByteArray pngOf(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class tst_Transport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keepsConnectionsOpen();
    void keptConnectionIsCheckedForEveryRequest();
    void postOnClosingKeptConnection_data();
    void postOnClosingKeptConnection();
    void proxyPerAddress_data();
    void proxyPerAddress();
    void proxyCredentials_data();
    void proxyCredentials();
    void proxyAnswerBounded_data();
    void proxyAnswerBounded();
    void redirectToAnotherServer_data();
    void redirectToAnotherServer();

private:
    QNetworkRequest request(const QString &url) const;

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
    std::unique_ptr<StandIn> m_other;
    std::unique_ptr<StandIn> m_unpinned; // trusted by the CA, its key pinned nowhere
    QSslConfiguration m_tls;
};

void tst_Transport::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    m_other = std::make_unique<StandIn>(m_certificates,
                                        StandIn::Options { StandIn::Leaf::First, false });
    m_unpinned = std::make_unique<StandIn>(m_certificates,
                                           StandIn::Options { StandIn::Leaf::Second, false });
    for (StandIn *service : { m_service.get(), m_other.get(), m_unpinned.get() })
        QVERIFY2(service->start(), qPrintable(service->errorString()));
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setCaCertificates({ m_certificates.ca() });
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

void tst_Transport::init()
{
    for (StandIn *service : { m_service.get(), m_other.get() }) {
        QVERIFY(service->resetFaults());
        service->clearRequestLog();
    }
}

QNetworkRequest tst_Transport::request(const QString &url) const
{
    QNetworkRequest request { QUrl(url) };
    request.setSslConfiguration(m_tls);
    return request;
}

void tst_Transport::keepsConnectionsOpen()
{
    BoundedAccessManager manager;
    const QString path = QStringLiteral("/api/common/getLayout");
    // One after the other: the first request's connection serves the next.
    for (int i = 0; i < 200; ++i) {
        QNetworkReply *reply = finished(manager.get(request(m_service->url(path))));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll())["code"].toInt(), 1);
        delete reply;
    }
    QVERIFY2(connectionsOf(*m_service, path).size() <= 2,
             qPrintable(QString::number(connectionsOf(*m_service, path).size())));

    // Many at once: six connections at most, every request answered.
    m_service->clearRequestLog();
    manager.clearConnectionCache();
    std::vector<QNetworkReply *> replies;
    for (int i = 0; i < 60; ++i)
        replies.push_back(manager.get(request(m_service->url(path))));
    waitForAll(replies);
    for (QNetworkReply *reply : replies) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll())["code"].toInt(), 1);
    }
    qDeleteAll(replies);
    const QSet<int> connections = connectionsOf(*m_service, path);
    QCOMPARE(m_service->requestLog().size(), 60);
    QVERIFY2(connections.size() <= 6, qPrintable(QString::number(connections.size())));
}

void tst_Transport::keptConnectionIsCheckedForEveryRequest()
{
    // A request that checks no pin leaves its connection open to a server whose
    // key is not the service's; a request with the token takes that connection
    // (same server, same TLS setting) and must still be refused before it is sent.
    m_unpinned->clearRequestLog();
    installServiceCaCertificates();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration(); // as HttpClient's
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    BoundedAccessManager manager;
    const QString url = m_unpinned->url(QStringLiteral("/api/common/getLayout"));
    QNetworkRequest plain { QUrl(url) };
    plain.setSslConfiguration(tls);
    delete finished(manager.get(plain));

    bool done = false;
    QString error;
    HttpClient(url)
        .addHeader(QStringLiteral("token"), QStringLiteral("login-token"))
        .onSuccess([&](const QString &) { done = true; })
        .onFail([&](const QString &text, int) {
            done = true;
            error = text;
        })
        .get();
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    QCOMPARE(error, QStringLiteral("SSL Pinning rejected: 127.0.0.1"));

    // The refused request had taken the kept connection, and closed it.
    delete finished(manager.get(plain));
    const QJsonArray log = m_unpinned->requestLog();
    QCOMPARE(log.size(), 2);
    QVERIFY(log[0][QStringLiteral("connection")] != log[1][QStringLiteral("connection")]);
}

void tst_Transport::postOnClosingKeptConnection_data()
{
    QTest::addColumn<bool>("serverReadIt"); // the server read the request before it closed
    QTest::addColumn<int>("error");

    // The close races with the request: the server never had it, so it goes again.
    QTest::newRow("closed as the request leaves") << false << int(QNetworkReply::NoError);
    // The server may have acted on it: it is not sent twice.
    QTest::newRow("closed once the request was read")
        << true << int(QNetworkReply::RemoteHostClosedError);
}

void tst_Transport::postOnClosingKeptConnection()
{
    QFETCH(bool, serverReadIt);
    QFETCH(int, error);

    KeepingServer server(m_certificates);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    BoundedAccessManager manager;
    QNetworkReply *first = finished(manager.post(request(server.url()), QByteArray("{\"n\":1}")));
    QCOMPARE(first->error(), QNetworkReply::NoError);
    delete first;

    // The second takes the first one's connection.
    QNetworkReply *second = manager.post(request(server.url()), QByteArray("{\"n\":2}"));
    if (serverReadIt) {
        server.closeAfterNextRequest();
    } else {
        // Comes as the kept connection is taken, before a byte of the request
        // is written: the server closes it just then (and only that one).
        connect(second, &QNetworkReply::encrypted, &server, [&server, once = true]() mutable {
            if (std::exchange(once, false))
                server.closeAll();
        });
    }
    finished(second);
    QCOMPARE(int(second->error()), error);
    // Each request read once, whichever way it ended.
    QCOMPARE(server.requestsRead(), 2);
    if (!serverReadIt)
        QCOMPARE(QJsonDocument::fromJson(second->readAll())["read"].toInt(), 2);
    delete second;
}

void tst_Transport::proxyPerAddress_data()
{
    QTest::addColumn<QByteArray>("variable"); // the proxy variable set to the test proxy
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<QString>("address"); // "%1": the service's port
    QTest::addColumn<bool>("imageService"); // a plain http request to the image stand-in
    QTest::addColumn<QString>("proxySaw"); // "%1": the service's port; empty: nothing
    QTest::addColumn<int>("error");

    const QString api = QStringLiteral("https://service.zorbix.test:%1/api/common/getLayout");
    QTest::newRow("https through https_proxy")
        << QByteArray("https_proxy") << QString() << api << false
        << "CONNECT service.zorbix.test:%1 HTTP/1.1" << int(QNetworkReply::NoError);
    QTest::newRow("https_proxy is not for http")
        << QByteArray("https_proxy") << QString()
        << QStringLiteral("http://images.zorbix.test:%1/backend/api/v1/image/rembg") << true
        << QString() << int(QNetworkReply::HostNotFoundError);
    QTest::newRow("no_proxy goes direct")
        << QByteArray("https_proxy") << QStringLiteral("localhost,.zorbix.test") << api << false
        << QString() << int(QNetworkReply::HostNotFoundError);
    // As the README says of its form.
    QTest::newRow("no_proxy: a lone * is no wildcard")
        << QByteArray("https_proxy") << QStringLiteral("*") << api << false
        << "CONNECT service.zorbix.test:%1 HTTP/1.1" << int(QNetworkReply::NoError);
    QTest::newRow("no_proxy: names compared as written")
        << QByteArray("https_proxy") << QStringLiteral(".ZORBIX.TEST") << api << false
        << "CONNECT service.zorbix.test:%1 HTTP/1.1" << int(QNetworkReply::NoError);
    QTest::newRow("all_proxy is not read") << QByteArray("all_proxy") << QString() << api << false
                                           << QString() << int(QNetworkReply::HostNotFoundError);
    QTest::newRow("the local machine goes direct")
        << QByteArray("https_proxy") << QString()
        << QStringLiteral("https://127.0.0.1:%1/api/common/getLayout") << false << QString()
        << int(QNetworkReply::NoError);
    QTest::newRow("plain http forwarded")
        << QByteArray("http_proxy") << QString()
        << QStringLiteral("http://images.zorbix.test:%1/backend/api/v1/image/rembg") << true
        << "POST http://images.zorbix.test:%1/backend/api/v1/image/rembg HTTP/1.1"
        << int(QNetworkReply::NoError);
}

void tst_Transport::proxyPerAddress()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, noProxy);
    QFETCH(QString, address);
    QFETCH(bool, imageService);
    QFETCH(QString, proxySaw);
    QFETCH(int, error);

    TestProxy proxy;
    QVERIFY(proxy.listen());
    ProxyEnvironment environment(variable, proxy.url());
    if (!noProxy.isEmpty())
        environment.set("no_proxy", noProxy);
    BoundedAccessManager manager;
    QNetworkReply *reply = nullptr;
    ImageStandin images;
    quint16 port = m_service->port();
    if (imageService) {
        images.setExpectedToken("image-token");
        QVERIFY(images.listen());
        port = images.port();
        QNetworkRequest post = request(address.arg(port));
        post.setRawHeader("Authorization", "image-token");
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"image\"; filename=\"a.png\""));
        part.setBody(pngOf(8));
        form->append(part);
        reply = manager.post(post, form);
        form->setParent(reply);
    } else {
        reply = manager.get(request(address.arg(port)));
    }
    finished(reply);
    QCOMPARE(int(reply->error()), error);
    if (error == QNetworkReply::NoError)
        QVERIFY(!reply->readAll().isEmpty());
    QCOMPARE(proxy.requests(),
             proxySaw.isEmpty() ? QStringList() : QStringList { proxySaw.arg(port) });
    delete reply;
}

void tst_Transport::proxyCredentials_data()
{
    QTest::addColumn<bool>("inAddress"); // the credentials are in the proxy variable
    QTest::addColumn<QString>("given"); // what the manager's signal is answered with
    QTest::addColumn<int>("asked"); // how often the signal came for two requests
    QTest::addColumn<int>("error"); // of each request

    QTest::newRow("in the proxy's address")
        << true << QString() << 0 << int(QNetworkReply::NoError);
    QTest::newRow("asked once, kept for the next connection")
        << false << QStringLiteral("operator:film-pass") << 1 << int(QNetworkReply::NoError);
    QTest::newRow("refused credentials fail the request")
        << false << QStringLiteral("operator:wrong") << 3
        << int(QNetworkReply::ProxyAuthenticationRequiredError);
    QTest::newRow("none given") << false << QString() << 2
                                << int(QNetworkReply::ProxyAuthenticationRequiredError);
}

void tst_Transport::proxyCredentials()
{
    QFETCH(bool, inAddress);
    QFETCH(QString, given);
    QFETCH(int, asked);
    QFETCH(int, error);

    TestProxy proxy;
    QVERIFY(proxy.listen());
    proxy.setCredentials("operator:film-pass");
    ProxyEnvironment environment(
        "https_proxy",
        inAddress ? QString(proxy.url())
                        .replace(QLatin1String("//"), QLatin1String("//operator:film-pass@"))
                  : proxy.url());
    BoundedAccessManager manager;
    int asks = 0;
    connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [&](const QNetworkProxy &, QAuthenticator *authenticator) {
                ++asks;
                if (!given.isEmpty()) {
                    authenticator->setUser(given.section(QLatin1Char(':'), 0, 0));
                    authenticator->setPassword(given.section(QLatin1Char(':'), 1));
                }
            });
    const QString url = QStringLiteral("https://service.zorbix.test:%1/api/common/getLayout")
                            .arg(m_service->port());
    for (int i = 0; i < 2; ++i) {
        // A new connection each time: the tunnel is asked for again.
        manager.clearConnectionCache();
        QNetworkReply *reply = finished(manager.get(request(url)));
        QCOMPARE(int(reply->error()), error);
        delete reply;
    }
    QCOMPARE(asks, asked);
}

void tst_Transport::proxyAnswerBounded_data()
{
    QTest::addColumn<int>("answer"); // TestProxy::ConnectAnswer
    QTest::addColumn<bool>("timedOut"); // ended by the time limits, else by the size limit

    QTest::newRow("one line without end") << int(TestProxy::ConnectAnswer::EndlessLine) << false;
    QTest::newRow("lines without end") << int(TestProxy::ConnectAnswer::EndlessLines) << false;
    QTest::newRow("dripped") << int(TestProxy::ConnectAnswer::Drip) << true;
}

void tst_Transport::proxyAnswerBounded()
{
    QFETCH(int, answer);
    QFETCH(bool, timedOut);

    TestProxy proxy;
    QVERIFY(proxy.listen());
    proxy.setConnectAnswer(TestProxy::ConnectAnswer(answer));
    ProxyEnvironment environment("https_proxy", proxy.url());
    // The request's own limits; a dripped answer is given up within short ones.
    std::unique_ptr<ReplyLimit::ScopedTimes> shortTimes;
    if (timedOut)
        shortTimes
            = std::make_unique<ReplyLimit::ScopedTimes>(ReplyLimit::Times { 3000, 1000, 1000 });
    BoundedAccessManager manager;
    QNetworkReply *reply
        = manager.get(request(QStringLiteral("https://service.zorbix.test:%1/api/common/getLayout")
                                  .arg(m_service->port())));
    ReplyLimit::watch(reply, ReplyLimit::Json);
    finished(reply);
    QVERIFY(reply->error() != QNetworkReply::NoError);
    QCOMPARE(ReplyLimit::timedOut(reply), timedOut);
    // What the proxy got rid of is the most the transport can have taken in.
    QVERIFY2(proxy.endlessBytesSent() < 100 * 1024 * 1024,
             qPrintable(QString::number(proxy.endlessBytesSent())));
    delete reply;
}

void tst_Transport::redirectToAnotherServer_data()
{
    QTest::addColumn<bool>("sameServer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("arrived"); // the caller's fields the target saw

    const QStringList all = kFields;
    QTest::newRow("same server keeps every field")
        << true << 302 << false << int(QNetworkReply::NoError) << all;
    QTest::newRow("another server gets only the plain fields")
        << false << 302 << false << int(QNetworkReply::NoError)
        << QStringList { "user-agent", "accept" };
    QTest::newRow("a moved POST fetches without them")
        << false << 302 << true << int(QNetworkReply::NoError)
        << QStringList { "user-agent", "accept" };
    QTest::newRow("a body never follows to another server")
        << false << 307 << true << int(QNetworkReply::InsecureRedirectError) << QStringList();
}

void tst_Transport::redirectToAnotherServer()
{
    QFETCH(bool, sameServer);
    QFETCH(int, status);
    QFETCH(bool, withBody);
    QFETCH(int, error);
    QFETCH(QStringList, arrived);

    StandIn &target = sameServer ? *m_service : *m_other;
    const QString targetPath = QStringLiteral("/api/common/getAdminParams");
    QVERIFY(m_service->setFault(QStringLiteral("common/getLayout"), QStringLiteral("redirect"), 0,
                                { { QStringLiteral("status"), status },
                                  { QStringLiteral("location"), target.url(targetPath) } }));
    BoundedAccessManager manager;
    QNetworkRequest sent = request(m_service->url(QStringLiteral("/api/common/getLayout")));
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::NoLessSafeRedirectPolicy);
    sent.setRawHeader("User-Agent", "zorbix-test");
    sent.setRawHeader("Accept", "application/json");
    sent.setRawHeader("token", "login-token");
    sent.setRawHeader("Authorization", "Bearer secret");
    sent.setRawHeader("X-Client", "7");
    sent.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = finished(
        withBody ? manager.post(sent, QByteArray("{\"password\":\"p\"}")) : manager.get(sent));
    QCOMPARE(int(reply->error()), error);
    delete reply;

    QJsonObject seen;
    for (const QJsonValue &entry : target.requestLog())
        if (entry[QStringLiteral("path")].toString() == targetPath)
            seen = entry[QStringLiteral("headers")].toObject();
    QStringList fields;
    for (const QString &name : kFields)
        if (seen.contains(name))
            fields.append(name);
    QCOMPARE(fields, arrived);
    if (!arrived.isEmpty())
        QCOMPARE(seen.value(QStringLiteral("user-agent")).toString(),
                 QStringLiteral("zorbix-test"));
}

ZORBIX_TEST_MAIN(tst_Transport)
#include "tst_transport.moc"
