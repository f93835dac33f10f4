#include "canvas/designwrites.h"
#include "canvas/svgview.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/tabwidgetex.h"
#include "model/svgconfig.h"
#include "support/apptestmain.h"
#include "support/designload.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

#include <memory>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;

namespace {

// The text of the tab that stands last in each expected tab list. Because of it the last design is
// at index count() - 2.
const QString kPlus = QStringLiteral("\u254B");
// A whole design with one rectangle as the root's only child, which is why a recovered view is
// expected to have a childCount() of 1.
const QByteArray kDesign = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" "
                           "height=\"600mm\"><rect x=\"10\" y=\"10\" width=\"100\" "
                           "height=\"50\"/></svg>";
// What a write killed half-way leaves behind.
const QByteArray kCutOff = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"10\" y=";

QString autosaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/autosave");
}

// A failed QVERIFY leaves only this helper and not the calling test. The file is closed when the
// helper returns, so the bytes are written out before a recovery reads them.
void writeAutosave(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(autosaveFolder());
    QFile file(autosaveFolder() + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sorted by name, so comparisons do not depend on the order of the file system. A folder that does
// not exist gives an empty list, the same as an empty one.
QStringList autosaveFiles()
{
    return QDir(autosaveFolder()).entryList(QDir::Files, QDir::Name);
}

// Where files that cannot be read are moved, beside the autosave folder.
QString unreadableFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/autosave-unreadable");
}

QStringList unreadableFiles()
{
    return QDir(unreadableFolder()).entryList(QDir::Files, QDir::Name);
}

// The rights in the order of the table: Import File, 3D Imaging System,
// Vector Engine, Color, Share, Note; "1" visible, "0" hidden.
QString rightsShown(const CMainFrame &frame)
{
    // Reads the action's own visible property, which does not depend on the window being on
    // screen. With 3D Imaging System and Share visible the result is "010010".
    QString shown;
    for (CMainFrame::Action action :
         { CMainFrame::ActImportFile, CMainFrame::Act3DImaging, CMainFrame::ActVectorEngine,
           CMainFrame::ActColor, CMainFrame::ActShare, CMainFrame::ActNote })
        shown += frame.action(action)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    return shown;
}

// A run of the program: it ends once the writes its views handed over are done.
struct Window
{
    // Declared before the frame, so the scripted prompt exists while the frame is built and still
    // exists while it is destroyed.
    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>();
    ~Window()
    {
        // The frame has to go before the wait, because destroying its views can hand over more
        // writes. Left to the member's own destruction, it would go after the wait, and a test
        // reading the folder next could see files half done.
        frame.reset();
        DesignWrites::waitForAll();
    }

    QTabWidget *tabs() const { return frame->tabWidget(); }
    // Null when the index is out of range or the page is no CSVGView, so a loop over all the tabs
    // has to check it.
    CSVGView *view(int index) const { return qobject_cast<CSVGView *>(tabs()->widget(index)); }
    QString texts() const
    {
        QStringList list;
        for (int i = 0; i < tabs()->count(); ++i)
            list << tabs()->tabText(i);
        return list.join(QLatin1Char('|'));
    }
};

} // namespace

class tst_MainFrameLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_service.reset(); }
    void init();
    void cleanup()
    {
        // The last writes of the views this test closed.
        DesignWrites::waitForAll();
        // Removed only after the wait: a write that ends later could leave a file that the next
        // test would be offered.
        QDir(autosaveFolder()).removeRecursively();
        QDir(unreadableFolder()).removeRecursively();
    }

    void userRights_data();
    void userRights();
    void loginAsksForTheRightsWithTheToken_data();
    void loginAsksForTheRightsWithTheToken();
    void transportFailureWarnsAndChangesNothing();
    void recovery_data();
    void recovery();
    void recoveredFilesStayUntilTheViewsAutosave();
    void recoveredDesignsDoNotMultiply();
    void unreadableFileIsOfferedOnce();
    void refusedRecoveryKeepsTheFile();
    void quittingAfterRecoveryKeepsTheDesigns_data();
    void quittingAfterRecoveryKeepsTheDesigns();
    void discardedDesignsAreNotOfferedAgain();

