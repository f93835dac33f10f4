#include "canvas/fakecanvashost.h"
#include "canvas/svggraphicsitem.h"
#include "canvas/svgscene.h"
#include "canvas/svgselectionitem.h"
#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/grouping.h"
#include "editing/selectioncommands.h"
#include "editing/toolstatemachine.h"
#include "editing/undoentry.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>

using ZorbixTest::FakeCanvasHost;
using ZorbixTest::loadSvg;

namespace {

const char *const kThreeShapes
    = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"600mm\">"
      "<style>.a{fill:red}</style>"
      "<rect id=\"r\" x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>"
      "<image id=\"i\" x=\"100\" y=\"0\" width=\"20\" height=\"20\"/>"
      "<circle id=\"c\" cx=\"200\" cy=\"50\" r=\"5\"/>"
      "</svg>";

// A document in a scene, as a canvas holds them.
struct Fixture
{
    FakeCanvasHost host;
    CSVGDocument document;
    CSVGScene scene { &host };

    explicit Fixture(const char *svg)
    {
        loadSvg(document, QString::fromUtf8(svg));
        scene.setDocument(&document);
    }
    CSVGElement *byId(const char *id) { return document.getElementById(QString::fromLatin1(id)); }
    CSVGGraphicsItem *itemOf(const char *id) { return scene.itemFor(byId(id)); }
};

int shownItems(const CSVGScene &scene)
{
    int shown = 0;
    for (const QGraphicsItem *item : scene.items())
        shown += item->isVisible();
    return shown;
}

// The page as a canvas draws it under the pieces, one pixel a millimetre.
QImage renderPage(CSVGScene &scene, const QRectF &source)
{
    QImage image(source.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-source.topLeft());
    scene.drawPage(&painter, source);
    return image;
}

} // namespace

class tst_SvgScene : public QObject
{
    Q_OBJECT

private slots:
    void oneItemPerTopLevelShape();
    void sceneRectGrowsAsPiecesMove();
    void rebuildReusesItems();
    void itemsOfDeletedPiecesServeNewOnes();
    void groupedShapeLosesItsItem();
    void renewedIdGetsAFreshItem();
    void rebuildClearsContentChangedSilently();
    void itemRectangle_data();
    void itemRectangle();
    void movePointToolWidensByHandleArms();
    void removedElementGivesNullItem();
    void createItemRefusesNonShapes();
    void selectionFrame();
    void selectionLookupFollowsTheDocument();
    void background_data();
    void background();
};

void tst_SvgScene::oneItemPerTopLevelShape()
{
    Fixture f(kThreeShapes);
    QCOMPARE(f.scene.itemCount(), 3);
    QVERIFY(f.itemOf("r"));
    QVERIFY(f.itemOf("c"));
    QVERIFY(f.itemOf("i"));
    QCOMPARE(f.itemOf("i")->zValue(), -100.0);
    QCOMPARE(f.itemOf("r")->zValue(), 0.0);
    QCOMPARE(f.itemOf("r")->cacheMode(), QGraphicsItem::NoCache);
    QVERIFY(!(f.itemOf("r")->flags() & QGraphicsItem::ItemIsSelectable));
    // The content rectangle is the union of the shapes' bounds widened by 25.4.
    QCOMPARE(f.scene.contentRect(), QRectF(10 - 25.4, -25.4, 195 + 50.8, 55 + 50.8));
    QCOMPARE(f.scene.sceneRect(), QRectF(-500000, -100000, 1000000, 200000));
}

