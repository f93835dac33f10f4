// The canvas's own picture of the pieces: drawn a slice at a time, complete
// without further input, right after a zoom and a scroll, and with a dragged
// selection floating over the rest.

#include "canvas/canvasfixture.h"
#include "canvas/piecelayer.h"
#include "canvas/svgscene.h"
#include "canvas/svgselectionitem.h"
#include "document/svgdocument.h"
#include "editing/flipnudge.h"
#include "editing/grouping.h"
#include "editing/redoandrepair.h"
#include "editing/selectioncommands.h"
#include "editing/undoentry.h"
#include "model/svgrect.h"
#include "support/testenvironment.h"

#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QWheelEvent>

#include <limits>

using ZorbixTest::CanvasFixture;

namespace {

// count squares of 10 mm in rows of 20, 20 mm apart; inLayer puts them all
// in one group, as files from other programs hold their pieces.
QByteArray grid(int count, bool inLayer = false)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"600mm\">";
    if (inLayer)
        svg += "<g id=\"layer1\">";
    for (int i = 0; i < count; ++i) {
        svg += QStringLiteral("<rect id=\"%3\" x=\"%1\" y=\"%2\" width=\"10\" height=\"10\"/>")
                   .arg(20 * (i % 20))
                   .arg(20 * (i / 20))
                   .arg(i ? QStringLiteral("r%1").arg(i) : QStringLiteral("first"))
                   .toUtf8();
    }
    if (inLayer)
        svg += "</g>";
    return svg + "</svg>";
}

// What the screen shows of the canvas.
QImage shown(CanvasFixture &f)
{
    f.viewport()->repaint();
    return QGuiApplication::primaryScreen()->grabWindow(f.view->winId()).toImage();
}

bool inView(CanvasFixture &f, const QPointF &scenePoint)
{
    return f.viewport()->rect().contains(f.view->mapFromScene(scenePoint));
}

// Whether the screen shows a line at the scene point (smoothing may make it
// grey); never for a point outside the canvas.
bool lineAt(CanvasFixture &f, const QImage &image, const QPointF &scenePoint)
{
    if (!inView(f, scenePoint))
        return false;
    const QPoint at = f.viewport()->mapTo(f.view.get(), f.view->mapFromScene(scenePoint));
    return image.pixelColor(at).lightness() < 160;
}

// The left edges of the squares in the first row: how many lie in the
// canvas, and how many of them show.
int edgesInView(CanvasFixture &f)
{
    int edges = 0;
    for (int i = 0; i < 20; ++i)
        edges += inView(f, QPointF(20 * i, 5));
    return edges;
}

int edgesShown(CanvasFixture &f, const QImage &image)
{
    int edges = 0;
    for (int i = 0; i < 20; ++i)
        edges += lineAt(f, image, QPointF(20 * i, 5));
    return edges;
}

enum class Step { Move, Delete, Group, UngroupLayer };

// Squares in a layer group and loose beside it, one of them placed by its own
// transform, as designs from drawing programs come.
QByteArray layerAndLoose()
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"600mm\">"
                     "<g id=\"layer1\">";
    for (int i = 0; i < 12; ++i)
        svg += QStringLiteral("<rect x=\"%1\" y=\"10\" width=\"10\" height=\"10\"/>")
                   .arg(20 * i)
                   .toUtf8();
    svg += "</g>";
    for (int i = 0; i < 12; ++i)
        svg += QStringLiteral("<rect x=\"%1\" y=\"40\" width=\"10\" height=\"10\"%2/>")
                   .arg(20 * i)
                   .arg(i == 5 ? QStringLiteral(" transform=\"translate(3 4)\"") : QString())
                   .toUtf8();
    return svg + "</svg>";
}

} // namespace

Q_DECLARE_METATYPE(Step)

class tst_PieceLayer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZorbixTest::resetSettings(); }
    void drawsSliceBySliceUntilComplete_data();
    void drawsSliceBySliceUntilComplete();
    void changeOfAllWhileMostlyUndrawnStartsOver();
    void onlyWhatLooksDifferentIsShownAgain();
    void zoomShowsTheLastPictureAtOnce_data();
    void zoomShowsTheLastPictureAtOnce();
    void dragMovesTheSelectedPiecesAlong_data();
    void dragMovesTheSelectedPiecesAlong();
    void zoomWhileDraggingCompletesThePicture_data();
    void zoomWhileDraggingCompletesThePicture();
    void zoomingBackShowsTheRememberedPicture();
    void hiddenCanvasKeepsNoPicture();
    void changeFarBeyondThePixelsIsDrawn();
    void changedLineWidthShowsAtTheNextPicture();
    void drawsAtTheDevicePixelRatio();
    void undoAndRedoShowWhatAFreshCanvasShows_data();
    void undoAndRedoShowWhatAFreshCanvasShows();
};

