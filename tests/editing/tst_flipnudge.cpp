#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/arrowkeys.h"
#include "editing/flipnudge.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QSettings>

namespace {

CSVGElement *byId(CSVGDocument &document, const char *id)
{
    CSVGElement *element = document.getElementById(QString::fromLatin1(id));
    if (!element)
        qFatal("no element %s", id);
    return element;
}

QRectF boundsOf(CSVGDocument &document, const char *id)
{
    return CSVGElementShape::fromElement(byId(document, id))->bounds().toQRectF();
}

QString svg(const QString &body)
{
    return QStringLiteral("<svg width=\"1000mm\" height=\"500mm\">") + body
        + QStringLiteral("</svg>");
}

} // namespace

class tst_FlipNudge : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ZorbixTest::resetSettings();
        ArrowKeys::setNudgeOffset(QPointF());
    }

    void flipRectGivesReflection();
    void flipTwiceRestoresAndSkipsNonShapes();
    void flipInTransformedGroupKeepsBounds();
    void nudgeWritesMissingStep();
    void nudgeScalesBySnapStep();
    void tearLineBlocksNudge();
    void nodeNudgesJoinOneStep();
    void hotHandleNudgesAccumulate();
};

void tst_FlipNudge::flipRectGivesReflection()
{
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"4\"/>")));
    document->selectElement(byId(*document, "r"), Qt::green);

    FlipNudge::mirrorBottom(*document);
    QCOMPARE(byId(*document, "r")->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(1,0,0,-1,0,4)"));
    QCOMPARE(boundsOf(*document, "r"), QRectF(0, 0, 10, 4));
    QCOMPARE(document->getSelection().size(), 1);
    QVERIFY(document->isContentChanged());
    QCOMPARE(document->undoStack().count(), std::size_t(1));

    document->undoStack().undo();
    QCOMPARE(byId(*document, "r")->getAttribute(QStringLiteral("transform")), QString());
}

void tst_FlipNudge::flipTwiceRestoresAndSkipsNonShapes()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<path id=\"p\" d=\"M 10 10 L 30 10 L 10 50 Z\" transform=\"rotate(20) translate(3,4)\"/>"
        "<desc id=\"d\" transform=\"translate(1,1)\">x</desc>")));
    CSVGElement *path = byId(*document, "p");
    const CSVGMatrix before = path->transformMatrix();
    const QRectF box = boundsOf(*document, "p");
    document->selectElement(path, Qt::green);
    document->selectElement(byId(*document, "d"), Qt::green);

    FlipNudge::mirrorBottom(*document);
    // Upside down: the apex that pointed down now points up.
    const QPointF apex = path->ctm().map(QPointF(10, 50));
    QVERIFY(apex.y() < box.center().y());
    QCOMPARE(byId(*document, "d")->getAttribute(QStringLiteral("transform")),
             QStringLiteral("translate(1,1)"));

    FlipNudge::mirrorBottom(*document);
    const CSVGMatrix after = path->transformMatrix();
    for (auto pair : { qMakePair(before.a, after.a), qMakePair(before.b, after.b),
                       qMakePair(before.c, after.c), qMakePair(before.d, after.d),
                       qMakePair(before.e, after.e), qMakePair(before.f, after.f) })
        // Six decimals in the text, amplified by the translations.
        QVERIFY2(qAbs(pair.first - pair.second) < 1e-3,
                 qPrintable(before.toString() + QLatin1Char(' ') + after.toString()));
    QCOMPARE(document->undoStack().count(), std::size_t(2));
}

void tst_FlipNudge::flipInTransformedGroupKeepsBounds()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<g id=\"g\" transform=\"translate(100,20) scale(2)\">"
        "<path id=\"p\" d=\"M 0 0 L 10 0 L 0 5 Z\"/></g>")));
    CSVGElement *path = byId(*document, "p");
    const QRectF before = boundsOf(*document, "p");
    // The inner path, highlighted; flipping works on the selected piece.
    document->selectElement(path, Qt::green);
    FlipNudge::mirrorBottom(*document);
    const QRectF after = boundsOf(*document, "g");
    QVERIFY(qAbs(after.x() - before.x()) < 1e-6 && qAbs(after.y() - before.y()) < 1e-6);
    QVERIFY(qAbs(after.width() - before.width()) < 1e-6);
    // The right-angle corner (0,0) was at the top; it is now at the bottom.
    const QPointF corner = path->ctm().map(QPointF(0, 0));
    QVERIFY(qAbs(corner.y() - before.bottom()) < 1e-6);
}

