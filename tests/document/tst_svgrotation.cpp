/*
 * Turns selected shapes by calling rotateSelection repeatedly and checks matrices, attribute text
 * and undo entries. A gesture starts with the first call whose last argument is false, adds up the
 * angles of the calls that follow, and ends with a call passing true, which leaves a single undo
 * entry. While it runs, the document holds a rotation object and a flag shared by the whole class
 * is set, and both must be gone afterwards. Expected matrices are the turn about the pivot applied
 * after the shape's own starting matrix.
 */
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svgrotation.h"
#include "document/svgtransformsaction.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QtMath>

namespace {

const QString transformName = QStringLiteral("transform");

// Rectangle a has no transform and b starts with a shift of 5, so the tests cover both a missing
// and an existing attribute. Extra elements go after these two inside the root. The x in the raw
// string delimiters is required: the transform text contains a bracket followed by a quote, which
// would end a plain raw string.
std::unique_ptr<CSVGDocument> loadRects(const QString &extra = QString())
{
    return ZorbixTest::loadSvg(
        QStringLiteral(R"x(<svg><rect id="a" x="10" y="0" width="10" height="10"/>)x"
                       R"x(<rect id="b" x="30" y="0" width="10" height="10" )x"
                       R"x(transform="matrix(1,0,0,1,5,0)"/>)x")
        + extra + QStringLiteral("</svg>"));
}

CSVGElement *byId(CSVGDocument &document, const char *id)
{
    return document.getElementById(QString::fromLatin1(id));
}

// Clears first because selectElement adds to what is already selected.
void select(CSVGDocument &document, const QStringList &ids)
{
    document.clearSelection();
    for (const QString &id : ids)
        document.selectElement(document.getElementById(id), Qt::green);
}

// Values are in SVG order, so x' = a*x + c*y + e and y' = b*x + d*y + f. A turn by t about the
// origin is therefore cos t, sin t, -sin t, cos t, 0, 0.
bool near(const CSVGMatrix &m, double a, double b, double c, double d, double e, double f)
{
    const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    const double expected[] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i) {
        if (qAbs(values[i] - expected[i]) > 1e-4) // the text keeps five decimals
            return false;
    }
    return true;
}

} // namespace

class tst_SVGRotation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test. The rotating flag is static and outlives a document, so
    // a test that stopped early on a failed check could otherwise leave it set for the next one.
    void init()
    {
        ZorbixTest::resetSettings();
        CSVGRotation::setRotating(false);
    }

    void stepsAddUpFromTheStartMatrix();
    void oneGestureIsOneUndoEntry();
    void finishWithoutStepKeepsValuesAndReselects();
    void zeroStepChangesNothing();
    void tearLineBlocksEveryCall();
    void gestureEndsCleanlyWhenTheSelectionEmptied();
    void finishWhileIdleClosesTheOpenAction();
    void nonShapeIsRecordedButNotTurned();
    void printingTurnsByMinusNinety();
};

void tst_SVGRotation::stepsAddUpFromTheStartMatrix()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    CSVGElement *a = byId(*document, "a");
    select(*document, {QStringLiteral("a")});

    // This first call both begins the gesture and turns by its 10 degrees, which is why the total
    // below is 30 and not 20.
    document->rotateSelection(10, QPointF(0, 0), false);
    QVERIFY(CSVGRotation::isRotating());
    QVERIFY(document->rotation());
    document->rotateSelection(20, QPointF(0, 0), false);
    QCOMPARE(document->rotation()->totalAngle(), 30.0);

    const double c = qCos(qDegreesToRadians(30.0));
    const double s = qSin(qDegreesToRadians(30.0));
    QVERIFY(near(a->ctm(), c, s, -s, c, 0, 0));
    CSVGMatrix written;
    // The attribute is parsed as well, since the matrix in use and the text that would be saved
    // must agree.
    written.parse(a->getAttribute(transformName));
    QVERIFY(near(written, c, s, -s, c, 0, 0));
    // The outline turned with it: the corner (10,0) went to (10c, 10s).
    const QRectF box = CSVGElementShape::fromElement(a)->outlinePath().boundingRect();
    // Shape a covers x 10 to 20 and y 0 to 10. After a turn by 30 degrees its smallest y belongs
    // to the corner (10,0), at 10 * 0.5 = 5.
    QVERIFY(qAbs(box.top() - 10 * s) < 1e-3);

    document->rotateSelection(0, QPointF(0, 0), true);
    QVERIFY(!CSVGRotation::isRotating());
    // The finishing call releases the rotation object as well as the flag.
    QVERIFY(!document->rotation());
}

