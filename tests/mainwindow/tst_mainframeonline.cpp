#include "canvas/svgview.h"
#include "dialogs/openmyshare.h"
#include "dialogs/savefile.h"
#include "dialogs/videowidget.h"
#include "editing/svgwriter.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/mainframedialoglauncher.h"
#include "model/svgconfig.h"
#include "model/svgrect.h"
#include "services/networkmanager.h"
#include "services/svgapplication.h"
#include "support/designload.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"
#include "support/testcertificates.h"

#include <QAction>
#include <QDesktopServices>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;

namespace {

// A design whose root carries a viewBox, as designs from other programs do.
const QByteArray kDesign
    = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"200mm\" "
      "viewBox=\"0 0 40 20\"><rect id=\"door\" x=\"30\" y=\"40\" width=\"100\" height=\"50\" "
      "fill=\"none\" stroke=\"#000000\"/></svg>";

// Records the pages handed to the desktop instead of starting a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList opened;

public slots:
    // Has to stay a slot with one QUrl argument, as QDesktopServices calls it by the name given in
    // initTestCase().
    void open(const QUrl &url) { opened.append(url.toString()); }
};

// The real cloud-save dialog, with what the canvas handed to it recorded.
class RecordingLauncher : public MainFrameDialogLauncher
{
public:
    int runSaveFile(const QString &svgText, const QImage &preview, QWidget *parent) override
    {
        // Recorded before the dialog runs, since the base call returns only when the dialog is
        // closed. The arguments are passed on unchanged.
        texts.append(svgText);
        previews.append(preview);
        return MainFrameDialogLauncher::runSaveFile(svgText, preview, parent);
    }
    QStringList texts;
    QList<QImage> previews;
};

// Blocks until the reply is finished, by running an event loop of its own. An error gives an empty
// array, which then fails the caller's comparison with the expected bytes.
QByteArray fetch(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

// Tabs that hold a design (the window starts with an empty one that a design reuses).
int designsOpen(const CMainFrame &frame)
{
    // Counts by content and not by tab: a design opened in the empty first tab adds 1 here
    // although the number of views stays the same.
    int count = 0;
    for (CSVGView *view : frame.allViews())
        count += view->document().contentRect().isNull() ? 0 : 1;
    return count;
}

QString exportedText(CSVGView &view)
{
    QString text;
    // These arguments have to give the same text as the save command, because cloudSaveRoundTrip()
    // compares the two character for character.
    SvgWriter::exportSvgDocument(view.document(), text, CSVGRect(), -1, 0.0, -1, -1, false);
    view.document().setModified(false);
    return text;
}

} // namespace

class tst_MainFrameOnline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cloudSaveRoundTrip_data();
    void cloudSaveRoundTrip();
    void shareMakesNewDialogs();
    void shareCodes_data();
    void shareCodes();
    void importReportsTheStoredKey();
    void importWithoutStoredObjectReportsNothing();
    void videos_data();
    void videos();
    void videoWindowIsMadeOnce();
    // Stops the stand-in: keep it last.
    void importOpensWhileTheServiceIsDown();

private:
    QJsonArray requests(const QString &path);
    QJsonArray videoList(int count) const;
    QString writeDesign(const QString &name);

    std::unique_ptr<ZorbixTest::TestCertificates> m_certificates;
    std::unique_ptr<StandIn> m_service;
    UrlRecorder m_recorder;
    QString m_token;
    QTemporaryDir m_folder;
};

void tst_MainFrameOnline::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_certificates = std::make_unique<ZorbixTest::TestCertificates>();
    m_service = std::make_unique<StandIn>(*m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    // Both values come back in the checks: the first as the apikey parameter in videos(), the
    // second as the start of the address an import reports.
    m_service->writeServiceConfig(
        { { QStringLiteral("CmsApiKey"), QStringLiteral("vantorcut") },
          { QStringLiteral("StoragePublicBase"), QStringLiteral("https://designs.example/") } });
    svgApp->resetNetworkManager();
    m_token = m_service->login();
    QVERIFY(!m_token.isEmpty());
    svgApp->saveToken(m_token);
    // Page addresses of file and javascript are caught as well, so a page that must not be opened
    // would show up in m_recorder instead of reaching the desktop.
    for (const char *scheme : { "http", "https", "file", "javascript" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "open");
}

void tst_MainFrameOnline::init()
{
    m_service->resetFaults();
    m_service->clearRequestLog();
    m_recorder.opened.clear();
}

QJsonArray tst_MainFrameOnline::requests(const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &request : m_service->requestLog())
        if (request[QStringLiteral("path")].toString() == path)
            found.append(request);
    return found;
}