void tst_SvgScene::sceneRectGrowsAsPiecesMove()
{
    const QRectF least(-500000, -100000, 1000000, 200000);
    Fixture f("<svg xmlns=\"http://www.w3.org/2000/svg\">"
              "<rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
              "<rect id=\"far\" x=\"0\" y=\"1300000\" width=\"10\" height=\"10\"/></svg>");
    // A piece read 1.3 km down widens the rectangle at once, with some room.
    const QRectF far = f.itemOf("far")->boundingRect();
    QVERIFY(f.scene.sceneRect().contains(least));
    QVERIFY(f.scene.sceneRect().contains(far));
    QVERIFY(f.scene.sceneRect().bottom() < far.bottom() + 0.1 * far.bottom());

    // A piece dragged past the edge widens it by the end of the turn.
    ToolStateMachine::mousePress(f.document, QPointF(5, 5), false, false);
    ToolStateMachine::mouseMove(f.document, QPointF(-2000000, 5), false, false);
    ToolStateMachine::mouseRelease(f.document, QPointF(-2000000, 5), false);
    QCoreApplication::processEvents();
    const QRectF moved = f.itemOf("r")->boundingRect();
    QVERIFY(moved.left() < -2000000);
    QVERIFY(f.scene.sceneRect().contains(moved));
    QVERIFY(f.scene.sceneRect().contains(far));
    // Moved back, the rectangle stays as it is.
    const QRectF grown = f.scene.sceneRect();
    UndoEntry::undo(f.document);
    QCoreApplication::processEvents();
    QVERIFY(f.itemOf("r")->boundingRect().right() < 100);
    QCOMPARE(f.scene.sceneRect(), grown);
}

void tst_SvgScene::rebuildReusesItems()
{
    Fixture f(kThreeShapes);
    CSVGGraphicsItem *rect = f.itemOf("r");
    CSVGGraphicsItem *image = f.itemOf("i");
    CSVGElement *circle = f.byId("c");
    delete circle;
    f.document.emitChanged();
    QCOMPARE(f.scene.itemCount(), 2);
    QCOMPARE(f.scene.itemFor(circle), nullptr);
    QCOMPARE(f.itemOf("r"), rect);
    QCOMPARE(f.itemOf("i"), image);
    // Only the rebuild's items and the selection frame are left shown.
    QCOMPARE(shownItems(f.scene), 3);
}

// The items of pieces that left the document serve the pieces that come
// next instead of being taken out of the scene one by one; a piece gathered
// for drawing before its item changed hands is not drawn in the new one's
// place.
void tst_SvgScene::itemsOfDeletedPiecesServeNewOnes()
{
    Fixture f(kThreeShapes);
    const QRectF all(-1000, -1000, 3000, 3000);
    const std::vector<CSVGPieceEntry> before = f.scene.piecesIn(all, CSVGScene::Floating::Include);
    QCOMPARE(int(before.size()), 3);
    const QSet<QGraphicsItem *> items(f.scene.items().cbegin(), f.scene.items().cend());

    f.document.selectAll();
    SelectionCommands::deleteSelection(f.document);
    f.document.emitChanged();
    QCOMPARE(f.scene.itemCount(), 0);
    QCOMPARE(shownItems(f.scene), 1);
    QVERIFY(f.scene.piecesIn(all, CSVGScene::Floating::Include).empty());

    // A new piece takes one of the retired items.
    loadSvg(f.document,
            QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">"
                           "<rect id=\"n\" x=\"0\" y=\"0\" width=\"5\" "
                           "height=\"5\"/></svg>"));
    f.document.emitChanged();
    CSVGGraphicsItem *item = f.itemOf("n");
    QVERIFY(item);
    QVERIFY(items.contains(item));
    QVERIFY(item->isVisible());
    QCOMPARE(item->element(), f.byId("n"));
    QCOMPARE(item->boundingRect().center(), QPointF(2.5, 2.5));
    QCOMPARE(item->zValue(), 0.0);
    QCOMPARE(int(f.scene.items().size()), items.size());

    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const CSVGPieceEntry &entry : before)
        f.scene.drawPiece(&painter, entry);
    painter.end();
    QImage empty(50, 50, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QCOMPARE(image, empty);
}