void tst_SVGRotation::oneGestureIsOneUndoEntry()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    CSVGElement *a = byId(*document, "a");
    CSVGElement *b = byId(*document, "b");
    select(*document, {QStringLiteral("a"), QStringLiteral("b")});
    // Counted after loading and selecting, so the difference is due to the gesture alone.
    const std::size_t before = document->undoStack().count();

    for (int i = 0; i < 9; ++i)
        document->rotateSelection(10, QPointF(50, 50), false);
    document->rotateSelection(0, QPointF(50, 50), true);

    QCOMPARE(document->undoStack().count(), before + 1);
    // Ninety degrees about (50,50) for b, whose start matrix moved it by 5.
    QVERIFY(near(b->ctm(), 0, 1, -1, 0, 100, 5));
    QVERIFY(!document->openComposite());

    document->undoStack().undo();
    // Undo returns a to having no transform text, not to a written identity matrix, and gives b
    // its original text back.
    QCOMPARE(a->getAttribute(transformName), QString());
    QCOMPARE(b->getAttribute(transformName), QStringLiteral("matrix(1,0,0,1,5,0)"));
    document->undoStack().redo();
    CSVGMatrix redone;
    redone.parse(b->getAttribute(transformName));
    QVERIFY(near(redone, 0, 1, -1, 0, 100, 5));
}

void tst_SVGRotation::finishWithoutStepKeepsValuesAndReselects()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    CSVGElement *b = byId(*document, "b");
    select(*document, {QStringLiteral("b")});
    const std::size_t before = document->undoStack().count();

    document->rotateSelection(0, QPointF(0, 0), false);
    document->rotateSelection(0, QPointF(0, 0), true);

    QCOMPARE(document->undoStack().count(), before + 1);
    // The newest entry is last in the stack. The gesture is stored as a composite holding one
    // transforms action for all recorded elements.
    auto *step = dynamic_cast<CActionComposite *>(
        document->undoStack().action(document->undoStack().count() - 1));
    QVERIFY(step);
    QCOMPARE(step->count(), 1);
    auto *transforms = dynamic_cast<CActionTransforms *>(step->child(0));
    QVERIFY(transforms);
    QCOMPARE(transforms->count(), 1);
    QCOMPARE(transforms->element(0), b);
    // A gesture that turned nothing still records an entry, whose old and new texts are equal, so
    // undoing it has no visible effect.
    QCOMPARE(transforms->oldValue(0), transforms->newValue(0));
    QCOMPARE(document->getSelection(), QList<CSVGElement *>{b});
    // Finishing keeps the element selected and makes sure that it has its marker.
    QVERIFY(document->markerSet().markerOf(b));
}

void tst_SVGRotation::zeroStepChangesNothing()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    CSVGElement *b = byId(*document, "b");
    select(*document, {QStringLiteral("b")});
    document->rotateSelection(0, QPointF(3, 4), false);
    // Read after the gesture has begun, so it compares the text before and after the second zero
    // step only. The pivot away from the origin would expose a stray shift.
    const QString begun = b->getAttribute(transformName);
    document->rotateSelection(0, QPointF(3, 4), false);
    QCOMPARE(b->getAttribute(transformName), begun);
    QCOMPARE(document->rotation()->totalAngle(), 0.0);
    document->rotateSelection(0, QPointF(3, 4), true);
}

void tst_SVGRotation::tearLineBlocksEveryCall()
{
    // The tear line path is in the document but not in the selection; its presence alone stops the
    // rotation.
    std::unique_ptr<CSVGDocument> document
        = loadRects(QStringLiteral(R"x(<path id="t" tear_line="true" d="M0 0 L50 0 L50 50 Z"/>)x"));
    CSVGElement *a = byId(*document, "a");
    select(*document, {QStringLiteral("a")});
    const std::size_t before = document->undoStack().count();

    document->rotateSelection(0, QPointF(0, 0), false);
    document->rotateSelection(45, QPointF(0, 0), false);
    QVERIFY(!document->rotation());
    // The finishing call is blocked too, so no entry is added although nothing was ever begun.
    document->rotateSelection(0, QPointF(0, 0), true);

    QCOMPARE(a->getAttribute(transformName), QString());
    QCOMPARE(document->undoStack().count(), before);
    QVERIFY(!CSVGRotation::isRotating());
}

