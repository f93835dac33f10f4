#include "dialogs/savefile.h"

#include "model/svgconfig.h"
#include "services/networkmanager.h"
#include "services/replylimit.h"
#include "services/svgapplication.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"
#include "support/testcertificates.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;

namespace {

const QString kDesign = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">"
    "<path d=\"M0 0L100 0L100 50Z\"/></svg>");

} // namespace

class tst_SaveFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void stems();
    void roundTrip_data();
    void roundTrip();
    void failures_data();
    void failures();
    void emptyName_data();
    void emptyName();
    void failedKeepIsAFailedSave_data();
    void failedKeepIsAFailedSave();

private:
    void logIn(int mediaArea);
    bool runSave(SaveFile &dialog, bool overwrite, bool *recorded = nullptr);
    QJsonArray savedRecords();
    QByteArray fetch(const QString &url);

    std::unique_ptr<ZorbixTest::TestCertificates> m_certificates;
    std::unique_ptr<StandIn> m_service;
    QString m_token;
};

void tst_SaveFile::initTestCase()
{
    m_certificates = std::make_unique<ZorbixTest::TestCertificates>();
    m_service = std::make_unique<StandIn>(*m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
    m_token = m_service->login();
    QVERIFY(!m_token.isEmpty());
    svgApp->saveToken(m_token);
}

void tst_SaveFile::cleanupTestCase()
{
    m_service.reset();
}

void tst_SaveFile::init()
{
    m_service->resetFaults();
    m_service->clearRequestLog();
}

void tst_SaveFile::logIn(int mediaArea)
{
    QJsonObject info { { QStringLiteral("id"), 1001 } };
    if (mediaArea >= 0)
        info.insert(QStringLiteral("media_area"), mediaArea);
    CSVGConfig::setUserInfo(info);
}

bool tst_SaveFile::runSave(SaveFile &dialog, bool overwrite, bool *recorded)
{
    QSignalSpy finished(&dialog, &SaveFile::submissionFinished);
    (overwrite ? dialog.coverButton() : dialog.saveButton())->click();
    if (finished.isEmpty() && !finished.wait(120000))
        return false;
    if (recorded)
        *recorded = finished.first().first().toBool();
    return true;
}

QJsonArray tst_SaveFile::savedRecords()
{
    NetworkManager network;
    const QJsonObject reply
        = network.syncPost(m_service->apiBase() + QStringLiteral("template/myTemplateNew"),
                           { { QStringLiteral("keywords"), QString() },
                             { QStringLiteral("limit"), 100 },
                             { QStringLiteral("page"), 1 } },
                           { { QStringLiteral("token"), m_token } });
    return reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("data")).toArray();
}

QByteArray tst_SaveFile::fetch(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

void tst_SaveFile::stems()
{
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 7, 120));
    const QString save = SaveFile::makeStem(at, false);
    QVERIFY(QRegularExpression(QStringLiteral("^261214090507[a-z]{10}$")).match(save).hasMatch());
    const QString cover = SaveFile::makeStem(at, true);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+[a-z]{10}$")).match(cover).hasMatch());
    QVERIFY(cover.startsWith(QString::number(at.toSecsSinceEpoch())));
    // Same second, other milliseconds: other letters. Same millisecond: the same.
    QVERIFY(SaveFile::makeStem(at.addMSecs(1), false) != save);
    QCOMPARE(SaveFile::makeStem(at, false), save);
    QCOMPARE(SaveFile::regionOf(2), QStringLiteral("hz"));
    QCOMPARE(SaveFile::regionOf(5), QStringLiteral("e1"));
    QCOMPARE(SaveFile::regionOf(1), QString());
}

void tst_SaveFile::roundTrip_data()
{
    QTest::addColumn<int>("mediaArea");
    QTest::addColumn<QString>("name");
    QTest::newRow("form upload") << 1 << QStringLiteral("Round trip one");
    QTest::newRow("signed upload") << 2 << QStringLiteral("Round trip two");
    QTest::newRow("blank name as typed") << 1 << QStringLiteral("   ");
}

