/*
 * Checks which autosave file a view leaves behind in each situation: at a timer tick, during
 * editing, after a failed write, after a kill and when the view goes. Most tests take a modified
 * view from editedView(), let autoSave() or the timer start a write, run the event loop in
 * waitForWrite() until the view has heard of its end, and read the file back with piecesIn(). The
 * tests share the autosave folder, the settings and the DesignWrites queue, so cleanup() first
 * lets queued writes finish and then removes the folder. A view that goes while modified still
 * queues a last write, which is why tests call discardAutosave() before they let a view go.
 */
#include "canvas/designwrites.h"
#include "canvas/fakecanvashost.h"
#include "canvas/svgview.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "model/svgrect.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <csignal>
#include <memory>

using ZorbixTest::FakeCanvasHost;

namespace {

// The ids are what piecesIn() returns, so an untouched design reads back as a, b. destroyedView()
// renames b to tell a later write from the first.
const QByteArray kTwoRects = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                             "<rect id=\"a\" x=\"0\" y=\"0\" width=\"100\" height=\"50\"/>"
                             "<rect id=\"b\" x=\"200\" y=\"100\" width=\"50\" height=\"50\"/>"
                             "</svg>";
// Loaded on top of kTwoRects it adds a piece instead of replacing the design, which then counts
// three.
const QByteArray kThirdRect = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                              "<rect x=\"400\" y=\"100\" width=\"20\" height=\"20\"/></svg>";
// Has no line break at its end: the killed-child test expects the svg tag to follow at once.
const QString kDeclaration
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");

QString folder()
{
    // Asked of the view class at each call, so the tests look where the code under test writes.
    return CSVGView::autosaveFolder();
}

// Gives an empty string for a file that can't be opened as well as for an empty one; callers can't
// tell the two apart.
QString autosaveText(const QString &name)
{
    QFile file(QDir(folder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The ids of the top-level pieces of an autosave file; "missing" without the file.
QStringList piecesIn(const QString &name)
{
    const QString text = autosaveText(name);
    // A file cut down to nothing counts as missing too, so it can't pass for a design without
    // pieces, which gives an empty list.
    if (text.isEmpty())
        return { QStringLiteral("missing") };
    CSVGDocument document;
    document.loadFromText(text, false, false);
    QStringList ids;
    if (CSVGElement *root = document.getRootElement()) {
        for (CSVGElement *child : root->childElements())
            ids << child->id();
    }
    return ids;
}

// The view keeps a pointer to the host, so a test declares its host first; locals go in reverse
// order and the view is gone before it.
std::unique_ptr<CSVGView> editedView(FakeCanvasHost &host, const QString &name)
{
    auto view = std::make_unique<CSVGView>(&host);
    view->setDocumentName(name);
    view->loadData(kTwoRects);
    // Set by hand, so that the view has something to autosave whatever loading does to the flag.
    view->document().setModified(true);
    return view;
}

// Autosaves are written at the lowest priority: beside a busy machine's
// other work they may wait many seconds for a processor. The wait ends as
// soon as the write does; the bound only stops a write that never ends.
bool waitForWrite(CSVGView &view)
{
    // Running the event loop matters: the end of a write reaches the view as a queued event, and a
    // blocking wait would never see it. The result is false after 120000 ms.
    return QTest::qWaitFor([&view]() { return !view.isSaveRunning(); }, 120000);
}

} // namespace

// Qt Test runs init() and cleanup() around every data row as well as around every plain test, so
// rows can't see each other's files.
class tst_SvgViewAutosave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void killedChildLeavesAWholeFile();
    void writesAtTheIntervalWhileModified();
    void writesWhatTheExportWritesWhileEditingGoesOn();
    void failedWriteKeepsTheDocumentModified();
    void namesStayInsideTheFolder_data();
    void namesStayInsideTheFolder();
    void namesAreUnique();
    void closingNeverWaitsForTheWriter();
    void destroyedView_data();
    void destroyedView();
    void caretBlinksAtMostEvery500ms();
};

void tst_SvgViewAutosave::init()
{
    // In place before the test builds its view, so ticks come soon enough to be waited for.
    CSVGConfig::setServerSettings(QJsonObject { { QStringLiteral("AutoSaveInterval"), 1 } });
}

// The order matters: a write that ends after the folder is removed would leave a file for the next
// test. Removing the folder's path as a file fails harmlessly when it is a directory, and is
// needed after failedWriteKeepsTheDocumentModified(), which leaves a plain file there.
void tst_SvgViewAutosave::cleanup()
{
    ZorbixTest::resetSettings();
    // The last writes of the views this test closed.
    DesignWrites::waitForAll();
    QFile::remove(folder()); // a file put in the folder's place
    QDir(folder()).removeRecursively();
}

// A process killed by SIGKILL can't tidy up, so the file under its final name has to be whole at
// every moment, even in the middle of a later write.
void tst_SvgViewAutosave::killedChildLeavesAWholeFile()
{
    QTemporaryDir dir;
    const QString design = dir.filePath(QStringLiteral("design.svg"));
    {
        // The inner block closes the file, which flushes it, before the child is started on it.
        QFile file(design);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kTwoRects);
    }
    QProcess child;
    // Passes the child's error output on to that of the test, where a failure to start its view
    // can be read.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZORBIX_AUTOSAVE_CHILD), { design });
    QVERIFY(child.waitForStarted());
    const QString path = QDir(folder()).filePath(QStringLiteral("New File1"));
    // The first write has to be there before the kill, or there would be no file to judge.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 120000);
    // Let it write a few more times, then kill it wherever it is.
    QTest::qWait(2500);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // A child that had ended by itself would prove nothing about an interrupted write; CrashExit
    // shows that the signal ended it.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QVERIFY(autosaveText(QStringLiteral("New File1"))
                .startsWith(kDeclaration + QStringLiteral("<svg")));
    // The start of the text alone would not show a cut-off end; both pieces have to be read back.
    QCOMPARE(piecesIn(QStringLiteral("New File1")), (QStringList { "a", "b" }));
}