QJsonArray tst_MainFrameOnline::videoList(int count) const
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject {
            { "title", QStringLiteral("Video %1").arg(i) },
            { "image", m_service->url(QStringLiteral("/storage/video/loading.png")) },
            { "share_url", QStringLiteral("https://videos.example/%1.html").arg(i) } });
    return list;
}

QString tst_MainFrameOnline::writeDesign(const QString &name)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The caller gets an empty path then and has to check
    // it or let its later checks fail.
    if (!file.open(QIODevice::WriteOnly) || file.write(kDesign) != kDesign.size())
        return QString();
    return path;
}

void tst_MainFrameOnline::cloudSaveRoundTrip_data()
{
    QTest::addColumn<int>("mediaArea");
    QTest::newRow("form upload") << 1;
    QTest::newRow("signed upload") << 2;
}

// Save from the tab, find the design in the saved-designs list, open it
// again the way a saved design of type 2 opens.
void tst_MainFrameOnline::cloudSaveRoundTrip()
{
    QFETCH(int, mediaArea);
    // media_area picks the way of the upload: 1 by form, 2 by signed upload.
    CSVGConfig::setUserInfo(
        { { QStringLiteral("id"), 1001 }, { QStringLiteral("media_area"), mediaArea } });
    ScriptedPrompt prompt;
    CMainFrame frame;
    RecordingLauncher launcher;
    DialogLauncher::Override installed(launcher);
    const QString path = writeDesign(QStringLiteral("round%1.svg").arg(mediaArea));
    QVERIFY(!path.isEmpty());
    frame.openSvgFile(path);
    QVERIFY(ZorbixTest::waitForLoads(frame));
    CSVGView *view = frame.currentView();
    QVERIFY(view);
    const QString name = QStringLiteral("Round trip %1").arg(mediaArea);

    // Answers the modal dialog the way the operator does.
    bool recorded = false;
    bool answered = false;
    // Triggering the save does not return while the dialog is open, so the answers come from a
    // timer that goes on firing in the dialog's event loop.
    QTimer driver;
    QElapsedTimer waited;
    waited.start();
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<SaveFile *>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        // A submission that never ends would hold the test for good; after 30 seconds the dialog
        // is rejected, trigger() returns and the checks below fail.
        if (waited.elapsed() > 30000) {
            dialog->reject();
            return;
        }
        if (answered)
            return;
        // Set before the click, so a tick that comes while the click is being handled does not
        // click a second time.
        answered = true;
        connect(dialog, &SaveFile::submissionFinished, this, [&](bool ok) { recorded = ok; });
        dialog->fileNameEdit()->setText(name);
        dialog->saveButton()->click();
    });
    driver.start(20);
    frame.action(CMainFrame::ActSave)->trigger();
    driver.stop();
    QVERIFY(answered);
    QVERIFY(recorded);
    QCOMPARE(prompt.messages.last().text, QStringLiteral("Submitted successfully~"));

    // What went to the dialog: the tab's text with its viewBox, and a preview
    // drawn without it.
    QCOMPARE(launcher.texts.size(), 1);
    const QString saved = launcher.texts.first();
    QCOMPARE(saved, exportedText(*view));
    QVERIFY(saved.contains(QStringLiteral("viewBox=\"0 0 40 20\"")));
    const QImage preview = launcher.previews.first();
    QCOMPARE(preview.size(), QSize(300, 300));

    NetworkManager network;
    const QJsonObject page
        = network.syncPost(m_service->apiBase() + QStringLiteral("template/myTemplateNew"),
                           { { QStringLiteral("keywords"), name },
                             { QStringLiteral("limit"), 10 },
                             { QStringLiteral("page"), 1 } },
                           { { QStringLiteral("token"), m_token } });
    QJsonObject record;
    // The keyword search can return more than one row, so the exact name decides.
    for (const QJsonValue &row :
         page.value(QStringLiteral("data")).toObject().value(QStringLiteral("data")).toArray())
        if (row[QStringLiteral("name")].toString() == name)
            record = row.toObject();
    QVERIFY2(!record.isEmpty(), QJsonDocument(page).toJson().constData());
    QCOMPARE(record.value(QStringLiteral("type")).toInt(), 2);
    const QByteArray stored = fetch(record.value(QStringLiteral("turl")).toString());
    QCOMPARE(stored, saved.toUtf8());
    const QImage storedPreview
        = QImage::fromData(fetch(record.value(QStringLiteral("image")).toString()), "PNG");
    // A decoded PNG can have another pixel format than the image it was made from, so both are
    // brought to one format before the pixels are compared.
    QCOMPARE(storedPreview.convertToFormat(QImage::Format_ARGB32),
             preview.convertToFormat(QImage::Format_ARGB32));

    // Opened again the way the saved-designs page opens a type-2 record.
    const int before = frame.allViews().size();
    frame.sendnew1filedata(record.value(QStringLiteral("turl")).toString(), name);
    // One view more, not a reused one, since the current tab already holds a design. There is no
    // wait, so the design has to be open when the call returns.
    QCOMPARE(frame.allViews().size(), before + 1);
    CSVGView *reopened = frame.currentView();
    QVERIFY(reopened != view);
    QCOMPARE(reopened->documentName(), name);
    QCOMPARE(exportedText(*reopened), saved);
    // A view left modified writes an autosave when its window goes. exportedText() has already
    // cleared the flag on the reopened design.
    view->document().setModified(false);
}

