// scripts/with-service.sh, through which scripts/run.sh starts the program:
// without a configured service it starts the local stand-in for the
// program and the local image service beside it, keeps the TLS key and the
// saved designs between runs and stops both when the program ends; a
// configured service is used as it is. A small shell script stands for the
// program: it reports the configuration it was given and its umask, notes a
// SIGTERM, and runs until the test lets it end.
#include "platform/serviceconfig.h"
#include "services/httpclient.h"
#include "services/networkmanager.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

namespace {

using ZorbixTest::StandIn;

const QString kSource = QStringLiteral(ZORBIX_SOURCE_DIR);

// Ends with 3 (4 after a SIGTERM), so that the script's own status shows
// whether it passed the program's on.
const char kFakeProgram[]
    = "#!/bin/sh\n"
      "trap 'echo TERM > \"$FAKE_OUT/signal\"; exit 4' TERM\n"
      "umask > \"$FAKE_OUT/umask\"\n"
      "printf '%s' \"${ZORBIX_SERVICE_CONFIG:-}\" > \"$FAKE_OUT/config.new\"\n"
      "printf '%s\\n' \"$@\" > \"$FAKE_OUT/arguments\"\n"
      "mv \"$FAKE_OUT/config.new\" \"$FAKE_OUT/config\"\n"
      "i=0\n"
      "while [ ! -e \"$FAKE_OUT/done\" ] && [ $i -lt 6000 ]; do\n"
      "  sleep 0.1; i=$((i + 1))\n"
      "done\n"
      "exit 3\n";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString localServiceFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ZORBIX/local-service");
}

// Sends a picture to the image server for background removal as the tracing
// dialog does; the HTTP status of the answer (0 without one) and its body.
QPair<int, QByteArray> removeBackground(const QString &server, const QByteArray &token)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1/backend/api/v1/image/rembg").arg(server)));
    request.setRawHeader("Authorization", token);
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"image\"; filename=\"picture.png\""));
    part.setBody(png);
    form->append(part);
    QNetworkReply *reply = network.post(request, form);
    form->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    delete reply;
    return { status, body };
}

QFile::Permissions permissionsOf(const QString &path)
{
    return QFileInfo(path).permissions();
}

// Answer of an HttpClient request: the body, or empty after a failure.
struct Answer
{
    bool done = false;
    bool ok = false;
    QString text;

    HttpClient &attach(HttpClient &client)
    {
        return client
            .onSuccess([this](const QString &reply) {
                done = ok = true;
                text = reply;
            })
            .onFail([this](const QString &, int) { done = true; });
    }
};

} // namespace

class tst_LocalService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRunReachesTheServiceAndKeepsDesigns();
    void signalEndsTheProgramBeforeTheServices();
    void configuredServiceStartsNothing_data();
    void configuredServiceStartsNothing();
    void imageServiceNeedsNoDisplay();

private:
    // The stand-in program in folder, with services.ini beside it.
    bool makeProgram(const QString &folder, const QByteArray &servicesIni);
    // Runs the script for the program of folder; the program reports into m_out.
    void startScript(QProcess &script, const QString &folder, const QStringList &arguments,
                     const QString &serviceConfig = QString());
    // The configuration the program was given, once it runs.
    bool waitForProgram(QString &config);
    void endProgram(QProcess &script);
    // Signs in with the demo account; the token, or empty.
    QString signIn(NetworkManager &network, const QString &password);
    QJsonArray savedDesigns(NetworkManager &network, const QString &token);

    QTemporaryDir m_dir;
    QString m_out;
    QByteArray m_shippedIni;
};

void tst_LocalService::initTestCase()
{
    // What the program is started with is the user's: it saves designs
    // others may read, while the service's keys stay private.
    ::umask(022);
    QVERIFY(m_dir.isValid());
    m_out = m_dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_out));
    m_shippedIni = readFile(kSource + QStringLiteral("/resources/services.ini"));
    QVERIFY(m_shippedIni.contains("ApiBase="));
}

bool tst_LocalService::makeProgram(const QString &folder, const QByteArray &servicesIni)
{
    const QString program = folder + QStringLiteral("/zorbix");
    return QDir().mkpath(folder) && writeFile(program, kFakeProgram)
        && QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner)
        && writeFile(folder + QStringLiteral("/services.ini"), servicesIni);
}

