#include "mainwindow/mainframe.h"
#include "model/svgconfig.h"
#include "platform/connectivityprobe.h"
#include "services/trans.h"
#include "shell/applicationshell.h"
#include "shell/qmlsecrets.h"
#include "shell/startuprules.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"
#include "support/testcertificates.h"

#include "canvas/designwrites.h"
#include "canvas/svgview.h"
#include "dialogs/canvasdialog.h"
#include "dialogs/videowidget.h"

#include <QAction>
#include <QDesktopServices>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <chrono>
#include <csignal>
#include <thread>

using ZorbixTest::ScriptedPrompt;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it supplies the rows for the test of the same name.
class tst_ApplicationShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unreachableServiceAsksToRetryOrClose_data();
    void unreachableServiceAsksToRetryOrClose();
    void secondStartRefusedUntilTheFirstEnds();
    void startedWindow();
    void showEditorAppliesTheTutorialRight_data();
    void showEditorAppliesTheTutorialRight();
    void branding_data();
    void branding();
    void commandLineDesignOpens();
    void designFiles();
    void loginReachesTheMainWindow();
    void tutorialButtonAsksForTheVideos();
    void quitInTheEditorClosesTheWindow();
    void quittingEndsOnceTheDesignsAreWritten();
    void pageQuitEndsTheEventLoop();
    void languageSwitchWithTheShippedFiles();

public slots:
    // A slot because QDesktopServices calls its URL handler by name, and public because Qt Test
    // would run a private slot as a test.
    void ignoreUrl(const QUrl &) { }

private:
    // Gives null when start refuses, so callers check the pointer before using it.
    std::unique_ptr<ApplicationShell> startShell(const QStringList &files = QStringList(),
                                                 const QString &translations = QString());
    // The logged requests for exactly this path, oldest first as the log lists them, counted from
    // the start of the current test.
    QJsonArray requests(const QString &path);
    // The sign-in page once it shows its form; null when it does not within 20 s.
    static QObject *signInPage(const ApplicationShell &shell);

    ZorbixTest::TestCertificates m_certificates;
    std::unique_ptr<ZorbixTest::StandIn> m_standIn;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Holds the lock file and designs of one test, so no test meets the lock of another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ApplicationShell::initTestCase()
{
    m_standIn = std::make_unique<ZorbixTest::StandIn>(m_certificates);
    QVERIFY2(m_standIn->start(), qPrintable(m_standIn->errorString()));
    svgApp->resetNetworkManager();
}

void tst_ApplicationShell::init()
{
    // cleanup has already dropped the previous prompt. Without that, the new one would be
    // constructed while the old one still existed, because the assignment destroys the old object
    // last.
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A fault that one test set but did not use up must not answer a request of the next.
    m_standIn->resetFaults();
    m_standIn->clearRequestLog();
    // User info is shared by the whole process. The login test leaves an account with the tutorial
    // right there, which would show the tutorial button in later tests.
    CSVGConfig::setUserInfo(QJsonObject());
}

void tst_ApplicationShell::cleanup()
{
    // A failed check can leave a box unanswered; none may be waiting.
    m_prompt.reset();
}

std::unique_ptr<ApplicationShell> tst_ApplicationShell::startShell(const QStringList &files,
                                                                   const QString &translations)
{
    StartupLayers layers;
    layers.instanceLockPath = m_dir->filePath(QStringLiteral("instance.lock"));
    layers.translationsFolder = translations;
    // A fixed font list makes the chosen font independent of the machine. The wanted family is
    // second, so simply taking the first entry would be noticed.
    layers.installedFamilies = [] { return QStringList { "DejaVu Sans", "微软雅黑" }; };
    auto shell = std::make_unique<ApplicationShell>(layers);
    if (!shell->start(files))
        return nullptr;
    return shell;
}

// Needs a shell that has started, because the view's root object is used without a check.
QObject *tst_ApplicationShell::signInPage(const ApplicationShell &shell)
{
    QObject *loader = shell.view()->rootObject()->property("pageLoader").value<QObject *>();
    QObject *page = nullptr;
    // qWaitFor keeps the event loop running, so the page can go on loading meanwhile. The item is
    // read anew on each poll because the loader may have none yet or may replace it.
    const bool shown = QTest::qWaitFor(
        [&] {
            page = loader ? loader->property("item").value<QObject *>() : nullptr;
            return page && page->property("loaded").toBool();
        },
        20000);
    // On a timeout the page may exist without being loaded, so the pointer alone is not proof.
    return shown ? page : nullptr;
}

