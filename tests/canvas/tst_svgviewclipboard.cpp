/*
 * Follows pieces into a design by copy and paste, from the system clipboard and by drag and drop.
 * OnCopy() puts the text of the selection into the application's paste buffer and a ghost outline
 * into the scene; the ghost can move to another view's scene, and pasteToolPress() turns it into
 * pieces, while OnPaste() places the copy without it. Small pastes land before the call returns,
 * whereas large ones are read on the shared thread pool and land later through the event loop, so
 * those tests hold the pool and then wait. The buffer outlives each view, and tests call forget()
 * on their views so that closing them writes no autosave.
 */
#include "canvas/canvasfixture.h"
#include "canvas/fakecanvashost.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "document/svgcopypaste.h"
#include "document/svgoverlapcheck.h"
#include "document/toolnumbers.h"
#include "editing/svgwriter.h"
#include "editing/tearlines.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyleable.h"
#include "platform/picturereader.h"
#include "services/pastebuffer.h"
#include "support/canvasbusy.h"
#include "support/heldpool.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/treedump.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGraphicsPathItem>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>

using ZorbixTest::CanvasFixture;
using ZorbixTest::FakeCanvasHost;
using ZorbixTest::ScriptedPrompt;

namespace {

// The centre is (60, 45) and the outline (10, 20, 100, 50); the tests compare ghosts and pasted
// pieces with these.
const QByteArray kRect = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                         "<rect id=\"r\" x=\"10\" y=\"20\" width=\"100\" height=\"50\"/></svg>";

// Without svg text nothing is loaded, which leaves a canvas without pieces. The host has to
// outlive the view, so tests declare it first.
std::unique_ptr<CSVGView> makeView(FakeCanvasHost &host, const QByteArray &svg = QByteArray())
{
    auto view = std::make_unique<CSVGView>(&host);
    view->resize(400, 300);
    if (!svg.isEmpty())
        view->loadData(svg);
    return view;
}

// Has to run before the view goes: a modified view would otherwise write a last autosave while it
// closes.
void forget(CSVGView &view)
{
    view.discardAutosave();
}

// Top-level elements only, so a group counts as one piece. The pointers belong to the document and
// are good until the design changes.
QList<CSVGElement *> pieces(CSVGView &view)
{
    CSVGElement *root = view.document().getRootElement();
    return root ? root->childElements() : QList<CSVGElement *>();
}

QPointF centreOf(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    // An element without a shape gives NaN, and near() is false for NaN, so such an element fails
    // a position check instead of passing at (0, 0).
    return shape ? shape->bounds().toQRectF().center() : QPointF(qQNaN(), qQNaN());
}

bool near(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// The buffer writes straight into the byte array, so the whole picture file is there once save()
// returns.
QByteArray pngBase64(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png.toBase64();
}

// count squares of 10 mm side, 20 mm apart in one row from x = 0.
QByteArray squaresInARow(int count)
{
    // Three squares start at x = 0, 20 and 40 and reach to 50, so the row is 20 * count - 10 wide.
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 0; i < count; ++i)
        svg += QByteArray("<rect x=\"") + QByteArray::number(20 * i)
            + "\" y=\"0\" width=\"10\" height=\"10\"/>";
    return svg + "</svg>";
}

// count pieces as drawing programs hand them over: a class, every tenth
// clipped, and with a text a copy that is read back from its text.
QByteArray piecesAsTheyCome(int count, bool withText)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                     "<style>.k{fill:#0a0;stroke:#f00}</style><defs><clipPath id=\"c\">"
                     "<rect x=\"0\" y=\"0\" width=\"6\" height=\"6\"/></clipPath></defs>";
    for (int i = 0; i < count; ++i) {
        // Forty pieces to a row, 12 apart and 10 wide, so none overlap. Piece 85 is in column 5 of
        // row 2, at x = 60, y = 24.
        svg += "<rect class=\"k\" x=\"" + QByteArray::number(i % 40 * 12) + "\" y=\""
            + QByteArray::number(i / 40 * 12) + "\" width=\"10\" height=\"10\"";
        if (i % 10 == 0)
            svg += " clip-path=\"url(#c)\"";
        svg += "/>";
    }
    // For the 600 pieces used here the last row starts at y = 168, so the text at y = 600 stays
    // clear of them.
    if (withText)
        svg += "<text x=\"1\" y=\"600\">Door</text>";
    return svg + "</svg>";
}