private:
    ZorbixTest::TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

void tst_MainFrameLogin::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
}

// Runs before each data row too. The token and user info are emptied because the tests compare
// them after a login, and the log because one test expects exactly one request in it.
void tst_MainFrameLogin::init()
{
    ZorbixTest::resetSettings();
    CSVGConfig::setUserInfo(QJsonObject());
    svgApp->saveToken(QString());
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
}

// A reply with a userinfo object sets all six rights, and one it does not name is hidden. A reply
// without that object leaves the starting state.
void tst_MainFrameLogin::userRights_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");

    // Before any reply: Share shown, the other five hidden.
    const QString atStart = QStringLiteral("000010");
    QTest::newRow("share_auth 0 hides Share")
        << "{\"code\":1,\"data\":{\"userinfo\":{\"share_auth\":0}}}"
        << "000000";
    QTest::newRow("a missing share_auth hides Share")
        << "{\"code\":1,\"data\":{\"userinfo\":{\"color_auth\":1}}}"
        << "000100";
    // The result equals the starting state; that the reply was applied at all shows in the user
    // name, which userRights() finds emptied.
    QTest::newRow("share_auth 1 shows Share")
        << "{\"code\":1,\"data\":{\"userinfo\":{\"share_auth\":1}}}"
        << "000010";
    QTest::newRow("note_auth as the text 1 shows Note")
        << "{\"code\":1,\"data\":{\"userinfo\":{\"note_auth\":\"1\"}}}"
        << "000001";
    // Here "yes" hides Share while the number 2 shows Vector Engine, so a value need not be
    // exactly 1 to show a right.
    QTest::newRow("a text that is no number counts 0")
        << "{\"code\":1,\"data\":{\"userinfo\":{\"share_auth\":\"yes\",\"vector_auth\":2}}}"
        << "001000";
    QTest::newRow("every right")
        << "{\"code\":1,\"data\":{\"userinfo\":{\"report_auth\":1,\"openimg_auth\":1,"
           "\"vector_auth\":1,\"color_auth\":1,\"share_auth\":1,\"note_auth\":1}}}"
        << "111111";
    QTest::newRow("expired token: no data changes nothing")
        << "{\"code\":0,\"msg\":\"Please log in\"}" << atStart;
    QTest::newRow("data that is no object changes nothing")
        << "{\"code\":1,\"data\":\"x\"}" << atStart;
}

void tst_MainFrameLogin::userRights()
{
    QFETCH(QString, reply);
    QFETCH(QString, shown);

    CSVGConfig::setUserInfo(QJsonObject { { "username", "before" } });
    Window w;
    QCOMPARE(rightsShown(*w.frame), QStringLiteral("000010"));
    w.frame->applyUserRights(reply);
    QCOMPARE(rightsShown(*w.frame), shown);
    // None of the replies carries a username. After a stored reply the name is therefore empty,
    // which shows that the old user info was replaced as a whole and not merged; after the others
    // "before" is still there.
    const bool stored = reply.contains(QLatin1String("userinfo"));
    QCOMPARE(CSVGConfig::userInfo(QStringLiteral("username")).toString(),
             stored ? QString() : QStringLiteral("before"));
}

void tst_MainFrameLogin::loginAsksForTheRightsWithTheToken_data()
{
    QTest::addColumn<bool>("handOver"); // false: the page hands over an empty token
    QTest::newRow("token handed over") << true;
    QTest::newRow("empty token: the saved one") << false;
}