QJsonArray tst_ApplicationShell::requests(const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &entry : m_standIn->requestLog()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            found.append(entry);
    }
    return found;
}

namespace {

// Offline for the first answers, online after.
class RecoveringProbe : public ConnectivityProbe
{
public:
    explicit RecoveringProbe(int offlineAnswers)
        : m_offline(offlineAnswers)
    {
    }
    // The count is compared before it is lowered. Starting from 2, the calls see 2, 1 and 0, so
    // they answer offline, offline, online, and every later call sees a negative count and stays
    // online.
    bool isOnline() const override { return m_offline-- <= 0; }

private:
    // Mutable because isOnline is const but has to count its calls.
    mutable int m_offline;
};

// Compared word for word with both the box shown in this process and the line printed by the child
// process.
const QString kUnreachable = QStringLiteral(
    "The online service cannot be reached. Check the network connection, then retry, or close "
    "the program.");

} // namespace

void tst_ApplicationShell::unreachableServiceAsksToRetryOrClose_data()
{
    QTest::addColumn<int>("offlineAnswers");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("started");

    // With 5 offline answers the service would still be away at the next check, so only the Close
    // answer can end this start. The other row is offline twice and retried twice, and the third
    // check succeeds.
    QTest::newRow("close") << 5 << QList<int> { int(QMessageBox::Close) } << false;
    QTest::newRow("retry until it answers")
        << 2 << QList<int> { int(QMessageBox::Retry), int(QMessageBox::Retry) } << true;
}

