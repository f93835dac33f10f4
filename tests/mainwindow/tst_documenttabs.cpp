/*
 * Drives a CMainFrame through its tab strip and checks tab titles, the current tab, tool tips,
 * menus and the messages shown to the operator. Window sets the stage: it writes small design
 * files to a temporary folder, builds the frame and lets a ScriptedPrompt answer the questions
 * from queues filled beforehand. The sequence test feeds one-word steps to Window::run and
 * compares the whole strip as a single string, while the other tests call the frame and its views
 * directly. Settings are reset before each test, and the autosave folder is removed after it,
 * because leftovers there change the names given to new designs.
 */
#include "canvas/designwrites.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/tabwidgetex.h"
#include "services/pastebuffer.h"
#include "support/designload.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>

#include <memory>

using ZorbixTest::ScriptedPrompt;

namespace {

// Title of the final tab that adds a new design. Window::texts() includes it, so the expected
// title lists end with it.
const QString kPlus = QStringLiteral("\u254B");

// The sheet measures 1200 by 600 mm but the drawing on it is only 100 wide, so a content width of
// 100 shows that the drawing was measured and not the sheet. The rectangle covers x 10 to 110 and
// y 10 to 60, which puts its centre at (60, 35).
const QByteArray kRect = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" "
                         "height=\"600mm\"><rect x=\"10\" y=\"10\" width=\"100\" "
                         "height=\"50\"/></svg>";

// Worked out on each call because Qt builds this location from the application's name. A constant
// at namespace level would be filled before main() has created the application.
QString autosaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/autosave");
}

// The order of the members matters. The prompt and the folder exist before the frame is built and
// outlive it, and m_menu, declared last, is destroyed first, while the frame its actions work on
// is still there.
struct Window
{
    // Answers are queued before the action that asks. With an empty queue the question or file
    // dialog counts as cancelled, which several tests rely on. Whatever was shown is recorded in
    // messages.
    ScriptedPrompt prompt;
    // The folder and its contents are deleted together with the Window, so each test starts with
    // its own set of files.
    QTemporaryDir files;
    std::unique_ptr<CMainFrame> frame;