void tst_SaveFile::roundTrip()
{
    QFETCH(int, mediaArea);
    QFETCH(QString, name);
    logIn(mediaArea);
    ScriptedPrompt prompt;
    SaveFile dialog;
    QImage preview(300, 300, QImage::Format_ARGB32);
    preview.fill(Qt::white);
    dialog.setData(kDesign, preview);
    dialog.fileNameEdit()->setText(name);
    dialog.show();
    bool recorded = false;
    QVERIFY(runSave(dialog, false, &recorded));
    QVERIFY(recorded);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Information), 1);
    QCOMPARE(prompt.messages.last().text, QStringLiteral("Submitted successfully~"));
    QVERIFY(!dialog.isVisible());

    QJsonObject saved;
    for (const QJsonValue &record : savedRecords())
        if (record[QStringLiteral("name")].toString() == name)
            saved = record.toObject();
    QVERIFY(!saved.isEmpty());
    QCOMPARE(fetch(saved.value(QStringLiteral("turl")).toString()), kDesign.toUtf8());
    QVERIFY(fetch(saved.value(QStringLiteral("image")).toString()).startsWith("\x89PNG"));
}

void tst_SaveFile::failures_data()
{
    QTest::addColumn<int>("mediaArea");
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("faultMode");
    QTest::addColumn<QJsonObject>("faultBody");
    QTest::addColumn<QString>("message"); // the first line
    QTest::addColumn<QString>("reason"); // part of the second line, when there is one

    const QString uploadFailed = QStringLiteral("Upload failed, the design was not saved.");
    const QString tooLate = QStringLiteral("No answer from the server in time");
    QTest::newRow("form upload 500")
        << 1 << "/upload/form"
        << "500" << QJsonObject() << uploadFailed << QStringLiteral("Internal Server Error");
    QTest::newRow("form upload silent") << 1 << "/upload/form"
                                        << "silence" << QJsonObject() << uploadFailed << tooLate;
    QTest::newRow("signature without signature")
        << 2 << "/getkpxtoken/"
        << "reply"
        << QJsonObject { { "code", 1 },
                         { "accessid", "x" },
                         { "host", "https://127.0.0.1:1/oss/" } }
        << uploadFailed << QStringLiteral("Signature data is incomplete.");
    QTest::newRow("signature silent") << 2 << "/getkpxtoken/"
                                      << "silence" << QJsonObject() << uploadFailed << tooLate;
    QTest::newRow("signed upload dripping")
        << 2 << "/oss/hz/"
        << "endless" << QJsonObject() << uploadFailed << tooLate;
    QTest::newRow("record refused")
        << 1 << "/api/template/saveNew"
        << "reply" << QJsonObject { { "code", 0 }, { "msg", "Quota exceeded" } }
        << QStringLiteral("Quota exceeded") << QString();
    // The record went out whole: whether the service kept it is not known.
    const QString unknown = QStringLiteral(
        "The service did not confirm the save: the design may have been saved. Look in your "
        "saved designs before saving it again.");
    QTest::newRow("record silent") << 1 << "/api/template/saveNew"
                                   << "silence" << QJsonObject() << unknown << tooLate;
    QTest::newRow("record answered unreadably")
        << 1 << "/api/template/saveNew"
        << "badjson" << QJsonObject() << unknown << QString();
    QTest::newRow("record connection dropped")
        << 1 << "/api/template/saveNew"
        << "drop" << QJsonObject() << unknown << QStringLiteral("closed");
    QTest::newRow("area 0") << 0 << QString() << QString() << QJsonObject()
                            << QStringLiteral("Cloud storage is not set up for this account.")
                            << QString();
    QTest::newRow("area 6") << 6 << QString() << QString() << QJsonObject()
                            << QStringLiteral("Cloud storage is not set up for this account.")
                            << QString();
    QTest::newRow("no area") << -1 << QString() << QString() << QJsonObject()
                             << QStringLiteral("Cloud storage is not set up for this account.")
                             << QString();
}

