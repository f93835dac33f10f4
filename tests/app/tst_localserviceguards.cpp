// The local services the first run starts, on a machine other people use:
// they take connections from the user running them alone, serve only the
// owner who holds the secret (or its token), keep uploads
// within a quota, refuse a request without its proof before its body, take
// no body larger than a request needs nor slower than a time limit, cap the
// connections, and a client that sends headers without end neither fills
// their memory nor keeps the owner waiting.
#include "platform/serviceconfig.h"
#include "services/httpclient.h"
#include "services/networkmanager.h"
#include "support/cputime.h"
#include "support/nestingstandin.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include "imagestandin.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

using ZorbixTest::NestingStandIn;
using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// Runs the event loop until done or the deadline; returns done.
bool waitFor(const bool &done, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return done;
}

QString signIn(NetworkManager &network, const QString &account, const QString &password)
{
    return network
        .syncPost(
            ServiceConfig::apiBase() + QStringLiteral("user/loginNewNNNN"),
            { { QStringLiteral("account"), account }, { QStringLiteral("password"), password } })
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("userinfo"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

// Signs in as the owner with the secret the service made in secretFile; empty on failure.
QString ownerToken(const QString &secretFile)
{
    QFile file(secretFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    NetworkManager network;
    return signIn(network, QString::fromLatin1(StandIn::kAccount),
                  QString::fromUtf8(file.readAll()).trimmed());
}

// The HTTP status of a GET, 0 when none came.
int statusOf(const QString &url)
{
    bool done = false;
    int status = 0;
    HttpClient(url)
        .onSuccess([&done, &status](const QString &) {
            done = true;
            status = 200;
        })
        .onFail([&done, &status](const QString &error, int) {
            done = true;
            status = error.contains(QLatin1String("Not Found")) ? 404 : -1;
        })
        .get();
    return waitFor(done) ? status : 0;
}

// Sends one request header of argv[2] bytes, 4 KiB per write, to the port in
// argv[1]; prints "sending" once connected, "closed" when the service closes
// the connection before the end.
const char kEndlessHeader[] = R"(
import socket, ssl, sys
context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
connection = context.wrap_socket(socket.create_connection(("127.0.0.1", int(sys.argv[1]))))
print("sending", flush=True)
connection.sendall(b"GET / HTTP/1.1\r\n")
line = b"X-Filler: " + b"a" * 1000 + b"\r\n"
block = line * 4
sent = 0
try:
    while sent < int(sys.argv[2]):
        connection.sendall(block)
        sent += len(block)
    print("sent", sent, flush=True)
except OSError:
    print("closed after", sent, flush=True)
)";

// Opens argv[2] idle connections (no TLS, nothing sent) to the port in argv[1]
// from 127.0.0.1 to 127.0.0.4 in turn, as the user argv[3] when that is not
// -1, prints "closed <n>" once n of them were closed by the service (all, or
// argv[4] seconds passed), and holds the rest until its input ends.
const char kIdleConnections[] = R"(
import os, select, socket, sys, time
port, count, uid, seconds = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
if uid >= 0:
    os.setgroups([])
    os.setgid(uid)
    os.setuid(uid)
held = []
for i in range(count):
    connection = socket.socket()
    connection.bind(("127.0.0.%d" % (1 + i % 4), 0))
    connection.connect(("127.0.0.1", port))
    held.append(connection)
still = set(held)
deadline = time.monotonic() + seconds
while still and time.monotonic() < deadline:
    ready, _, _ = select.select(list(still), [], [], 0.05)
    for connection in ready:
        try:
            ended = not connection.recv(65536)
        except OSError:
            ended = True
        if ended:
            still.discard(connection)
print("closed", count - len(still), flush=True)
sys.stdin.read()
)";

// A client of its own, trusting the test CA.
std::unique_ptr<QSslSocket> connectTo(const StandIn &service, const TestCertificates &certificates)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({ certificates.ca() });
    socket->setSslConfiguration(tls);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.port());
    return socket;
}