    Window()
    {
        // All five files hold the same valid drawing, so when a.txt is refused only its name can
        // be the reason. Each QFile is closed at the end of its pass, which puts the bytes on disk
        // before the frame exists.
        for (const char *name : { "a.svg", "b.svg", "door.svg", "door.SVG", "a.txt" }) {
            QFile file(files.filePath(QString::fromLatin1(name)));
            file.open(QIODevice::WriteOnly);
            file.write(kRect);
        }
        frame = std::make_unique<CMainFrame>();
        frame->resize(1000, 700);
    }
    QTabWidget *tabs() const { return frame->tabWidget(); }
    QString path(const QString &name) const { return files.filePath(name); }
    // Gives null when the page is not a CSVGView or the index is out of range. Callers use the
    // result unchecked, so they must pass the index of a design tab.
    CSVGView *view(int index) const { return qobject_cast<CSVGView *>(tabs()->widget(index)); }
    // Joins the titles from left to right, the new-file tab included. With a.svg opened beside the
    // start tab this gives "New File1|a.svg|" followed by kPlus.
    QString texts() const
    {
        QStringList list;
        for (int i = 0; i < tabs()->count(); ++i)
            list << tabs()->tabText(i);
        return list.join(QLatin1Char('|'));
    }
    // Builds a new menu on each call and keeps it in m_menu, so the returned action lives until
    // the next call replaces that menu. Null means that the tab has no menu or that no entry has
    // exactly this text.
    QAction *menuEntry(int index, const QString &text)
    {
        m_menu = frame->tabContextMenu(index);
        if (!m_menu)
            return nullptr;
        for (QAction *action : m_menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Runs one step of a tab sequence (see tabSequence_data).
    void run(const QString &step)
    {
        // The step "text:0:New_File3" splits into "text", "0" and "New_File3". Blanks already
        // separate the steps of a row, so a title cannot contain one directly.
        const QStringList p = step.split(QLatin1Char(':')); // "_" stands for a blank
        const QString verb = p.at(0);
        if (verb == QLatin1String("new")) {
            frame->fileNew();
        } else if (verb == QLatin1String("open")) {
            frame->openSvgFile(path(p.at(1)));
            // Loading can go on after openSvgFile returns. Waiting here lets the next step work on
            // the finished document.
            QVERIFY(ZorbixTest::waitForLoads(*frame));
        } else if (verb == QLatin1String("text")) {
            // Changes only the title on the strip. The view keeps its document name, which is why
            // some rows need a "doc" step as well.
            tabs()->setTabText(p.at(1).toInt(),
                               QString(p.at(2)).replace(QLatin1Char('_'), QLatin1Char(' ')));
        } else if (verb == QLatin1String("doc")) {
            // "doc:0:" has an empty third part, so it clears the name the view holds. value() also
            // gives an empty name when that part is left out, where at() would assert.
            view(p.at(1).toInt())->setDocumentName(p.value(2));
        } else if (verb == QLatin1String("plus")) {
            // A real mouse click in the middle of the last tab, so the path from the tab bar to
            // the new design is covered and not just fileNew().
            QTabBar *bar = tabs()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                              bar->tabRect(bar->count() - 1).center());
        } else if (verb == QLatin1String("select")) {
            tabs()->setCurrentIndex(p.at(1).toInt());
        } else if (verb == QLatin1String("close")) {
            frame->tabClose(p.at(1).toInt());
        } else if (verb == QLatin1String("closeRight")) {
            menuEntry(p.at(1).toInt(), QStringLiteral("Close Right Document"))->trigger();
        } else if (verb == QLatin1String("closeAll")) {
            menuEntry(p.at(1).toInt(), QStringLiteral("Close All Document"))->trigger();
        } else if (verb == QLatin1String("nesting")) {
            // A document with a nesting job counts as still running, and this makes closing its
            // tab ask first.
            view(p.at(1).toInt())->document().setOnlineNestingJob(QStringLiteral("job-7"));
        } else if (verb == QLatin1String("continue")) {
            // Must come before the step that asks, as in "nesting:0 continue close:0". Without it
            // the question is answered with Cancel.
            prompt.confirmations.enqueue(true);
        } else if (verb == QLatin1String("data")) {
            frame->openDesignData(QString::fromLatin1(kRect.toBase64()), p.at(1));
        } else {
            // A misspelt verb fails the row at once. Otherwise the step would be passed over and
            // the row would test something else.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private:
    // Owns the menu whose action menuEntry() handed out last.
    std::unique_ptr<QMenu> m_menu;
};

} // namespace

class tst_DocumentTabs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row too, so the rows of tabSequence do not inherit
    // settings from one another.
    void init() { ZorbixTest::resetSettings(); }
    void cleanup()
    {
        // The last writes of the views this test closed.
        DesignWrites::waitForAll();
        // Comes after the wait, or a late write could put a file back. A leftover "New File1" here
        // would make the next test start with "New File2".
        QDir(autosaveFolder()).removeRecursively();
    }

    void startsWithOneNewDocument();
    void tabSequence_data();
    void tabSequence();
    void newNameSkipsAutosaveFiles();
    void modifiedFileShowsMark();
    void autosaveKeepsTheMark();
    void contextMenuEntries();
    void shellEntriesOpenLocalUrls();
    void shellEntriesSayWhenNothingOpens();
    void reloadEntryReadsTheFileAgain();
    void fileOpenOpensEveryChosenFile();
    void dropOpensDesignFilesOnly_data();
    void dropOpensDesignFilesOnly();
    void dropOfTextIsNoFileDrop();
    void missingFileOpensEmptyTab();
    void refusedFileOpensNoTab();
    void designDataTakesTheAlbum();
    void saveAsNamesTheTab();
    void copyFollowsIntoTheTabShown();
};

void tst_DocumentTabs::startsWithOneNewDocument()
{
    Window w;
    QCOMPARE(w.texts(), QStringLiteral("New File1|") + kPlus);
    QCOMPARE(w.tabs()->currentIndex(), 0);
    QCOMPARE(w.frame->currentView(), w.view(0));
    QCOMPARE(w.view(0)->documentName(), QStringLiteral("New File1"));
    // The button on the right side of a tab closes it. The new-file tab must not have one, since
    // it has to stay at the end of the strip.
    QVERIFY(!w.tabs()->tabBar()->tabButton(1, QTabBar::RightSide));
    QVERIFY(w.tabs()->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(qobject_cast<CNewFileView *>(w.tabs()->widget(1)));
}

void tst_DocumentTabs::tabSequence_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("tabs"); // without the final new-file tab
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("questions");

    // One row holds the steps, the titles expected afterwards, the index of the current tab and
    // how many questions were asked. Titles are joined with "|" and the new-file tab is added by
    // the test itself.
    const auto row = [](const char *name, const QString &steps, const QString &tabs, int current,
                        int questions = 0) {
        QTest::newRow(name) << steps.split(QLatin1Char(' ')) << tabs << current << questions;
    };
    // The new number follows the title of the tab before it: "New File3" leads to "New File4",
    // although no design numbered 2 was ever made.
    row("after New File3", "text:0:New_File3 new", "New File3|New File4", 1);
    // The number of a file tab counts from 1; the first tab's view still holds "New File1".
    row("after a.svg", "text:0:a.svg doc:0: new", "a.svg|New File1", 1);
    row("after New File without number", "text:0:New_File doc:0: new", "New File|New File1", 1);
    // "New File1" is gone from the strip, yet the new design becomes "New File2": the name of a
    // closed design is not given out again.
    row("closed tab keeps its name", "open:a.svg close:0 new", "a.svg|New File2", 1);
    row("click on the plus tab", "plus", "New File1|New File2", 1);
    // Closing the only design puts a new one in its place, so the new-file tab is never left alone
    // on the strip.
    row("close the only tab", "close:0", "New File2", 0);
    // After the removal the new-file tab slides to index 2, where the closed tab was. The current
    // tab must go back to index 1 and not land on it.
    row("close the last of three", "new new close:2", "New File1|New File2", 1);
    row("close the first of three", "new new select:0 close:0", "New File2|New File3", 0);
    // "New File3" is current at index 2 before the close and at index 1 after it. The same design
    // stays in view while its index moves down.
    row("close a tab left of the current", "new new close:0", "New File2|New File3", 1);
    row("close a tab right of the current", "new new select:0 close:1", "New File1|New File3", 0);
    // No answer is queued, so the one question is cancelled and the tab stays.
    row("cancel while nesting runs", "nesting:0 close:0", "New File1", 0, 1);
    row("continue while nesting runs", "nesting:0 continue close:0", "New File2", 0, 1);
    row("cancel, then another tab", "new nesting:1 close:1 select:0", "New File1|New File2", 0, 1);
    row("close right of the first", "new new closeRight:0", "New File1", 0);
    // The question comes only for the tab with the job. Cancelling keeps that tab, while "New
    // File2" is closed without asking.
    row("close all keeps a nesting tab", "new nesting:0 closeAll:1", "New File1", 0, 1);
    // Three designs were open, so the fresh one that replaces them is number 4.
    row("close all", "new new closeAll:0", "New File4", 0);
    // A file that is already open is not loaded into a second tab. Its existing tab at index 1
    // becomes current again.
    row("reopen an open file", "open:a.svg select:0 open:a.svg", "New File1|a.svg", 1);
    row("upper-case suffix", "open:door.SVG", "New File1|door.SVG", 1);
    row("lower-case suffix", "open:door.svg", "New File1|door.svg", 1);
    row("not an svg", "open:a.txt", "New File1", 0);
    // The start tab is current and still empty, so the design moves into it and no tab is added.
    row("design into the empty tab", "data:Door", "Door", 0);
    row("design beside a design", "data:Door data:Hood", "Door|Hood", 1);
    // "New File1" is empty here too, but a.svg is the current tab, so the design gets a new tab at
    // index 2.
    row("design beside a file", "open:a.svg data:Door", "New File1|a.svg|Door", 2);
}

void tst_DocumentTabs::tabSequence()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, tabs);
    QFETCH(int, current);
    QFETCH(int, questions);

    Window w;
    for (const QString &step : steps) {
        w.run(step);
        // A failed check inside run() returns only from run(). Without this test the remaining
        // steps would go on from a wrong state.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(w.texts(), tabs + QLatin1Char('|') + kPlus);
    QCOMPARE(w.tabs()->currentIndex(), current);
    QCOMPARE(w.frame->currentView(), w.view(current));
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Confirm), questions);
    for (const auto &message : qAsConst(w.prompt.messages)) {
        if (message.kind != ScriptedPrompt::Kind::Confirm)
            continue;
        QCOMPARE(message.title, QStringLiteral("Warning"));
        QCOMPARE(message.text,
                 QStringLiteral("The online nesting is still running, do you want to continue?"));
        // Enter keeps the tab and its running job.
        QCOMPARE(message.byDefault, UserPrompt::Answer::Cancel);
    }
    // A design tab opened from a file shows the path as its tool tip.
    for (int i = 0; i < w.tabs()->count() - 1; ++i) {
        if (!w.view(i)->filePath().isEmpty())
            QCOMPARE(w.tabs()->tabToolTip(i), w.view(i)->filePath());
    }
}

