#include "canvas/designwrites.h"
#include "canvas/fakecanvashost.h"
#include "canvas/svgruleritem.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "editing/flipnudge.h"
#include "model/svgconfig.h"
#include "platform/screenmetrics.h"
#include "support/designload.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

#include <QDeadlineTimer>
#include <QGraphicsPathItem>
#include <QMessageBox>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ZorbixTest::FakeCanvasHost;
using ZorbixTest::ScriptedPrompt;

namespace {

// A power of two keeps zoom arithmetic exact in the checks.
constexpr double kPixelsPerMm = 4.0;

const QByteArray kTwoRects = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                             "<rect id=\"a\" x=\"0\" y=\"0\" width=\"100\" height=\"50\"/>"
                             "<rect id=\"b\" x=\"200\" y=\"100\" width=\"50\" height=\"50\"/>"
                             "</svg>";

// design.svg in dir holding kTwoRects; empty when it cannot be written.
QString writeTwoRects(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("design.svg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kTwoRects) != kTwoRects.size())
        return QString();
    return path;
}

struct Fixture
{
    FixedScreenMetrics metrics { kPixelsPerMm };
    ScreenMetrics::Override metricsInUse { metrics };
    FakeCanvasHost host;
    std::unique_ptr<CSVGView> view;

    Fixture()
    {
        view = std::make_unique<CSVGView>(&host);
        view->resize(800, 600);
    }
    void setZoom(double zoom)
    {
        view->setTransform(QTransform::fromScale(zoom * kPixelsPerMm, zoom * kPixelsPerMm));
    }
    CSVGElement *byId(const char *id)
    {
        return view->document().getElementById(QString::fromLatin1(id));
    }
};

} // namespace

class tst_SvgView : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZorbixTest::resetSettings(); }
    void construction();
    void openingAFileCutShortSaysSo_data();
    void openingAFileCutShortSaysSo();
    void screenMetricsFallback_data();
    void screenMetricsFallback();
    void zoomByClamps_data();
    void zoomByClamps();
    void zoomByRejectsBadInput();
    void zoomToFit();
    void zoomToFitWithoutContentOrPage();
    void everyPieceOfALongDesignIsReachable_data();
    void everyPieceOfALongDesignIsReachable();
    void antialiasingThreshold_data();
    void antialiasingThreshold();
    void repaintRefreshesDerivedState();
    void paintFollowsTheSelection();
    void paintFollowsAnEdit();
    void loading();
    void designIsReadOffTheWindowThread_data();
    void designIsReadOffTheWindowThread();
    void reloadFile_data();
    void reloadFile();
    void reloadOfAFileThatCannotBeReadKeepsTheDesign_data();
    void reloadOfAFileThatCannotBeReadKeepsTheDesign();
    void enterOnTheReloadQuestionKeepsTheEdits();
    void resizeTellsTheDocument();
    void templateWithoutSelection();
    void templateTurnsCosmetic();
    void cancelRulerDeletesFinishedLines();
};

void tst_SvgView::construction()
{
    Fixture f;
    CSVGView &view = *f.view;
    QCOMPARE(view.parentWidget(), nullptr);
    QCOMPARE(view.scene(), view.svgScene());
    QCOMPARE(view.svgScene()->document(), &view.document());
    QCOMPARE(view.document().canvasRect(), f.host.page);
    QCOMPARE(view.renderHints()
                 & (QPainter::Antialiasing | QPainter::TextAntialiasing
                    | QPainter::SmoothPixmapTransform),
             QPainter::RenderHints());
    QCOMPARE(view.viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
    // The pieces live in the canvas's own piece layer, not in Qt's cache of
    // the background, which a zoom step would throw away whole.
    QCOMPARE(view.cacheMode(), QGraphicsView::CacheNone);
    QVERIFY(view.optimizationFlags() & QGraphicsView::DontAdjustForAntialiasing);
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view.alignment(), Qt::AlignCenter);
    QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
    QVERIFY(view.acceptDrops());
    QVERIFY(!view.isTemplateShown());
}