void tst_PieceLayer::drawsSliceBySliceUntilComplete_data()
{
    QTest::addColumn<bool>("inLayer");
    QTest::newRow("loose pieces") << false;
    QTest::newRow("pieces in one layer group") << true;
}

void tst_PieceLayer::drawsSliceBySliceUntilComplete()
{
    QFETCH(bool, inLayer);
    CanvasFixture f(grid(200, inLayer));
    QVERIFY(f.exposed);
    // One piece per paint: the picture cannot be complete after the first.
    f.view->pieceLayer().invalidateAll();
    f.view->pieceLayer().setSliceMilliseconds(0);
    f.viewport()->repaint();
    QVERIFY(f.view->isDrawingPending());
    // It completes without any input, paint after paint.
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    const QImage image = shown(f);
    QVERIFY(edgesInView(f) >= 10);
    QCOMPARE(edgesShown(f, image), edgesInView(f));
    // The space between two squares stays empty.
    QVERIFY(!lineAt(f, image, QPointF(15, 5)));
}

void tst_PieceLayer::changeOfAllWhileMostlyUndrawnStartsOver()
{
    CanvasFixture f(grid(200));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    CSVGPieceLayer &layer = f.view->pieceLayer();
    // One piece per slice: the slices to the complete picture count the pieces drawn.
    layer.setSliceMilliseconds(0);
    const QRectF everything(-50, -50, 500, 300);
    const auto slicesToComplete = [&] {
        int slices = 0;
        while (layer.continueDrawing(f.view->viewportTransform(), f.viewport()->size()))
            ++slices;
        return slices;
    };
    const auto beginPicture = [&] {
        layer.invalidate(everything);
        f.viewport()->repaint();
    };

    // Every piece changed: the paint draws the first, the slices the others.
    beginPicture();
    const int pieces = slicesToComplete() + 1;
    QVERIFY(pieces >= 100);

    // All changed again after the first piece: the picture starts over
    // rather than drawing the others twice.
    beginPicture();
    layer.invalidate(everything);
    QCOMPARE(slicesToComplete(), pieces);

    // Once per complete picture: changed over and over, a picture still
    // completes now and then.
    beginPicture();
    layer.invalidate(everything);
    QVERIFY(layer.continueDrawing(f.view->viewportTransform(), f.viewport()->size()));
    layer.invalidate(everything);
    QCOMPARE(slicesToComplete(), 2 * pieces - 1);

    // A picture well under way is finished first.
    beginPicture();
    const int drawn = pieces / 2 + 2;
    for (int i = 1; i < drawn; ++i)
        QVERIFY(layer.continueDrawing(f.view->viewportTransform(), f.viewport()->size()));
    layer.invalidate(everything);
    QCOMPARE(slicesToComplete(), pieces - drawn + pieces);

    QVERIFY(!f.view->isDrawingPending());
    QCOMPARE(edgesShown(f, shown(f)), edgesInView(f));
}

void tst_PieceLayer::onlyWhatLooksDifferentIsShownAgain()
{
    CanvasFixture f(grid(200));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    CSVGPieceLayer &layer = f.view->pieceLayer();
    layer.setSliceMilliseconds(0);
    const auto slice
        = [&] { return layer.continueDrawing(f.view->viewportTransform(), f.viewport()->size()); };

    // A few pieces changed: they are drawn behind the complete picture,
    // which stays what is shown until the new one is complete.
    layer.invalidate(QRectF(0, 0, 100, 60));
    f.viewport()->repaint();
    QVERIFY(layer.unshownArea().isEmpty());
    QVERIFY(slice());
    QVERIFY(layer.unshownArea().isEmpty());
    while (slice()) { }
    const QRect changed = layer.unshownArea();
    QVERIFY(!changed.isEmpty());
    QVERIFY(changed.width() < f.viewport()->width() / 2);
    QVERIFY(changed.contains(f.view->mapFromScene(QPointF(20, 20))));
    f.viewport()->repaint();
    QVERIFY(layer.unshownArea().isEmpty());

    // Without a complete picture the one under way is what is shown.
    layer.release();
    f.viewport()->repaint();
    QVERIFY(layer.unshownArea().isEmpty());
    QVERIFY(slice());
    QCOMPARE(layer.unshownArea(), f.viewport()->rect());
}

void tst_PieceLayer::zoomShowsTheLastPictureAtOnce_data()
{
    drawsSliceBySliceUntilComplete_data();
}