void tst_SVGRotation::gestureEndsCleanlyWhenTheSelectionEmptied()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    CSVGElement *a = byId(*document, "a");
    select(*document, {QStringLiteral("a")});
    document->rotateSelection(10, QPointF(0, 0), false);

    // The shape goes away mid-gesture; the finishing call must still end it.
    document->clearSelection();
    // From here on the pointer a must not be used. The selection was emptied first, so it no
    // longer refers to the removed shape.
    document->getRootElement()->deleteChild(a);
    document->rotateSelection(0, QPointF(0, 0), true);
    QVERIFY(!CSVGRotation::isRotating());
    QVERIFY(!document->rotation());
    QVERIFY(!document->openComposite());

    // The next gesture begins afresh and records its own step.
    select(*document, {QStringLiteral("b")});
    // Counted anew, so whatever the interrupted gesture recorded does not enter the comparison.
    const std::size_t before = document->undoStack().count();
    document->rotateSelection(90, QPointF(0, 0), false);
    document->rotateSelection(0, QPointF(0, 0), true);
    QCOMPARE(document->undoStack().count(), before + 1);
    // A quarter turn about the origin maps (x, y) to (-y, x); with b's shift of 5 the second part
    // becomes x + 5.
    QVERIFY(near(byId(*document, "b")->ctm(), 0, 1, -1, 0, 0, 5));
}

void tst_SVGRotation::finishWhileIdleClosesTheOpenAction()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    select(*document, {QStringLiteral("a")});
    // Opens an action without starting a rotation, so the finishing call meets an open composite
    // but no rotation object.
    document->beginTransformAction();
    QVERIFY(document->openComposite());
    document->rotateSelection(0, QPointF(0, 0), true);
    QVERIFY(!document->openComposite());
    QVERIFY(!document->rotation());
}

void tst_SVGRotation::nonShapeIsRecordedButNotTurned()
{
    std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(QStringLiteral(
        R"x(<svg><rect id="a" x="0" y="0" width="10" height="10"/><desc id="d"/></svg>)x"));
    CSVGElement *a = byId(*document, "a");
    CSVGElement *desc = byId(*document, "d");
    QVERIFY(desc && !desc->isShape());
    select(*document, {QStringLiteral("a")});
    // The document selects shapes only; a command may still put any element there.
    document->rotateSelection(0, QPointF(0, 0), false);
    QCOMPARE(document->rotation()->recordedCount(), 1);
    CSVGRotation rotation(document.get());
    // Two elements are handed over but one is recorded: begin leaves out the desc because it is no
    // shape.
    rotation.begin({a, desc}, QPointF(1, 2));
    QCOMPARE(rotation.recordedCount(), 1);
    QCOMPARE(rotation.pivot(), QPointF(1, 2));
    rotation.rotate(90);
    QCOMPARE(desc->getAttribute(transformName), QString());
    // About (1,2) a quarter turn gives x' = 1 - (y - 2) = 3 - y and y' = 2 + (x - 1) = x + 1.
    QVERIFY(near(a->ctm(), 0, 1, -1, 0, 3, 1));
    // Ends the gesture the document itself began above; the local rotation object is separate from
    // it.
    document->rotateSelection(0, QPointF(0, 0), true);
}

void tst_SVGRotation::printingTurnsByMinusNinety()
{
    std::unique_ptr<CSVGDocument> document = loadRects();
    select(*document, {QStringLiteral("a"), QStringLiteral("b")});
    document->rotateSelection(0, QPointF(0, 0), false);
    // The finishing call may carry an angle of its own, and it is applied before the gesture
    // closes.
    document->rotateSelection(-90, QPointF(0, 0), true);

    QVERIFY(near(byId(*document, "a")->ctm(), 0, -1, 1, 0, 0, 0));
    // The turn maps (x, y) to (y, -x), and b's shift makes that -(x + 5), hence -5 at the end.
    QVERIFY(near(byId(*document, "b")->ctm(), 0, -1, 1, 0, 0, -5));
    const QRectF box
        = CSVGElementShape::fromElement(byId(*document, "a"))->outlinePath().boundingRect();
    // Shape a's x range of 10 to 20 becomes the y range -20 to -10.
    QVERIFY(qAbs(box.top() + 20) < 1e-3 && qAbs(box.bottom() + 10) < 1e-3);
    QVERIFY(!CSVGRotation::isRotating());
}

ZORBIX_TEST_MAIN(tst_SVGRotation)
#include "tst_svgrotation.moc"