// Nothing here calls autoSave(): the writes have to come from the view's own timer.
void tst_SvgViewAutosave::writesAtTheIntervalWhileModified()
{
    FakeCanvasHost host;
    auto view = editedView(host, QStringLiteral("New File1"));
    QVERIFY(view->autosaveTimerId() >= 0);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder()).filePath(QStringLiteral("New File1"))),
                             120000);
    // The file can be seen before the view has handled the end of its write, so the flag and the
    // timer are looked at only after this wait.
    QVERIFY(waitForWrite(*view));
    QVERIFY(!view->document().isModified());
    QVERIFY(view->autosaveTimerId() >= 0); // rearmed after the write
    QCOMPARE(view->autosaveName(), QStringLiteral("New File1"));
    QCOMPARE(piecesIn(QStringLiteral("New File1")), (QStringList { "a", "b" }));

    // A further change is written at a later tick.
    view->loadData(kThirdRect);
    view->document().setModified(true);
    // The size goes from 2 to 3 once the new piece is written. A missing file would give the
    // single entry "missing", so it can't be taken for success.
    QTRY_COMPARE_WITH_TIMEOUT(piecesIn(QStringLiteral("New File1")).size(), 3, 120000);
    QVERIFY(waitForWrite(*view));
    view->discardAutosave();
}