void tst_DocumentTabs::newNameSkipsAutosaveFiles()
{
    // The file has to be there before the Window is built, because the frame picks the name of its
    // first design in its constructor.
    QDir().mkpath(autosaveFolder());
    QFile left(autosaveFolder() + QStringLiteral("/New File1"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    Window w;
    QCOMPARE(w.texts(), QStringLiteral("New File2|") + kPlus);
    QCOMPARE(w.view(0)->documentName(), QStringLiteral("New File2"));
}

void tst_DocumentTabs::modifiedFileShowsMark()
{
    Window w;
    w.frame->openSvgFile(w.path(QStringLiteral("door.svg")));
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    CSVGView *view = w.view(1);
    QCoreApplication::processEvents(); // the queued overlap check of the load
    // Checks the unmarked title first, so that the star seen below can come only from setModified
    // and not from the load.
    w.frame->updateActions();
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("door.svg"));
    view->document().setModified(true);
    w.frame->updateActions();
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("door.svg*"));
    view->document().setModified(false);
    w.frame->updateTabTitle(view);
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("door.svg"));
    // A new design has no file: its title is left alone.
    w.view(0)->document().setModified(true);
    // The file's tab is current at this point, so the other view has to be passed explicitly to
    // have its title looked at.
    w.frame->updateTabTitle(w.view(0));
    QCOMPARE(w.tabs()->tabText(0), QStringLiteral("New File1"));
}

