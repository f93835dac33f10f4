// Every client of the services gives up a reply whose header has no end, and
// one that never finishes however it trickles: the JSON client (the token's
// host), its form posts, the request builder and the blocking download (the
// storage hosts) and the upload-signature request.
#include "services/blockingdownload.h"
#include "services/httpclient.h"
#include "services/networkmanager.h"
#include "services/ossuploader.h"
#include "services/replylimit.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

const QString kTooLarge = QStringLiteral("The reply's header is larger than allowed");
const QString kTooLate = QStringLiteral("No answer from the server in time");

} // namespace

class tst_ReplyLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyClientGivesUp_data();
    void everyClientGivesUp();
    void timesFitTheLoad();

private:
    // Runs one request of client against path; the error it reports, or "" on success.
    QString run(const QString &client, const QString &path);

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
    QTemporaryDir m_dir;
};

void tst_ReplyLimit::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    QFile file(m_dir.filePath(QStringLiteral("design.pdb")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<svg/>") == 6);
}

void tst_ReplyLimit::init()
{
    QVERIFY(m_service->resetFaults());
}

QString tst_ReplyLimit::run(const QString &client, const QString &path)
{
    const QString url = m_service->url(path);
    if (client == QLatin1String("json")) {
        NetworkManager network;
        network.setSyncTimeout(60000);
        const QJsonObject reply
            = network.syncPost(url, {}, { { QStringLiteral("token"), m_service->login() } });
        return reply.value(QStringLiteral("error")).toString();
    }
    if (client == QLatin1String("form")) {
        NetworkManager network;
        QSignalSpy finished(&network, &NetworkManager::formFinished);
        network.postForm(url, QStringLiteral("a=b"), { { QStringLiteral("token"), QString() } });
        if (!finished.wait(60000))
            return QStringLiteral("no outcome");
        return finished.first().at(1).toInt() == 0 ? finished.first().at(2).toString() : QString();
    }
    if (client == QLatin1String("builder")) {
        bool done = false;
        QString error;
        HttpClient(url)
            .onSuccess([&done](const QString &) { done = true; })
            .onFail([&done, &error](const QString &text, int) {
                done = true;
                error = text;
            })
            .get();
        QDeadlineTimer deadline(60000);
        while (!done && !deadline.hasExpired())
            QTest::qWait(20);
        return done ? error : QStringLiteral("no outcome");
    }
    if (client == QLatin1String("download")) {
        const BlockingDownload download = BlockingDownload::get(url, ReplyLimit::Design, 60000);
        return download.errorText;
    }
    OSSUploader uploader;
    QSignalSpy signature(&uploader, &OSSUploader::signatureRequestFinished);
    uploader.setUploadOptions({ m_dir.filePath(QStringLiteral("design.pdb")) }, {}, url);
    if (!signature.wait(60000))
        return QStringLiteral("no outcome");
    return signature.first().at(0).toBool() ? QString() : signature.first().at(1).toString();
}

void tst_ReplyLimit::everyClientGivesUp_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("faultMs");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<QString>("error");

    const QList<QPair<const char *, const char *>> clients {
        { "json", "/api/user/index" },           { "form", "/api/user/changepwd" },
        { "builder", "/storage/designs/a.pdb" }, { "download", "/storage/designs/b.pdb" },
        { "signature", "/getkpxtoken/?r=hz" },
    };
    for (const auto &client : clients) {
        const auto row = [&client](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                       QLatin1String(client.first), QLatin1String(what))))
                << QString::fromLatin1(client.first) << QString::fromLatin1(client.second);
        };
        row("header lines without end") << "headers" << 0 << false << kTooLarge;
        row("a header line without end") << "headers" << 0 << true << kTooLarge;
        row("header dripping") << "headers" << 50 << false << kTooLate;
        row("body dripping") << "endless" << 100 << false << kTooLate;
        row("silence") << "silence" << 0 << false << kTooLate;
    }
}

void tst_ReplyLimit::everyClientGivesUp()
{
    QFETCH(QString, client);
    QFETCH(QString, path);
    QFETCH(QString, fault);
    QFETCH(int, faultMs);
    QFETCH(bool, oneLine);
    QFETCH(QString, error);

    const QString faultPath = path.section(QLatin1Char('?'), 0, 0);
    QVERIFY(
        m_service->setFault(faultPath, fault, faultMs, { { QStringLiteral("line"), oneLine } }));
    // The body drips faster than the idle limit: only the overall limit ends
    // it. A header too large must be refused for its size however slowly a
    // busy machine moves its bytes: there no time limit comes near.
    const bool late = error == kTooLate;
    const ReplyLimit::ScopedTimes limits(late ? ReplyLimit::Times { 1500, 1000, 700 }
                                              : ReplyLimit::Times { 60000, 60000, 60000 });
    const QString reported = run(client, path);
    QVERIFY2(reported.contains(error), qPrintable(reported));
}

void tst_ReplyLimit::timesFitTheLoad()
{
    // The more a request carries, the longer it may take; a silent server
    // still ends every one within minutes.
    const ReplyLimit::Times json = ReplyLimit::times(ReplyLimit::Json);
    const ReplyLimit::Times picture = ReplyLimit::times(ReplyLimit::Picture);
    const ReplyLimit::Times design = ReplyLimit::times(ReplyLimit::Design);
    QVERIFY(json.overallMs < picture.overallMs && picture.overallMs < design.overallMs);
    QVERIFY(json.overallMs <= 60000);
    const ReplyLimit::Times small = ReplyLimit::uploadTimes(1024);
    const ReplyLimit::Times large = ReplyLimit::uploadTimes(ReplyLimit::Design);
    QVERIFY(small.overallMs < large.overallMs);
    // A design of the largest size at 64 KiB/s.
    QVERIFY(large.overallMs >= ReplyLimit::Design * 1000 / (64 * 1024));
    for (const ReplyLimit::Times &limits : { json, picture, design, small, large })
        QVERIFY(limits.idleMs > 0 && limits.idleMs <= 60000 && limits.headerMs <= 60000);
}

ZORBIX_TEST_MAIN(tst_ReplyLimit)
#include "tst_replylimit.moc"