void tst_LocalService::startScript(QProcess &script, const QString &folder,
                                   const QStringList &arguments, const QString &serviceConfig)
{
    for (const char *name : { "config", "done", "signal", "umask" })
        QFile::remove(m_out + QLatin1Char('/') + QLatin1String(name));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_OUT"), m_out);
    environment.remove(QStringLiteral("ZORBIX_SERVICE_CONFIG"));
    if (!serviceConfig.isEmpty())
        environment.insert(QStringLiteral("ZORBIX_SERVICE_CONFIG"), serviceConfig);
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"),
                 QStringList { kSource + QStringLiteral("/scripts/with-service.sh"),
                               QStringLiteral(ZORBIX_STANDIN_PATH),
                               folder + QStringLiteral("/zorbix") }
                     + arguments);
}

bool tst_LocalService::waitForProgram(QString &config)
{
    const QString reported = m_out + QStringLiteral("/config");
    QDeadlineTimer deadline(120000);
    while (!QFile::exists(reported) && !deadline.hasExpired())
        QTest::qWait(100);
    config = QString::fromLocal8Bit(readFile(reported));
    return QFile::exists(reported);
}

void tst_LocalService::endProgram(QProcess &script)
{
    writeFile(m_out + QStringLiteral("/done"), QByteArray());
    script.waitForFinished(60000);
}

