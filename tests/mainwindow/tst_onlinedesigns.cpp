#include "canvas/svgview.h"
#include "document/svgdocument.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/tabwidgetex.h"
#include "services/blockingdownload.h"
#include "services/replylimit.h"
#include "support/designload.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"
#include "support/treedump.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// Stored objects of the stand-in's saved designs, one per record type.
const QString kType0 = QStringLiteral("/storage/ruredovasave/241001080000uvwxyzabcd.pdb");
const QString kType1 = QStringLiteral("/storage/ruredovasave/241106101500klmnopqrst.pdb");
const QString kType2 = QStringLiteral("/storage/ruredovasave/241105093012abcdefghij.pdb");
// A template with two album pictures, and its design code.
const QString kTemplate = QStringLiteral("/storage/tpl/AUD-A4-20B.pdb");
const QString kTemplateCode = QStringLiteral("AUD-A4-20B");
const QString kAlbumPath = QStringLiteral("/api/template_new/getImagesByCode");
const QString kLoadingFailure = QStringLiteral(
    "Network interruption or a problem loading the drawing, please contact customer service!");

CSVGView *viewNamed(const CMainFrame &frame, const QString &name)
{
    for (CSVGView *view : frame.allViews())
        if (view->documentName() == name)
            return view;
    return nullptr;
}

} // namespace

class tst_OnlineDesigns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void designCode_data();
    void designCode();
    void opensEachTypeAsFromAFile_data();
    void opensEachTypeAsFromAFile();
    void templateOpensWithItsAlbum();
    void emptyAlbumFirstHidesTheDock();
    void slowAlbumLandsOnItsOwnDesign();
    void failures_data();
    void failures();
    void shortTypeZeroOpensAnEmptyDesign();
    void shareDataByType_data();
    void shareDataByType();

private:
    QString url(const QString &path) const { return m_service->url(path); }
    QJsonArray requests(const QString &path);
    void open(CMainFrame &frame, int type, const QString &url, const QString &name);

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_OnlineDesigns::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
}

void tst_OnlineDesigns::init()
{
    ZorbixTest::resetSettings();
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
}

QJsonArray tst_OnlineDesigns::requests(const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &entry : m_service->requestLog())
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            found.append(entry);
    return found;
}

// Opens by record type and waits until the named tab exists.
void tst_OnlineDesigns::open(CMainFrame &frame, int type, const QString &url, const QString &name)
{
    frame.getShareData(type, url, name);
    QTRY_VERIFY(viewNamed(frame, name));
}

void tst_OnlineDesigns::designCode_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("code");
    QTest::newRow("plain") << "https://host/storage/tpl/TOY-COR.pdb"
                           << "TOY-COR";
    QTest::newRow("two dots") << "https://host/storage/a/b.v2.pdb"
                              << "b.v2";
    QTest::newRow("query") << "https://host/s/TOY-COR.pdb?timestamp=1730799012000"
                           << "TOY-COR";
    QTest::newRow("dotted query") << "https://host/s/x.pdb?r=1.5&n=a.b"
                                  << "x";
    QTest::newRow("no suffix") << "https://host/s/plain"
                               << "plain";
}

void tst_OnlineDesigns::designCode()
{
    QFETCH(QString, url);
    QFETCH(QString, code);
    QCOMPARE(CMainFrame::designCode(url), code);
}

void tst_OnlineDesigns::opensEachTypeAsFromAFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::newRow("0: header and Base64") << 0 << kType0;
    QTest::newRow("1: text") << 1 << kType1;
    QTest::newRow("2: blocking download") << 2 << kType2;
}

