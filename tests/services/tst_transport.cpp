// The program's HTTP transport (BoundedAccessManager) as a network sees it:
// connections kept and shared within limits, the proxy found per address as
// the system says, proxy credentials asked for once, and nothing the caller
// gave one server carried to another by a redirect.
#include "services/boundedaccessmanager.h"
#include "services/httpclient.h"
#include "services/servicetls.h"
#include "support/standin.h"
#include "support/testenvironment.h"
#include "support/testproxy.h"

#include "imagestandin.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSet>

#include <memory>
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
    void proxyPerAddress_data();
    void proxyPerAddress();
    void proxyCredentials_data();
    void proxyCredentials();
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
    QTest::newRow("the local machine goes direct")
        << QByteArray("all_proxy") << QString()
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
