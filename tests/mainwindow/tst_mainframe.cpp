/*
 * Drives a real main window with Qt Test and checks what it displays, what it asks and what it
 * stores. Each test builds its own window, so tabs and docks never carry over, and init() clears
 * the stored settings that a completed close writes. Where the outcome depends on a user or on the
 * network, the test first sets up scripted answers or a fixed connectivity probe and then calls
 * the window. The _data functions supply the rows, and QTEST compares a result with the named
 * column of the current row.
 */
#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "mainwindow/imageviewer.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/mainframedialoglauncher.h"
#include "mainwindow/tabwidgetex.h"
#include "model/svgconfig.h"
#include "platform/connectivityprobe.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"

#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTcpServer>

#include <memory>

using ZorbixTest::ScriptedPrompt;

class tst_MainFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row, not just every function. closeAsksPerNestingTab()
    // depends on that: its first row stores main_frame_geometry, and the next row expects the key
    // to be absent.
    void init() { ZorbixTest::resetSettings(); }

    void construction();
    void sizeFields_data();
    void sizeFields();
    void position_data();
    void position();
    void closeAsksPerNestingTab_data();
    void closeAsksPerNestingTab();
    void closeAcceptsOpenDialogsBeforeSaving();
    void hidingTheAlbumNudgesTheZoom();
    void connectivity();
};

void tst_MainFrame::construction()
{
    // Held by pointer so that the test can destroy the window halfway and look at what is left.
    auto frame = std::make_unique<CMainFrame>();
    QCOMPARE(frame->windowTitle(), QStringLiteral("ZORBIX"));
    QCOMPARE(svgApp->mainWindow(), frame.get());
    // Casting the address gives null on a mismatch, where casting the reference would throw, so
    // the same expression also serves for the negative check at the end.
    QVERIFY(dynamic_cast<MainFrameDialogLauncher *>(&DialogLauncher::current()));
    QCOMPARE(frame->centralWidget(), frame->tabWidget());
    QVERIFY(frame->acceptDrops());
    QVERIFY(frame->menuBar()->isHidden());
    QCOMPARE(frame->positionLabel()->text(), QStringLiteral("(0,0)"));
    QCOMPARE(frame->lengthEdit()->text(), QStringLiteral("0.00 mm"));
    QVERIFY(frame->lengthEdit()->isReadOnly());
    // The field is as wide as fifteen digits, measured in the application font because the pixel
    // value differs between systems.
    QCOMPARE(frame->lengthEdit()->width(),
             15 * QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('8')));
    const QSizeF canvas = CSVGConfig::canvasSize();
    QCOMPARE(frame->pageRect(), QRectF(QPointF(0, 0), canvas));

    QDockWidget *dock = frame->previewDock();
    QCOMPARE(frame->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QCOMPARE(dock->allowedAreas(), Qt::RightDockWidgetArea);
    QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable);
    QVERIFY(dock->isHidden());

    QMainWindow *album = frame->albumWindow();
    QCOMPARE(album->windowTitle(), QStringLiteral("Model Album"));
    QCOMPARE(album->minimumSize(), QSize(800, 600));
    QVERIFY(album->findChild<ImageViewer *>());
    QVERIFY(!album->isVisible());

    // Created without a parent, so only setVideoWindow() ties it to the frame. QPointer turns null
    // when the widget is deleted, which makes the deletion visible after reset().
    QPointer<QWidget> video = new QWidget;
    frame->setVideoWindow(video);
    frame.reset();
    QVERIFY(!video); // the video window goes with the main window
    // The launcher goes with the window.
    QVERIFY(!dynamic_cast<MainFrameDialogLauncher *>(&DialogLauncher::current()));
}

void tst_MainFrame::sizeFields_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("heightText");
    // Sizes go in as millimetres and unit 1 shows inches: 254.0 / 25.4 = 10.00 and 25.4 / 25.4 =
    // 1.00.
    QTest::newRow("inches") << 1 << 254.0 << 25.4 << "10.00 in"
                            << "1.00 in";
    // Two decimals with rounding: 12.346 becomes 12.35, and zero still shows both decimals.
    QTest::newRow("millimetres") << 0 << 12.346 << 0.0 << "12.35 mm"
                                 << "0.00 mm";
}

void tst_MainFrame::sizeFields()
{
    QFETCH(int, unit);
    QFETCH(double, width);
    QFETCH(double, height);
    CSVGConfig::setUnit(unit);
    CMainFrame frame;
    frame.updateSizeFields(width, height);
    QTEST(frame.lengthEdit()->text(), "length");
    QTEST(frame.heightEdit()->text(), "heightText");
}

void tst_MainFrame::position_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("text");
    // Coordinates carry no trailing zeros, so -3.0 shows as -3.
    QTest::newRow("plain") << QPointF(12.5, -3.0) << "(12.5,-3)";
    QTest::newRow("six digits") << QPointF(1.23456789, 0.1) << "(1.23457,0.1)";
    // Six significant digits cannot hold the seven-digit 1234567, so the text switches to the
    // exponent form.
    QTest::newRow("exponent") << QPointF(1234567.0, 0.0) << "(1.23457e+06,0)";
}

void tst_MainFrame::position()
{
    QFETCH(QPointF, point);
    CMainFrame frame;
    frame.showPosition(point);
    QTEST(frame.positionLabel()->text(), "text");
}