void tst_OnlineDesigns::opensEachTypeAsFromAFile()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    // Every record holds the same design, with line breaks inside its tags.
    const BlockingDownload stored = BlockingDownload::get(url(kType1), ReplyLimit::Design);
    QVERIFY2(stored.ok, qPrintable(stored.errorText));
    QVERIFY(stored.body.contains("L590 10\nL590 290"));
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("design.svg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stored.body);
    file.close();

    ScriptedPrompt prompt;
    CMainFrame frame;
    frame.openSvgFile(file.fileName());
    QVERIFY(ZorbixTest::waitForLoads(frame));
    const QString fromFile = ZorbixTest::dumpTree(frame.currentView()->document().rootSvg());
    QVERIFY(fromFile.contains(QStringLiteral("590 290")));

    open(frame, type, url(path) + QStringLiteral("?r=1730799012000"), QStringLiteral("Door"));
    CSVGView *view = viewNamed(frame, QStringLiteral("Door"));
    QCOMPARE(frame.currentView(), view);
    QCOMPARE(ZorbixTest::dumpTree(view->document().rootSvg()), fromFile);
    QCOMPARE(frame.tabWidget()->tabText(frame.tabWidget()->indexOf(view)), QStringLiteral("Door"));
    QVERIFY(prompt.messages.isEmpty());

    // The album is asked for by design code, without the login token.
    const QJsonArray albums = requests(kAlbumPath);
    QCOMPARE(albums.size(), 1);
    const QJsonObject album = albums.first().toObject();
    QCOMPARE(album.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(
        album.value(QStringLiteral("params")).toObject().value(QStringLiteral("code")).toString(),
        QFileInfo(path).completeBaseName());
    const QJsonObject headers = album.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        QVERIFY2(it.key().compare(QLatin1String("token"), Qt::CaseInsensitive) != 0,
                 "the album request carries no token");
}

void tst_OnlineDesigns::templateOpensWithItsAlbum()
{
    ScriptedPrompt prompt;
    CMainFrame frame;
    frame.sendnew1filedata(url(kTemplate) + QStringLiteral("?timestamp=1"), QStringLiteral("Audi"));
    // The blocking road returns with the design open.
    CSVGView *view = viewNamed(frame, QStringLiteral("Audi"));
    QVERIFY(view);
    QVERIFY(!view->document().contentRect().isNull());
    const QJsonArray pictures = view->modelAlbumImages();
    QCOMPARE(pictures.size(), 2);
    QCOMPARE(pictures.at(0).toString(), url(QStringLiteral("/storage/album/tpl/AUD-A4-20B_1.png")));
    QCOMPARE(requests(kAlbumPath)
                 .first()
                 .toObject()
                 .value(QStringLiteral("params"))
                 .toObject()
                 .value(QStringLiteral("code"))
                 .toString(),
             kTemplateCode);
    QVERIFY(view->isModelAlbumShown());
    QVERIFY(frame.action(CMainFrame::ActModelAlbum)->isChecked());
    QVERIFY(!frame.previewDock()->isHidden());
    QVERIFY(prompt.messages.isEmpty());
}

void tst_OnlineDesigns::emptyAlbumFirstHidesTheDock()
{
    ScriptedPrompt prompt;
    CMainFrame frame;
    frame.sendnew1filedata(url(kTemplate), QStringLiteral("Audi"));
    QVERIFY(!frame.previewDock()->isHidden());

    // The saved design has no pictures; its album reply comes long before the design.
    QVERIFY(m_service->setFault(kType1, QStringLiteral("slow"), 600));
    frame.sendnewfiledata(url(kType1), QStringLiteral("Bonnet"));
    QTRY_VERIFY(viewNamed(frame, QStringLiteral("Bonnet")));
    CSVGView *view = viewNamed(frame, QStringLiteral("Bonnet"));
    QVERIFY(view->modelAlbumImages().isEmpty());
    QVERIFY(!view->isModelAlbumShown());
    QVERIFY(frame.previewDock()->isHidden());
    QVERIFY(!frame.action(CMainFrame::ActModelAlbum)->isChecked());
    // The first tab keeps its own pictures.
    QCOMPARE(viewNamed(frame, QStringLiteral("Audi"))->modelAlbumImages().size(), 2);
}

void tst_OnlineDesigns::slowAlbumLandsOnItsOwnDesign()
{
    ScriptedPrompt prompt;
    CMainFrame frame;
    QVERIFY(m_service->setFault(kAlbumPath, QStringLiteral("slow"), 2500));
    frame.sendnewfiledata(url(kTemplate), QStringLiteral("Audi"));
    // Once the slow album request is in, later album requests answer at once.
    QTRY_COMPARE(requests(kAlbumPath).size(), 1);
    QVERIFY(m_service->resetFaults());
    frame.sendnewfiledata(url(kType1), QStringLiteral("Bonnet"));

    QTRY_VERIFY(viewNamed(frame, QStringLiteral("Bonnet")));
    QVERIFY(!viewNamed(frame, QStringLiteral("Audi"))); // waits for its pictures
    QTRY_VERIFY(viewNamed(frame, QStringLiteral("Audi")));
    QCOMPARE(viewNamed(frame, QStringLiteral("Audi"))->modelAlbumImages().size(), 2);
    QVERIFY(viewNamed(frame, QStringLiteral("Bonnet"))->modelAlbumImages().isEmpty());
    QCOMPARE(frame.currentView(), viewNamed(frame, QStringLiteral("Audi")));
    QVERIFY(!frame.previewDock()->isHidden());
    QVERIFY(prompt.messages.isEmpty());
}

void tst_OnlineDesigns::failures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rawText");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const int information = int(ScriptedPrompt::Kind::Information);
    const int warning = int(ScriptedPrompt::Kind::Warning);
    const QString none;
    QTest::newRow("0: design refused")
        << 0 << kType0 << "500" << none << false << information << "info" << kLoadingFailure;
    QTest::newRow("1: design refused")
        << 1 << kType1 << "500" << none << false << information << "info" << kLoadingFailure;
    QTest::newRow("0: album refused, design opens")
        << 0 << kAlbumPath << "500" << none << true << information << "info" << kLoadingFailure;
    QTest::newRow("2: album refused, design opens")
        << 2 << kAlbumPath << "500" << none << true << information << "info" << kLoadingFailure;
    QTest::newRow("1: album refused, the builder's box")
        << 1 << kAlbumPath << "drop" << none << true << warning << "Warning"
        << "Network Error";
    QTest::newRow("1: silent album host, design opens")
        << 1 << kAlbumPath << "silence" << none << true << warning << "Warning"
        << "Network Error";
    QTest::newRow("2: silent storage host")
        << 2 << kType2 << "silence" << none << false << warning << "info"
        << "PDB 下载失败: Timed out after 300 ms";
    QTest::newRow("2: empty design") << 2 << kType2 << "raw"
                                     << "" << false << warning << "info"
                                     << "PDB 下载为空";
}