void tst_SvgView::screenMetricsFallback_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("millimetres");
    QTest::addColumn<double>("expected");
    QTest::newRow("known size") << 1080 << 270.0 << 4.0;
    QTest::newRow("unknown physical size: 96 dpi") << 1080 << 0.0 << 96.0 / 25.4;
    QTest::newRow("no pixels") << 0 << 270.0 << 96.0 / 25.4;
}

void tst_SvgView::screenMetricsFallback()
{
    QFETCH(int, pixels);
    QFETCH(double, millimetres);
    QFETCH(double, expected);
    QCOMPARE(ScreenMetrics::pixelsPerMmFor(pixels, millimetres), expected);
    QVERIFY(PrimaryScreenMetrics().pixelsPerMm() > 0.0);
}

void tst_SvgView::zoomByClamps_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("expected");
    QTest::newRow("in, within bounds") << 1.0 << 2.0 << 2.0;
    QTest::newRow("in, beyond the limit") << 1.0 << 100.0 << 5.0;
    QTest::newRow("out, beyond the minimum") << 1.0 << 1e-6 << 0.001;
    QTest::newRow("zero lands on the minimum") << 1.0 << 0.0 << 0.001;
    // The upper bound is applied only when zooming in.
    QTest::newRow("out from above the limit") << 10.0 << 0.9 << 9.0;
}

void tst_SvgView::zoomByClamps()
{
    QFETCH(double, start);
    QFETCH(double, factor);
    QFETCH(double, expected);
    Fixture f;
    f.setZoom(start);
    f.view->centerOn(500, 200);
    const QPoint at(450, 300);
    const QPointF pointed = f.view->mapToScene(at);
    f.view->zoomBy(factor, factor, at);
    QCOMPARE(f.view->zoomFactor(), expected);
    // The scene point under the pointer stays there, to a pixel.
    const QPointF moved = f.view->mapFromScene(pointed);
    QVERIFY2(std::abs(moved.x() - at.x()) <= 1.5 && std::abs(moved.y() - at.y()) <= 1.5,
             qPrintable(QStringLiteral("%1 %2").arg(moved.x()).arg(moved.y())));
}

void tst_SvgView::zoomByRejectsBadInput()
{
    Fixture f;
    f.setZoom(2.0);
    f.view->zoomBy(qQNaN(), qQNaN(), QPoint(10, 10));
    QCOMPARE(f.view->zoomFactor(), 2.0);
    // A degenerate transform has no zoom to scale: actual size follows.
    f.view->setTransform(QTransform::fromScale(0, 0));
    f.view->zoomBy(2.0, 2.0, QPoint(10, 10));
    QCOMPARE(f.view->zoomFactor(), 1.0);
    f.view->setTransform(QTransform::fromScale(0, 0));
    f.view->zoomCentered(2.0, 2.0);
    QCOMPARE(f.view->zoomFactor(), 1.0);
}

void tst_SvgView::zoomToFit()
{
    Fixture f;
    f.view->loadData(kTwoRects);
    f.view->zoomToFit();
    const QRectF content = f.view->svgScene()->contentRect();
    QCOMPARE(content, QRectF(-25.4, -25.4, 250 + 50.8, 150 + 50.8));
    const double margin = 0.02 * content.width();
    const QRectF fitted = content.adjusted(-margin, -margin, margin, margin);
    const QRectF shown = f.view->mapFromScene(fitted).boundingRect();
    const QRect viewport = f.view->viewport()->rect();
    QVERIFY(viewport.adjusted(-2, -2, 2, 2).contains(shown.toRect()));
    // The wider side fills the viewport.
    QVERIFY(std::abs(shown.width() - viewport.width()) <= 2.0);
}

void tst_SvgView::zoomToFitWithoutContentOrPage()
{
    Fixture f;
    f.host.page = QRectF();
    f.setZoom(3.0);
    f.view->zoomToFit();
    QCOMPARE(f.view->zoomFactor(), 1.0);
}