void tst_SvgViewAutosave::writesWhatTheExportWritesWhileEditingGoesOn()
{
    FakeCanvasHost host;
    auto view = editedView(host, QStringLiteral("New File1"));
    QString exported;
    // Taken before the autosave starts, with the design in the same state, so it is the exact text
    // the file must hold.
    SvgWriter::exportSvgDocument(view->document(), exported, CSVGRect(), -1, 0.0, -1, -1, false);
    // Set again so that the autosave doesn't depend on what the export does to the flag.
    view->document().setModified(true);
    view->autoSave();
    // The window goes on editing while the file is written.
    delete view->document().getElementById(QStringLiteral("a"));
    // The live design now holds b and the new rectangle, while the file must still hold a and b. A
    // writer that read the live tree would also touch the element just deleted.
    view->loadData(kThirdRect);
    QVERIFY(waitForWrite(*view));
    QFile file(QDir(folder()).filePath(QStringLiteral("New File1")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, not by pieces, so a difference in formatting or encoding shows as
    // well.
    QCOMPARE(file.readAll(), exported.toUtf8());
    // The edits made meanwhile are written at the next tick.
    QVERIFY(view->document().isModified());
    view->discardAutosave();
}

void tst_SvgViewAutosave::failedWriteKeepsTheDocumentModified()
{
    // A file where the folder should be: no write can succeed, whoever runs the test.
    QDir().mkpath(QFileInfo(folder()).absolutePath());
    {
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    FakeCanvasHost host;
    auto view = editedView(host, QStringLiteral("New File1"));
    view->autoSave();
    // Even a write that fails at once still counts as running here, because its end is only
    // handled when the event loop runs.
    QVERIFY(view->isSaveRunning());
    QVERIFY(view->autosaveTimerId() < 0); // no tick while writing
    QVERIFY(waitForWrite(*view));
    QVERIFY(view->document().isModified());
    QVERIFY(view->autosaveTimerId() >= 0); // tried again at the next tick
    view->discardAutosave();
}

void tst_SvgViewAutosave::namesStayInsideTheFolder_data()
{
    // Columns are the document name, the file path of the view and the file name expected in the
    // folder.
    QTest::addColumn<QString>("documentName");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("no name") << QString() << QString() << QStringLiteral("Untitled");
    // The slash becomes an underscore and the leading dots go, so ../x gives _x. A name of dots
    // alone leaves nothing and falls back to Untitled.
    QTest::newRow("parent folder") << QStringLiteral("../x") << QString() << QStringLiteral("_x");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x") << QString() << QStringLiteral("_tmp_x");
    QTest::newRow("only dots") << QStringLiteral("..") << QString() << QStringLiteral("Untitled");
    // Without a document name the last part of the path serves, with its extension.
    QTest::newRow("file view") << QString() << QStringLiteral("/designs/door.svg")
                               << QStringLiteral("door.svg");
}

void tst_SvgViewAutosave::namesStayInsideTheFolder()
{
    QFETCH(QString, documentName);
    QFETCH(QString, filePath);
    QFETCH(QString, fileName);
    FakeCanvasHost host;
    auto view = editedView(host, documentName);
    // Set after loading but before the first autosave, which is when the name is settled.
    view->setFilePath(filePath);
    view->autoSave();
    QVERIFY(waitForWrite(*view));
    QCOMPARE(view->autosaveName(), fileName);
    // The whole listing is compared, so a second file beside the expected one fails the test.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList { fileName });
    QVERIFY(!QFile::exists(QDir(folder()).filePath(QStringLiteral("../x"))));
    view->discardAutosave();
}

void tst_SvgViewAutosave::namesAreUnique()
{
    // A file left from an earlier run that was not recovered.
    QDir().mkpath(folder());
    {
        QFile stale(QDir(folder()).filePath(QStringLiteral("New File1")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("earlier");
    }
    FakeCanvasHost host;
    auto first = editedView(host, QStringLiteral("New File1"));
    auto second = editedView(host, QStringLiteral("New File1"));
    // Both writes are started before either is waited for. The second view has to pass over (2)
    // even if no file of that name exists yet, so a name must count as taken from the moment a
    // view picks it.
    first->autoSave();
    second->autoSave();
    QVERIFY(waitForWrite(*first));
    QVERIFY(waitForWrite(*second));
    QCOMPARE(first->autosaveName(), QStringLiteral("New File1 (2)"));
    QCOMPARE(second->autosaveName(), QStringLiteral("New File1 (3)"));
    QCOMPARE(autosaveText(QStringLiteral("New File1")), QStringLiteral("earlier"));

    // A name is free again once its view is gone.
    first->discardAutosave();
    first.reset();
    // The first view has given (2) back while the second still holds (3), so the lowest free
    // number is 2 again.
    auto third = editedView(host, QStringLiteral("New File1"));
    third->autoSave();
    QVERIFY(waitForWrite(*third));
    QCOMPARE(third->autosaveName(), QStringLiteral("New File1 (2)"));
    second->discardAutosave();
    third->discardAutosave();
}

void tst_SvgViewAutosave::closingNeverWaitsForTheWriter()
{
    // The writer busy with another design's long write.
    QSemaphore busy;
    QSemaphore started;
    // Occupies the writer until busy is released; the task uses both semaphores by reference, so
    // they have to outlive it.
    DesignWrites::run(DesignWrites::Kind::Autosave, [&] {
        started.release();
        busy.acquire();
    });
    // Without this wait the view's write could be queued ahead of the blocking task and be done
    // too early.
    started.acquire();
    FakeCanvasHost host;
    auto view = editedView(host, QStringLiteral("New File1"));
    // If the destructor waited for the writer, the test would hang here, since busy is released
    // only further down.
    view.reset();
    // The view is gone; its design is written when the writer comes to it.
    QCOMPARE(piecesIn(QStringLiteral("New File1")), QStringList { "missing" });
    // Has to come before waitForAll(), which would otherwise wait for a task that can't end.
    busy.release();
    DesignWrites::waitForAll();
    QCOMPARE(piecesIn(QStringLiteral("New File1")), (QStringList { "a", "b" }));
}

// The state in which destroyedView() lets the view go. The row decides whether the autosave file
// must survive and with which pieces.
enum class Ending {
    EditedAfterWrite,
    WhileWriting,
    SavedToFile,
    WhileSaving,
    WhileSaveFails,
    Discarded,
    NeverEdited
};
// Lets the enum be used as the type of a test data column.
Q_DECLARE_METATYPE(Ending)

void tst_SvgViewAutosave::destroyedView_data()
{
    // In the expected pieces, "edited" stands for a write made after the first autosave, a and b
    // for that first one, and "missing" for no file at all.
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("edited after the last write: the edit is kept")
        << Ending::EditedAfterWrite << QStringList { "a", "edited" };
    QTest::newRow("gone while writing: the completion is dropped, the file kept")
        << Ending::WhileWriting << QStringList { "a", "b" };
    QTest::newRow("saved to a file: removed") << Ending::SavedToFile << QStringList { "missing" };
    QTest::newRow("gone while saved to a file: removed once the file is whole")
        << Ending::WhileSaving << QStringList { "missing" };
    QTest::newRow("gone while a save fails: kept")
        << Ending::WhileSaveFails << QStringList { "a", "edited" };
    QTest::newRow("discarded: removed") << Ending::Discarded << QStringList { "missing" };
    QTest::newRow("never edited: nothing") << Ending::NeverEdited << QStringList { "missing" };
}

void tst_SvgViewAutosave::destroyedView()
{
    QFETCH(Ending, ending);
    QFETCH(QStringList, pieces);
    QTemporaryDir dir;
    ZorbixTest::ScriptedPrompt prompt;
    FakeCanvasHost host;
    auto view = editedView(host, QStringLiteral("New File1"));
    if (ending == Ending::NeverEdited)
        view->document().setModified(false);
    // Every row starts with this call; for NeverEdited the flag is already cleared, so it must
    // write nothing.
    view->autoSave();
    // WhileWriting skips the wait, so its view goes with the write unfinished.
    if (ending != Ending::WhileWriting)
        QVERIFY(waitForWrite(*view));
    switch (ending) {
    case Ending::EditedAfterWrite:
        view->document()
            .getElementById(QStringLiteral("b"))
            ->setAttribute(QStringLiteral("id"), QStringLiteral("edited"), true);
        view->document().setModified(true);
        break;
    case Ending::SavedToFile:
    case Ending::WhileSaving:
    case Ending::WhileSaveFails: {
        view->document()
            .getElementById(QStringLiteral("b"))
            ->setAttribute(QStringLiteral("id"), QStringLiteral("edited"), true);
        view->document().setModified(true);
        // The folder "missing" is never made inside the temporary one, so a save into it fails.
        view->setFilePath(dir.filePath(ending == Ending::WhileSaveFails
                                           ? QStringLiteral("missing/a.svg")
                                           : QStringLiteral("a.svg")));
        QString name;
        // True even for the save that will fail: the result only says that the save was started.
        QVERIFY(view->saveFile(name));
        // Only this row sees the save through; the other two let the view go while it is under
        // way.
        if (ending == Ending::SavedToFile)
            QTRY_VERIFY_WITH_TIMEOUT(!view->isSaving(), 10000);
        break;
    }
    case Ending::Discarded:
        view->discardAutosave();
        break;
    // WhileWriting and NeverEdited need no further step.
    default:
        break;
    }
    view.reset();
    DesignWrites::waitForAll();
    QTest::qWait(50); // a completion still queued must not reach the dead view
    QCOMPARE(piecesIn(QStringLiteral("New File1")), pieces);
}

void tst_SvgViewAutosave::caretBlinksAtMostEvery500ms()
{
    FakeCanvasHost host;
    CSVGView view(&host);
    view.loadData("<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\" x=\"10\" "
                  "y=\"10\">Door</text></svg>");
    view.document().setModified(false);
    CSVGDocument &document = view.document();
    document.selectElement(document.getElementById(QStringLiteral("t")), Qt::green);
    document.setTextCaretIndex(1);
    document.setCaretVisible(true);

    // Built with the id of the autosave timer, since that same timer also drives the caret;
    // sending it by hand spares the test the real interval.
    QTimerEvent tick(view.autosaveTimerId());
    QCoreApplication::sendEvent(&view, &tick);
    QVERIFY(!document.isCaretVisible());
    QCoreApplication::sendEvent(&view, &tick); // within 500 ms: no change
    QVERIFY(!document.isCaretVisible());
    // Puts the last blink 600 ms back, past the limit of 500, so the third tick toggles the caret:
    // visible, hidden, hidden, visible.
    view.setLastBlink(QDateTime::currentMSecsSinceEpoch() - 600);
    QCoreApplication::sendEvent(&view, &tick);
    QVERIFY(document.isCaretVisible());
    // Not modified: a tick writes nothing.
    QVERIFY(!view.isSaveRunning());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file.
ZORBIX_TEST_MAIN(tst_SvgViewAutosave)
#include "tst_svgviewautosave.moc"
