#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/pickedpointcommands.h"
#include "model/svgelementshape.h"
#include "support/compacttree.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QLineF>

namespace {

const QString Square = QStringLiteral("M 0 0 L 100 0 L 100 100 L 0 100 Z");

CSVGElement *byId(CSVGDocument &document, const char *id)
{
    CSVGElement *element = document.getElementById(QString::fromLatin1(id));
    if (!element)
        qFatal("no element %s", id);
    return element;
}

CSVGElementShape *shapeOf(CSVGDocument &document, const char *id)
{
    return CSVGElementShape::fromElement(byId(document, id));
}

QString svg(const QString &body)
{
    return QStringLiteral("<svg width=\"1000mm\" height=\"500mm\">") + body
        + QStringLiteral("</svg>");
}

// Picks the points within a 20 x 20 band centred on each corner, as the rubber
// band of the pick tools does.
void pickAround(CSVGElementShape *shape, const QList<QPointF> &corners)
{
    for (const QPointF &corner : corners)
        shape->pickPointsInRect(CSVGRect(corner.x() - 10, corner.y() - 10, 20, 20));
}

QPolygonF pointsOf(CSVGElement *element)
{
    return pathToPolygon(CSVGElementShape::fromElement(element)->outlinePath());
}

bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return QLineF(a, b).length() <= tolerance;
}

QString pointsText(const QPolygonF &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts << QStringLiteral("(%1,%2)").arg(QString::number(p.x()), QString::number(p.y()));
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_PickedPointCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void cutSquareCornerJoinsAroundStart();
    void cutTwoCornersGivesTwoPieces();
    void cutEveryPointWarns();
    void cutWithoutPicksOrNonShape();
    void cutInGroupRebuildsGroup();

    void deletePoints_data();
    void deletePoints();
    void deletePointsInGroupKeepsPlace();

    void deleteFeatureRemovesPickedHoles();
    void deleteFeatureIgnoresLoosePieces();
};

void tst_PickedPointCommands::cutSquareCornerJoinsAroundStart()
{
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<path id=\"p\" position_id=\"P7\" d=\"%1\"/>").arg(Square)));
    CSVGElement *root = document->getRootElement();
    const QString before = ZorbixTest::compactTree(root, { QStringLiteral("d") });
    document->setCurrentTool(Tool::CutCurve);
    document->selectElement(byId(*document, "p"), Qt::green);
    pickAround(shapeOf(*document, "p"), { QPointF(100, 0) });

    PickedPointCommands::cutCurve(*document);
    QCOMPARE(root->childCount(), 1);
    CSVGElement *piece = root->child(0);
    QVERIFY(piece != document->getElementById(QStringLiteral("p")));
    QCOMPARE(piece->tagName(), QStringLiteral("path"));
    QCOMPARE(piece->getAttribute(QStringLiteral("position_id")), QStringLiteral("P7"));
    QVERIFY(!piece->getAttribute(QStringLiteral("d")).contains(QLatin1Char('Z'), Qt::CaseInsensitive));
    const QPolygonF points = pointsOf(piece);
    QVERIFY2(points.size() == 5, qPrintable(pointsText(points)));
    QVERIFY2(near(points.at(0), QPointF(100, 10), 1.01), qPrintable(pointsText(points)));
    QCOMPARE(points.at(1), QPointF(100, 100));
    QCOMPARE(points.at(2), QPointF(0, 100));
    QCOMPARE(points.at(3), QPointF(0, 0));
    QVERIFY2(near(points.at(4), QPointF(90, 0), 1.01), qPrintable(pointsText(points)));

    QCOMPARE(document->currentTool(), 0);
    QVERIFY(document->getSelection().isEmpty());
    QVERIFY(document->isContentChanged());
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root, { QStringLiteral("d") }), before);
}