// Two states are kept apart here. isModified() tells whether there are edits the autosave has not
// taken yet, and hasUnsavedChanges() whether the design's own file is behind. The star follows the
// second one.
void tst_DocumentTabs::autosaveKeepsTheMark()
{
    Window w;
    w.frame->openSvgFile(w.path(QStringLiteral("door.svg")));
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    CSVGView *view = w.view(1);
    QCoreApplication::processEvents(); // the queued overlap check of the load
    view->document().setModified(true);
    view->autoSave();
    // The autosave finishes in the background. The macro keeps the event loop running while it
    // waits, at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isSaveRunning(), 20000);
    QVERIFY(!view->document().isModified()); // the autosave took the edit
    w.frame->updateActions();
    // Autosaved is not saved: the mark stays until the file is written.
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("door.svg*"));
    QVERIFY(view->hasUnsavedChanges());
    QString name;
    QVERIFY(view->saveFile(name));
    // Until the file is written, the design is not saved.
    QVERIFY(view->isSaving());
    w.frame->updateActions();
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("door.svg*"));
    // The tab is unmarked when the save ends, whatever tab is current then.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isSaving(), 20000);
    // updateActions() is deliberately not called before this check: the end of the save has to
    // refresh the title by itself.
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("door.svg"));
}

void tst_DocumentTabs::contextMenuEntries()
{
    Window w;
    w.frame->openSvgFile(w.path(QStringLiteral("a.svg")));
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    // Each call builds its own menu and drops it on return, so only copied texts leave the lambda.
    // Separators are listed as "-" to check their place as well.
    const auto texts = [&](int index) {
        QStringList list;
        std::unique_ptr<QMenu> menu = w.frame->tabContextMenu(index);
        if (!menu)
            return list;
        for (QAction *action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    const QStringList closing { QStringLiteral("Close Document"),
                                QStringLiteral("Close All Document"),
                                QStringLiteral("Close Right Document") };
    // The start tab has no file behind it, so only the three close entries are offered.
    QCOMPARE(texts(0), closing);
    const QStringList fileEntries { QStringLiteral("-"), QStringLiteral("Open directory"),
                                    QStringLiteral("Open with default program"),
                                    QStringLiteral("Reload file") };
    QCOMPARE(texts(1), closing + fileEntries);
    QVERIFY(texts(2).isEmpty()); // the new-file tab has no menu

    w.menuEntry(1, QStringLiteral("Close Document"))->trigger();
    QCOMPARE(w.texts(), QStringLiteral("New File1|") + kPlus);
}

// Receives the URLs that would otherwise go to the desktop. QDesktopServices calls handle() by its
// name, so it has to remain a slot that takes one QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl &url) { urls.append(url); }
};

void tst_DocumentTabs::shellEntriesOpenLocalUrls()
{
    Window w;
    // A name that a built command line would split or quote wrongly.
    const QString name = QStringLiteral("door \"2\".svg");
    QFile::copy(w.path(QStringLiteral("door.svg")), w.path(name));
    w.frame->openSvgFile(w.path(name));
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "handle");
    w.menuEntry(1, QStringLiteral("Open directory"))->trigger();
    w.menuEntry(1, QStringLiteral("Open with default program"))->trigger();
    // The handler applies to the whole process. It is removed before the checks, since a failing
    // QCOMPARE leaves the function at once.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.at(0), QUrl::fromLocalFile(QDir(w.files.path()).absolutePath()));
    // The quotes and the blank are encoded inside the URL. toLocalFile() turns them back, so the
    // comparison shows that the name arrived unharmed.
    QCOMPARE(catcher.urls.at(1).toLocalFile(), w.path(name));
}