QString tst_LocalService::signIn(NetworkManager &network, const QString &password)
{
    const QJsonObject reply
        = network.syncPost(ServiceConfig::apiBase() + QStringLiteral("user/loginNewNNNN"),
                           { { QStringLiteral("account"), QString::fromLatin1(StandIn::kAccount) },
                             { QStringLiteral("password"), password } });
    return reply.value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("userinfo"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

QJsonArray tst_LocalService::savedDesigns(NetworkManager &network, const QString &token)
{
    return network
        .syncPost(ServiceConfig::apiBase() + QStringLiteral("template/myTemplateNew"),
                  { { QStringLiteral("page"), 1 }, { QStringLiteral("limit"), 100 } },
                  { { QStringLiteral("token"), token } })
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("data"))
        .toArray();
}

void tst_LocalService::firstRunReachesTheServiceAndKeepsDesigns()
{
    // As shipped: services.ini beside the program names no service.
    const QString folder = m_dir.filePath(QStringLiteral("shipped"));
    QVERIFY(makeProgram(folder, m_shippedIni));
    const QString name = QStringLiteral("Kept bonnet");
    const QByteArray design = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"80\" "
                              "height=\"40\"/></svg>\n";
    QByteArray pin;
    QString secret;

    for (int run = 1; run <= 2; ++run) {
        QProcess script;
        startScript(script, folder, { QStringLiteral("bonnet.svg") });
        QString config;
        QVERIFY2(waitForProgram(config),
                 qPrintable(QString::fromLocal8Bit(script.readAllStandardError())));
        QCOMPARE(config, localServiceFolder() + QStringLiteral("/services.ini"));
        QCOMPARE(readFile(m_out + QStringLiteral("/arguments")), QByteArray("bonnet.svg\n"));
        // The key and the CA the program trusts are made once and kept.
        const QByteArray pinNow = QSettings(config, QSettings::IniFormat)
                                      .value(QStringLiteral("PinnedKeys"))
                                      .toByteArray();
        QVERIFY(pinNow.startsWith("sha256/"));
        if (run == 2)
            QCOMPARE(pinNow, pin);
        pin = pinNow;

        qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(config));
        NetworkManager network; // pins and CA from the written configuration
        // The owner's secret, made at the first start and kept, is handed to
        // the program with the account; no published password signs in.
        const QString secretFile = localServiceFolder() + QStringLiteral("/tls/secret");
        const QString kept = QString::fromUtf8(readFile(secretFile)).trimmed();
        QVERIFY(kept.size() >= 20);
        QCOMPARE(
            QFileInfo(secretFile).permissions()
                & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
        if (run == 2)
            QCOMPARE(kept, secret);
        secret = kept;
        QCOMPARE(ServiceConfig::signInAccount(), QString::fromLatin1(StandIn::kAccount));
        QCOMPARE(ServiceConfig::signInPassword(), secret);
        QVERIFY(signIn(network, QString::fromLatin1(StandIn::kPassword)).isEmpty());
        const QString token = signIn(network, secret);
        QVERIFY2(!token.isEmpty(), "the owner could not sign in");
        // The script names the account and where its password is, not the password.
        const QString said = QString::fromLocal8Bit(script.readAllStandardOutput());
        QVERIFY2(said.contains(QString::fromLatin1(StandIn::kAccount)) && said.contains(secretFile)
                     && !said.contains(secret),
                 qPrintable(said));
        // The tests' request log and fault orders are not served.
        const QString log = QUrl(ServiceConfig::apiBase())
                                .resolved(QUrl(QStringLiteral("/_standin/log")))
                                .toString();
        QVERIFY(network.syncGet(log).contains(QStringLiteral("error")));

        // The image service beside it removes backgrounds for the signed-in
        // operator only, so that tracing works on a first run.
        const QString imageServer = QSettings(config, QSettings::IniFormat)
                                        .value(QStringLiteral("ImageServer"))
                                        .toString();
        QVERIFY2(imageServer.startsWith(QLatin1String("127.0.0.1:")), qPrintable(imageServer));
        const QPair<int, QByteArray> removed = removeBackground(imageServer, token.toUtf8());
        QCOMPARE(removed.first, 200);
        QVERIFY(!QImage::fromData(removed.second).isNull());
        QCOMPARE(removeBackground(imageServer, "not-a-login").first, 401);

        // The program keeps the user's umask; the service's files are private.
        QCOMPARE(readFile(m_out + QStringLiteral("/umask")).trimmed(), QByteArray("0022"));
        QCOMPARE(permissionsOf(config) & 0x0077, QFile::Permissions());
        QCOMPARE(permissionsOf(localServiceFolder() + QStringLiteral("/tls/leaf.key")) & 0x0077,
                 QFile::Permissions());

        if (run == 1) {
            // Saved as the program saves: the file and its picture, then the record.
            QTemporaryDir files;
            QVERIFY(writeFile(files.filePath(QStringLiteral("test.pdb")), design));
            QVERIFY(writeFile(files.filePath(QStringLiteral("test.png")), "png"));
            Answer uploads[2];
            const QString suffixes[2] = { QStringLiteral(".pdb"), QStringLiteral(".png") };
            for (int i = 0; i < 2; ++i) {
                HttpClient client(ServiceConfig::formUploadUrl());
                uploads[i].attach(client).uploadSavePair(
                    QStringLiteral("kept") + suffixes[i], ServiceConfig::designBucket(),
                    QStringLiteral("ruredovasave/"), files.path());
            }
            QTRY_VERIFY_WITH_TIMEOUT(uploads[0].done && uploads[1].done, 60000);
            QVERIFY(uploads[0].ok && uploads[1].ok);
            const QJsonObject saved = network.syncPost(
                ServiceConfig::apiBase() + QStringLiteral("template/saveNew"),
                { { QStringLiteral("type"), 2 },
                  { QStringLiteral("media_area"), 1 },
                  { QStringLiteral("name"), name },
                  { QStringLiteral("url"), QStringLiteral("/ruredovasave/kept.pdb") },
                  { QStringLiteral("image"), QStringLiteral("/ruredovasave/kept.png") } },
                { { QStringLiteral("token"), token } });
            QCOMPARE(saved.value(QStringLiteral("code")).toInt(), 1);
        }

        // The design saved in the first run is listed, and its file is the one uploaded.
        QJsonObject record;
        for (const QJsonValue &value : savedDesigns(network, token))
            if (value.toObject().value(QStringLiteral("name")).toString() == name)
                record = value.toObject();
        QVERIFY2(!record.isEmpty(),
                 qPrintable(QStringLiteral("run %1 lists no %2").arg(run).arg(name)));
        Answer file;
        HttpClient client(record.value(QStringLiteral("turl")).toString());
        file.attach(client).get();
        QTRY_VERIFY_WITH_TIMEOUT(file.done, 60000);
        QCOMPARE(file.text.toUtf8(), design);

        // The program's status is the script's, and the service ends with the program.
        endProgram(script);
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        QCOMPARE(script.exitCode(), 3);
        QVERIFY(signIn(network, secret).isEmpty());
    }
}

void tst_LocalService::signalEndsTheProgramBeforeTheServices()
{
    // A SIGTERM to the script (a logout, a system shutdown) reaches the
    // program, which ends as it ends on its own; then the services stop.
    const QString folder = m_dir.filePath(QStringLiteral("signalled"));
    QVERIFY(makeProgram(folder, m_shippedIni));
    QProcess script;
    startScript(script, folder, {});
    QString config;
    QVERIFY2(waitForProgram(config),
             qPrintable(QString::fromLocal8Bit(script.readAllStandardError())));
    const QString imageServer
        = QSettings(config, QSettings::IniFormat).value(QStringLiteral("ImageServer")).toString();

    script.terminate();
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(readFile(m_out + QStringLiteral("/signal")).trimmed(), QByteArray("TERM"));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 4);
    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(config));
    NetworkManager network;
    const QString secret
        = QString::fromUtf8(readFile(localServiceFolder() + QStringLiteral("/tls/secret")))
              .trimmed();
    QVERIFY(!secret.isEmpty());
    QVERIFY(signIn(network, secret).isEmpty());
    QCOMPARE(removeBackground(imageServer, "any").first, 0);
    writeFile(m_out + QStringLiteral("/done"), QByteArray());
}