void tst_PickedPointCommands::cutTwoCornersGivesTwoPieces()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral("<path id=\"p\" d=\"%1\"/>").arg(Square)));
    CSVGElement *root = document->getRootElement();
    document->selectElement(byId(*document, "p"), Qt::green);
    pickAround(shapeOf(*document, "p"), { QPointF(100, 0), QPointF(0, 100) });

    PickedPointCommands::cutCurve(*document);
    QCOMPARE(root->childCount(), 2);
    const QPolygonF first = pointsOf(root->child(0));
    const QPolygonF second = pointsOf(root->child(1));
    // The run over the start point, joined: from near (0, 90) to near (90, 0).
    QVERIFY2(first.size() == 3, qPrintable(pointsText(first)));
    QVERIFY(near(first.first(), QPointF(0, 90), 1.01));
    QCOMPARE(first.at(1), QPointF(0, 0));
    QVERIFY(near(first.last(), QPointF(90, 0), 1.01));
    QVERIFY2(second.size() == 3, qPrintable(pointsText(second)));
    QVERIFY(near(second.first(), QPointF(100, 10), 1.01));
    QCOMPARE(second.at(1), QPointF(100, 100));
    QVERIFY(near(second.last(), QPointF(10, 100), 1.01));
}

void tst_PickedPointCommands::cutEveryPointWarns()
{
    ZorbixTest::ScriptedPrompt prompt;
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral("<path id=\"p\" d=\"%1\"/>").arg(Square)));
    document->setCurrentTool(Tool::CutCurve);
    document->selectElement(byId(*document, "p"), Qt::green);
    shapeOf(*document, "p")->pickPointsInRect(CSVGRect(-10, -10, 120, 120));

    PickedPointCommands::cutCurve(*document);
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.at(0).kind, ZorbixTest::ScriptedPrompt::Kind::Warning);
    QCOMPARE(prompt.messages.at(0).title, QStringLiteral("Waring"));
    QCOMPARE(prompt.messages.at(0).text, QStringLiteral("Invalid selection!"));
    QCOMPARE(document->getRootElement()->childCount(), 1);
    QCOMPARE(document->currentTool(), 21);
    QCOMPARE(document->getSelection().size(), 1);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

void tst_PickedPointCommands::cutWithoutPicksOrNonShape()
{
    ZorbixTest::ScriptedPrompt prompt;
    auto document = ZorbixTest::loadSvg(svg(
        QStringLiteral("<path id=\"p\" d=\"%1\"/><desc id=\"d\">x</desc>").arg(Square)));
    document->setCurrentTool(Tool::CutCurve);
    document->selectElement(byId(*document, "p"), Qt::green);
    PickedPointCommands::cutCurve(*document);
    QCOMPARE(document->currentTool(), 21);
    QCOMPARE(document->getSelection().size(), 1);

    // A selection that is no shape only ends the tool.
    document->clearSelection();
    document->selectElement(byId(*document, "d"), Qt::green);
    PickedPointCommands::cutCurve(*document);
    QCOMPARE(document->currentTool(), 0);
    QVERIFY(document->getSelection().isEmpty());
    QCOMPARE(document->getRootElement()->childCount(), 2);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
    QVERIFY(prompt.messages.isEmpty());
}