void tst_DocumentTabs::shellEntriesSayWhenNothingOpens()
{
    // The offscreen platform has no desktop programs and no handler is set.
    Window w;
    const QString path = w.path(QStringLiteral("door.svg"));
    w.frame->openSvgFile(path);
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    // Counting from here leaves out messages recorded earlier. The directory's warning is then at
    // index before and the file's at before + 1.
    const int before = w.prompt.messages.size();
    w.menuEntry(1, QStringLiteral("Open directory"))->trigger();
    w.menuEntry(1, QStringLiteral("Open with default program"))->trigger();
    QCOMPARE(w.prompt.messages.size(), before + 2);
    QCOMPARE(w.prompt.messages.at(before).kind, ScriptedPrompt::Kind::Warning);
    QVERIFY(w.prompt.messages.at(before).text.contains(QDir::toNativeSeparators(w.files.path())));
    QVERIFY(w.prompt.messages.at(before + 1).text.contains(QDir::toNativeSeparators(path)));
}

void tst_DocumentTabs::reloadEntryReadsTheFileAgain()
{
    Window w;
    const QString path = w.path(QStringLiteral("a.svg"));
    w.frame->openSvgFile(path);
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    CSVGView *view = w.view(1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"300\" height=\"20\"/></svg>");
    // Closing flushes the new drawing to disk, so the reload cannot read a half-written file.
    file.close();
    w.menuEntry(1, QStringLiteral("Reload file"))->trigger();
    // There is no wait before this check: the reload is finished when trigger() returns, and it
    // fills the same view instead of opening another tab.
    QCOMPARE(view->document().contentRect().width(), 300.0);

    // With unsaved edits the operator is asked first; Cancel keeps them.
    view->document().setModified(true);
    file.open(QIODevice::WriteOnly);
    file.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"500\" height=\"20\"/></svg>");
    file.close();
    w.prompt.confirmations.enqueue(false);
    w.menuEntry(1, QStringLiteral("Reload file"))->trigger();
    // The count covers the whole test, so 1 also proves that the first reload, made without edits,
    // asked nothing.
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Confirm), 1);
    // The file on disk is already 500 wide. A width of 300 shows that Cancel stopped the reload
    // before anything was read into the view.
    QCOMPARE(view->document().contentRect().width(), 300.0);
    QVERIFY(view->document().isModified());
    w.prompt.confirmations.enqueue(true);
    w.menuEntry(1, QStringLiteral("Reload file"))->trigger();
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Confirm), 2);
    QCOMPARE(view->document().contentRect().width(), 500.0);
    QVERIFY(!view->hasUnsavedChanges());
}