void tst_PieceLayer::zoomShowsTheLastPictureAtOnce()
{
    QFETCH(bool, inLayer);
    CanvasFixture f(grid(200, inLayer));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    f.view->pieceLayer().setSliceMilliseconds(0);
    const QPoint centre = f.view->mapFromScene(QPointF(100, 5));
    f.view->zoomBy(1.25, 1.25, centre);
    // The first paint after the step shows the last complete picture, scaled,
    // while the new one is drawn.
    const QImage first = shown(f);
    QVERIFY(f.view->isDrawingPending());
    QVERIFY2(edgesShown(f, first) >= edgesInView(f) - 1,
             qPrintable(QString::number(edgesShown(f, first))));
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QCOMPARE(edgesShown(f, shown(f)), edgesInView(f));

    // A scroll moves the picture and draws what it uncovers.
    QScrollBar *bar = f.view->horizontalScrollBar();
    bar->setValue(bar->value() + 40);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    const QImage scrolled = shown(f);
    for (int i = 0; i < 20; ++i) {
        const QPoint at = f.view->mapFromScene(QPointF(20 * i, 5));
        if (f.viewport()->rect().contains(at))
            QVERIFY2(lineAt(f, scrolled, QPointF(20 * i, 5)), qPrintable(QString::number(i)));
    }
}

void tst_PieceLayer::dragMovesTheSelectedPiecesAlong_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("every piece") << true;
    QTest::newRow("some pieces") << false;
}

void tst_PieceLayer::dragMovesTheSelectedPiecesAlong()
{
    QFETCH(bool, all);
    CanvasFixture f(grid(40));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    if (all) {
        f.document().selectAll();
    } else {
        for (CSVGElement *piece : f.document().getRootElement()->childElements().mid(0, 20))
            f.document().selectElement(piece, Qt::green);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);

    // The first row is moved down; the second row moves along only when
    // every piece is selected. Grabbed by the outline of the first square:
    // its inside is empty. The first move only starts the drag.
    f.press(QPointF(0, 5));
    for (const double y : { 8.0, 11.0, 14.0 })
        f.move(QPointF(0, y), Qt::LeftButton);
    const double dy = f.document().selectionDragOffset().y();
    QVERIFY2(dy >= 3.0, qPrintable(QString::number(dy)));
    // While the button is held the moved pieces show at their new place and
    // no longer at the old one.
    const QImage during = shown(f);
    QVERIFY(f.view->pieceLayer().isFloating());
    // The pieces are written once the drag ends; the frame moves along.
    QCOMPARE(f.document().pendingDragOffset().y(), dy);
    QCOMPARE(f.view->svgScene()->selectionItem()->pos(), QPointF(0, dy));
    for (int i = 0; i < 20 && inView(f, QPointF(20 * i + 5, 10)); ++i) {
        QVERIFY2(lineAt(f, during, QPointF(20 * i + 5, 10 + dy)), qPrintable(QString::number(i)));
        QVERIFY2(!lineAt(f, during, QPointF(20 * i + 5, 10)), qPrintable(QString::number(i)));
    }
    f.release(QPointF(0, 14));
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QVERIFY(!f.view->pieceLayer().isFloating());
    const QImage after = shown(f);
    QCOMPARE(f.view->svgScene()->selectionItem()->pos(), QPointF());
    // The first row's lower edges now drawn in place, the old ones gone.
    for (int i = 0; i < 20 && inView(f, QPointF(20 * i + 5, 10)); ++i) {
        QVERIFY2(lineAt(f, after, QPointF(20 * i + 5, 10 + dy)), qPrintable(QString::number(i)));
        QVERIFY2(!lineAt(f, after, QPointF(20 * i + 5, 10)), qPrintable(QString::number(i)));
    }
    // The second row's lower edge, at y = 30, moved only with the selection.
    QCOMPARE(lineAt(f, after, QPointF(5, 30)), !all);
    QCOMPARE(lineAt(f, after, QPointF(5, 30 + dy)), all);
}

void tst_PieceLayer::zoomWhileDraggingCompletesThePicture_data()
{
    dragMovesTheSelectedPiecesAlong_data();
}