void tst_SvgView::everyPieceOfALongDesignIsReachable_data()
{
    QTest::addColumn<QPointF>("step"); // between pieces, millimetres
    // Eleven pieces 500 m apart: a design 5 km long, far beyond the least
    // scene rectangle (x -500 m .. 500 m, y -100 m .. 100 m).
    QTest::newRow("along y") << QPointF(0, 500000);
    QTest::newRow("along x") << QPointF(500000, 0);
    QTest::newRow("towards negative y") << QPointF(0, -500000);
}

void tst_SvgView::everyPieceOfALongDesignIsReachable()
{
    QFETCH(QPointF, step);
    Fixture f;
    QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">");
    QVector<QRectF> pieces;
    for (int k = 0; k <= 10; ++k) {
        const QRectF piece(step * k, QSizeF(100, 100));
        pieces.append(piece);
        text += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"100\" height=\"100\"/>")
                    .arg(piece.x())
                    .arg(piece.y());
    }
    // Shown, so that the viewport has the size the view lays out.
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    f.view->loadData((text + QStringLiteral("</svg>")).toUtf8());
    const auto shown
        = [&f]() { return f.view->mapToScene(f.view->viewport()->rect()).boundingRect(); };

    // Fit shows them all.
    f.view->zoomToFit();
    QVERIFY2(f.view->zoomFactor() < 0.001, qPrintable(QString::number(f.view->zoomFactor())));
    for (const QRectF &piece : qAsConst(pieces))
        QVERIFY2(shown().contains(piece),
                 qPrintable(QStringLiteral("%1 %2").arg(piece.x()).arg(piece.y())));
    // Zooming out from there stops at the fit.
    const double fitted = f.view->zoomFactor();
    f.view->zoomBy(0.5, 0.5, f.view->viewport()->rect().center());
    QCOMPARE(f.view->zoomFactor(), fitted);

    // At actual size, centring puts each piece under the middle of the view.
    f.setZoom(1.0);
    for (const QRectF &piece : qAsConst(pieces)) {
        f.view->centerOn(piece.center());
        const QPointF middle = f.view->mapToScene(f.view->viewport()->rect().center());
        QVERIFY2(QLineF(middle, piece.center()).length() < 1.0,
                 qPrintable(QStringLiteral("%1 %2 shows %3 %4")
                                .arg(piece.center().x())
                                .arg(piece.center().y())
                                .arg(middle.x())
                                .arg(middle.y())));
    }
    // Scrolling reaches past the last piece.
    const bool alongX = step.x() != 0.0;
    QScrollBar *bar = alongX ? f.view->horizontalScrollBar() : f.view->verticalScrollBar();
    if (step.x() + step.y() > 0) {
        bar->setValue(bar->maximum());
        QVERIFY(alongX ? shown().right() > pieces.last().right()
                       : shown().bottom() > pieces.last().bottom());
    } else {
        bar->setValue(bar->minimum());
        QVERIFY(shown().top() < pieces.last().top());
    }
}

void tst_SvgView::antialiasingThreshold_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("at the threshold") << 0.03 << false;
    QTest::newRow("below") << 0.01 << false;
    QTest::newRow("just above") << 0.03125 << true;
    QTest::newRow("actual size") << 1.0 << true;
}

void tst_SvgView::antialiasingThreshold()
{
    QFETCH(double, zoom);
    QFETCH(bool, smooth);
    Fixture f;
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    f.setZoom(zoom);
    f.view->viewport()->repaint();
    QCOMPARE(bool(f.view->renderHints() & QPainter::Antialiasing), smooth);
    QCOMPARE(bool(f.view->renderHints() & QPainter::TextAntialiasing), smooth);
}