// The enter event goes first, as in a real drag. The data lives on this function's stack, so the
// view has to take the text while it handles the drop, even if it reads it later.
void dropText(CSVGView &view, const QByteArray &svgText, const QPoint &at)
{
    QMimeData data;
    data.setData(QStringLiteral("text"), svgText);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &dropped);
}

// Elements built by a pool thread have to be handed to the window's thread; one left behind would
// belong to a thread that no longer serves it.
bool everyElementLivesHere(const CSVGElement *root)
{
    QList<CSVGElement *> all;
    root->collectDescendants(all, true);
    for (const CSVGElement *element : qAsConst(all)) {
        if (element->thread() != QThread::currentThread())
            return false;
    }
    return true;
}

// Drawing a piece folds its class rules into its own style map, so a dump would
// show which pieces the canvas happened to paint: both sides are resolved alike.
void resolveStyles(CSVGElement *root)
{
    QList<CSVGElement *> all;
    root->collectDescendants(all, true);
    for (CSVGElement *element : qAsConst(all)) {
        // Called only for its side effect of folding the rules in; the check before it makes the
        // cast valid.
        if (element->isStyleable())
            static_cast<CSVGElementStyleable *>(element)->styleMap();
    }
}

// What the screen shows of the canvas.
QImage shown(CanvasFixture &f)
{
    // Paints at once instead of waiting for the event loop, so the grab shows the latest state.
    f.viewport()->repaint();
    return QGuiApplication::primaryScreen()->grabWindow(f.view->winId()).toImage();
}

// Whether the screen shows a line at the scene point; never for a point
// outside the canvas.
bool lineAt(CanvasFixture &f, const QImage &image, const QPointF &scenePoint)
{
    const QPoint at = f.at(scenePoint);
    // A position beyond the picture has no pixel to read, and a scrolled-away point must not count
    // as a line.
    if (!f.viewport()->rect().contains(at))
        return false;
    // The grab covers the whole view while the point is in viewport coordinates, so it is moved by
    // the viewport's offset first. A thin line can be blended with the light background, hence a
    // threshold and not an exact colour.
    return image.pixelColor(f.viewport()->mapTo(f.view.get(), at)).lightness() < 160;
}

} // namespace

// The tests run in one process and share the paste buffer of svgApp, so its text passes from one
// test to the next; a test must not expect to find it blank.
class tst_SvgViewClipboard : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZorbixTest::resetSettings(); }
    void copyInOneViewPastesInAnother();
    void copyNeedsASelection();
    void ghostFollowsThePointerFromItsPicture_data();
    void ghostFollowsThePointerFromItsPicture();
    void copyOfSeparationLinesKeepsTheText();
    void clipboardPictureWithoutText();
    void drop_data();
    void drop();
    void largePasteIsReadOffTheWindowThread_data();
    void largePasteIsReadOffTheWindowThread();
    void closingTheViewDropsAPasteUnderWay();
};