void tst_SvgScene::groupedShapeLosesItsItem()
{
    Fixture f(kThreeShapes);
    CSVGGraphicsItem *image = f.itemOf("i");
    f.document.selectElement(f.byId("r"), Qt::blue);
    f.document.selectElement(f.byId("c"), Qt::blue);
    Grouping::groupSelection(f.document);
    f.document.emitChanged();

    QCOMPARE(f.itemOf("r"), nullptr);
    QCOMPARE(f.itemOf("c"), nullptr);
    QCOMPARE(f.itemOf("i"), image);
    CSVGElement *group = f.byId("r")->parent();
    QVERIFY(group && group->tagName() == QLatin1String("g"));
    QVERIFY(f.scene.itemFor(group));
    QCOMPARE(f.scene.itemFor(group)->element(), group);
    QCOMPARE(f.scene.itemCount(), 2);
}

void tst_SvgScene::renewedIdGetsAFreshItem()
{
    // An item finds its element by id: when the id changes, the old item
    // would paint nothing for ever, so the rebuild makes a new one.
    Fixture f(kThreeShapes);
    CSVGElement *rect = f.byId("r");
    rect->setAttribute(QStringLiteral("id"), QStringLiteral("renamed"), false);
    QCOMPARE(f.document.getElementById(QStringLiteral("renamed")), rect);
    f.document.emitChanged();
    QVERIFY(f.scene.itemFor(rect));
    QCOMPARE(f.scene.itemFor(rect)->element(), rect);
    QCOMPARE(f.scene.itemCount(), 3);
}

void tst_SvgScene::rebuildClearsContentChangedSilently()
{
    Fixture f(kThreeShapes);
    f.document.setContentChanged(true, false);
    QSignalSpy changed(&f.document, &CSVGElement::changed);
    f.scene.onDocumentChanged();
    QVERIFY(!f.document.isContentChanged());
    QCOMPARE(changed.count(), 0);
}

void tst_SvgScene::itemRectangle_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("small shape: 25.4 margin")
        << "<rect id=\"s\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        << QRectF(-25.4, -25.4, 60.8, 60.8);
    QTest::newRow("long shape: 1 % of the long side")
        << "<rect id=\"s\" x=\"0\" y=\"0\" width=\"5000\" height=\"100\"/>"
        << QRectF(-50, -50, 5100, 200);
    QTest::newRow("transform applies")
        << "<rect id=\"s\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" "
           "transform=\"translate(100 200)\"/>"
        << QRectF(100 - 25.4, 200 - 25.4, 60.8, 60.8);
}

void tst_SvgScene::itemRectangle()
{
    QFETCH(QString, svg);
    QFETCH(QRectF, expected);
    const QByteArray text = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + svg.toUtf8() + "</svg>";
    Fixture f(text.constData());
    CSVGGraphicsItem *item = f.itemOf("s");
    QVERIFY(item);
    const QRectF r = item->boundingRect();
    QCOMPARE(r.x(), expected.x());
    QCOMPARE(r.y(), expected.y());
    QCOMPARE(r.width(), expected.width());
    QCOMPARE(r.height(), expected.height());
}

void tst_SvgScene::movePointToolWidensByHandleArms()
{
    // The control points of the curve stand far above its outline; in the
    // move-point tool their arms are drawn, so the item must cover them.
    Fixture f("<svg xmlns=\"http://www.w3.org/2000/svg\">"
              "<path id=\"p\" d=\"M0 0 C0 -500 100 -500 100 0\"/></svg>");
    CSVGGraphicsItem *item = f.itemOf("p");
    QCOMPARE(item->boundingRect().top(), -375 - 25.4);
    f.document.selectElement(f.byId("p"), Qt::blue);
    f.document.markerSet().update(f.byId("p"), 1); // the handle of the curve's end
    ToolStateMachine::setTool(f.document, Tool::MovePoint);
    QCOMPARE(f.document.currentTool(), 27);
    QCOMPARE(item->boundingRect().top(), -500 - 25.4);
    QCOMPARE(item->boundingRect().bottom(), 500 + 25.4);
    ToolStateMachine::setTool(f.document, Tool::Select);
    QCOMPARE(item->boundingRect().top(), -375 - 25.4);
}