void tst_SvgView::repaintRefreshesDerivedState()
{
    Fixture f;
    f.view->loadData(kTwoRects);
    QCoreApplication::processEvents();
    CSVGDocument &doc = f.view->document();
    doc.selectElement(f.byId("a"), Qt::blue);

    QSignalSpy changed(&doc, &CSVGElement::changed);
    f.view->repaint();
    QCOMPARE(f.host.sizeFields.last(), QSizeF(100, 50));
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);

    // With the content changed, the overlap check is queued; its end
    // rebuilds the items, which clears the flag.
    doc.setContentChanged(true, false);
    f.view->repaint();
    QCOMPARE(f.host.sizeFields.size(), 2);
    QTRY_VERIFY(changed.count() >= 1);
    QVERIFY(!doc.isContentChanged());
}

void tst_SvgView::paintFollowsTheSelection()
{
    // Item pixmaps are cached; what the screen shows must still follow the
    // selection both ways.
    Fixture f;
    f.view->loadData(kTwoRects);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QPoint edge
        = f.view->viewport()->mapTo(f.view.get(), f.view->mapFromScene(QPointF(50, 0)));
    // What the screen shows: QWidget::grab would paint afresh, past the caches.
    const auto outlineColour = [&] {
        f.view->viewport()->repaint();
        const QPixmap shown = QGuiApplication::primaryScreen()->grabWindow(f.view->winId());
        return shown.toImage().pixelColor(edge);
    };
    const QColor plain = outlineColour();
    f.view->document().selectElement(f.byId("a"), Qt::blue);
    const QColor selected = outlineColour();
    QVERIFY2(selected != plain, qPrintable(plain.name()));
    f.view->document().clearSelection();
    QCOMPARE(outlineColour(), plain);
}

void tst_SvgView::paintFollowsAnEdit()
{
    // The pieces are kept in the view's cached background: an edited piece
    // must leave its old place and show at its new one, also after a pan.
    Fixture f;
    f.view->loadData(kTwoRects);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    // Whether the screen shows a line there (smoothing may make it grey).
    const auto lineAt = [&](const QPointF &scenePoint) {
        f.view->viewport()->repaint();
        const QPixmap shown = QGuiApplication::primaryScreen()->grabWindow(f.view->winId());
        const QPoint at = f.view->viewport()->mapTo(f.view.get(), f.view->mapFromScene(scenePoint));
        return shown.toImage().pixelColor(at).lightness() < 160;
    };
    // The lower edge of "a", away from the page's frame.
    const QPointF oldEdge(50, 50);
    const QPointF newEdge(50, 70);
    QVERIFY(lineAt(oldEdge));
    QVERIFY(!lineAt(newEdge));

    // As a move does: a new transformation, the CTM refreshed and announced.
    f.byId("a")->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(0,20)"), true);
    f.byId("a")->updateCTM(nullptr, true);
    QVERIFY(!lineAt(oldEdge));
    QVERIFY(lineAt(newEdge));

    QScrollBar *bar = f.view->horizontalScrollBar();
    bar->setValue(bar->value() + 37);
    QVERIFY(!lineAt(oldEdge));
    QVERIFY(lineAt(newEdge));
}

void tst_SvgView::loading()
{
    QTemporaryDir dir;
    const QString path = writeTwoRects(dir);
    QVERIFY(!path.isEmpty());
    Fixture f;
    QVERIFY(ZorbixTest::openAndWait(*f.view, path));
    QCOMPARE(f.view->svgScene()->itemCount(), 2);
    QCOMPARE(f.view->document().getFolder(), dir.path() + QLatin1Char('/'));
    // Fitted: 250 mm of pieces, 25.4 mm around them and 2 % more, across the viewport.
    const double shown = 1.04 * (250 + 50.8);
    QCOMPARE(f.view->zoomFactor(), f.view->viewport()->width() / shown / kPixelsPerMm);

    // Loaded data is added below the drawing.
    f.view->loadData(kTwoRects);
    QCOMPARE(f.view->svgScene()->itemCount(), 4);
}