// Follows one copy all the way: made in the source, moved as a ghost to the target, placed by a
// press, placed again by command, and at last lost with its view.
void tst_SvgViewClipboard::copyInOneViewPastesInAnother()
{
    FakeCanvasHost host;
    auto source = makeView(host, kRect);
    auto target = makeView(host);
    // isEmpty() speaks of the ghost and not of the text: at the end of this test it is true while
    // the text still holds the rectangle.
    CPasteBuffer &buffer = svgApp->copyBuffer();

    // Tool 24 without anything to place does nothing.
    QVERIFY(buffer.isEmpty());
    ToolStateMachine::setTool(target->document(), Tool::PastePlacement);
    QVERIFY(!target->pasteToolPress(QPointF(300, 200)));
    QVERIFY(pieces(*target).isEmpty());

    source->document().selectElement(source->document().getElementById(QStringLiteral("r")),
                                     Qt::green);
    // Counted relative to the state before, since building the views may have caused updates
    // already.
    const int updates = host.actionUpdates;
    source->OnCopy();
    QCOMPARE(source->document().currentTool(), 24);
    QCOMPARE(host.actionUpdates, updates + 1);
    QVERIFY(!buffer.isEmpty());
    CPasteGhost *ghost = buffer.ghost();
    QCOMPARE(ghost->scene(), source->svgScene());
    // The pen is divided by the zoom so that the line keeps its width on the screen: at a zoom of
    // 2 it is 0.25 wide in the scene.
    QCOMPARE(ghost->pen().widthF(), 0.5 / source->zoomFactor());
    QCOMPARE(ghost->outlineRect(), QRectF(10, 20, 100, 50));

    // The tab switch hands the ghost to the other view, which places it.
    target->svgScene()->addItem(ghost);
    // A graphics item belongs to one scene at a time, so adding it here has taken it out of the
    // source's scene.
    ToolStateMachine::setTool(target->document(), Tool::PastePlacement);
    target->pasteToolMove(QPointF(300, 200));
    // The pointer carries the ghost by its centre, not by a corner or by the spot where it was
    // copied.
    QCOMPARE(ghost->outlineRect().center(), QPointF(300, 200));
    QCOMPARE(ghost->pen().widthF(), 0.5 / target->zoomFactor());

    // A press that places the copy uses up the ghost, returns to tool 0 and notes the point, which
    // OnPaste() needs further down.
    QVERIFY(target->pasteToolPress(QPointF(300, 200)));
    QCOMPARE(target->document().currentTool(), 0);
    QCOMPARE(target->pastePoint(), QPointF(300, 200));
    QVERIFY(buffer.isEmpty());
    QCOMPARE(pieces(*target).size(), 1);
    // The centre moves from (60, 45) to (300, 200), so the piece is shifted by (240, 155).
    QVERIFY(near(centreOf(pieces(*target).at(0)), QPointF(300, 200)));
    QCOMPARE(pieces(*source).size(), 1);

    // The paste command places the same copy again at the last paste point,
    // checked for overlaps before the window draws it.
    target->OnPaste();
    // Both copies now have the same centre and size, so they cover each other and both have to be
    // flagged.
    QCOMPARE(pieces(*target).size(), 2);
    QVERIFY(near(centreOf(pieces(*target).at(1)), QPointF(300, 200)));
    QVERIFY(target->document().overlapCheck().isFlagged(pieces(*target).at(0)));
    QVERIFY(target->document().overlapCheck().isFlagged(pieces(*target).at(1)));
    // Two items for two pieces: no ghost is left in the scene.
    QCOMPARE(target->svgScene()->itemCount(), 2);
    QCOMPARE(target->document().currentTool(), 0);
    // Without a ghost, the paste tool's press leaves everything to the select press.
    ToolStateMachine::setTool(target->document(), Tool::PastePlacement);
    QVERIFY(!target->pasteToolPress(QPointF(0, 0)));
    QCOMPARE(pieces(*target).size(), 2);

    // A view that goes takes the ghost it shows along; the copy stays.
    source->OnCopy();
    QVERIFY(!buffer.isEmpty());
    forget(*source);
    source.reset();
    // The scene deletes the ghost with its other items, so the buffer has to drop its pointer at
    // that moment; a later paste or tab switch would use freed memory.
    QVERIFY(buffer.isEmpty());
    QVERIFY(buffer.text().contains(QLatin1String("<rect")));
    forget(*target);
}

void tst_SvgViewClipboard::copyNeedsASelection()
{
    ScriptedPrompt prompt;
    FakeCanvasHost host;
    auto view = makeView(host, kRect);
    CPasteBuffer &buffer = svgApp->copyBuffer();
    // May hold the copy of an earlier test. A refused copy must leave it as it is, so the test
    // compares with this and not with an empty text.
    const QString before = buffer.text();

    view->OnCopy();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages.first().text, QStringLiteral("No selected pieces!"));
    QVERIFY(buffer.isEmpty());
    QCOMPARE(buffer.text(), before);
    QCOMPARE(view->document().currentTool(), 0);
    forget(*view);
}