void tst_SvgScene::removedElementGivesNullItem()
{
    // Between the removal and the next rebuild the item stays, empty.
    Fixture f(kThreeShapes);
    CSVGGraphicsItem *item = f.itemOf("r");
    delete f.byId("r");
    QCOMPARE(item->element(), nullptr);
    QVERIFY(item->boundingRect().isNull());
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    item->paint(&painter, nullptr, nullptr);
}

void tst_SvgScene::createItemRefusesNonShapes()
{
    Fixture f(kThreeShapes);
    CSVGElement *style = f.document.getRootElement()->child(0);
    QCOMPARE(style->tagName(), QStringLiteral("style"));
    QCOMPARE(f.scene.createItem(style), nullptr);
    QCOMPARE(f.scene.createItem(nullptr), nullptr);
}

void tst_SvgScene::selectionFrame()
{
    Fixture f("<svg xmlns=\"http://www.w3.org/2000/svg\">"
              "<rect id=\"r\" x=\"0\" y=\"0\" width=\"100\" height=\"50\"/></svg>");
    SVGGraphicsSelectionItem *frame = f.scene.selectionItem();
    QVERIFY(frame);
    QVERIFY(frame->rect().isNull());

    f.document.selectElement(f.byId("r"), Qt::blue);
    emit f.document.selectionChanged();
    QCOMPARE(frame->rect(), QRectF(-3, -3, 106, 56));
    QCOMPARE(frame->rect().center(), QPointF(50, 25));
    const QRectF outer = frame->boundingRect();
    QCOMPARE(outer.width(), 106 + 5.08);
    QCOMPARE(outer.height(), 56 + 5.08);

    // The centre mark is 4 x 4 device pixels at any zoom.
    for (const double zoom : { 1.0, 3.0 }) {
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(20, 20);
        painter.scale(zoom, zoom);
        const QPoint centre = painter.transform().map(QPointF(50, 25)).toPoint();
        frame->paint(&painter, nullptr, nullptr);
        painter.end();
        int marked = 0;
        for (int y = centre.y() - 6; y <= centre.y() + 6; ++y) {
            for (int x = centre.x() - 6; x <= centre.x() + 6; ++x)
                marked += image.pixelColor(x, y) == SVGGraphicsSelectionItem::frameColor();
        }
        QCOMPARE(marked, 16);
    }

    f.document.clearSelection();
    emit f.document.selectionChanged();
    QVERIFY(frame->rect().isNull());
}

void tst_SvgScene::selectionLookupFollowsTheDocument()
{
    Fixture f(kThreeShapes);
    CSVGElement *rect = f.byId("r");
    CSVGElement *circle = f.byId("c");
    QVERIFY(!f.scene.isSelected(rect));
    f.document.selectElement(rect, Qt::blue);
    QVERIFY(f.scene.isSelected(rect));
    QVERIFY(!f.scene.isSelected(circle));
    f.document.selectElement(circle, Qt::blue);
    QVERIFY(f.scene.isSelected(circle));
    f.document.unselectElement(rect);
    QVERIFY(!f.scene.isSelected(rect));
    f.document.clearSelection();
    QVERIFY(!f.scene.isSelected(circle));
}

void tst_SvgScene::background_data()
{
    QTest::addColumn<QRectF>("page");
    QTest::addColumn<bool>("whiteAtRightEnd");
    QTest::newRow("fixed page") << QRectF(0, 0, 100, 50) << false;
    QTest::newRow("roll: negative width") << QRectF(0, 0, -1, 50) << true;
}

void tst_SvgScene::background()
{
    QFETCH(QRectF, page);
    QFETCH(bool, whiteAtRightEnd);
    Fixture f("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    f.host.page = page;
    const QImage image = renderPage(f.scene, QRectF(0, -20, 400, 100));
    const QColor grey = image.pixelColor(200, 90);
    QVERIFY2(grey.red() >= 240 && grey.red() <= 244, qPrintable(grey.name()));
    QCOMPARE(image.pixelColor(50, 40), QColor(Qt::white));
    QCOMPARE(image.pixelColor(395, 40) == QColor(Qt::white), whiteAtRightEnd);
}

ZORBIX_TEST_MAIN(tst_SvgScene)
#include "tst_svgscene.moc"