void tst_DocumentTabs::fileOpenOpensEveryChosenFile()
{
    Window w;
    w.prompt.fileLists.enqueue(
        { w.path(QStringLiteral("a.svg")), w.path(QStringLiteral("b.svg")) });
    w.frame->fileOpen();
    QCOMPARE(w.texts(), QStringLiteral("New File1|a.svg|b.svg|") + kPlus);
    QCOMPARE(w.prompt.messages.last().title, QStringLiteral("Open File..."));
    // The only queued list was used up by the first call, so this one gets no files. The count
    // stays at 4: the start tab, two files and the new-file tab.
    w.frame->fileOpen(); // cancelled
    QCOMPARE(w.tabs()->count(), 4);
}

void tst_DocumentTabs::dropOpensDesignFilesOnly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("onCanvas");

    // Each file name is dropped on both targets, which makes twelve rows. The target is part of
    // the row name because the names have to differ.
    for (const bool onCanvas : { false, true }) {
        const char *where = onCanvas ? "on the canvas" : "on the window";
        const auto row = [&](const char *name, const char *file, bool opens) {
            QTest::addRow("%s %s", name, where) << QString::fromLatin1(file) << opens << onCanvas;
        };
        row("lower-case suffix", "a.svg", true);
        row("upper-case suffix", "door.SVG", true);
        // Only the last suffix counts, so ".svg" followed by ".txt" is not a design. The next row
        // does the same for ".svg" in a folder name.
        row(".svg inside the name", "notes.svg.txt", false);
        row(".svg as a folder name", "designs.svg/photo.jpg", false);
        row("no suffix", "README", false);
        row("other suffix", "a.txt", false);
    }
}