// The dialogs are not modal, so the command returns at once and can be given again while the first
// dialog is open.
void tst_MainFrameOnline::shareMakesNewDialogs()
{
    CMainFrame frame;
    frame.action(CMainFrame::ActShare)->trigger();
    frame.action(CMainFrame::ActShare)->trigger();
    const QList<OpenMyshare *> dialogs = frame.findChildren<OpenMyshare *>();
    QCOMPARE(dialogs.size(), 2);
    for (OpenMyshare *dialog : dialogs) {
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
    }
    // Closing only hides: the window keeps it.
    dialogs.first()->cancelButton()->click();
    QVERIFY(!dialogs.first()->isVisible());
    QCOMPARE(frame.findChildren<OpenMyshare *>().size(), 2);
}

// A row with a message keeps the dialog open, one without closes it, even when nothing is opened
// as for type 3.
void tst_MainFrameOnline::shareCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QJsonObject>("reply"); // empty: the stand-in's own answer
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opens");

    QTest::newRow("code without password")
        << "QX7P2M" << QString() << QJsonObject()
        << QStringLiteral("Share code or password cannot be empty~") << false;
    QTest::newRow("wrong password")
        << "QX7P2M"
        << "0000" << QJsonObject() << QStringLiteral("No record found~") << false;
    QTest::newRow("type 1 opens") << "QX7P2M"
                                  << "4821" << QJsonObject() << QString() << true;
    QTest::newRow("type 3 opens nothing")
        << "QX7P2M"
        << "4821"
        << QJsonObject { { "code", 1 },
                         { "data",
                           QJsonObject { { "type", 3 },
                                         { "name", "Odd" },
                                         { "url", "https://127.0.0.1:1/storage/odd.pdb" } } } }
        << QString() << false;
}

void tst_MainFrameOnline::shareCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, message);
    QFETCH(bool, opens);
    if (!reply.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("/api/template/open"), QStringLiteral("reply"),
                                    0, reply));
    ScriptedPrompt prompt;
    CMainFrame frame;
    const int before = designsOpen(frame);
    frame.fileShare();
    auto *dialog = frame.findChild<OpenMyshare *>();
    QVERIFY(dialog);
    dialog->shareCodeEdit()->setText(code);
    dialog->passwordEdit()->setText(password);
    // The messages are read right after this click, so the answer has to be handled within it.
    dialog->confirmButton()->click();

    QStringList texts;
    for (const auto &shown : qAsConst(prompt.messages))
        texts << shown.text;
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(dialog->isVisible(), !message.isEmpty());
    // An empty password is turned down before anything is sent.
    if (password.isEmpty())
        QCOMPARE(requests(QStringLiteral("/api/template/open")).size(), 0);
    if (opens) {
        // The dialog can close before the design has loaded, so the count is polled. It is the
        // content that counts, as the design can land in the empty first tab.
        QTRY_COMPARE_WITH_TIMEOUT(designsOpen(frame), before + 1, 15000);
        QCOMPARE(frame.currentView()->documentName(), QStringLiteral("Audi A4 bonnet"));
    } else {
        QCOMPARE(designsOpen(frame), before);
        QCOMPARE(requests(QStringLiteral("/storage/odd.pdb")).size(), 0);
    }
}