void tst_LocalService::configuredServiceStartsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("--services FILE") << QStringLiteral("option") << 3;
    QTest::newRow("ZORBIX_SERVICE_CONFIG") << QStringLiteral("environment") << 3;
    QTest::newRow("filled services.ini beside the program") << QStringLiteral("beside") << 3;
    QTest::newRow("--services without a file") << QStringLiteral("missing") << 2;
}

void tst_LocalService::configuredServiceStartsNothing()
{
    QFETCH(QString, how);
    QFETCH(int, exitCode);

    QDir(localServiceFolder()).removeRecursively();
    const QString folder = m_dir.filePath(QStringLiteral("configured-") + how);
    const QByteArray filled = "ApiBase=https://service.example/api/\n";
    QVERIFY(makeProgram(folder, how == QLatin1String("beside") ? filled : m_shippedIni));
    const QString own = m_dir.filePath(QStringLiteral("own-services.ini"));
    QVERIFY(writeFile(own, filled));

    // The program ends as soon as it has reported.
    QProcess script;
    QStringList arguments { QStringLiteral("door.svg") };
    if (how == QLatin1String("option"))
        arguments = QStringList { QStringLiteral("--services"), own } + arguments;
    if (how == QLatin1String("missing"))
        arguments = QStringList { QStringLiteral("--services"), own + QStringLiteral(".gone") };
    startScript(script, folder, arguments, how == QLatin1String("environment") ? own : QString());
    QVERIFY(writeFile(m_out + QStringLiteral("/done"), QByteArray()));
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), exitCode);

    if (exitCode == 3) {
        const QString config = QString::fromLocal8Bit(readFile(m_out + QStringLiteral("/config")));
        // Beside the program, the program finds the file itself.
        QCOMPARE(config, how == QLatin1String("beside") ? QString() : own);
        QCOMPARE(readFile(m_out + QStringLiteral("/arguments")), QByteArray("door.svg\n"));
    }
    QVERIFY2(!QFileInfo::exists(localServiceFolder()), "a local service was set up");
}

// The image service runs where no display is: a server, or a session
// without one. It answers a picture all the same.
void tst_LocalService::imageServiceNeedsNoDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));
    QProcess service;
    service.setProcessEnvironment(environment);
    service.start(QStringLiteral(ZORBIX_IMAGE_STANDIN_PATH),
                  { QStringLiteral("--token"), QStringLiteral("display-less") });
    QVERIFY(service.waitForStarted(30000));
    QDeadlineTimer deadline(60000);
    while (!service.canReadLine() && service.state() == QProcess::Running && !deadline.hasExpired())
        service.waitForReadyRead(100);
    const QString address = QString::fromLatin1(service.readLine().trimmed());
    QVERIFY2(address.startsWith(QLatin1String("127.0.0.1:")),
             service.readAllStandardError().constData());

    const QPair<int, QByteArray> removed = removeBackground(address, "display-less");
    service.kill();
    service.waitForFinished(30000);
    QCOMPARE(removed.first, 200);
    const QImage answer = QImage::fromData(removed.second);
    QCOMPARE(answer.size(), QSize(40, 30));
    QCOMPARE(qAlpha(answer.pixel(20, 15)), 0);
}

ZORBIX_TEST_MAIN(tst_LocalService)
#include "tst_localservice.moc"