void tst_FlipNudge::nudgeWritesMissingStep()
{
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"4\"/>")));
    document->selectElement(byId(*document, "r"), Qt::green);
    QVERIFY(!QSettings().contains(QStringLiteral("general/snapped")));

    FlipNudge::moveSelection(*document, 1, 0);
    QCOMPARE(boundsOf(*document, "r"), QRectF(1, 0, 10, 4));
    const QVariant stored = QSettings().value(QStringLiteral("general/snapped"));
    QCOMPARE(stored.toInt(), 1);
    QCOMPARE(stored.toString(), QStringLiteral("1"));
}

void tst_FlipNudge::nudgeScalesBySnapStep()
{
    QSettings().setValue(QStringLiteral("general/snapped"), 0.5);
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"4\" transform=\"scale(2)\"/>"
        "<rect id=\"s\" x=\"50\" y=\"0\" width=\"10\" height=\"4\"/>")));
    document->selectElement(byId(*document, "r"), Qt::green);
    document->selectElement(byId(*document, "s"), Qt::green);

    FlipNudge::moveSelection(*document, 1, -2);
    // The move happens in document units, in front of the element's own scale.
    QCOMPARE(boundsOf(*document, "r"), QRectF(0.5, -1, 20, 8));
    QCOMPARE(boundsOf(*document, "s"), QRectF(50.5, -1, 10, 4));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QVERIFY(!document->openComposite());
    document->undoStack().undo();
    QCOMPARE(boundsOf(*document, "r"), QRectF(0, 0, 20, 8));
}

void tst_FlipNudge::tearLineBlocksNudge()
{
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"4\"/>"
        "<g><path id=\"t\" tear_line=\"true\" d=\"M 0 0 L 20 0 L 20 20 Z\"/></g>")));
    QVERIFY(document->hasTearLine());
    document->selectElement(byId(*document, "r"), Qt::green);
    ArrowKeys::OnKeyRight(*document);
    QCOMPARE(boundsOf(*document, "r"), QRectF(0, 0, 10, 4));
    QCOMPARE(document->undoStack().count(), std::size_t(0));

    CSVGDocument plain;
    QVERIFY(!plain.hasTearLine());
}

void tst_FlipNudge::nodeNudgesJoinOneStep()
{
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<polyline id=\"p\" points=\"0,0 100,0 100,100\"/>")));
    CSVGElement *line = byId(*document, "p");
    document->setCurrentTool(Tool::MovePoint);
    document->selectElement(line, Qt::green);
    document->markerSet().pickHandlesInRect(CSVGRect(90, -10, 20, 120));
    QCOMPARE(document->markerSet().pickedHandles().size(), 2);

    ArrowKeys::OnKeyRight(*document);
    ArrowKeys::OnKeyRight(*document);
    QCOMPARE(line->getAttribute(QStringLiteral("points")), QStringLiteral("0 0 102 0 102 100"));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QVERIFY(document->openComposite());
    QCOMPARE(ArrowKeys::nudgeOffset(), QPointF(2, 0));

    // A release (or any selection clear) closes the step; one undo takes
    // both nudges back.
    document->endTransformAction();
    document->undoStack().undo();
    QCOMPARE(line->getAttribute(QStringLiteral("points")), QStringLiteral("0,0 100,0 100,100"));
}

void tst_FlipNudge::hotHandleNudgesAccumulate()
{
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<polyline id=\"p\" points=\"0,0 100,0 100,100\"/>")));
    CSVGElement *line = byId(*document, "p");
    document->setCurrentTool(Tool::MovePoint);
    document->selectElement(line, Qt::green);
    FlipNudge::moveSelection(*document, 0, 1); // neither picked nor hot: nothing
    QCOMPARE(document->undoStack().count(), std::size_t(0));

    document->setHotHandle(document->markerSet().handleAt(QPointF(0, 0), 1));
    QVERIFY(document->hotHandle().element);
    FlipNudge::moveSelection(*document, 0, 1);
    FlipNudge::moveSelection(*document, 0, 1);
    QCOMPARE(line->getAttribute(QStringLiteral("points")), QStringLiteral("0 2 100 0 100 100"));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
}

ZORBIX_TEST_MAIN(tst_FlipNudge)
#include "tst_flipnudge.moc"