// A zoom while the button is held (a key of the main window) draws the new
// picture to its end while the dragged pieces float on over it.
void tst_PieceLayer::zoomWhileDraggingCompletesThePicture()
{
    QFETCH(bool, all);
    CanvasFixture f(grid(40));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    if (all) {
        f.document().selectAll();
    } else {
        for (CSVGElement *piece : f.document().getRootElement()->childElements().mid(0, 20))
            f.document().selectElement(piece, Qt::green);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    f.press(QPointF(0, 5));
    for (const double y : { 8.0, 11.0, 14.0 })
        f.move(QPointF(0, y), Qt::LeftButton);
    f.viewport()->repaint();
    QVERIFY(f.view->pieceLayer().isFloating());
    const double dy = f.document().selectionDragOffset().y();

    // One piece per paint: the new picture takes many paints, each of which
    // also moves the floating pieces along.
    f.view->pieceLayer().setSliceMilliseconds(0);
    f.view->zoomBy(1.25, 1.25, f.at(QPointF(100, 20)));
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QVERIFY(f.view->pieceLayer().isFloating());
    const QImage during = shown(f);
    for (int i = 0; i < 20 && inView(f, QPointF(20 * i + 5, 10 + dy)); ++i) {
        QVERIFY2(lineAt(f, during, QPointF(20 * i + 5, 10 + dy)), qPrintable(QString::number(i)));
        QVERIFY2(!lineAt(f, during, QPointF(20 * i + 5, 10)), qPrintable(QString::number(i)));
    }
    QCOMPARE(lineAt(f, during, QPointF(5, 30)), !all);
    QCOMPARE(lineAt(f, during, QPointF(5, 30 + dy)), all);

    f.release(QPointF(0, 14));
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QVERIFY(!f.view->pieceLayer().isFloating());
    const QImage after = shown(f);
    QVERIFY(lineAt(f, after, QPointF(5, 10 + dy)));
    QCOMPARE(lineAt(f, after, QPointF(5, 30)), !all);
}

// Wheel steps in and back out come back to a zoom drawn before: its
// picture shows at once as it was drawn, not scaled from another zoom, as
// long as no piece changed meanwhile.
void tst_PieceLayer::zoomingBackShowsTheRememberedPicture()
{
    CanvasFixture f(grid(200));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    f.view->pieceLayer().setSliceMilliseconds(0);
    const QPoint at = f.view->mapFromScene(QPointF(100, 5));
    const auto wheel = [&](int notches) {
        QWheelEvent event(at, f.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.viewport(), &event);
    };
    // The pixels of the first paint after a step that differ from the
    // complete picture, away from the edges a rounded scroll uncovers.
    const auto differing = [&](int notches) {
        wheel(notches);
        const QImage first = shown(f);
        if (!QTest::qWaitFor([&] { return !f.view->isDrawingPending(); }, 30000))
            return -1;
        const QImage complete = shown(f);
        const QRect inner = f.viewport()
                                ->rect()
                                .adjusted(4, 4, -4, -4)
                                .translated(f.viewport()->mapTo(f.view.get(), QPoint()));
        int count = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x)
                count += first.pixel(x, y) != complete.pixel(x, y);
        }
        return count;
    };

    QVERIFY(differing(1) > 100);
    QCOMPARE(differing(-1), 0);
    QCOMPARE(differing(1), 0);

    // A changed piece makes the pictures of other zooms stale.
    f.document().selectElement(f.byId("first"), Qt::green);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QVERIFY(differing(-1) > 100);
}

void tst_PieceLayer::hiddenCanvasKeepsNoPicture()
{
    CanvasFixture f(grid(20));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    f.view->hide();
    QVERIFY(f.view->isDrawingPending());
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QCOMPARE(edgesShown(f, shown(f)), edgesInView(f));
}

// A changed area whose device box lies beyond what an int holds (a piece
// kilometres wide at a deep zoom, or with no place at all) is cut to the
// canvas first; the pieces in view are still drawn.
void tst_PieceLayer::changeFarBeyondThePixelsIsDrawn()
{
    CanvasFixture f(grid(20));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    f.view->pieceLayer().invalidate(QRectF(-1e12, -1e12, 2e12, 2e12));
    f.view->pieceLayer().invalidate(QRectF(1e300, 0, 1e300, 10));
    f.view->pieceLayer().invalidate(QRectF(0, 0, std::numeric_limits<double>::quiet_NaN(), 10));
    f.viewport()->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    const QImage image = shown(f);
    QVERIFY(edgesInView(f) >= 10);
    QCOMPARE(edgesShown(f, image), edgesInView(f));
}