void tst_MainFrameLogin::loginAsksForTheRightsWithTheToken()
{
    QFETCH(bool, handOver);

    const QString token = m_service->login(QString::fromLatin1(StandIn::kOtherAccount),
                                           QString::fromLatin1(StandIn::kOtherPassword));
    QVERIFY(!token.isEmpty());
    // With an empty token handed over, the token saved here is the one the request has to carry.
    // In the other row init() left the saved token empty, so it can only come from the argument.
    if (!handOver)
        svgApp->saveToken(token);
    m_service->clearRequestLog();

    Window w;
    // As the login page calls it.
    QVERIFY(QMetaObject::invokeMethod(w.frame.get(), "afterLogin",
                                      Q_ARG(QString, handOver ? token : QString())));
    // Read without waiting: the token has to be saved by the time afterLogin() returns. In the
    // second row this also shows that the empty token did not overwrite the saved one.
    QCOMPARE(svgApp->savedToken(), token);
    // That account: openimg_auth and share_auth only.
    QTRY_COMPARE(rightsShown(*w.frame), QStringLiteral("010010"));
    QCOMPARE(CSVGConfig::userInfo(QStringLiteral("username")).toString(),
             QStringLiteral("Harbour Tint Co"));

    const QJsonArray log = m_service->requestLog();
    QCOMPARE(log.size(), 1);
    const QJsonObject request = log.first().toObject();
    QCOMPARE(request.value("target").toString(), QStringLiteral("/api/user/index"));
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("headers").toObject().value("token").toString(), token);
    QVERIFY(w.prompt.messages.isEmpty());
}

// The warning marks the moment the failed reply has been handled. Rights and user info are read
// only after it; read earlier, they would be unchanged even if the failure altered them later.
void tst_MainFrameLogin::transportFailureWarnsAndChangesNothing()
{
    QVERIFY(m_service->setFault(QStringLiteral("/api/user/index"), QStringLiteral("500")));
    CSVGConfig::setUserInfo(QJsonObject { { "username", "before" } });
    Window w;
    w.frame->afterLogin(QStringLiteral("some-token"));
    QTRY_COMPARE(w.prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(w.prompt.messages.first().title, QStringLiteral("Warring"));
    QVERIFY(!w.prompt.messages.first().text.isEmpty());
    QCOMPARE(rightsShown(*w.frame), QStringLiteral("000010"));
    QCOMPARE(CSVGConfig::userInfo(QStringLiteral("username")).toString(), QStringLiteral("before"));
}

// The window's first tab takes the lowest New File number whose exact name is not in the folder:
// with New File1 and New File2 there it becomes New File3, with only Door.left it stays New File1.
// Recovered designs follow in the order of their file names, and the last one becomes current.
void tst_MainFrameLogin::recovery_data()
{
    QTest::addColumn<QStringList>("files"); // name=content, content "design" or "cut"
    QTest::addColumn<UserPrompt::Answer>("answer");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<QString>("documentName"); // of the current tab
    QTest::addColumn<QStringList>("left");

    // Recovered files stay until their views have autosaved.
    QTest::newRow("two designs, Continue")
        << QStringList { "New File1=design", "New File2=design" } << UserPrompt::Answer::Accept
        << "New File3|New File1|New File2|" + kPlus << "New File2"
        << QStringList { "New File1", "New File2" };
    // The tab keeps the whole file name, Door.left, while the document name is cut to Door.
    QTest::newRow("the document name is the part before the first dot")
        << QStringList { "Door.left=design" } << UserPrompt::Answer::Accept
        << "New File1|Door.left|" + kPlus << "Door" << QStringList { "Door.left" };
    // Kept, but moved out of the folder so that it is not offered again.
    QTest::newRow("a cut-off file is moved aside")
        << QStringList { "New File1=design", "New File1.xY12Ab=cut" } << UserPrompt::Answer::Accept
        << "New File2|New File1|" + kPlus << "New File1" << QStringList { "New File1" };
    QTest::newRow("Cancel opens nothing and keeps the folder")
        << QStringList { "New File1=design", "New File2=design" } << UserPrompt::Answer::Cancel
        << "New File3|" + kPlus << "New File3" << QStringList { "New File1", "New File2" };
    // The operator ends the designs: nothing is left to offer again.
    QTest::newRow("Discard opens nothing and removes the designs")
        << QStringList { "New File1=design", "New File2=design" } << UserPrompt::Answer::Discard
        << "New File3|" + kPlus << "New File3" << QStringList();
}

void tst_MainFrameLogin::recovery()
{
    QFETCH(QStringList, files);
    QFETCH(UserPrompt::Answer, answer);
    QFETCH(QString, tabs);
    QFETCH(QString, documentName);
    QFETCH(QStringList, left);

    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char('='));
        writeAutosave(parts.at(0), parts.at(1) == QLatin1String("cut") ? kCutOff : kDesign);
    }
    Window w;
    w.prompt.choices.enqueue(answer);
    w.frame->recoverAutosave();
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));

    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Choose), 1);
    QCOMPARE(w.prompt.messages.first().title, QStringLiteral("Warning"));
    QCOMPARE(w.prompt.messages.first().text, QStringLiteral("Do you want to recover?"));
    // Enter recovers: it drops nothing.
    QCOMPARE(w.prompt.messages.first().byDefault, UserPrompt::Answer::Accept);
    QCOMPARE(w.texts(), tabs);
    // The last design tab, not the closing one: with New File3, New File1, New File2 and the plus
    // tab, count() is 4 and the current index 2.
    QCOMPARE(w.tabs()->currentIndex(), w.tabs()->count() - 2);
    CSVGView *current = w.frame->currentView();
    QCOMPARE(current, w.view(w.tabs()->currentIndex()));
    QCOMPARE(current->documentName(), documentName);
    QCOMPARE(autosaveFiles(), left);
    if (answer == UserPrompt::Answer::Accept) {
        QCOMPARE(w.tabs()->tabToolTip(w.tabs()->currentIndex()), documentName);
        QVERIFY(current->filePath().isEmpty());
        QCOMPARE(current->document().getRootElement()->childCount(), 1);
        QVERIFY(current->document().isModified());
        // What this run recovered is not offered again.
        w.frame->recoverAutosave();
        QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        // The recovered files are still in the folder, as the check of the left list showed, so
        // the silence comes from what this run remembers and not from an empty folder.
        QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Choose), 1);
    }
}