void tst_SvgViewClipboard::ghostFollowsThePointerFromItsPicture_data()
{
    // Columns are the number of squares, the point of the far move and how many new pictures that
    // move may cost.
    QTest::addColumn<int>("squares");
    QTest::addColumn<QPointF>("farAway");
    QTest::addColumn<int>("picturesForTheFarMove");
    // The canvas shows 400 x 300 mm. A small copy lies in its picture
    // whole; one many views wide has only the part near the view there.
    QTest::newRow("copy smaller than the view") << 3 << QPointF(300, 200) << 0;
    // The ghost is 2390 wide, so with its centre at x = -900 it reaches from -2095 to 295: its
    // right end is still in view, but far from the part drawn before.
    QTest::newRow("copy wider than the view") << 120 << QPointF(-900, 200) << 1;
}

void tst_SvgViewClipboard::ghostFollowsThePointerFromItsPicture()
{
    QFETCH(int, squares);
    QFETCH(QPointF, farAway);
    QFETCH(int, picturesForTheFarMove);
    CanvasFixture f(squaresInARow(squares));
    // The checks read real screen pixels, which exist only once the window is exposed.
    QVERIFY(f.exposed);
    f.document().selectAll();
    f.view->OnCopy();
    CPasteGhost *ghost = svgApp->copyBuffer().ghost();
    QVERIFY(ghost);
    // Half the width of the row: 25 for 3 squares and 1195 for 120.
    const double halfWidth = (20.0 * squares - 10.0) / 2.0;

    // The left edge of the ghost's square nearest to the middle of the
    // view, for the pointer at p.
    const auto edge = [&](const QPointF &p) {
        // With the pointer at x = 150 and the middle of the view at 200, three squares start at
        // 125; 3.75 rounds to 4 and is limited to the last index 2, which gives x = 165. With 120
        // squares the start is -1045 and index 62 gives x = 195. The y of the pointer is half way
        // up the edge, since the ghost is centred on it.
        const double first = p.x() - halfWidth;
        const double middle = f.view->mapToScene(f.viewport()->rect().center()).x();
        const int square = qBound(0, qRound((middle - first) / 20.0), squares - 1);
        return QPointF(first + 20.0 * square, p.y());
    };
    // Drawn where it was copied, then moved: the picture of the copy serves.
    QImage image = shown(f);
    QCOMPARE(ghost->picturesDrawn(), 1);
    QPointF p(150, 100);
    f.move(p);
    image = shown(f);
    QVERIFY(lineAt(f, image, edge(p)));
    // Taken after the first move, so that the next check counts only what the small move adds.
    const int pictures = ghost->picturesDrawn();

    // Moving a little shows the same picture elsewhere.
    const QPointF before = p;
    // Squares are 10 high, so a shift of 31 takes the whole row off its old place, and the old
    // edge must show no line.
    p += QPointF(7, 31);
    f.move(p);
    image = shown(f);
    QVERIFY(lineAt(f, image, edge(p)));
    QVERIFY(!lineAt(f, image, edge(before)));
    QCOMPARE(ghost->picturesDrawn(), pictures);

    // Far away, a large ghost draws the part now in view.
    p = farAway;
    f.move(p);
    image = shown(f);
    // The count must rise by one for the wide ghost and not at all for the small one, whose
    // picture is already whole.
    QCOMPARE(ghost->picturesDrawn(), pictures + picturesForTheFarMove);
    QVERIFY(lineAt(f, image, edge(p)));
    QCOMPARE(ghost->outlineRect().center(), p);

    // A zoom draws the picture again for the new scale.
    const int beforeZoom = ghost->picturesDrawn();
    // Zooms around the pointer, so that the ghost stays in view for the pixel check.
    f.view->zoomBy(1.5, 1.5, f.at(p));
    f.move(p);
    image = shown(f);
    QCOMPARE(ghost->picturesDrawn(), beforeZoom + 1);
    QVERIFY(lineAt(f, image, edge(p)));
    QCOMPARE(ghost->pen().widthF(), 0.5 / f.view->zoomFactor());
    forget(*f.view);
}