namespace {

// Pieces as designs come: a style sheet with classes, a gradient, a clip
// path, a layer group, a text, and an origin the load moves the pieces from.
QByteArray designAsTheyCome(int pieces)
{
    QByteArray text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900mm\" height=\"700mm\" "
                      "originx=\"5\" originy=\"7\" custom_positions=\"[[1,2]]\">"
                      "<style>.k{fill:url(#g);stroke:#f00}</style><defs>"
                      "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#00f\"/></linearGradient>"
                      "<clipPath id=\"c\"><rect x=\"0\" y=\"0\" width=\"6\" height=\"6\"/></clipPath>"
                      "</defs><g id=\"layer1\">";
    for (int i = 0; i < pieces; ++i) {
        const QByteArray x = QByteArray::number(i % 40 * 12), y = QByteArray::number(i / 40 * 12);
        text += "<path id=\"p" + QByteArray::number(i) + "\" class=\"k\" d=\"M" + x + " " + y
            + "h10v10h-10z\"/>";
    }
    // A piece with a hole, which the hole marks find.
    text += "<path id=\"h\" d=\"M900 900h100v100h-100z M910 910h20v20h-20z\"/>";
    text += "</g><rect x=\"3\" y=\"3\" width=\"9\" height=\"9\" clip-path=\"url(#c)\"/>"
            "<text x=\"1\" y=\"30\">Door</text></svg>";
    return text;
}

} // namespace

// The design is read and built off the window's thread: opening a file
// fed through a pipe by the window's thread itself can only end if the
// reading waits elsewhere. What lands is the design a load in place makes,
// its elements owned by the window's thread.
void tst_SvgView::designIsReadOffTheWindowThread_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("open a file") << true;
    QTest::newRow("recovery") << false;
}