void tst_SaveFile::failures()
{
    QFETCH(int, mediaArea);
    QFETCH(QString, faultPath);
    QFETCH(QString, faultMode);
    QFETCH(QJsonObject, faultBody);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    logIn(mediaArea);
    // A dripping upload answer: one byte every 100 ms, never done.
    if (!faultPath.isEmpty())
        QVERIFY(m_service->setFault(faultPath, faultMode,
                                    faultMode == QLatin1String("endless") ? 100 : 0, faultBody));
    const int before = savedRecords().size();

    // A silent or dripping server is given up in seconds, not minutes; the
    // requests before the faulty one (the uploads ahead of a silent record)
    // must still get through on a loaded machine. Where the fault is not the
    // clock's, the clock must not end the save first.
    const bool clockEnds = reason == QStringLiteral("No answer from the server in time");
    const ReplyLimit::ScopedTimes limits(clockEnds ? ReplyLimit::Times { 8000, 5000, 5000 }
                                                   : ReplyLimit::Times { 120000, 60000, 60000 });
    ScriptedPrompt prompt;
    SaveFile dialog;
    dialog.setData(kDesign, QImage(10, 10, QImage::Format_ARGB32));
    const QString name = QStringLiteral("Failure %1").arg(QTest::currentDataTag());
    dialog.fileNameEdit()->setText(name);
    bool recorded = true;
    QVERIFY(runSave(dialog, false, &recorded));
    QVERIFY(!recorded);
    QVERIFY(!prompt.messages.isEmpty());
    const QStringList lines = prompt.messages.last().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), message);
    QCOMPARE(lines.size(), reason.isEmpty() ? 1 : 2);
    if (!reason.isEmpty())
        QVERIFY2(lines.last().contains(reason), qPrintable(lines.last()));
    QVERIFY(dialog.workFolder().isEmpty());
    // The design can be saved again.
    QVERIFY(dialog.saveButton()->isEnabled());
    QVERIFY(dialog.coverButton()->isEnabled());

    m_service->resetFaults();
    QCOMPARE(savedRecords().size(), before);
    for (const QJsonValue &request : m_service->requestLog())
        if (request[QStringLiteral("path")].toString() == QStringLiteral("/api/template/saveNew"))
            QVERIFY2(!faultPath.contains(QStringLiteral("upload")) && mediaArea >= 1
                         && mediaArea <= 5 && faultPath != QStringLiteral("/getkpxtoken/"),
                     "a record was sent although the objects were not stored");
}

void tst_SaveFile::emptyName_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("save stays open") << false << true;
    QTest::newRow("overwrite closes") << true << false;
}

void tst_SaveFile::emptyName()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, staysOpen);
    logIn(1);
    ScriptedPrompt prompt;
    SaveFile dialog;
    dialog.setData(kDesign, QImage(10, 10, QImage::Format_ARGB32));
    dialog.show();
    (overwrite ? dialog.coverButton() : dialog.saveButton())->click();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Information), 1);
    QCOMPARE(prompt.messages.first().title, QStringLiteral("info"));
    QCOMPARE(prompt.messages.first().text, QStringLiteral("The file name cannot be empty."));
    QCOMPARE(dialog.isVisible(), staysOpen);
    QVERIFY(!dialog.isUploading());
    QCOMPARE(m_service->requestLog().size(), 0);
}

void tst_SaveFile::failedKeepIsAFailedSave_data()
{
    QTest::addColumn<QString>("blocked"); // what in the service's folder cannot be written
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");

    QTest::newRow("the objects") << "objects"
                                 << "Upload failed, the design was not saved."
                                 << "Insufficient Storage";
    QTest::newRow("the records") << "records.json"
                                 << "The service could not keep the change" << QString();
}

void tst_SaveFile::failedKeepIsAFailedSave()
{
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    QFETCH(QString, reason);

    // A folder the service cannot write to, whoever runs the test: a file
    // where the objects' folder belongs, or a folder where the records' file does.
    QTemporaryDir keep;
    QVERIFY(keep.isValid());
    if (blocked == QLatin1String("objects")) {
        QFile file(keep.filePath(blocked));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir(keep.path()).mkpath(blocked));
    }
    StandIn service(*m_certificates,
                    { StandIn::Leaf::First, true, { QStringLiteral("--keep"), keep.path() } });
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QString token = service.login();
    QVERIFY(!token.isEmpty());
    svgApp->resetNetworkManager();
    svgApp->saveToken(token);

    logIn(1);
    ScriptedPrompt prompt;
    SaveFile dialog;
    dialog.setData(kDesign, QImage(10, 10, QImage::Format_ARGB32));
    dialog.fileNameEdit()->setText(QStringLiteral("Not kept"));
    bool recorded = true;
    const bool ended = runSave(dialog, false, &recorded);

    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(m_service->serviceConfigFile()));
    svgApp->resetNetworkManager();
    svgApp->saveToken(m_token);
    QVERIFY(ended);
    QVERIFY(!recorded);
    QVERIFY(!prompt.messages.isEmpty());
    const QStringList lines = prompt.messages.last().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), message);
    if (!reason.isEmpty())
        QVERIFY2(lines.last().contains(reason), qPrintable(lines.last()));
    QVERIFY(dialog.saveButton()->isEnabled());
}

ZORBIX_APP_TEST_MAIN(tst_SaveFile)
#include "tst_savefile.moc"