void tst_MainFrameLogin::recoveredFilesStayUntilTheViewsAutosave()
{
    writeAutosave(QStringLiteral("New File1"), kDesign);
    writeAutosave(QStringLiteral("Door.left"), kDesign);
    Window w;
    w.prompt.choices.enqueue(UserPrompt::Answer::Accept);
    w.frame->recoverAutosave();
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    // A crash now must still find both designs.
    QCOMPARE(autosaveFiles(), (QStringList { "Door.left", "New File1" }));

    // Index 0 is the window's own first tab. Door.left sorts before New File1, so it is at 1.
    CSVGView *door = w.view(1);
    CSVGView *newFile = w.view(2);
    QCOMPARE(door->documentName(), QStringLiteral("Door"));
    for (CSVGView *view : { door, newFile }) {
        view->autoSave();
        // Written at the lowest priority: a busy machine may hold it long.
        QVERIFY(QTest::qWaitFor([view]() { return !view->isSaveRunning(); }, 120000));
    }
    // Each design is now in its view's own file; the one it came from went
    // only after that file was written.
    QCOMPARE(newFile->autosaveName(), QStringLiteral("New File1"));
    // The autosave name follows the document name, so Door.left is replaced by Door, while New
    // File1 keeps its name and is written over.
    QCOMPARE(door->autosaveName(), QStringLiteral("Door"));
    QCOMPARE(autosaveFiles(), (QStringList { "Door", "New File1" }));
    QFile written(autosaveFolder() + QStringLiteral("/Door"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("<rect"));
}

// The recovered design's own autosave is written while the program quits:
// once written, the file it came from goes, so the next start finds one.
void tst_MainFrameLogin::recoveredDesignsDoNotMultiply()
{
    // The first start turns door.svg into door; the second and third recover door and write it
    // again under the same name.
    writeAutosave(QStringLiteral("door.svg"), kDesign);
    for (int start = 1; start <= 3; ++start) {
        QStringList recovered;
        {
            Window w;
            w.prompt.choices.enqueue(UserPrompt::Answer::Accept);
            w.frame->recoverAutosave();
            QVERIFY(ZorbixTest::waitForLoads(*w.frame));
            for (int i = 0; i < w.tabs()->count(); ++i) {
                CSVGView *view = w.view(i);
                // Passes over tabs that are no views and views that did not come from the
                // recovery, such as the window's first tab.
                if (!view || view->recoveredAutosave().isEmpty())
                    continue;
                recovered << view->documentName();
                view->autoSave();
                // The write has to be under way when the scope ends, as that is the case this test
                // is about; the end of the scope then waits for it.
                QVERIFY(view->isSaveRunning());
            }
        }
        QCOMPARE(recovered, QStringList { QStringLiteral("door") });
        QCOMPARE(autosaveFiles(), QStringList { QStringLiteral("door") });
    }
}

void tst_MainFrameLogin::unreadableFileIsOfferedOnce()
{
    writeAutosave(QStringLiteral("New File1.xY12Ab"), kCutOff);
    {
        Window w;
        w.prompt.choices.enqueue(UserPrompt::Answer::Accept);
        w.frame->recoverAutosave();
        QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Choose), 1);
        QCOMPARE(w.texts(), QStringLiteral("New File1|") + kPlus);
        // The file is kept where the user is told it is.
        QCOMPARE(autosaveFiles(), QStringList());
        QCOMPARE(unreadableFiles(), QStringList { QStringLiteral("New File1.xY12Ab") });
        QFile kept(unreadableFolder() + QStringLiteral("/New File1.xY12Ab"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), kCutOff);
        QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Warning), 1);
        const QString told = w.prompt.messages.last().text;
        QVERIFY2(told.contains(QDir::toNativeSeparators(unreadableFolder())), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("New File1.xY12Ab")), qPrintable(told));
    }
    // The next login asks nothing; a second file of the same name keeps both.
    Window next;
    next.frame->recoverAutosave();
    QVERIFY(ZorbixTest::waitForLoads(*next.frame));
    QCOMPARE(next.prompt.count(ScriptedPrompt::Kind::Choose), 0);
    writeAutosave(QStringLiteral("New File1.xY12Ab"), kCutOff);
    next.prompt.choices.enqueue(UserPrompt::Answer::Accept);
    next.frame->recoverAutosave();
    QVERIFY(ZorbixTest::waitForLoads(*next.frame));
    QCOMPARE(unreadableFiles(),
             (QStringList { QStringLiteral("New File1.xY12Ab"),
                            QStringLiteral("New File1.xY12Ab (2)") }));
}