void tst_DocumentTabs::dropOpensDesignFilesOnly()
{
    QFETCH(QString, file);
    QFETCH(bool, opens);
    QFETCH(bool, onCanvas);

    Window w;
    QDir(w.files.path()).mkpath(QStringLiteral("designs.svg"));
    // These files contain a valid drawing as well, so a refusal depends on the name and not on the
    // content.
    for (const char *name : { "notes.svg.txt", "designs.svg/photo.jpg", "README" }) {
        QFile made(w.path(QString::fromLatin1(name)));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.write(kRect);
    }
    // The events keep only a pointer to this object, so it has to live until both have been
    // delivered.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(w.path(file)) });
    // A graphics view receives its drag events through its viewport, so the canvas case has to aim
    // there and not at the view itself.
    QWidget *target = onCanvas ? w.view(0)->viewport() : static_cast<QWidget *>(w.frame.get());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A dragged file is accepted on entry even when its suffix is wrong. The refusal comes with
    // the drop, where a warning can name the file.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);

    const QString name = QFileInfo(file).fileName();
    QCOMPARE(w.texts(),
             QStringLiteral("New File1|") + (opens ? name + QLatin1Char('|') : QString()) + kPlus);
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Warning), opens ? 0 : 1);
    if (!opens) {
        const QString told = w.prompt.messages.last().text;
        QVERIFY2(told.contains(QDir::toNativeSeparators(w.path(file))), qPrintable(told));
    }
}