void tst_SvgViewClipboard::copyOfSeparationLinesKeepsTheText()
{
    FakeCanvasHost host;
    auto view = makeView(host, kRect);
    CSVGDocument &document = view->document();
    // A buffer of its own, so the test leaves the application's copy alone.
    CPasteBuffer buffer;
    document.selectElement(document.getElementById(QStringLiteral("r")), Qt::green);
    buffer.copySelection(document);
    const QString copied = buffer.text();
    QVERIFY(copied.contains(QLatin1String("<rect")));

    document.clearSelection();
    TearLines::createTearLine(document, true);
    // A new tear line is added at the end of the root, so it is the last piece.
    CSVGElement *tearLine = pieces(*view).last();
    QVERIFY(tearLine->hasTearLine());
    document.clearSelection();
    document.selectElement(tearLine, Qt::green);
    // This ghost is never put into a scene, so the test has to delete it itself.
    std::unique_ptr<CPasteGhost> ghost(buffer.copySelection(document));
    // Only the tear line is selected, and it has no text worth keeping: the earlier copy stays, so
    // a paste would still give the rectangle.
    QCOMPARE(buffer.text(), copied);
    QVERIFY(ghost->outlineRect().contains(QRectF(10, 20, 100, 50)));
    forget(*view);
}

void tst_SvgViewClipboard::clipboardPictureWithoutText()
{
    FakeCanvasHost host;
    auto view = makeView(host, kRect);
    CPasteBuffer buffer; // nothing copied yet

    QGuiApplication::clipboard()->clear();
    // With neither a copy nor a clipboard picture, a paste does nothing, and the rectangle stays
    // the only piece.
    buffer.pasteAt(view->document(), QPointF(12.5, 30));
    QCOMPARE(pieces(*view).size(), 1);

    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(picture);
    buffer.pasteAt(view->document(), QPointF(12.5, 30));
    QCOMPARE(pieces(*view).size(), 2);
    CSVGElement *image = pieces(*view).last();
    QCOMPARE(image->tagName(), QStringLiteral("image"));
    // The paste point becomes the top left corner here, unlike a dropped picture, which is centred
    // on its point.
    QCOMPARE(image->getAttribute(QStringLiteral("x")), QStringLiteral("12.5"));
    QCOMPARE(image->getAttribute(QStringLiteral("y")), QStringLiteral("30"));
    // A picture the clipboard holds decoded states no resolution: 96 dpi.
    QCOMPARE(image->getAttribute(QStringLiteral("width")), QStringLiteral("169.312169"));
    // 96 dpi in whole dots per metre is 3780, so 640 pixels are 640 / 3.78 = 169.312169 mm and 480
    // are 126.984127 mm. The plain 640 / 96 * 25.4 would give 169.333333 and not match.
    QCOMPARE(image->getAttribute(QStringLiteral("height")), QStringLiteral("126.984127"));
    QVERIFY(image->getAttribute(QStringLiteral("xlink:href"))
                .startsWith(QLatin1String("data:image/png;base64,iVBOR")));
    // The clipboard is shared by the whole process, so the picture must not stay for the tests
    // that follow.
    QGuiApplication::clipboard()->clear();
    forget(*view);
}

void tst_SvgViewClipboard::drop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QByteArray>("svgText");
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("added");

    // The svg text comes along to show that files win: both are opened and the text adds nothing.
    QTest::newRow("svg files of any case")
        << QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/d/a.svg")),
                         QUrl::fromLocalFile(QStringLiteral("/d/b.SVG")) }
        << QByteArray("<svg/>") << QByteArray()
        << QStringList { QStringLiteral("/d/a.svg"), QStringLiteral("/d/b.SVG") } << QStringList();
    QTest::newRow("other files") << QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/d/a.txt")) }
                                 << QByteArray() << QByteArray() << QStringList() << QStringList();
    // The two rectangles of the text land as one group, so that they can be centred together on
    // the drop point.
    QTest::newRow("svg text and a picture")
        << QList<QUrl>()
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"0\" y=\"0\" "
                      "width=\"40\" height=\"20\"/><rect x=\"60\" y=\"0\" width=\"40\" "
                      "height=\"20\"/></svg>")
        << pngBase64(30, 10) << QStringList()
        << QStringList { QStringLiteral("g"), QStringLiteral("image") };
    // The data starts as a good picture, but one character outside base64 refuses it whole;
    // nothing of it may reach the document.
    QTest::newRow("picture data breaking out of its attribute")
        << QList<QUrl>() << QByteArray() << QByteArray(pngBase64(4, 4) + "\"/><image href=\"/etc")
        << QStringList() << QStringList();
    QTest::newRow("base64 that is no picture")
        << QList<QUrl>() << QByteArray() << QByteArray("aGVsbG8=") << QStringList()
        << QStringList();
}