void tst_OnlineDesigns::failures()
{
    QFETCH(int, type);
    QFETCH(QString, faultPath);
    QFETCH(QString, mode);
    QFETCH(QString, rawText);
    QFETCH(bool, opens);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    ScriptedPrompt prompt;
    CMainFrame frame;
    // Short only for the host that is silent: every other answer must count,
    // however slow a loaded machine makes it.
    const bool silent = mode == QLatin1String("silence");
    frame.setDownloadTimeout(silent && faultPath != kAlbumPath ? 300 : 15000);
    frame.setAlbumTimeout(silent && faultPath == kAlbumPath ? 300 : 15000);
    const QJsonObject body { { QStringLiteral("text"), rawText } };
    QVERIFY(m_service->setFault(faultPath, mode, 0,
                                mode == QLatin1String("raw") ? body : QJsonObject()));
    const int viewsBefore = frame.allViews().size();
    frame.getShareData(type,
                       url(type == 0       ? kType0
                               : type == 1 ? kType1
                                           : kType2),
                       QStringLiteral("Door"));
    QTRY_COMPARE(prompt.messages.size(), 1);
    const ScriptedPrompt::Message message = prompt.messages.first();
    QCOMPARE(int(message.kind), kind);
    QCOMPARE(message.title, title);
    QCOMPARE(message.text, text);
    if (opens) {
        QTRY_VERIFY(viewNamed(frame, QStringLiteral("Door")));
        QVERIFY(viewNamed(frame, QStringLiteral("Door"))->modelAlbumImages().isEmpty());
        QVERIFY(!viewNamed(frame, QStringLiteral("Door"))->document().contentRect().isNull());
    } else {
        QTest::qWait(300); // a late reply would open it now
        QVERIFY(!viewNamed(frame, QStringLiteral("Door")));
        QCOMPARE(frame.allViews().size(), viewsBefore);
    }
    QCOMPARE(prompt.messages.size(), 1);
}

void tst_OnlineDesigns::shortTypeZeroOpensAnEmptyDesign()
{
    ScriptedPrompt prompt;
    CMainFrame frame;
    frame.sendnew1filedata(url(kTemplate), QStringLiteral("Audi"));
    QVERIFY(m_service->setFault(kType0, QStringLiteral("raw"), 0,
                                QJsonObject { { QStringLiteral("text"), "ZXDESIGN00" } }));
    open(frame, 0, url(kType0), QStringLiteral("Short"));
    CSVGView *view = viewNamed(frame, QStringLiteral("Short"));
    QVERIFY(view != viewNamed(frame, QStringLiteral("Audi")));
    QVERIFY(view->document().contentRect().isNull());
    QVERIFY(prompt.messages.isEmpty());
}

void tst_OnlineDesigns::shareDataByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("opens");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("3") << 3 << false;
    QTest::newRow("-1") << -1 << false;
}

void tst_OnlineDesigns::shareDataByType()
{
    QFETCH(int, type);
    QFETCH(bool, opens);
    ScriptedPrompt prompt;
    CMainFrame frame;
    const QString path = type == 0 ? kType0 : type == 1 ? kType1 : kType2;
    frame.getShareData(type, url(path), QStringLiteral("Shared"));
    if (opens) {
        QTRY_VERIFY(viewNamed(frame, QStringLiteral("Shared")));
        QVERIFY(!viewNamed(frame, QStringLiteral("Shared"))->document().contentRect().isNull());
        QCOMPARE(requests(path).size(), 1);
    } else {
        QTest::qWait(300);
        QVERIFY(!viewNamed(frame, QStringLiteral("Shared")));
        QVERIFY(m_service->requestLog().isEmpty());
    }
    QVERIFY(prompt.messages.isEmpty());
}

ZORBIX_APP_TEST_MAIN(tst_OnlineDesigns)
#include "tst_onlinedesigns.moc"