void tst_SvgView::designIsReadOffTheWindowThread()
{
    QFETCH(bool, fromFile);
    const QByteArray design = designAsTheyCome(400);
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("design.svg"));
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    // Should the reading block this thread, this ends the pipe empty after
    // a while, so that the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable fed;
    bool done = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!fed.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (end >= 0)
                ::close(end);
        }
    });
    const auto endRescue = qScopeGuard([&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        fed.notify_one();
        rescue.join();
    });

    ScriptedPrompt prompt;
    Fixture f;
    QSignalSpy ended(f.view.get(), &CSVGView::loadEnded);
    if (fromFile)
        f.view->openFile(pipe);
    else
        f.view->recoverData(design);
    QVERIFY(f.view->isLoading());
    QVERIFY(!f.view->isEnabled());
    QCOMPARE(f.view->document().getRootElement()->childCount(), 0);
    if (fromFile) {
        // Opened once the reading waits at the other end; never waiting
        // here for a reader that is not there.
        int feed = -1;
        const QDeadlineTimer limit(20000);
        while (feed < 0 && !limit.hasExpired()) {
            feed = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (feed < 0)
                QTest::qWait(10);
        }
        QVERIFY2(feed >= 0, "nothing reads the design");
        QVERIFY(::fcntl(feed, F_SETFL, ::fcntl(feed, F_GETFL) & ~O_NONBLOCK) == 0);
        qint64 written = 0;
        while (written < design.size()) {
            const ssize_t step = ::write(feed, design.constData() + written,
                                         std::size_t(design.size() - written));
            if (step <= 0)
                break;
            written += step;
        }
        ::close(feed);
        QCOMPARE(written, qint64(design.size()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(!f.view->isLoading());
    QVERIFY(f.view->isEnabled());
    QVERIFY(prompt.messages.isEmpty());

    Fixture inPlace;
    // Laid out as the view that waited in the event loop is.
    QCoreApplication::processEvents();
    inPlace.view->loadData(design);
    const CSVGDocument &landed = f.view->document();
    const CSVGDocument &expected = inPlace.view->document();
    // Automatic ids count on across documents; the others are checked below.
    QCOMPARE(ZorbixTest::dumpTree(landed.getRootElement()),
             ZorbixTest::dumpTree(expected.getRootElement()));
    QCOMPARE(landed.canvasSize(), expected.canvasSize());
    QCOMPARE(landed.customPositions(), expected.customPositions());
    QCOMPARE(f.view->svgScene()->itemCount(), inPlace.view->svgScene()->itemCount());
    QCOMPARE(f.view->zoomFactor(), inPlace.view->zoomFactor());
    QVERIFY(!landed.isModified());
    QCOMPARE(landed.thread(), QThread::currentThread());
    std::vector<const CSVGElement *> pending { landed.getRootElement() };
    while (!pending.empty()) {
        const CSVGElement *element = pending.back();
        pending.pop_back();
        QCOMPARE(element->thread(), QThread::currentThread());
        for (const CSVGElement *child : element->childElements())
            pending.push_back(child);
    }
    // The ids the design holds are known to the document it landed in.
    QVERIFY(landed.getElementById(QStringLiteral("p399")));
    QVERIFY(landed.getElementById(QStringLiteral("g")));
    QVERIFY(CSVGDocument::hasHoles(landed.getElementById(QStringLiteral("layer1"))));
}

void tst_SvgView::reloadFile_data()
{
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("nestingAnswer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("itemsAfter");
    QTest::newRow("no path, modified: nothing asked or done")
        << false << true << true << true << 0 << 1;
    QTest::newRow("unmodified: reloads without asking") << true << false << false << true << 0 << 2;
    QTest::newRow("modified, kept") << true << true << false << true << 1 << 1;
    QTest::newRow("modified, dropped") << true << true << true << true << 1 << 2;
    QTest::newRow("modified, dropped, but the running nesting is kept")
        << true << true << true << false << 1 << 1;
}

void tst_SvgView::reloadFile()
{
    QFETCH(bool, withPath);
    QFETCH(bool, modified);
    QFETCH(bool, answer);
    QFETCH(bool, nestingAnswer);
    QFETCH(int, questions);
    QFETCH(int, itemsAfter);
    QTemporaryDir dir;
    const QString path = writeTwoRects(dir);
    QVERIFY(!path.isEmpty());
    ScriptedPrompt prompt;
    prompt.confirmations.enqueue(answer);
    Fixture f;
    ZorbixTest::loadSvg(f.view->document(),
                        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                       "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></svg>"));
    QCOMPARE(f.view->svgScene()->itemCount(), 1);
    if (withPath)
        f.view->setFilePath(path);
    f.view->document().setModified(modified);
    f.host.closeAnswer = nestingAnswer;
    f.view->reloadFile();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Confirm), questions);
    if (questions > 0)
        QVERIFY(prompt.messages.first().text.contains(QStringLiteral("design.svg")));
    // The nesting question comes only after the edits may go.
    QCOMPARE(f.host.closeQuestions, modified && withPath && answer ? 1 : 0);
    QCOMPARE(f.view->svgScene()->itemCount(), itemsAfter);
    QCOMPARE(f.host.tabTitleUpdates, itemsAfter == 2 ? 1 : 0);
    // Dropped edits leave no unsaved mark and nothing for recovery.
    QCOMPARE(f.view->hasUnsavedChanges(), modified && itemsAfter == 1);
}

void tst_SvgView::reloadOfAFileThatCannotBeReadKeepsTheDesign_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "-" removes the file
    QTest::addColumn<QString>("why");
    QTest::newRow("removed") << QByteArray("-") << QStringLiteral("does not exist");
    QByteArray junk("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
    for (int i = 0; i < 2000; ++i)
        junk.append(char((i * 37) % 256));
    QTest::newRow("junk bytes") << junk << QStringLiteral("no SVG drawing");
    QTest::newRow("emptied") << QByteArray() << QStringLiteral("no SVG drawing");
    // Read, but refused by the loader once it has built the design.
    QTest::newRow("letters over the limit")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>")
            + QByteArray(CSVGDocument::MaxLetters + 1, 'a') + QByteArray("</text></svg>")
        << QString::number(CSVGDocument::MaxLetters);
}