void tst_MainFrameOnline::importReportsTheStoredKey()
{
    ScriptedPrompt prompt;
    CMainFrame frame;
    const QString path = writeDesign(QStringLiteral("door panel.svg"));
    prompt.fileNames.enqueue(path);
    frame.action(CMainFrame::ActImportFile)->trigger();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::OpenFile), 1);
    // Checked before any wait: the design opens without an answer from the service.
    QVERIFY(frame.currentView());
    QCOMPARE(frame.currentView()->filePath(), path);

    QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/api/template/report")).size(), 1, 15000);
    const QJsonObject report = requests(QStringLiteral("/api/template/report")).first().toObject();
    QCOMPARE(report.value("headers").toObject().value("token").toString(), m_token);
    const QJsonObject params = report.value("params").toObject();
    QCOMPARE(params.value("name").toString(), QStringLiteral("door panel.svg"));
    const QString url = params.value("url").toString();
    QVERIFY2(url.startsWith(QStringLiteral("https://designs.example/uploads/svg/")),
             qPrintable(url));
    QVERIFY(url.endsWith(QStringLiteral(".svg")));
    const QString key = url.mid(QStringLiteral("https://designs.example/").size());
    QCOMPARE(fetch(m_service->url(QStringLiteral("/storage/") + key)), kDesign);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 0);
}

namespace {

// At namespace level because a Qt message handler is a plain function and cannot capture a test's
// variables.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings.append(text);
    // Passes each message on, so the test output still shows it.
    g_previousHandler(type, context, text);
}

} // namespace

// An upload answer without a key stored nothing: no record may point at it.
void tst_MainFrameOnline::importWithoutStoredObjectReportsNothing()
{
    QVERIFY(m_service->setFault(QStringLiteral("/upload/form"), QStringLiteral("reply"), 0,
                                QJsonObject { { "code", 1 } }));
    ScriptedPrompt prompt;
    CMainFrame frame;
    prompt.fileNames.enqueue(writeDesign(QStringLiteral("keyless.svg")));
    g_warnings.clear();
    g_previousHandler = qInstallMessageHandler(recordWarnings);
    frame.fileUploadOpen();
    // The operator is shown nothing, so the warning in the log is what tells that the upload
    // answer has been handled. Only then does a count of zero reports mean anything.
    QTRY_VERIFY_WITH_TIMEOUT(!g_warnings.filter(QStringLiteral("stored no object")).isEmpty(),
                             15000);
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(requests(QStringLiteral("/upload/form")).size(), 1);
    QCOMPARE(requests(QStringLiteral("/api/template/report")).size(), 0);
    QVERIFY(frame.currentView());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 0);
}

// A single video opens its page directly and makes no window; an empty list or several videos make
// one with a tile for each. With one video and no web page nothing happens.
void tst_MainFrameOnline::videos_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<int>("tiles"); // -1: no window

    const QJsonArray one = videoList(1);
    QTest::newRow("one video") << QJsonObject { { "code", 1 }, { "data", one } }
                               << QStringList { "https://videos.example/0.html" } << -1;
    QJsonObject noPage = one.first().toObject();
    noPage.remove("share_url");
    QTest::newRow("one without page")
        << QJsonObject { { "code", 1 }, { "data", QJsonArray { noPage } } } << QStringList() << -1;
    QJsonObject filePage = one.first().toObject();
    filePage.insert("share_url", "file:///etc/passwd");
    QTest::newRow("one file page")
        << QJsonObject { { "code", 1 }, { "data", QJsonArray { filePage } } } << QStringList()
        << -1;
    QTest::newRow("none") << QJsonObject { { "code", 1 }, { "data", QJsonArray() } }
                          << QStringList() << 0;
    QTest::newRow("twenty") << QJsonObject { { "code", 1 }, { "data", videoList(20) } }
                            << QStringList() << 20;
    QTest::newRow("code 0") << QJsonObject { { "code", 0 }, { "data", one } } << QStringList()
                            << -1;
    // The list sits one level too deep here, so the reply is treated like code 0: no page and no
    // window.
    QTest::newRow("data not a list")
        << QJsonObject { { "code", 1 }, { "data", QJsonObject { { "data", one } } } }
        << QStringList() << -1;
}