// The outline width is read once per slice of drawing, never kept beyond it:
// a width the settings dialog writes shows in the next picture.
void tst_PieceLayer::changedLineWidthShowsAtTheNextPicture()
{
    CanvasFixture f(grid(20));
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    // The dark pixels across the left edge of the second square, halfway down.
    const auto edgePixels = [&f] {
        const QImage image = shown(f);
        const QPoint edge = f.viewport()->mapTo(f.view.get(), f.view->mapFromScene(QPointF(20, 5)));
        int dark = 0;
        for (int x = edge.x() - 12; x <= edge.x() + 12; ++x)
            dark += image.rect().contains(x, edge.y())
                && image.pixelColor(x, edge.y()).lightness() < 160;
        return dark;
    };
    const int before = edgePixels();
    QVERIFY(before > 0);

    QSettings().setValue(QStringLiteral("hpgl/LineWidth"), 8);
    f.view->pieceLayer().invalidateAll();
    f.viewport()->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    QVERIFY2(edgePixels() >= before + 5, qPrintable(QString::number(before)));
}

// On a screen of twice the pixels each way (192 dpi), the picture holds the
// pieces at the screen's resolution: an edge is finer than a viewport pixel.
// Drawn at viewport pixels and scaled up, every 2 x 2 block of screen pixels
// would be of one colour.
void tst_PieceLayer::drawsAtTheDevicePixelRatio()
{
    CanvasFixture f("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\">"
                    "<circle cx=\"50\" cy=\"40\" r=\"20\" fill=\"#000000\" stroke=\"#000000\"/>"
                    "<path d=\"M100 10 L180 70 L100 70 Z\" fill=\"#000000\"/></svg>");
    QVERIFY(f.exposed);
    CSVGPieceLayer layer(f.view->svgScene());
    const QSize size(300, 200);
    const QTransform sceneToDevice = QTransform::fromScale(1.5, 1.5);
    QImage screen(size * 2, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2.0);
    for (int paints = 0; paints < 1000 && (paints == 0 || layer.isDrawingPending()); ++paints) {
        screen.fill(Qt::white);
        QPainter painter(&screen);
        layer.paint(painter, sceneToDevice, size, false);
    }
    QVERIFY(!layer.isDrawingPending());

    int dark = 0;
    int mixedBlocks = 0;
    for (int y = 0; y + 1 < screen.height(); y += 2) {
        for (int x = 0; x + 1 < screen.width(); x += 2) {
            const QRgb corner = screen.pixel(x, y);
            dark += qGray(corner) < 128;
            mixedBlocks += screen.pixel(x + 1, y) != corner || screen.pixel(x, y + 1) != corner
                || screen.pixel(x + 1, y + 1) != corner;
        }
    }
    // The pieces are there, and their edges show at the screen's pixels.
    QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
    QVERIFY2(mixedBlocks > 50, qPrintable(QString::number(mixedBlocks)));
}

void tst_PieceLayer::undoAndRedoShowWhatAFreshCanvasShows_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("redo");
    const struct
    {
        const char *name;
        Step step;
    } steps[] = { { "move", Step::Move },
                  { "delete", Step::Delete },
                  { "group", Step::Group },
                  { "ungroup of the layer", Step::UngroupLayer } };
    for (const auto &step : steps) {
        QTest::newRow(qPrintable(QStringLiteral("%1, undone").arg(QLatin1String(step.name))))
            << step.step << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, undone and redone").arg(QLatin1String(step.name))))
            << step.step << true;
    }
}

// The undo and redo entries select what they put back and clear the
// selection at once: the canvas then shows the design as a canvas that reads
// it afresh shows it, nothing selected, no piece left where it was.
void tst_PieceLayer::undoAndRedoShowWhatAFreshCanvasShows()
{
    QFETCH(Step, step);
    QFETCH(bool, redo);
    CanvasFixture f(layerAndLoose());
    QVERIFY(f.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    CSVGDocument &document = f.document();
    document.selectAll();
    switch (step) {
    case Step::Move:
        FlipNudge::moveSelection(document, 3, 2);
        break;
    case Step::Delete:
        QVERIFY(SelectionCommands::deleteSelection(document));
        break;
    case Step::Group:
        Grouping::groupSelection(document);
        break;
    case Step::UngroupLayer:
        document.clearSelection();
        document.selectElement(f.byId("layer1"), Qt::green);
        document.ungroupSelection();
        break;
    }
    document.emitChanged();
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending(), 30000);
    shown(f);
    UndoEntry::undo(document);
    if (redo)
        RedoAndRepair::redo(document);
    QVERIFY(document.getSelection().isEmpty());

    QString text;
    document.getRootElement()->writeXml(text, 0, CSVGRect());
    CanvasFixture fresh(text.toUtf8());
    QVERIFY(fresh.exposed);
    QTRY_VERIFY_WITH_TIMEOUT(!fresh.view->isDrawingPending(), 30000);
    const QImage expected = shown(fresh);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isDrawingPending() && shown(f) == expected, 30000);
}

ZORBIX_TEST_MAIN(tst_PieceLayer)
#include "tst_piecelayer.moc"