void tst_DocumentTabs::dropOfTextIsNoFileDrop()
{
    Window w;
    QMimeData text;
    // The text looks like a file name, but the data carries no URL, so it is turned away on entry
    // already.
    text.setText(QStringLiteral("a.svg"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.frame.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

void tst_DocumentTabs::missingFileOpensEmptyTab()
{
    Window w;
    const QString path = w.path(QStringLiteral("gone.svg"));
    w.frame->openSvgFile(path);
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    QCOMPARE(w.texts(), QStringLiteral("New File1|gone.svg|") + kPlus);
    // A path without a file still gets its tab, with nothing drawn and the path kept. A file that
    // exists but cannot be read gets none, as refusedFileOpensNoTab shows.
    QVERIFY(w.view(1)->document().contentRect().isNull());
    QCOMPARE(w.view(1)->filePath(), path);
}

void tst_DocumentTabs::refusedFileOpensNoTab()
{
    // A design in UTF-16 without its byte order mark reads as nothing at all:
    // the operator is told, and no empty tab stands for it.
    Window w;
    const QString path = w.path(QStringLiteral("wide.svg"));
    QByteArray bytes;
    // The drawing is plain ASCII, so a zero byte after each character gives little-endian UTF-16,
    // twice as long as the original.
    for (const char c : kRect) {
        bytes.append(c);
        bytes.append('\0');
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const int before = w.prompt.messages.size();
    w.frame->openSvgFile(path);
    QVERIFY(ZorbixTest::waitForLoads(*w.frame));
    QCOMPARE(w.texts(), QStringLiteral("New File1|") + kPlus);
    QCOMPARE(w.prompt.messages.size(), before + 1);
    QCOMPARE(w.prompt.messages.last().kind, ScriptedPrompt::Kind::Warning);
    QVERIFY(w.prompt.messages.last().text.contains(QStringLiteral("wide.svg")));
}

void tst_DocumentTabs::designDataTakesTheAlbum()
{
    Window w;
    const QJsonArray album { QStringLiteral("https://127.0.0.1:1/a.png") };
    // The album is set first, because openDesignData hands the images held by the frame to the
    // view it fills.
    w.frame->setAlbumImages(album);
    w.frame->openDesignData(QString::fromLatin1(kRect.toBase64()), QStringLiteral("Door"));
    CSVGView *view = w.view(0);
    QCOMPARE(view->documentName(), QStringLiteral("Door"));
    // Without a file path the tool tip falls back to the design's name.
    QCOMPARE(w.tabs()->tabToolTip(0), QStringLiteral("Door"));
    QVERIFY(view->filePath().isEmpty());
    QCOMPARE(view->modelAlbumImages(), album);
    QVERIFY(view->isModelAlbumShown());
    QCOMPARE(view->document().contentRect().width(), 100.0);
    // A downloaded design has no file: only the close entries.
    QCOMPARE(w.frame->tabContextMenu(0)->actions().size(), 3);

    // An empty array takes the album away again for designs opened from now on, so "Hood" must not
    // inherit the picture given to "Door".
    w.frame->setAlbumImages(QJsonArray());
    w.frame->openDesignData(QString::fromLatin1(kRect.toBase64()), QStringLiteral("Hood"));
    QVERIFY(!w.view(1)->isModelAlbumShown());
    QVERIFY(w.view(1)->modelAlbumImages().isEmpty());
}

void tst_DocumentTabs::saveAsNamesTheTab()
{
    Window w;
    w.frame->openDesignData(QString::fromLatin1(kRect.toBase64()), QStringLiteral("Door"));
    // No file name is queued yet, so the dialog counts as cancelled.
    w.frame->fileSaveAs(); // cancelled: nothing changes
    QCOMPARE(w.tabs()->tabText(0), QStringLiteral("Door"));
    QCOMPARE(w.tabs()->tabToolTip(0), QStringLiteral("Door"));

    const QString path = w.path(QStringLiteral("saved.svg"));
    w.prompt.fileNames.enqueue(path);
    w.frame->fileSaveAs();
    // The file is written in the background. The title, tool tip and path are compared only once
    // the save has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w.view(0)->isSaving(), 20000);
    QVERIFY(QFile::exists(path));
    QCOMPARE(w.tabs()->tabText(0), QStringLiteral("saved.svg"));
    QCOMPARE(w.tabs()->tabToolTip(0), path);
    QCOMPARE(w.view(0)->filePath(), path);
    // Its menu now offers the file entries.
    QCOMPARE(w.frame->tabContextMenu(0)->actions().size(), 7);
}

void tst_DocumentTabs::copyFollowsIntoTheTabShown()
{
    Window w;
    w.frame->openDesignData(QString::fromLatin1(kRect.toBase64()), QStringLiteral("Door"));
    w.frame->fileNew();
    CSVGView *source = w.view(0);
    CSVGView *target = w.view(1);
    // fileNew() made the second tab current, so the first one has to be shown again before copying
    // from it.
    w.tabs()->setCurrentIndex(0);
    source->document().selectAll();
    source->OnCopy();
    CPasteGhost *ghost = svgApp->copyBuffer().ghost();
    QVERIFY(ghost);
    QCOMPARE(ghost->scene(), source->svgScene());

    w.tabs()->setCurrentIndex(1);
    QCOMPARE(w.frame->currentView(), target);
    // The same ghost object has moved to the other scene. Switching tabs carries it along and no
    // second copy is made.
    QCOMPARE(ghost->scene(), target->svgScene());
    QCOMPARE(target->document().currentTool(), 24);
    // The tab the copy left has nothing to place any more: it selects again.
    QCOMPARE(source->document().currentTool(), 0);

    // Placed in the other tab; back in the first one a press selects a piece.
    QVERIFY(target->pasteToolPress(QPointF(500, 300)));
    // Placing the piece uses up the copy. The new design was empty before, so its root now has
    // exactly one child.
    QVERIFY(svgApp->copyBuffer().isEmpty());
    QCOMPARE(target->document().getRootElement()->childCount(), 1);
    w.tabs()->setCurrentIndex(0);
    QCOMPARE(source->document().currentTool(), 0);
    // selectAll() left the piece selected. Without clearing it, a selection of one would prove
    // nothing about the press below.
    source->document().clearSelection();
    // This is the centre of the rectangle in kRect: 10 + 100 / 2 = 60 and 10 + 50 / 2 = 35.
    source->pressToDocument(QPointF(60, 35));
    source->releaseToDocument(QPointF(60, 35));
    QCOMPARE(source->document().getSelection().size(), 1);
}

ZORBIX_APP_TEST_MAIN(tst_DocumentTabs)
#include "tst_documenttabs.moc"