void tst_MainFrameOnline::videos()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QStringList, opened);
    QFETCH(int, tiles);
    // The window asks this path as well once it is open, so the same reply fills its tiles.
    QVERIFY(m_service->setFault(QStringLiteral("/addons/cms/api/arclist"), QStringLiteral("reply"),
                                0, reply));
    ScriptedPrompt prompt;
    CMainFrame frame;
    // Has to watch before the command is given. The signal also comes when no page and no window
    // result, which gives those rows an end to wait for.
    QSignalSpy handled(&frame, &CMainFrame::videoListHandled);
    frame.openVideo();
    QVERIFY(handled.wait(15000));
    QCOMPARE(m_recorder.opened, opened);
    QCOMPARE(prompt.messages.size(), 0);

    const QJsonObject request
        = requests(QStringLiteral("/addons/cms/api/arclist")).first().toObject();
    QCOMPARE(request.value("headers").toObject().value("token").toString(), m_token);
    const QJsonObject params = request.value("params").toObject();
    QCOMPARE(params.value("apikey").toString(), QStringLiteral("vantorcut"));
    QCOMPARE(params.value("model").toString(), QStringLiteral("video"));

    auto *window = qobject_cast<VideoWidget *>(frame.videoWindow());
    if (tiles < 0) {
        QVERIFY(!window);
        QVERIFY(!frame.findChild<VideoWidget *>());
        return;
    }
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The window loads its list by itself and the answer needs the event loop, so the signal
    // cannot have come before the spy is set up.
    QSignalSpy loaded(window, &VideoWidget::listLoaded);
    QVERIFY(loaded.wait(15000));
    const QList<VideoItemWidget *> made = window->tiles();
    QCOMPARE(made.size(), tiles);
    for (int i = 0; i < made.size(); ++i)
        QCOMPARE(made.at(i)->titleLabel()->text(), QStringLiteral("Video %1").arg(i));
    if (!made.isEmpty()) {
        QTest::mouseClick(made.last(), Qt::LeftButton);
        // The click on the last of 20 tiles opens 19.html. The list was empty until then, so this
        // is the only page.
        QCOMPARE(m_recorder.opened,
                 QStringList { QStringLiteral("https://videos.example/%1.html").arg(tiles - 1) });
    }
}

void tst_MainFrameOnline::videoWindowIsMadeOnce()
{
    QVERIFY(m_service->setFault(QStringLiteral("/addons/cms/api/arclist"), QStringLiteral("reply"),
                                0, QJsonObject { { "code", 1 }, { "data", videoList(2) } }));
    ScriptedPrompt prompt;
    CMainFrame frame;
    QSignalSpy handled(&frame, &CMainFrame::videoListHandled);
    frame.openVideo();
    QVERIFY(handled.wait(15000));
    auto *window = qobject_cast<VideoWidget *>(frame.videoWindow());
    QVERIFY(window);
    QSignalSpy loaded(window, &VideoWidget::listLoaded);
    QVERIFY(loaded.wait(15000));
    // Closing must only hide the window, as the pointer is compared and used again below.
    window->close();

    frame.openVideo();
    QVERIFY(handled.wait(15000));
    QCOMPARE(frame.videoWindow(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(frame.findChildren<VideoWidget *>().size(), 1);
    // Two asks of the command, one of the window: shown again, not fetched again.
    QTest::qWait(300);
    // The wait gives an unwanted fourth request time to arrive; without it the count could be
    // right too early.
    QCOMPARE(requests(QStringLiteral("/addons/cms/api/arclist")).size(), 3);

    // A failed list request: the request builder's message, nothing else.
    QVERIFY(m_service->setFault(QStringLiteral("/addons/cms/api/arclist"), QStringLiteral("500")));
    // Closed first, so that a window still hidden at the end shows that the failure did not bring
    // it up.
    window->close();
    frame.openVideo();
    QTRY_COMPARE_WITH_TIMEOUT(prompt.count(ScriptedPrompt::Kind::Warning), 1, 15000);
    QCOMPARE(prompt.messages.last().text, QStringLiteral("Network Error"));
    QVERIFY(!window->isVisible());
    // Still the two from before, as a failed request does not emit the signal.
    QCOMPARE(handled.size(), 2);
}

void tst_MainFrameOnline::importOpensWhileTheServiceIsDown()
{
    m_service->stop();
    ScriptedPrompt prompt;
    CMainFrame frame;
    const QString path = writeDesign(QStringLiteral("offline.svg"));
    prompt.fileNames.enqueue(path);
    frame.fileUploadOpen();
    // Open at once, before the upload has an answer.
    QVERIFY(frame.currentView());
    QCOMPARE(frame.currentView()->filePath(), path);
    // Nothing here has waited since the import, so the failure cannot have been reported yet; the
    // next check then lets the event loop bring it.
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 0);
    QTRY_COMPARE_WITH_TIMEOUT(prompt.count(ScriptedPrompt::Kind::Warning), 1, 15000);
    QCOMPARE(prompt.messages.last().text, QStringLiteral("Network Error"));
}

ZORBIX_APP_TEST_MAIN(tst_MainFrameOnline)
#include "tst_mainframeonline.moc"