void tst_SvgViewClipboard::drop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QByteArray, svgText);
    QFETCH(QByteArray, png);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, added);
    ScriptedPrompt prompt;
    FakeCanvasHost host;
    auto view = makeView(host);
    view->show();

    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!svgText.isEmpty())
        data.setData(QStringLiteral("text"), svgText);
    if (!png.isEmpty())
        data.setData(QStringLiteral("textpng"), png);
    const QPoint at(150, 120);
    // Mapped before the drop, so the expected point doesn't depend on what the drop does to the
    // view.
    const QPointF scenePoint = view->mapToScene(at);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    // Holds for every row, the text file too: a drag is let in first and its content is judged at
    // the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &dropped);
    // A drop may land later through the event loop, so the results are read only once the canvas
    // is idle.
    QTRY_VERIFY(!ZorbixTest::canvasIsBusy(*view));

    QCOMPARE(host.openedFiles, opened);
    // A dropped file that is no design is named in a warning, not passed over.
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), urls.size() - opened.size());
    QStringList tags;
    for (CSVGElement *piece : pieces(*view))
        tags << piece->tagName();
    QCOMPARE(tags, added);
    // Dropped files leave the drop timer alone; text and picture data start it, even when nothing
    // is added in the end.
    QCOMPARE(view->dropTimerId() >= 0, urls.isEmpty());
    for (CSVGElement *piece : pieces(*view)) {
        if (piece->tagName() == QLatin1String("g")) {
            QVERIFY(near(centreOf(piece), scenePoint));
        } else {
            // Centred on the drop point, as large as the picture's resolution makes it.
            QByteArray bytes = QByteArray::fromBase64(png);
            QBuffer file(&bytes);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The expected size comes from the header of the same picture, so the check holds for
            // whatever resolution was written into it.
            const QSizeF size = Pictures::readHeader(&file).millimetres();
            QVERIFY(std::abs(piece->getAttribute(QStringLiteral("width")).toDouble() - size.width())
                    < 1e-5);
            QVERIFY(
                std::abs(piece->getAttribute(QStringLiteral("height")).toDouble() - size.height())
                < 1e-5);
            // Position and size are rounded when written as attributes, so the limit is wider than
            // the one in near().
            const QPointF centre = centreOf(piece);
            QVERIFY(std::abs(centre.x() - scenePoint.x()) < 1e-5
                    && std::abs(centre.y() - scenePoint.y()) < 1e-5);
            // The base64 text goes in as it was dropped. The spaces in this prefix differ from the
            // one a clipboard picture gets.
            QCOMPARE(piece->getAttribute(QStringLiteral("xlink:href")),
                     QStringLiteral("data:image/png; base64, ") + QString::fromLatin1(png));
        }
    }
    forget(*view);
}

void tst_SvgViewClipboard::largePasteIsReadOffTheWindowThread_data()
{
    // The first two rows go through the paste tool and differ in how the copy is read; the last
    // brings the same kind of text in by a drop.
    QTest::addColumn<bool>("withText");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("pieces that stand alone") << false << false;
    QTest::newRow("pieces and a text, read from the copy's text") << true << false;
    QTest::newRow("dropped svg text") << true << true;
}