// A design the loader refuses (too many letters) is no empty tab whose
// autosave would take the file's place: the file is set aside, whole.
void tst_MainFrameLogin::refusedRecoveryKeepsTheFile()
{
    // One letter over the limit in well-formed XML, so the design is refused for its size and not
    // because it cannot be parsed.
    const QByteArray letters = "<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"1\" y=\"1\">"
        + QByteArray(CSVGDocument::MaxLetters + 1, 'a') + "</text></svg>";
    writeAutosave(QStringLiteral("Letters"), letters);
    {
        Window w;
        w.prompt.choices.enqueue(UserPrompt::Answer::Accept);
        w.frame->recoverAutosave();
        QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        QCOMPARE(w.texts(), QStringLiteral("New File1|") + kPlus);
        // Message 0 is the recovery question, so message 1 is the first of the two warnings and
        // gives the loader's reason. A cut-off file brings only one warning.
        QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Warning), 2);
        QVERIFY(w.prompt.messages.at(1).text.contains(QStringLiteral("letters")));
    }
    // Read after the window has gone, so this also shows that closing it wrote no autosave.
    QCOMPARE(autosaveFiles(), QStringList());
    QFile kept(unreadableFolder() + QStringLiteral("/Letters"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), letters);
}

void tst_MainFrameLogin::quittingAfterRecoveryKeepsTheDesigns_data()
{
    QTest::addColumn<bool>("landed");
    QTest::newRow("after the designs landed") << true;
    // The window goes before the designs are read: nothing of them is lost.
    QTest::newRow("while they are read") << false;
}