void tst_MainFrame::closeAsksPerNestingTab_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");
    QTest::newRow("continue twice") << QList<bool> { true, true } << 2 << true;
    // One answer is enough although two tabs have a job, because the first refusal ends the
    // asking.
    QTest::newRow("cancel the first") << QList<bool> { false } << 1 << false;
    QTest::newRow("cancel the second") << QList<bool> { true, false } << 2 << false;
}

void tst_MainFrame::closeAsksPerNestingTab()
{
    QFETCH(QList<bool>, answers);
    ScriptedPrompt prompt;
    for (bool answer : answers)
        prompt.confirmations.enqueue(answer);
    CMainFrame frame;
    frame.fileNew();
    frame.fileNew();
    // Tab 1 stays without a job between the two that have one, so the number of questions must
    // follow the jobs and not the tabs.
    for (int i : { 0, 2 }) {
        auto *view = qobject_cast<CSVGView *>(frame.tabWidget()->widget(i));
        view->document().setOnlineNestingJob(QStringLiteral("job"));
    }
    // The window has to be visible first, or the later isVisible() check would say nothing about a
    // refused close.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const bool closed = frame.close();
    QTEST(prompt.count(ScriptedPrompt::Kind::Confirm), "questions");
    // Enter keeps the window and its running jobs.
    for (const ScriptedPrompt::Message &message : qAsConst(prompt.messages))
        QCOMPARE(message.byDefault, UserPrompt::Answer::Cancel);
    QTEST(closed, "closed");
    QCOMPARE(frame.isVisible(), !closed);
    QCOMPARE(frame.tabWidget()->count(), 4); // a refused close keeps every tab
    QCOMPARE(QSettings().contains(QStringLiteral("main_frame_geometry")), closed);
}

void tst_MainFrame::closeAcceptsOpenDialogsBeforeSaving()
{
    CMainFrame frame;
    frame.show();
    auto *dialog = new QDialog(&frame);
    // Both start with values that the checks below reject, so the test also fails if finished is
    // never emitted.
    int result = -1;
    bool savedBefore = true;
    connect(dialog, &QDialog::finished, this, [&](int r) {
        result = r;
        savedBefore = QSettings().contains(QStringLiteral("main_frame_state"));
    });
    // open() returns at once, unlike exec(), so close() can run while the dialog is still up.
    dialog->open();
    QVERIFY(frame.close());
    // 1 is QDialog::Accepted; a rejected dialog would report 0.
    QCOMPARE(result, 1);
    QVERIFY(!savedBefore);
    QSettings settings;
    QVERIFY(!settings.value(QStringLiteral("main_frame_state")).toByteArray().isEmpty());
    QVERIFY(!settings.value(QStringLiteral("main_frame_geometry")).toByteArray().isEmpty());
}

void tst_MainFrame::hidingTheAlbumNudgesTheZoom()
{
    CMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    CSVGView *view = frame.currentView();
    QVERIFY(view);
    frame.showModelAlbum(true);
    QVERIFY(frame.previewDock()->isVisible());
    QVERIFY(view->isModelAlbumShown());
    QTest::qWait(50); // the nudges that selecting the first tab queued
    const double before = view->transform().m11();
    frame.showModelAlbum(false);
    QVERIFY(!frame.previewDock()->isVisible());
    QVERIFY(!view->isModelAlbumShown());
    QCOMPARE(view->transform().m11(), before); // not before the 10 ms
    QTRY_VERIFY(view->transform().m11() != before);
    // qFuzzyCompare() tolerates a relative difference of about 1e-12 for doubles, far finer than
    // this step, so it tells one nudge from two, which would give about 1.000002.
    QVERIFY(qFuzzyCompare(view->transform().m11(), before * 1.000001));

    // Each tab keeps its own flag; a tab switch shows the dock as that tab left it.
    frame.showModelAlbum(true);
    frame.fileNew();
    QVERIFY(!frame.previewDock()->isVisible());
    frame.tabWidget()->setCurrentIndex(0);
    QVERIFY(frame.previewDock()->isVisible());
}

void tst_MainFrame::connectivity()
{
    CMainFrame frame;
    {
        // The probe is declared before its override and so outlives it. The block ends the
        // override before the next one is set up.
        FixedConnectivityProbe offline(false);
        ConnectivityProbe::Override inUse(offline);
        QVERIFY(!frame.isInternetConnected());
    }
    {
        FixedConnectivityProbe online(true);
        ConnectivityProbe::Override inUse(online);
        QVERIFY(frame.isInternetConnected());
    }
    // The system probe counts an answering service host, loopback included.
    QTcpServer server;
    // Without a port argument the system picks a free one. The server speaks neither TLS nor HTTP,
    // so accepting the connection is enough to count as an answer.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("https://127.0.0.1:%1/api/").arg(server.serverPort());
    QVERIFY(SystemConnectivityProbe::hostAnswers(url, 3000));
    // Read before close(), because serverPort() returns 0 once the server no longer listens.
    const quint16 port = server.serverPort();
    server.close();
    QVERIFY(!SystemConnectivityProbe::hostAnswers(
        QStringLiteral("https://127.0.0.1:%1/api/").arg(port), 3000));
    QVERIFY(!SystemConnectivityProbe::hostAnswers(QString(), 3000));
}

ZORBIX_APP_TEST_MAIN(tst_MainFrame)
#include "tst_mainframe.moc"