// Each offline check must show exactly one box, so the number of messages equals the number of
// queued answers. In the retry row that is two boxes, and the third check passes silently.
void tst_ApplicationShell::unreachableServiceAsksToRetryOrClose()
{
    QFETCH(int, offlineAnswers);
    QFETCH(QList<int>, answers);
    QFETCH(bool, started);

    RecoveringProbe probe(offlineAnswers);
    ConnectivityProbe::Override probeInUse(probe);
    for (int answer : answers)
        m_prompt->answers.enqueue(QMessageBox::StandardButton(answer));
    const auto shell = startShell();
    QCOMPARE(bool(shell), started);
    QCOMPARE(m_prompt->messages.size(), answers.size());
    for (const auto &message : m_prompt->messages) {
        QCOMPARE(message.kind, ScriptedPrompt::Kind::Question);
        QCOMPARE(message.title, QStringLiteral("Warning"));
        QCOMPARE(message.text, kUnreachable);
    }
    // Requests travel through the event loop, so an empty log right after the refusal would prove
    // little. The short wait gives a stray request time to arrive.
    if (!started) {
        // Nothing was built, nothing asked of the service.
        QTest::qWait(300);
        QVERIFY(requests(QStringLiteral("/api/common/getLayout")).isEmpty());
        QVERIFY(requests(QStringLiteral("/api/common/checkUpdate")).isEmpty());
        return;
    }
    QVERIFY(shell->view()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/api/common/getLayout")).size(), 1, 20000);
}

// Uses real child processes, because the lock has to be held by a program that can be killed. If a
// check fails early, the QProcess destructor kills the holder, which otherwise waits forever.
void tst_ApplicationShell::secondStartRefusedUntilTheFirstEnds()
{
    const QString lock = m_dir->filePath(QStringLiteral("shared.lock"));
    QProcess first;
    first.start(QStringLiteral(ZORBIX_STARTUP_CHILD), { QStringLiteral("hold"), lock });
    // The child prints its line only after it has the lock, so waiting for it rules out a race
    // between the two starts.
    QVERIFY(first.waitForReadyRead(30000));
    QCOMPARE(first.readLine().trimmed(), QByteArray("held"));

    // Returns the exit code, or -1 for a timeout or a crash, so that neither can pass for a normal
    // end. The output is filled only when the child finished in time.
    const auto startAgain = [&lock](QString &output) {
        QProcess second;
        second.start(QStringLiteral(ZORBIX_STARTUP_CHILD), { QStringLiteral("start"), lock });
        if (!second.waitForFinished(60000))
            return -1;
        output = QString::fromUtf8(second.readAllStandardOutput());
        if (second.exitCode() != 0)
            qWarning().noquote() << second.readAllStandardError().right(3000);
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    };
    QString output;
    // A refused start also ends with 0, so the printed message is what tells the outcomes apart.
    QCOMPARE(startAgain(output), 0);
    QCOMPARE(output, QStringLiteral("Warning|Application is running!\n"));
    // Refused before the update check, which could otherwise start an update.
    QVERIFY(requests(QStringLiteral("/api/common/checkUpdate")).isEmpty());

    // A crash leaves the lock file behind; it must not block the next start,
    // which then goes on as far as the (missing) network, where it is closed.
    ::kill(pid_t(first.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the holder's guard never gets to clean up. The wait makes sure
    // the process is really gone before the next start looks at the lock.
    QVERIFY(first.waitForFinished(30000));
    // Without the leftover file the next start would say nothing about stale locks.
    QVERIFY(QFile::exists(lock));
    QCOMPARE(startAgain(output), 0);
    QCOMPARE(output, QStringLiteral("Warning|") + kUnreachable + QLatin1Char('\n'));
}

void tst_ApplicationShell::startedWindow()
{
    const auto shell = startShell();
    QVERIFY(shell);
    // value(0) gives an empty message when the list is empty, where direct indexing would be out
    // of range.
    QVERIFY2(m_prompt->messages.isEmpty(), qPrintable(m_prompt->messages.value(0).text));

    QCOMPARE(QApplication::font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(QApplication::font().pointSize(), 10);

    QWidget *container = shell->container();
    QVERIFY(container->isWindow());
    QVERIFY(container->isVisible());
    QCOMPARE(container->size(), QSize(1350, 750));
    CMainFrame *mainWindow = shell->mainWindow();
    QCOMPARE(mainWindow->parentWidget(), container);
    // The editor fills the window below the button strip, and follows it.
    QCOMPARE(mainWindow->geometry(), QRect(0, 80, 1350, 750 - 80));
    QVERIFY(mainWindow->isVisible());
    // The strip keeps its 80 pixels at every size: a height of 700 leaves 620 for the editor, and
    // 750 leaves 670. The checks retry because the new geometry may arrive through the event loop.
    container->resize(1100, 700);
    QTRY_COMPARE(mainWindow->geometry(), QRect(0, 80, 1100, 700 - 80));
    container->resize(1350, 750);
    QTRY_COMPARE(mainWindow->geometry(), QRect(0, 80, 1350, 750 - 80));
    QVERIFY(shell->view()->isVisible());
    QCOMPARE(shell->view()->resizeMode(), QQuickView::SizeRootObjectToView);

    struct Expected
    {
        QPushButton *button;
        const char *caption;
        QRect geometry;
    };
    // The buttons stand in a row with gaps of 5 pixels: 10 + 120 ends at 130 and the next starts
    // at 135, then 135 + 120 ends at 255 and the last starts at 260.
    for (const Expected &e :
         { Expected { shell->dataCenterButton(), "Data Center", { 10, 20, 120, 40 } },
           Expected { shell->designCenterButton(), "Design Center", { 135, 20, 120, 40 } },
           Expected { shell->tutorialButton(), "Tutorial", { 260, 20, 140, 40 } } }) {
        QCOMPARE(e.button->text(), QString::fromLatin1(e.caption));
        QCOMPARE(e.button->parentWidget(), container);
        QCOMPARE(e.button->geometry(), e.geometry);
        QCOMPARE(e.button->font().pixelSize(), 16);
        QCOMPARE(e.button->font().weight(), 75);
        // The shell covers the editor, and nobody has the tutorial right yet.
        QVERIFY(!e.button->isVisible());
    }

    // The pages find these objects by name only, so renaming one here without changing the QML
    // breaks the pages at run time, not at compile time.
    const QQmlContext *context = shell->view()->rootContext();
    const auto object = [context](const char *name) {
        return context->contextProperty(QString::fromLatin1(name)).value<QObject *>();
    };
    QCOMPARE(object("mw"), mainWindow);
    QCOMPARE(object("view"), shell->view());
    QCOMPARE(object("databtn"), shell->dataCenterButton());
    QCOMPARE(object("databtn1"), shell->designCenterButton());
    QCOMPARE(object("appShell"), shell.get());
    // The shell is not asked for these two objects, so only their type is checked. The cast gives
    // null when the name is unset or holds something else.
    QVERIFY(qobject_cast<Trans *>(object("trans")));
    QVERIFY(qobject_cast<QmlSecrets *>(object("secrets")));
    QCOMPARE(context->contextProperty(QStringLiteral("$appVersion")).toString(),
             QStringLiteral("6.7.1"));
    QCOMPARE(context->contextProperty(QStringLiteral("$usertype")).toInt(), 1);
    QCOMPARE(context->contextProperty(QStringLiteral("$api")).toString(), m_standIn->apiBase());
    QCOMPARE(context->contextProperty(QStringLiteral("$admin_id")).toInt(), 260);
    QCOMPARE(context->contextProperty(QStringLiteral("$backPath")).toString(),
             QStringLiteral("qrc:/images/bg.jpg"));

    // With those, the root page asks for the layout and shows the login page.
    QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/api/common/getLayout")).size(), 1, 20000);
    QQuickItem *root = shell->view()->rootObject();
    QVERIFY(root);
    const auto *loader = root->property("pageLoader").value<QObject *>();
    QVERIFY(loader);
    QTRY_VERIFY_WITH_TIMEOUT(
        loader->property("source").toUrl().toString().endsWith(QLatin1String("LoginPage.qml")),
        20000);
    // Checked without waiting: the request must already be logged once the login page is the
    // loader's source.
    QCOMPARE(requests(QStringLiteral("/api/common/getSettingConfigbyid")).size(), 1);
}

void tst_ApplicationShell::showEditorAppliesTheTutorialRight_data()
{
    QTest::addColumn<QJsonObject>("userInfo");
    QTest::addColumn<bool>("tutorial");
    QTest::newRow("before login") << QJsonObject() << false;
    // The right counts whether it comes as a number or as text. Zero, a missing entry and empty
    // user info all mean no right.
    QTest::newRow("video_auth 1") << QJsonObject { { "video_auth", 1 } } << true;
    QTest::newRow("video_auth \"1\"") << QJsonObject { { "video_auth", "1" } } << true;
    QTest::newRow("video_auth 0") << QJsonObject { { "video_auth", 0 } } << false;
    QTest::newRow("video_auth missing") << QJsonObject { { "id", 7 } } << false;
}

void tst_ApplicationShell::showEditorAppliesTheTutorialRight()
{
    QFETCH(QJsonObject, userInfo);
    QFETCH(bool, tutorial);
    const auto shell = startShell();
    QVERIFY(shell);
    // Set after the start on purpose: the right has to be read when the editor is shown, not when
    // the shell is built.
    CSVGConfig::setUserInfo(userInfo);

    // The Design Center push button and the pages take the same road.
    shell->designCenterButton()->show();
    shell->designCenterButton()->click();
    QVERIFY(!shell->view()->isVisible());
    QVERIFY(shell->mainWindow()->isVisible());
    QVERIFY(shell->dataCenterButton()->isVisible());
    QVERIFY(shell->designCenterButton()->isVisible());
    QCOMPARE(shell->tutorialButton()->isVisible(), tutorial);
    // The main window carries this flag for whether the editor is in front, so it must turn with
    // every switch in either direction.
    QCOMPARE(shell->mainWindow()->property("is_shown").toBool(), true);

    shell->dataCenterButton()->click();
    QVERIFY(shell->view()->isVisible());
    QVERIFY(!shell->dataCenterButton()->isVisible());
    QVERIFY(!shell->designCenterButton()->isVisible());
    QCOMPARE(shell->mainWindow()->property("is_shown").toBool(), false);

    // The pages reach the same road through the QML context; the right is
    // read each time, so after a logout the button goes again.
    CSVGConfig::setUserInfo(QJsonObject());
    // Evaluated in the root context with the root object as scope, so the name appShell is
    // resolved as it is for a page. A missing or uncallable method shows up as an error on the
    // expression, not as a C++ exception.
    QQmlExpression fromPage(shell->view()->rootContext(), shell->view()->rootObject(),
                            QStringLiteral("appShell.showEditor()"));
    fromPage.evaluate();
    QVERIFY(!fromPage.hasError());
    QVERIFY(!shell->view()->isVisible());
    QVERIFY(!shell->tutorialButton()->isVisible());
}

void tst_ApplicationShell::branding_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("style");
    // The service's own colour (see the stand-in's admin fixture).
    QTest::newRow("colour") << QString() << QJsonObject()
                            << "background-color:#1E88E5; color: rgb(255,255,255);font-size:16px";
    QTest::newRow("empty colour") << "reply"
                                  << QJsonObject { { "code", 1 },
                                                   { "data",
                                                     QJsonObject { { "page_btn_color", "" } } } }
                                  << QString();
    QTest::newRow("not JSON") << "badjson" << QJsonObject() << QString();
}

void tst_ApplicationShell::branding()
{
    QFETCH(QString, mode);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, style);
    // Only the shell's own request: the login page asks later, and gets the service's answer.
    if (!mode.isEmpty())
        QVERIFY(
            m_standIn->setFault(QStringLiteral("/api/common/getAdminParams"), mode, 0, reply, 1));
    const auto shell = startShell();
    QVERIFY(shell);
    QTRY_VERIFY_WITH_TIMEOUT(!requests(QStringLiteral("/api/common/getAdminParams")).isEmpty(),
                             20000);
    // The reply is handled on a later turn of the event loop.
    QTest::qWait(500);
    // Before the reply is handled the style is empty as well, so the two rows that expect no style
    // mean something only because of the wait above.
    QCOMPARE(shell->designCenterButton()->styleSheet(), style);
    QCOMPARE(shell->tutorialButton()->styleSheet(), style);
    // The service's colour goes to the other two buttons only, in each of the rows.
    QCOMPARE(shell->dataCenterButton()->styleSheet(), QString());
    QVERIFY(m_prompt->messages.isEmpty());
}

void tst_ApplicationShell::commandLineDesignOpens()
{
    const QString path = m_dir->filePath(QStringLiteral("door.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"100mm\">"
               "<rect x=\"10\" y=\"10\" width=\"50\" height=\"20\"/></svg>");
    // Closing writes the buffered text to disk before the shell opens the file.
    file.close();
    // Whether the editor was drawn before the design was read.
    class FirstPaint : public QObject
    {
    public:
        explicit FirstPaint(const QString &design)
            : m_design(design)
        {
        }
        bool beforeReading = false;
        bool seen = false;

    protected:
        // Installed on the application, so it sees the events of all widgets and has to pick out
        // the main frame. Only the first paint counts: one view that already carries the design's
        // path turns the result to false. A frame without views counts as painted before reading.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *frame = qobject_cast<CMainFrame *>(watched);
            if (event->type() == QEvent::Paint && frame && !seen) {
                seen = true;
                beforeReading = true;
                for (const CSVGView *view : frame->findChildren<CSVGView *>())
                    beforeReading = beforeReading && view->filePath() != m_design;
            }
            // False lets the event go on to its receiver, so watching does not stop the painting.
            return false;
        }

    private:
        QString m_design;
    } firstPaint(path);
    // Installed before the shell exists, because the first paint may already come during start.
    qApp->installEventFilter(&firstPaint);
    const auto shell = startShell({ path });
    QVERIFY(shell);
    QTRY_VERIFY(firstPaint.seen);
    // The current view is tested first because the path can only be asked of an existing view. The
    // path is set before the content is ready, so it does not show that loading has ended.
    QTRY_VERIFY(shell->mainWindow()->currentView()
                && shell->mainWindow()->currentView()->filePath() == path);
    qApp->removeEventFilter(&firstPaint);
    QVERIFY(firstPaint.beforeReading);
    // The design is read off the window's thread and lands when it is built.
    QTRY_VERIFY_WITH_TIMEOUT(!shell->mainWindow()->currentView()->isLoading(), 60000);
    // The file holds a single rect below its root, so one child means the whole design arrived.
    QCOMPARE(shell->mainWindow()->currentView()->document().getRootElement()->childCount(), 1);
}

// The first argument is the program itself and is dropped, as is the option with a leading dash. A
// relative name is resolved against the current folder, so in /work door.svg becomes
// /work/door.svg, while an absolute path stays as it is.
void tst_ApplicationShell::designFiles()
{
    const QStringList files = ApplicationShell::designFiles(
        { QStringLiteral("zorbix"), QStringLiteral("door.svg"), QStringLiteral("-reverse"),
          QStringLiteral("/tmp/hood.svg") });
    QCOMPARE(files,
             QStringList({ QDir::current().absoluteFilePath(QStringLiteral("door.svg")),
                           QStringLiteral("/tmp/hood.svg") }));
    QVERIFY(ApplicationShell::designFiles({ QStringLiteral("zorbix") }).isEmpty());
}

void tst_ApplicationShell::loginReachesTheMainWindow()
{
    const auto shell = startShell();
    QVERIFY(shell);
    QObject *page = signInPage(*shell);
    QVERIFY(page);
    page->property("accountField")
        .value<QObject *>()
        ->setProperty("text", QString::fromLatin1(ZorbixTest::StandIn::kAccount));
    page->property("passwordField")
        .value<QObject *>()
        ->setProperty("text", QString::fromLatin1(ZorbixTest::StandIn::kPassword));
    // Called by name, because login is a function of the QML page. Both fields must be filled
    // before the call.
    QVERIFY(QMetaObject::invokeMethod(page, "login"));

    // The main window took the token and asked for the account's rights with it.
    const QString token = svgApp->savedToken();
    // Read without waiting, so login must have saved the token by the time it returns.
    QVERIFY(!token.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!requests(QStringLiteral("/api/user/index")).isEmpty(), 20000);
    const QJsonObject userIndex = requests(QStringLiteral("/api/user/index")).first().toObject();
    QCOMPARE(userIndex.value(QStringLiteral("headers")).toObject().value(QStringLiteral("token")),
             QJsonValue(token));
    // The request being logged does not mean its reply was handled, so the right itself is waited
    // for before the editor is shown.
    QTRY_VERIFY_WITH_TIMEOUT(
        StartupRules::tutorialVisible(CSVGConfig::userInfo(QStringLiteral("video_auth"))), 20000);

    // The fixture account has the tutorial right: the editor now shows the button.
    shell->showEditor();
    QVERIFY(shell->tutorialButton()->isVisible());
}

void tst_ApplicationShell::tutorialButtonAsksForTheVideos()
{
    // No browser is started from a test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "ignoreUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "ignoreUrl");
    const auto shell = startShell();
    QVERIFY(shell);
    // Connected before the click, so the signal cannot be missed.
    QSignalSpy handled(shell->mainWindow(), &CMainFrame::videoListHandled);
    // The button is hidden until an account with the right opens the editor, so the test shows it
    // directly.
    shell->tutorialButton()->show();
    shell->tutorialButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 20000);
    // The fixture lists several videos, so the video window opens and loads the
    // list itself a moment later: the button asked once, the window once. The
    // window may have its list before a spy could be connected on a loaded
    // machine, so the tiles it built are what is waited for.
    auto *videos = qobject_cast<VideoWidget *>(shell->mainWindow()->videoWindow());
    QVERIFY(videos);
    QTRY_VERIFY_WITH_TIMEOUT(!videos->tiles().isEmpty(), 20000);
    QCOMPARE(requests(QStringLiteral("/addons/cms/api/arclist")).size(), 2);
    // URL handlers belong to the whole process and would otherwise stay in place for the tests
    // that follow.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void tst_ApplicationShell::quitInTheEditorClosesTheWindow()
{
    const auto shell = startShell();
    QVERIFY(shell);
    shell->mainWindow()->action(CMainFrame::ActQuit)->trigger();
    QTRY_VERIFY(!shell->container()->isVisible());
    // The editor is a child of the window, so it cannot stay visible once the window is hidden.
    QVERIFY(!shell->mainWindow()->isVisible());
}

void tst_ApplicationShell::quittingEndsOnceTheDesignsAreWritten()
{
    // Not const like the other shells, because destroying it halfway is the quit being tested.
    auto shell = startShell();
    QVERIFY(shell);
    CSVGView *view = shell->mainWindow()->currentView();
    QVERIFY(view);
    view->loadData("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"kept\" x=\"1\" "
                   "y=\"1\" width=\"9\" height=\"9\"/></svg>");
    view->document().setModified(true);
    // The name is taken while the view still exists, since the view goes with the shell.
    const QString autosave = CSVGView::autosaveFolder() + QLatin1Char('/') + view->documentName();
    // A file left by an earlier run would let the test pass without any write.
    QFile::remove(autosave);
    // The writer is busy with a long write when the program quits.
    QSemaphore busy;
    // The semaphore starts at zero, so this write blocks until the other thread releases it about
    // 300 ms later. That release needs its own thread, because this one is inside the shell's
    // destructor by then.
    DesignWrites::run(DesignWrites::Kind::Autosave, [&busy] { busy.acquire(); });
    std::thread done([&busy] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        busy.release();
    });
    shell.reset();
    // The program ends only once the design is on disk.
    QFile file(autosave);
    // Opened at once, with no retry: the file must be there the moment the destructor returns.
    const bool opened = file.open(QIODevice::ReadOnly);
    // Joined before the check, because a failing QVERIFY returns from the function and destroying
    // a thread that was not joined ends the process.
    done.join();
    QVERIFY(opened);
    QVERIFY(file.readAll().contains("id=\"kept\""));
    file.remove();
}

void tst_ApplicationShell::pageQuitEndsTheEventLoop()
{
    const auto shell = startShell();
    QVERIFY(shell);
    // A page calling Qt.quit() (after a password change) ends the program.
    QQmlEngine *engine = shell->view()->engine();
    // Posted as a timer so that it fires inside exec. A quit emitted before the loop runs would
    // have no effect on it.
    QTimer::singleShot(0, engine, [engine] { emit engine->quit(); });
    // Ends the loop with a different code if the quit does not arrive, so the comparison fails
    // instead of the test hanging.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void tst_ApplicationShell::languageSwitchWithTheShippedFiles()
{
    // Nobody has chosen a language yet, on an English system.
    ZorbixTest::resetSettings();
    // Takes the current default locale when created and puts it back on leaving the function, also
    // when a failing check returns early. It therefore has to exist before the default is changed.
    struct LocaleGuard
    {
        QLocale saved;
        ~LocaleGuard() { QLocale::setDefault(saved); }
    } guard;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto shell = startShell({}, QStringLiteral(ZORBIX_PROGRAM_TRANSLATIONS));
    QVERIFY(shell);
    QObject *page = signInPage(*shell);
    QVERIFY(page);
    auto *trans = qobject_cast<Trans *>(
        shell->view()->rootContext()->contextProperty(QStringLiteral("trans")).value<QObject *>());
    QVERIFY(trans);
    QCOMPARE(trans->languages(),
             (QStringList { QStringLiteral("简体中文"), QStringLiteral("English") }));

    QObject *account = page->property("accountField").value<QObject *>();
    QAction *cutting = shell->mainWindow()->action(CMainFrame::ActCutting);
    // Covers three kinds of text: a QML page already loaded, an action already built, and a dialog
    // created anew on each call.
    const auto shown = [&] {
        return QStringList { account->property("placeholderText").toString(), cutting->text(),
                             DlgCanvas().windowTitle() };
    };
    QCOMPARE(trans->currentLang(), QStringLiteral("English"));
    QCOMPARE(shown(), (QStringList { "Account Number", "Cutting", "Canvas Setting" }));

    // The operator picks a language on the sign-in page.
    const auto choose = [page](const QString &name) {
        // Finds the button by its visible text, which can differ from the language's name: the
        // button reads 中文 and the language is listed as 简体中文. False when the row or the button is
        // not found.
        auto *row = page->property("languageButtons").value<QQuickItem *>();
        for (QQuickItem *button : row ? row->childItems() : QList<QQuickItem *>()) {
            if (button->property("text").toString() == name)
                return QMetaObject::invokeMethod(button, "clicked");
        }
        return false;
    };
    QVERIFY(choose(QStringLiteral("中文")));
    QCOMPARE(trans->currentLang(), QStringLiteral("简体中文"));
    QCOMPARE(shown(),
             (QStringList { QStringLiteral("账号"), QStringLiteral("切割"),
                            QStringLiteral("画布设置") }));
    // The choice must also be stored, under a short code and not under the name shown.
    QCOMPARE(QSettings().value(QStringLiteral("lang")).toString(), QStringLiteral("zh-cn"));
    // Qt's own dialogs follow too: its catalogue ships under the name the program loads.
    QTranslator qtTexts;
    // This translator is never installed; it is asked directly, so only the presence and content
    // of the catalogue are tested. An unknown text gives an empty string.
    QVERIFY(qtTexts.load(QStringLiteral("qt_zh_cn"), QStringLiteral(ZORBIX_PROGRAM_TRANSLATIONS)));
    QVERIFY(!qtTexts.translate("QFileDialog", "Look in:").isEmpty());

    // Going back shows that the Chinese texts are really removed and do not linger in widgets that
    // already exist.
    QVERIFY(choose(QStringLiteral("English")));
    QCOMPARE(shown(), (QStringList { "Account Number", "Cutting", "Canvas Setting" }));
}

ZORBIX_APP_TEST_MAIN(tst_ApplicationShell)
#include "tst_applicationshell.moc"