// What the service says to sent (all of it written at once), read until it
// closes the connection or the time is up; closed tells which.
QByteArray exchange(QAbstractSocket &socket, const QByteArray &sent, bool &closed,
                    int milliseconds = 30000)
{
    socket.write(sent);
    const QDeadlineTimer deadline(milliseconds);
    QByteArray received;
    // The event loop runs meanwhile: the service may be in this process.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(20);
        received += socket.readAll();
    }
    received += socket.readAll();
    closed = socket.state() != QAbstractSocket::ConnectedState;
    return received;
}

// A form whose first field is named name, and a file part announced after it.
QByteArray formStart(const QByteArray &name, const QByteArray &value)
{
    return "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value
        + "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.png\"\r\n\r\n";
}

} // namespace

class tst_LocalServiceGuards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheOwner();
    void uploadsWithinTheQuota();
    void headersBounded_data();
    void headersBounded();
    void endlessHeaderHoldsNobodyUp();
    void refusedBeforeTheBody_data();
    void refusedBeforeTheBody();
    void bodiesHaveATimeLimit();
    void connectionsCapped();
    void othersHoldNoPlaces_data();
    void othersHoldNoPlaces();

private:
    TestCertificates m_certificates;
    QTemporaryDir m_dir;
};

void tst_LocalServiceGuards::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    QVERIFY(m_dir.isValid());
}