// The edits live in the autosave and in the design: a reload that cannot
// read the file, or whose text the loader refuses, must leave them there,
// with the pieces and the edit made since the autosave, and say why.
void tst_SvgView::reloadOfAFileThatCannotBeReadKeepsTheDesign()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = writeTwoRects(dir);
    QVERIFY(!path.isEmpty());
    ScriptedPrompt prompt;
    prompt.confirmations.enqueue(true);
    QString autosave;
    {
        Fixture f;
        QVERIFY(ZorbixTest::openAndWait(*f.view, path));
        f.view->setFilePath(path);
        f.view->setDocumentName(QStringLiteral("Design"));
        f.view->document().selectElement(f.byId("a"), Qt::green);
        f.view->OnDel();
        QCOMPARE(f.view->document().getRootElement()->childCount(), 1);
        f.view->autoSave();
        // Written at the lowest priority: a busy machine may hold it long.
        QVERIFY(QTest::qWaitFor([&] { return !f.view->isSaveRunning(); }, 120000));
        autosave = CSVGView::autosaveFolder() + QLatin1Char('/') + f.view->autosaveName();
        QVERIFY(QFile::exists(autosave));
        // An edit the autosave does not hold yet.
        f.view->document().clearSelection();
        f.view->document().selectElement(f.byId("b"), Qt::green);
        FlipNudge::moveSelection(f.view->document(), 0, 7);
        const QString moved = f.byId("b")->getAttribute(QStringLiteral("transform"));
        QVERIFY(!moved.isEmpty());

        if (bytes == "-") {
            QVERIFY(QFile::remove(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        f.view->reloadFile();
        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Confirm), 1);
        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
        const QString told = prompt.messages.last().text;
        QVERIFY2(told.contains(QStringLiteral("design.svg")) && told.contains(why),
                 qPrintable(told));
        QCOMPARE(f.view->document().getRootElement()->childCount(), 1);
        QVERIFY(f.byId("b"));
        QCOMPARE(f.byId("b")->getAttribute(QStringLiteral("transform")), moved);
        QVERIFY(f.view->hasUnsavedChanges());
        QCOMPARE(f.host.tabTitleUpdates, 0);
        // Its undo history too.
        f.view->OnUndo();
        QCOMPARE(f.byId("b")->getAttribute(QStringLiteral("transform")), QString());
    }
    // The view went with its edits still unsaved: the autosave keeps them.
    DesignWrites::waitForAll();
    QFile kept(autosave);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray text = kept.readAll();
    QVERIFY(text.contains("id=\"b\"") && !text.contains("id=\"a\""));
    kept.remove();
}

void tst_SvgView::enterOnTheReloadQuestionKeepsTheEdits()
{
    QTemporaryDir dir;
    const QString path = writeTwoRects(dir);
    QVERIFY(!path.isEmpty());
    Fixture f;
    QVERIFY(ZorbixTest::openAndWait(*f.view, path));
    f.view->setFilePath(path);
    f.view->document().selectElement(f.byId("a"), Qt::green);
    f.view->OnDel();
    // The interactive question, answered with Enter as soon as it shows.
    QString asked;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                asked = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        }
    });
    f.view->reloadFile();
    QVERIFY2(asked.contains(QStringLiteral("Reloading the file drops them")), qPrintable(asked));
    QCOMPARE(f.view->document().getRootElement()->childCount(), 1);
    QVERIFY(f.view->hasUnsavedChanges());
    f.view->discardAutosave();
}

void tst_SvgView::resizeTellsTheDocument()
{
    Fixture f;
    f.view->show();
    f.view->resize(640, 480);
    QTRY_COMPARE(f.view->document().viewportSize(), QSize(640, 480));
    QVERIFY(!f.host.sizeFields.isEmpty());
}