// A large paste or drop is read and built while the window's thread goes on:
// with the shared pool held, nothing of it is in the design and the window
// answers, and the canvas takes no command before it. What lands is what a
// paste at once gives, one undo step, every element owned by this thread.
void tst_SvgViewClipboard::largePasteIsReadOffTheWindowThread()
{
    QFETCH(bool, withText);
    QFETCH(bool, dropped);
    ScriptedPrompt prompt;
    FakeCanvasHost host;
    // Enough pieces for the paste to count as large; the single rectangle of the other tests lands
    // at once.
    const QByteArray design = piecesAsTheyCome(600, withText);
    auto source = makeView(host, design);
    auto target = makeView(host, kRect);
    // Starts like the target and later gets the same content directly, which gives the tree to
    // compare with.
    auto twin = makeView(host, kRect);
    target->show();
    CPasteBuffer &buffer = svgApp->copyBuffer();
    source->document().selectAll();
    source->OnCopy();
    QVERIFY(buffer.copy());
    const int steps = target->document().undoStack().count();
    const QPoint at(150, 120);
    const QPointF point = dropped ? target->mapToScene(at) : QPointF(300, 200);
    {
        // Lasts to the end of the inner block: until then the reading job can't start, so the
        // state in between can be looked at without a race.
        ZorbixTest::HeldPool pool;
        if (dropped) {
            dropText(*target, design, at);
        } else {
            ToolStateMachine::setTool(target->document(), Tool::PastePlacement);
            // The press counts as handled although nothing has landed yet.
            QVERIFY(target->pasteToolPress(point));
        }
        QCOMPARE(pieces(*target).size(), 1);
        QVERIFY(target->isBusy() && !target->isEnabled());
        QVERIFY(ZorbixTest::canvasIsBusy(*target));
        bool answered = false;
        // The timer fires only if the event loop runs, which shows that the window's thread isn't
        // blocked by the waiting paste.
        QTimer::singleShot(0, target.get(), [&] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(pieces(*target).size(), 1);
        QCOMPARE(target->document().undoStack().count(), steps);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!target->isBusy(), 60000);
    QVERIFY(target->isEnabled());
    QVERIFY(!ZorbixTest::canvasIsBusy(*target));
    QVERIFY(prompt.messages.isEmpty());

    CSVGDocument &expected = twin->document();
    if (dropped) {
        // A drop brings its pieces in as one group, so the expected text is made by loading,
        // grouping and exporting the same design.
        CSVGDocument grouped;
        grouped.loadFromText(QString::fromUtf8(design), true, false);
        grouped.groupAll();
        QString text;
        SvgWriter::exportSvgDocument(grouped, text, CSVGRect(), -1, 0.0, -1, -1, false);
        expected.copyPaste().pasteSvgTextAt(text, point);
    } else {
        expected.copyPaste().pasteCopyAt(*buffer.copy(), point);
    }
    // Run by hand on the twin, so that both designs are compared after an overlap check.
    expected.overlapCheck().checkNow(false);
    CSVGDocument &landed = target->document();
    // Automatic ids count on across documents, and with them the references
    // to them.
    const auto tree = [](const CSVGDocument &document) {
        // Only digits between an underscore and a closing bracket are replaced, so a reference
        // ending in _12) reads as _n) on both sides and other numbers still have to match.
        return ZorbixTest::dumpTree(document.getRootElement())
            .replace(QRegularExpression(QStringLiteral("_\\d+\\)")), QStringLiteral("_n)"));
    };
    // Both trees are resolved before either is dumped, because the target has been painted and the
    // twin has not.
    resolveStyles(landed.getRootElement());
    resolveStyles(expected.getRootElement());
    QCOMPARE(tree(landed), tree(expected));
    QCOMPARE(landed.getSelection().size(), expected.getSelection().size());
    QVERIFY(everyElementLivesHere(landed.getRootElement()));
    // All pieces together are one step, so the single undo below has to leave just the rectangle
    // the target began with. It comes after the comparison because it changes the tree.
    QCOMPARE(landed.undoStack().count(), steps + 1);
    QCOMPARE(target->svgScene()->itemCount(), twin->svgScene()->itemCount());
    landed.undoStack().undo();
    QCOMPARE(pieces(*target).size(), 1);
    forget(*source);
    forget(*target);
    forget(*twin);
}

// A view that goes while its paste is read drops the paste: nothing of it
// outlives the view (the sanitizers see a freed view or element touched).
void tst_SvgViewClipboard::closingTheViewDropsAPasteUnderWay()
{
    FakeCanvasHost host;
    auto source = makeView(host, piecesAsTheyCome(600, false));
    auto target = makeView(host);
    source->document().selectAll();
    source->OnCopy();
    {
        ZorbixTest::HeldPool pool;
        // With the pool held, the reading is queued but can't begin, so the view is sure to go
        // before it.
        target->OnPaste();
        QVERIFY(target->isBusy());
        forget(*target);
        // The view goes inside the block. The pool is let go only after it, so the job runs with
        // its view already gone.
        target.reset();
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
    // Delivers whatever the finished job has posted to this thread; a result still aimed at the
    // dead view would show here.
    QCoreApplication::processEvents();
    forget(*source);
}

ZORBIX_APP_TEST_MAIN(tst_SvgViewClipboard)
#include "tst_svgviewclipboard.moc"