void tst_LocalServiceGuards::onlyTheOwner()
{
    const QString secretFile = m_dir.filePath(QStringLiteral("secret"));
    StandIn service(m_certificates,
                    { StandIn::Leaf::First, true, { QStringLiteral("--secret"), secretFile } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    // Made at the first start, for the owner's eyes only.
    QFile file(secretFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString secret = QString::fromUtf8(file.readAll()).trimmed();
    QVERIFY(secret.size() >= 20);
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    NetworkManager network;
    const QString account = QString::fromLatin1(StandIn::kAccount);
    QVERIFY(signIn(network, account, QString::fromLatin1(StandIn::kPassword)).isEmpty());
    QVERIFY(signIn(network, QString::fromLatin1(StandIn::kOtherAccount),
                   QString::fromLatin1(StandIn::kOtherPassword))
                .isEmpty());
    QVERIFY(signIn(network, QString::fromLatin1(StandIn::kOtherAccount), QString()).isEmpty());
    const QString token = signIn(network, account, secret);
    QVERIFY(!token.isEmpty());

    // Without the token nothing is answered but what the sign-in needs.
    const auto code = [&](const QString &endpoint, const QString &withToken) {
        return network
            .syncPost(ServiceConfig::apiBase() + endpoint, { { QStringLiteral("cate"), "type" } },
                      { { QStringLiteral("token"), withToken } })
            .value(QStringLiteral("code"))
            .toInt(-1);
    };
    QCOMPARE(code(QStringLiteral("common/getAdminParams"), QString()), 1);
    for (const QString &endpoint :
         { QStringLiteral("template_new/category"), QStringLiteral("template_new/getNewLinesN"),
           QStringLiteral("template/myTemplateNew"), QStringLiteral("template/del") }) {
        QCOMPARE(code(endpoint, QString()), 0);
        QCOMPARE(code(endpoint, QStringLiteral("guessed")), 0);
    }
    QCOMPARE(code(QStringLiteral("template_new/category"), token), 1);

    // The owner's designs come only from the addresses the owner was given.
    const QJsonArray saved
        = network
              .syncPost(ServiceConfig::apiBase() + QStringLiteral("template/myTemplateNew"),
                        { { QStringLiteral("page"), 1 }, { QStringLiteral("limit"), 10 } },
                        { { QStringLiteral("token"), token } })
              .value(QStringLiteral("data"))
              .toObject()
              .value(QStringLiteral("data"))
              .toArray();
    QVERIFY(!saved.isEmpty());
    const QUrl given(saved.first()[QStringLiteral("turl")].toString());
    QCOMPARE(statusOf(given.toString()), 200);
    const QString key = given.path().section(QLatin1Char('/'), 3);
    QVERIFY(key.startsWith(QLatin1String("ruredovasave/")));
    QCOMPARE(statusOf(service.url(QStringLiteral("/storage/") + key)), 404);
    // The branding picture the login page shows needs no sign-in.
    QCOMPARE(statusOf(service.url(QStringLiteral("/branding/homeicon.png"))), 200);

    // A changed password is the secret from then on, kept where the next start reads it.
    const QString changed = QStringLiteral("changed-by-the-owner");
    QCOMPARE(network
                 .syncPost(ServiceConfig::apiBase() + QStringLiteral("user/changepwd"),
                           { { QStringLiteral("oldpassword"), secret },
                             { QStringLiteral("newpassword"), changed },
                             { QStringLiteral("renewpassword"), changed } },
                           { { QStringLiteral("token"), token } })
                 .value(QStringLiteral("code"))
                 .toInt(),
             1);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), changed);
    QVERIFY(!signIn(network, account, changed).isEmpty());
}

void tst_LocalServiceGuards::uploadsWithinTheQuota()
{
    StandIn service(m_certificates,
                    { StandIn::Leaf::First, true, { QStringLiteral("--quota"), "3000" } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    QTemporaryDir files;
    QFile design(files.filePath(QStringLiteral("test.pdb")));
    QVERIFY(design.open(QIODevice::WriteOnly) && design.write(QByteArray(2000, 'x')) == 2000);
    design.close();

    const auto upload = [&](const QString &name) {
        bool done = false;
        QString error = QStringLiteral("none");
        HttpClient(ServiceConfig::formUploadUrl())
            .onSuccess([&](const QString &) {
                done = true;
                error.clear();
            })
            .onFail([&](const QString &text, int) {
                done = true;
                error = text;
            })
            .uploadSavePair(name, ServiceConfig::designBucket(), QStringLiteral("ruredovasave/"),
                            files.path());
        return waitFor(done) ? error : QStringLiteral("no outcome");
    };
    QCOMPARE(upload(QStringLiteral("first.pdb")), QString());
    // Replacing an object counts its new size only.
    QCOMPARE(upload(QStringLiteral("first.pdb")), QString());
    const QString refused = upload(QStringLiteral("second.pdb"));
    QVERIFY2(refused.contains(QLatin1String("Forbidden")), qPrintable(refused));
}

void tst_LocalServiceGuards::headersBounded_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer"); // the start of what comes back before the close

    QTest::newRow("header past its limit")
        << "GET /api/common/getLayout HTTP/1.1\r\n" + QByteArray("X-A: b\r\n").repeated(10000)
        << QByteArray("HTTP/1.1 431 ");
    QTest::newRow("header never finished")
        << QByteArray("GET /api/common/getLayout HTTP/1.1\r\nX-A: b\r\n") << QByteArray();
}

void tst_LocalServiceGuards::headersBounded()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);

    StandIn service(m_certificates,
                    { StandIn::Leaf::First, false, { QStringLiteral("--header-time"), "800" } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const auto socket = connectTo(service, m_certificates);
    QVERIFY(socket->waitForEncrypted(30000));
    socket->write(sent);
    const QDeadlineTimer deadline(30000);
    QByteArray received;
    while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket->waitForReadyRead(100);
        received += socket->readAll();
    }
    received += socket->readAll();
    QVERIFY2(socket->state() != QAbstractSocket::ConnectedState, "the connection stays open");
    QVERIFY2(received.startsWith(answer), received.left(80).constData());
}

void tst_LocalServiceGuards::endlessHeaderHoldsNobodyUp()
{
    // A header of up to 16 MB is taken here, so that reading one costs what
    // looking at each of its bytes once costs (a second or two of CPU): looked
    // at again on every read, it took the service minutes and locked the owner out.
    StandIn service(m_certificates,
                    { StandIn::Leaf::First,
                      true,
                      { QStringLiteral("--header-limit"), QString::number(16 << 20),
                        QStringLiteral("--header-time"), "600000" } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const qint64 cpuBefore = ZorbixTest::processCpuMs(service.processId());
    // Another process, so that its sending costs this one nothing.
    QProcess hostile;
    hostile.start(QStringLiteral("python3"),
                  { QStringLiteral("-c"), QString::fromLatin1(kEndlessHeader),
                    QString::number(service.port()), QString::number(64 << 20) });
    QVERIFY(hostile.waitForStarted(30000));
    QVERIFY2(hostile.waitForReadyRead(30000), // "sending" once connected
             hostile.readAllStandardError().constData());

    // The owner is answered while it comes.
    NetworkManager network;
    network.setSyncTimeout(120000);
    const QJsonObject reply
        = network.syncPost(ServiceConfig::apiBase() + QStringLiteral("common/getLayout"), {});
    QCOMPARE(reply.value(QStringLiteral("code")).toInt(), 1);

    // Past its limit the header is refused and the connection closed.
    QVERIFY(hostile.state() == QProcess::NotRunning || hostile.waitForFinished(600000));
    const QByteArray said = hostile.readAllStandardOutput();
    QVERIFY2(said.contains("closed"), said.constData());
    const qint64 spent = ZorbixTest::processCpuMs(service.processId()) - cpuBefore;
    QVERIFY2(spent < 10000,
             qPrintable(QStringLiteral("%1 ms of CPU for 16 MB of header").arg(spent)));
}

void tst_LocalServiceGuards::refusedBeforeTheBody_data()
{
    QTest::addColumn<bool>("imageService"); // else the online service's stand-in
    QTest::addColumn<QByteArray>("sent"); // "{token}": the owner's login token
    QTest::addColumn<QByteArray>("answer"); // the start of the answer
    QTest::addColumn<QByteArray>("says"); // a part of the answer

    // Each announces 64 MiB and sends none of it, or only its form's first field.
    const QByteArray big = "Content-Length: 67108864\r\n";
    const QByteArray form = "Content-Type: multipart/form-data; boundary=b\r\n";
    QTest::newRow("request without a token")
        << false << "POST /api/template/saveNew HTTP/1.1\r\nHost: x\r\n" + big + "\r\n"
        << QByteArray("HTTP/1.1 200 ") << QByteArray("Please log in again");
    QTest::newRow("request with a guessed token")
        << false
        << "POST /api/user/index HTTP/1.1\r\nHost: x\r\ntoken: 0123456789abcdef\r\n" + big + "\r\n"
        << QByteArray("HTTP/1.1 200 ") << QByteArray("Please log in again");
    QTest::newRow("upload signature without a token")
        << false << "POST /getkpxtoken/?r=hz HTTP/1.1\r\nHost: x\r\n" + big + "\r\n"
        << QByteArray("HTTP/1.1 401 ") << QByteArray("invalid token");
    QTest::newRow("signed upload without a signature")
        << false << "POST /oss/hz/ HTTP/1.1\r\nHost: x\r\n" + form + big + "\r\n"
        << QByteArray("HTTP/1.1 403 ") << QByteArray("AccessDenied");
    QTest::newRow("form upload with a forged token")
        << false
        << "POST /upload/form HTTP/1.1\r\nHost: x\r\n" + form + big + "\r\n"
            + formStart("token", "key:forged:policy")
        << QByteArray("HTTP/1.1 401 ") << QByteArray("bad token");
    QTest::newRow("owner's request larger than it needs")
        << false
        << "POST /api/template/saveNew HTTP/1.1\r\nHost: x\r\ntoken: {token}\r\n" + big + "\r\n"
        << QByteArray("HTTP/1.1 413 ") << QByteArray();
    QTest::newRow("a body on a read")
        << false << "GET /branding/homeicon.png HTTP/1.1\r\nHost: x\r\n" + big + "\r\n"
        << QByteArray("HTTP/1.1 413 ") << QByteArray();
    QTest::newRow("image service: wrong token")
        << true
        << "POST /backend/api/v1/image/rembg HTTP/1.1\r\nHost: x\r\nAuthorization: guessed\r\n"
            + form + big + "\r\n"
        << QByteArray("HTTP/1.1 401 ") << QByteArray();
    QTest::newRow("image service: larger than a picture")
        << true
        << "POST /backend/api/v1/image/rembg HTTP/1.1\r\nHost: x\r\nAuthorization: "
           "owner-token\r\n"
            + form + "Content-Length: 67108865\r\n\r\n"
        << QByteArray("HTTP/1.1 413 ") << QByteArray();
}

void tst_LocalServiceGuards::refusedBeforeTheBody()
{
    QFETCH(bool, imageService);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, says);

    bool closed = false;
    QByteArray received;
    if (imageService) {
        ImageStandin images;
        images.setExpectedToken("owner-token");
        QVERIFY(images.listen());
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), images.port());
        QVERIFY(socket.waitForConnected(30000));
        received = exchange(socket, sent, closed);
    } else {
        const QString secretFile = m_dir.filePath(QStringLiteral("secret"));
        StandIn service(m_certificates,
                        { StandIn::Leaf::First, true, { QStringLiteral("--secret"), secretFile } });
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        const QString token = ownerToken(secretFile);
        QVERIFY(!token.isEmpty());
        const auto socket = connectTo(service, m_certificates);
        QVERIFY(socket->waitForEncrypted(30000));
        received = exchange(*socket, QByteArray(sent).replace("{token}", token.toUtf8()), closed);
    }
    // Answered at once, from the header alone, and the connection ends.
    QVERIFY2(received.startsWith(answer), received.left(80).constData());
    QVERIFY2(received.contains(says), received.constData());
    QVERIFY2(closed, "the connection waits for the body");
}