void tst_SvgView::templateWithoutSelection()
{
    Fixture f;
    ScriptedPrompt prompt;
    f.view->createTemplate();
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.at(0).title, QStringLiteral("Warning"));
    QCOMPARE(prompt.messages.at(0).text, QStringLiteral("No selected pieces!"));
    QVERIFY(f.view->isTemplateShown());
    QVERIFY(f.view->templateItems().isEmpty());
    f.view->createTemplate();
    QVERIFY(!f.view->isTemplateShown());
    QCOMPARE(prompt.messages.size(), 1);
    QVERIFY(!f.view->checkSelection(false));
    QCOMPARE(prompt.messages.size(), 1);
}

void tst_SvgView::templateTurnsCosmetic()
{
    Fixture f;
    f.view->loadData(kTwoRects);
    f.setZoom(0.5);
    f.view->document().selectElement(f.byId("a"), Qt::blue);
    f.view->document().selectElement(f.byId("b"), Qt::blue);
    f.view->createTemplate();
    const QList<QGraphicsPathItem *> items = f.view->templateItems();
    QCOMPARE(items.size(), 2);
    QGraphicsPathItem *first = items.first();
    QCOMPARE(first->scene(), f.view->scene());
    QCOMPARE(first->pen().widthF(), 4.0);
    QCOMPARE(first->pen().color(), QColor(100, 170, 50));
    QCOMPARE(first->pen().dashPattern(), QVector<qreal>({ 10.0, 5.0 }));
    QCOMPARE(first->path().boundingRect(), QRectF(0, 0, 100, 50));
    QCOMPARE(first->zValue(), 0.0);
    QTRY_COMPARE(first->pen().widthF(), 0.0);
    QCOMPARE(first->zValue(), -1.0);
    QCOMPARE(first->pen().dashPattern(), QVector<qreal>({ 10.0, 5.0 }));

    f.view->createTemplate();
    QVERIFY(f.view->templateItems().isEmpty());
    QCOMPARE(f.view->scene()->items().size(), 3); // two pieces and the selection frame
}

void tst_SvgView::cancelRulerDeletesFinishedLines()
{
    Fixture f;
    f.view->addRuler(QLineF(0, 0, 100, 0));
    f.view->addRuler(QLineF(0, 0, 0, 100));
    QCOMPARE(f.view->scene()->items().size(), 3);
    f.view->cancelRuler();
    QVERIFY(f.view->rulers().isEmpty());
    QCOMPARE(f.view->scene()->items().size(), 1);
}

void tst_SvgView::openingAFileCutShortSaysSo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("warnings");

    const QByteArray whole = kTwoRects;
    QTest::newRow("whole") << whole << 0;
    QTest::newRow("cut in a tag") << whole.left(whole.indexOf("</svg>")) + "<re" << 1;
    QTest::newRow("root left open") << whole.left(whole.indexOf("</svg>")) << 1;
}

// A file cut short opens (and reloads) as what came before the break, and says so.
void tst_SvgView::openingAFileCutShortSaysSo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ScriptedPrompt prompt;
    Fixture f;
    QVERIFY(ZorbixTest::openAndWait(*f.view, path));
    QCOMPARE(f.view->document().getRootElement()->childCount(), 2);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), warnings);
    if (warnings) {
        const QString told = prompt.messages.last().text;
        QVERIFY2(told.contains(QStringLiteral("design.svg")) && told.contains(QStringLiteral("ends early"))
                     && told.contains(QStringLiteral("2 pieces")),
                 qPrintable(told));
    }

    // Reloaded after the file was cut short, or made whole again, it says
    // so only when what it read now ends early.
    const QByteArray whole = kTwoRects;
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(warnings ? whole : whole.left(whole.indexOf("</svg>")));
    file.close();
    f.view->setFilePath(path);
    f.view->reloadFile();
    QCOMPARE(f.view->document().getRootElement()->childCount(), 2);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), warnings ? warnings : 1);
}

ZORBIX_TEST_MAIN(tst_SvgView)
#include "tst_svgview.moc"