void tst_PickedPointCommands::cutInGroupRebuildsGroup()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<g id=\"g\" transform=\"translate(50,20)\">"
        "<path id=\"a\" d=\"M 200 0 L 210 0 L 210 10 Z\"/>"
        "<path id=\"p\" position_id=\"P3\" d=\"%1\"/>"
        "<path id=\"b\" d=\"M 300 0 L 310 0 L 310 10 Z\"/></g>")
                                                  .arg(Square)));
    CSVGElement *root = document->getRootElement();
    const QStringList shown { QStringLiteral("d"), QStringLiteral("transform") };
    const QString before = ZorbixTest::compactTree(root, shown);
    document->selectElement(byId(*document, "g"), Qt::green);
    // The square's corner (100, 0) lies at (150, 20) on the canvas.
    pickAround(shapeOf(*document, "g"), { QPointF(150, 20) });
    QVERIFY(shapeOf(*document, "a")->pickedPoints().isEmpty());

    PickedPointCommands::cutCurve(*document);
    QCOMPARE(root->childCount(), 1);
    CSVGElement *group = root->child(0);
    QVERIFY(group->id() != QStringLiteral("g"));
    QCOMPARE(group->tagName(), QStringLiteral("g"));
    QCOMPARE(group->transformMatrix().e, 50.0);
    QCOMPARE(group->transformMatrix().f, 20.0);
    QCOMPARE(group->childCount(), 3);
    QCOMPARE(group->child(0)->id(), QStringLiteral("a"));
    QCOMPARE(group->child(1)->id(), QStringLiteral("b"));
    QCOMPARE(pointsText(pointsOf(group->child(0))),
             QStringLiteral("(250,20) (260,20) (260,30) (250,20)"));
    // The piece is drawn where the square was, in canvas coordinates.
    CSVGElement *piece = group->child(2);
    QCOMPARE(piece->getAttribute(QStringLiteral("position_id")), QStringLiteral("P3"));
    const QPolygonF points = pointsOf(piece);
    QVERIFY2(points.size() == 5, qPrintable(pointsText(points)));
    QVERIFY(near(points.first(), QPointF(150, 30), 1.01));
    QCOMPARE(points.at(1), QPointF(150, 120));
    QCOMPARE(points.at(3), QPointF(50, 20));

    QCOMPARE(document->undoStack().count(), std::size_t(1));
    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root, shown), before);
    document->undoStack().redo();
    QCOMPARE(root->childCount(), 1);
    QCOMPARE(root->child(0), group);
}

void tst_PickedPointCommands::deletePoints_data()
{
    QTest::addColumn<QList<QPointF>>("picked");
    QTest::addColumn<QString>("expected"); // empty: nothing changes
    QTest::newRow("opposite corner") << QList<QPointF> { QPointF(100, 100) }
                                     << QStringLiteral("(0,0) (100,0) (0,100) (0,0)");
    // Point 0 goes with the closing point that repeats it.
    QTest::newRow("start point") << QList<QPointF> { QPointF(0, 0) }
                                 << QStringLiteral("(100,0) (100,100) (0,100)");
    QTest::newRow("two corners") << QList<QPointF> { QPointF(100, 0), QPointF(100, 100) }
                                 << QStringLiteral("(0,0) (0,100) (0,0)");
    QTest::newRow("three corners")
        << QList<QPointF> { QPointF(100, 0), QPointF(100, 100), QPointF(0, 100) } << QString();
}

void tst_PickedPointCommands::deletePoints()
{
    QFETCH(QList<QPointF>, picked);
    QFETCH(QString, expected);
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<path id=\"p\" position_id=\"P1\" d=\"%1\"/>").arg(Square)));
    CSVGElement *root = document->getRootElement();
    document->setDefaultFill(QStringLiteral("#FFFFFF"));
    document->setDefaultFillOpacity(QStringLiteral("1.0"));
    document->setCurrentTool(Tool::DeletePoints);
    document->selectElement(byId(*document, "p"), Qt::green);
    pickAround(shapeOf(*document, "p"), picked);

    PickedPointCommands::deletePoints(*document);
    QCOMPARE(root->childCount(), 1);
    if (expected.isEmpty()) {
        QCOMPARE(root->child(0), byId(*document, "p"));
        QCOMPARE(document->currentTool(), 22);
        QCOMPARE(document->undoStack().count(), std::size_t(0));
        return;
    }
    CSVGElement *piece = root->child(0);
    QCOMPARE(pointsText(pointsOf(piece)), expected);
    QVERIFY(!piece->getAttribute(QStringLiteral("d")).contains(QLatin1Char('Z'), Qt::CaseInsensitive));
    QCOMPARE(piece->getAttribute(QStringLiteral("position_id")), QStringLiteral("P1"));
    QCOMPARE(piece->getAttribute(QStringLiteral("fill")), QStringLiteral("#FFFFFF"));
    QCOMPARE(piece->getAttribute(QStringLiteral("fill-opacity")), QStringLiteral("1.0"));
    QCOMPARE(document->currentTool(), 0);
    QVERIFY(document->getSelection().isEmpty());
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    document->undoStack().undo();
    QCOMPARE(root->child(0)->id(), QStringLiteral("p"));
    QCOMPARE(root->childCount(), 1);
}