void tst_MainFrameLogin::quittingAfterRecoveryKeepsTheDesigns()
{
    QFETCH(bool, landed);
    writeAutosave(QStringLiteral("New File1"), kDesign);
    writeAutosave(QStringLiteral("New File2"), kDesign);
    {
        Window w;
        w.prompt.choices.enqueue(UserPrompt::Answer::Accept);
        w.frame->afterLogin(QString());
        if (landed)
            QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        QCOMPARE(autosaveFiles(), (QStringList { "New File1", "New File2" }));
    }
    // Written back when the window went, for the next recovery.
    QCOMPARE(autosaveFiles(), (QStringList { "New File1", "New File2" }));
    Window next;
    next.prompt.choices.enqueue(UserPrompt::Answer::Accept);
    next.frame->recoverAutosave();
    QVERIFY(ZorbixTest::waitForLoads(*next.frame));
    QCOMPARE(next.texts(), QStringLiteral("New File3|New File1|New File2|") + kPlus);
    QCOMPARE(next.view(1)->document().getRootElement()->childCount(), 1);
}

// A recovered design closed without saving comes back at every start until
// the operator discards it; then it is gone for good, and only what was
// offered goes.
void tst_MainFrameLogin::discardedDesignsAreNotOfferedAgain()
{
    writeAutosave(QStringLiteral("New File1"), kDesign);
    {
        Window w;
        w.prompt.choices.enqueue(UserPrompt::Answer::Accept);
        w.frame->recoverAutosave();
        QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        // Tab 0 is the window's own New File2, so tab 1 is the recovered design. Closing it leaves
        // its file in the folder for the next run.
        w.frame->tabClose(1);
        QCOMPARE(w.texts(), QStringLiteral("New File2|") + kPlus);
    }
    {
        Window w;
        w.prompt.choices.enqueue(UserPrompt::Answer::Discard);
        w.frame->recoverAutosave();
        QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Choose), 1);
        QCOMPARE(w.texts(), QStringLiteral("New File2|") + kPlus);
        QCOMPARE(autosaveFiles(), QStringList());
        // This run's own tab still keeps its edits at the quit.
        w.view(0)->document().setModified(true);
    }
    // Discard removed New File1, and the write at the quit added New File2, the autosave of the
    // first tab marked as modified.
    QCOMPARE(autosaveFiles(), QStringList { QStringLiteral("New File2") });
    {
        Window w;
        w.prompt.choices.enqueue(UserPrompt::Answer::Discard);
        w.frame->recoverAutosave();
        QVERIFY(ZorbixTest::waitForLoads(*w.frame));
        QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Choose), 1);
    }
    Window last;
    last.frame->recoverAutosave();
    QVERIFY(ZorbixTest::waitForLoads(*last.frame));
    QCOMPARE(last.prompt.count(ScriptedPrompt::Kind::Choose), 0);
    QCOMPARE(autosaveFiles(), QStringList());
}

ZORBIX_APP_TEST_MAIN(tst_MainFrameLogin)
#include "tst_mainframelogin.moc"