void tst_LocalServiceGuards::bodiesHaveATimeLimit()
{
    // Even the owner's request ends when its body stops coming.
    const QString secretFile = m_dir.filePath(QStringLiteral("secret"));
    StandIn service(
        m_certificates,
        { StandIn::Leaf::First,
          true,
          { QStringLiteral("--secret"), secretFile, QStringLiteral("--header-time"), "800" } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QString token = ownerToken(secretFile);
    QVERIFY(!token.isEmpty());
    const auto socket = connectTo(service, m_certificates);
    QVERIFY(socket->waitForEncrypted(30000));
    bool closed = false;
    exchange(*socket,
             "POST /api/template/saveNew HTTP/1.1\r\nHost: x\r\ntoken: " + token.toUtf8()
                 + "\r\nContent-Length: 1000\r\n\r\n{\"type\": 2,",
             closed);
    QVERIFY2(closed, "a body that stops coming holds its connection for good");
}

void tst_LocalServiceGuards::connectionsCapped()
{
    StandIn service(m_certificates,
                    { StandIn::Leaf::First, true, { QStringLiteral("--max-per-peer"), "3" } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    std::vector<std::unique_ptr<QSslSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(connectTo(service, m_certificates));
        QVERIFY(held.back()->waitForEncrypted(30000));
    }
    // One more from the same address is closed at once; a place set free serves again.
    const auto refused = connectTo(service, m_certificates);
    QVERIFY(!refused->waitForEncrypted(30000));
    held.front()->disconnectFromHost();
    if (held.front()->state() != QAbstractSocket::UnconnectedState)
        QVERIFY(held.front()->waitForDisconnected(30000));
    // The service frees the place once it has seen the close; until then a
    // try is refused at once. Each try opens a connection, so the tries are
    // counted here rather than in QTRY_VERIFY, which evaluates its
    // condition once more after it held.
    bool servedAgain = false;
    QElapsedTimer waited;
    waited.start();
    while (!servedAgain && waited.elapsed() < 60000) {
        const auto next = connectTo(service, m_certificates);
        servedAgain = next->waitForEncrypted(5000);
        if (!servedAgain)
            QTest::qWait(50);
    }
    QVERIFY2(servedAgain, "a place set free is not served again");
}

void tst_LocalServiceGuards::othersHoldNoPlaces_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("online service") << QStringLiteral("online");
    QTest::newRow("image service") << QStringLiteral("image");
    QTest::newRow("nesting service") << QStringLiteral("nesting");
}

void tst_LocalServiceGuards::othersHoldNoPlaces()
{
    QFETCH(QString, service);

    // Another user: a helper that drops to a user id of its own when this runs
    // as root; otherwise this user, with the service told its owner is another.
    const bool root = ::geteuid() == 0;
    const QString foreignUid = root ? QStringLiteral("65534") : QStringLiteral("-1");
    const QString ownerSeam = QString::number(::geteuid() + 1);
    std::unique_ptr<StandIn> online;
    std::unique_ptr<ImageStandin> images;
    std::unique_ptr<NestingStandIn> nesting;
    quint16 port = 0;
    if (service == QLatin1String("online")) {
        // Fewer places than the other user's connections, as the image service has.
        QStringList arguments { QStringLiteral("--max-connections"), QStringLiteral("32"),
                                QStringLiteral("--max-per-peer"), QStringLiteral("16") };
        if (!root)
            arguments << QStringLiteral("--owner-uid") << ownerSeam;
        online = std::make_unique<StandIn>(
            m_certificates, StandIn::Options { StandIn::Leaf::First, false, arguments });
        QVERIFY2(online->start(), qPrintable(online->errorString()));
        port = online->port();
    } else if (service == QLatin1String("image")) {
        images = std::make_unique<ImageStandin>();
        if (!root)
            images->setOwner(PeerOwner(uid_t(ownerSeam.toUInt())));
        QVERIFY(images->listen());
        port = images->port();
    } else {
        nesting = std::make_unique<NestingStandIn>(
            root ? QStringList() : QStringList { QStringLiteral("--owner-uid"), ownerSeam });
        QVERIFY(nesting->started());
        port = quint16(nesting->port().toUInt());
    }

    // More idle connections than the service has places, from several
    // addresses; fewer than wait to be accepted at a time, so that none waits
    // for the system to let it in.
    QProcess other;
    other.start(QStringLiteral("python3"),
                { QStringLiteral("-c"), QString::fromLatin1(kIdleConnections),
                  QString::number(port), QStringLiteral("40"), foreignUid, QStringLiteral("10") });
    QVERIFY(other.waitForStarted(30000));
    QByteArray said;
    const QDeadlineTimer deadline(60000);
    // The event loop runs meanwhile: the image service is in this process.
    while (!said.contains('\n') && other.state() == QProcess::Running && !deadline.hasExpired()) {
        QTest::qWait(20);
        said += other.readAllStandardOutput();
    }
    said += other.readAllStandardOutput();
    QVERIFY2(said.startsWith("closed "), (said + other.readAllStandardError()).constData());
    QCOMPARE(said.trimmed(), QByteArray("closed 40"));
    if (!root) {
        other.closeWriteChannel();
        other.waitForFinished(30000);
        QSKIP("Only root can make another user: the owner's part needs one");
    }

    // The owner is served while the other user's connections would hold every place.
    for (int i = 0; i < 8; ++i) {
        QByteArray answer;
        bool closed = false;
        if (nesting) {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            QVERIFY(socket.waitForConnected(30000));
            QVERIFY(socket.waitForReadyRead(30000));
            answer = socket.readAll();
            QVERIFY2(answer.contains("ready"), answer.constData());
            continue;
        }
        const QByteArray request = "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        if (online) {
            const auto socket = connectTo(*online, m_certificates);
            QVERIFY2(socket->waitForEncrypted(30000), qPrintable(socket->errorString()));
            answer = exchange(*socket, request, closed);
        } else {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            QVERIFY(socket.waitForConnected(30000));
            answer = exchange(socket, request, closed);
        }
        QVERIFY2(answer.startsWith("HTTP/1.1 404 "), answer.left(80).constData());
    }
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(30000));
}

ZORBIX_TEST_MAIN(tst_LocalServiceGuards)
#include "tst_localserviceguards.moc"