void tst_PickedPointCommands::deletePointsInGroupKeepsPlace()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<g id=\"g\" transform=\"translate(10,0)\">"
        "<path id=\"p\" d=\"%1\"/><path id=\"a\" d=\"M 200 0 L 210 0 L 210 10 Z\"/></g>")
                                                  .arg(Square)));
    CSVGElement *root = document->getRootElement();
    document->selectElement(byId(*document, "g"), Qt::green);
    pickAround(shapeOf(*document, "g"), { QPointF(110, 100) });

    PickedPointCommands::deletePoints(*document);
    QCOMPARE(root->childCount(), 1);
    CSVGElement *group = root->child(0);
    QCOMPARE(group->childCount(), 2);
    // The new outline comes first, then the group's other shapes.
    QCOMPARE(pointsText(pointsOf(group->child(0))),
             QStringLiteral("(10,0) (110,0) (10,100) (10,0)"));
    QCOMPARE(group->child(1)->id(), QStringLiteral("a"));
    QCOMPARE(pointsText(pointsOf(group->child(1))),
             QStringLiteral("(210,0) (220,0) (220,10) (210,0)"));
}

void tst_PickedPointCommands::deleteFeatureRemovesPickedHoles()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<g id=\"g\"><path id=\"outer\" d=\"%1\"/>"
        "<path id=\"h1\" d=\"M 10 10 L 20 10 L 20 20 Z\"/>"
        "<g id=\"inner\"><path id=\"h2\" d=\"M 60 60 L 70 60 L 70 70 Z\"/></g>"
        "<path id=\"h3\" d=\"M 40 40 L 50 40 L 50 50 Z\"/></g>")
                                                  .arg(Square)));
    CSVGElement *root = document->getRootElement();
    const QString before = ZorbixTest::compactTree(root);
    document->setCurrentTool(Tool::DeleteFeature);
    shapeOf(*document, "h1")->pickPointsInRect(CSVGRect(15, 5, 10, 10));
    shapeOf(*document, "h2")->pickPointsInRect(CSVGRect(65, 55, 10, 10));

    PickedPointCommands::deleteFeature(*document);
    QCOMPARE(ZorbixTest::compactChildren(root),
             QStringLiteral("g#g(path#outer g#inner path#h3)"));
    QCOMPARE(document->currentTool(), 0);
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
}

void tst_PickedPointCommands::deleteFeatureIgnoresLoosePieces()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<path id=\"p\" d=\"%1\"/><g id=\"g\"><path id=\"q\" d=\"M 200 0 L 210 0 L 210 10 Z\"/>"
        "</g>")
                                                  .arg(Square)));
    document->setCurrentTool(Tool::DeleteFeature);
    shapeOf(*document, "p")->pickPointsInRect(CSVGRect(90, -10, 20, 20));

    PickedPointCommands::deleteFeature(*document);
    QCOMPARE(ZorbixTest::childIds(document->getRootElement()), QStringLiteral("p g"));
    QCOMPARE(document->currentTool(), 0);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
    QVERIFY(document->isContentChanged());
}

ZORBIX_TEST_MAIN(tst_PickedPointCommands)
#include "tst_pickedpointcommands.moc"
