#include "document/svgdocument.h"
#include "editing/redoandrepair.h"
#include "editing/selectionalign.h"
#include "editing/tearlines.h"
#include "editing/undoentry.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QSignalSpy>

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::FakeShape;
using ZorbixTest::rectPath;

namespace {

const QString tearLine = QStringLiteral("tear_line");
const QString isHole = QStringLiteral("is_hole");
const QString hasHolesName = QStringLiteral("has_holes");

QList<CSVGElement *> tearLines(const CSVGDocument &document)
{
    QList<CSVGElement *> lines;
    for (CSVGElement *child : document.getRootElement()->childElements()) {
        if (child->hasTearLine())
            lines << child;
    }
    return lines;
}

} // namespace

class tst_TearLines : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void piecesCloseTogetherShareOneLine_data();
    void piecesCloseTogetherShareOneLine();
    void selectionLimitsTheCandidates();
    void ringGetsALineWithoutHole();
    void removalLeavesThePieces();
    void removalEndsWithNestedTearLines();
    void removalIsAnUndoStep();
    void removalKeepsPiecesGroupedWithALine();

    void squareInSquareIsMarked();
    void marksAreRecomputed();
    void tinyOutlineMarksNothing();
    void onlyFirstLevelHolesAreMarked();
    void markAllHolesSkipsMarkedGroups();
    void hasHoles();
};

void tst_TearLines::piecesCloseTogetherShareOneLine_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("lines");

    QTest::newRow("3 mm apart") << 3.0 << 1;
    QTest::newRow("30 mm apart") << 30.0 << 2;
}

void tst_TearLines::piecesCloseTogetherShareOneLine()
{
    QFETCH(double, gap);
    QFETCH(int, lines);

    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *b = addFakeShape(root, rectPath(10 + gap, 0, 10, 10));
    QSignalSpy changed(&document, &CSVGElement::changed);

    TearLines::createTearLine(document, true);
    const QList<CSVGElement *> made = tearLines(document);
    QCOMPARE(made.size(), lines);
    QCOMPARE(root->childCount(), 2 + lines);
    QCOMPARE(root->child(0), a);
    QCOMPARE(root->child(1), b);
    for (CSVGElement *line : made) {
        QCOMPARE(line->tagName(), QStringLiteral("path"));
        QCOMPARE(line->getAttribute(tearLine), QStringLiteral("true"));
        QVERIFY(!line->id().isEmpty());
        QCOMPARE(document.getElementById(line->id()), line); // registered
    }
    QVERIFY(document.isContentChanged());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(document.undoStack().count(), std::size_t(0));
}

void tst_TearLines::selectionLimitsTheCandidates()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *b = addFakeShape(root, rectPath(100, 0, 10, 10));
    document.selectElement(b, Qt::green);

    TearLines::createTearLine(document, true);
    QCOMPARE(tearLines(document).size(), 1);

    // Existing tear lines are no candidates when nothing is selected.
    document.clearSelection();
    TearLines::createTearLine(document, true);
    QCOMPARE(tearLines(document).size(), 3);
}

void tst_TearLines::ringGetsALineWithoutHole()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *ring = addShapeGroup(root);
    addFakeShape(ring, rectPath(3, 3, 4, 4));
    addFakeShape(ring, rectPath(0, 0, 10, 10));

    TearLines::createTearLine(document, true);
    const QList<CSVGElement *> made = tearLines(document);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->tagName(), QStringLiteral("path"));
    QCOMPARE(made.first()->childCount(), 0);
}

void tst_TearLines::removalLeavesThePieces()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *b = addFakeShape(root, rectPath(50, 0, 10, 10));
    // A tear line with a hole is a "g" whose paths carry the mark.
    CSVGElement *group = addShapeGroup(root);
    addFakeShape(group, rectPath(200, 0, 10, 10))->setAttribute(tearLine, QStringLiteral("true"), false);
    TearLines::createTearLine(document, true);
    QCOMPARE(tearLines(document).size(), 3);

    TearLines::createTearLine(document, false);
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ a, b }));
    QVERIFY(document.isContentChanged());
}

void tst_TearLines::removalEndsWithNestedTearLines()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *piece = addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *outer = addShapeGroup(root);
    CSVGElement *inner = addShapeGroup(outer);
    FakeShape *line = addFakeShape(inner, rectPath(-5, -5, 20, 20));
    line->setAttribute(tearLine, QStringLiteral("true"), false);
    const QString lineId = line->id();
    QVERIFY(!outer->hasTearLine()); // deeper than a direct child

    TearLines::createTearLine(document, false);
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ piece }));
    QVERIFY(!document.getElementById(lineId));
}

void tst_TearLines::removalIsAnUndoStep()
{
    // An alignment moves the tear line in its step; undoing it after the
    // line was turned off must find the line alive (run under ASan).
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *piece = addFakeShape(root, rectPath(40, 40, 10, 10));
    TearLines::createTearLine(document, true);
    CSVGElement *line = tearLines(document).value(0);
    QVERIFY(line);
    SelectionAlign::alignLeftTop(document, QRectF(0, 0, 1000, 1000));
    const QString movedTransform = line->getAttribute(QStringLiteral("transform"));
    QVERIFY(!movedTransform.isEmpty());

    TearLines::createTearLine(document, false);
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ piece }));
    QVERIFY(document.getSelection().isEmpty());

    UndoEntry::undo(document); // the line comes back where the alignment put it
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ piece, line }));
    QCOMPARE(document.getElementById(line->id()), line);
    QCOMPARE(line->getAttribute(QStringLiteral("transform")), movedTransform);
    UndoEntry::undo(document); // and the alignment is taken back from both
    QCOMPARE(line->getAttribute(QStringLiteral("transform")), QString());
    QCOMPARE(piece->getAttribute(QStringLiteral("transform")), QString());
    RedoAndRepair::redo(document);
    RedoAndRepair::redo(document);
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ piece }));
}

void tst_TearLines::removalKeepsPiecesGroupedWithALine()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *group = addShapeGroup(root);
    CSVGElement *piece = addFakeShape(group, rectPath(0, 0, 10, 10));
    CSVGElement *line = addFakeShape(group, rectPath(-5, -5, 20, 20));
    line->setAttribute(tearLine, QStringLiteral("true"), false);
    CSVGElement *lineGroup = addShapeGroup(group); // a tear line with a hole
    addFakeShape(lineGroup, rectPath(100, 0, 10, 10))
        ->setAttribute(tearLine, QStringLiteral("true"), false);
    addFakeShape(lineGroup, rectPath(103, 3, 4, 4))
        ->setAttribute(tearLine, QStringLiteral("true"), false);
    CSVGElement *emptyGroup = addShapeGroup(group); // the user's own, kept
    QVERIFY(group->hasTearLine());

    TearLines::createTearLine(document, false);
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ group }));
    QCOMPARE(group->childElements(), QList<CSVGElement *>({ piece, emptyGroup }));

    UndoEntry::undo(document);
    QCOMPARE(group->childElements(), QList<CSVGElement *>({ piece, line, lineGroup, emptyGroup }));
    QCOMPARE(lineGroup->childCount(), 2);
}

void tst_TearLines::squareInSquareIsMarked()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *outer = addFakeShape(group, rectPath(0, 0, 100, 100));
    CSVGElement *inner = addFakeShape(group, rectPath(10, 10, 20, 20));

    document.markHoles(group);
    QCOMPARE(inner->getAttribute(isHole), QStringLiteral("true"));
    QCOMPARE(outer->getAttribute(isHole), QString());
    QCOMPARE(group->getAttribute(hasHolesName), QStringLiteral("true"));
    QVERIFY(CSVGDocument::hasHoles(group));
}

void tst_TearLines::marksAreRecomputed()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    addFakeShape(group, rectPath(0, 0, 100, 100));
    FakeShape *inner = addFakeShape(group, rectPath(10, 10, 20, 20));
    document.markHoles(group);

    inner->setSource(rectPath(200, 10, 20, 20));
    document.markHoles(group);
    QCOMPARE(inner->getAttribute(isHole), QString());
    QCOMPARE(group->getAttribute(hasHolesName), QStringLiteral("true")); // never reset
}

void tst_TearLines::tinyOutlineMarksNothing()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    addFakeShape(group, rectPath(0, 0, 100, 100));
    CSVGElement *speck = addFakeShape(group, rectPath(10, 10, 0.05, 0.05));

    document.markHoles(group);
    QCOMPARE(speck->getAttribute(isHole), QString());
    QVERIFY(!CSVGDocument::hasHoles(group));
}

void tst_TearLines::onlyFirstLevelHolesAreMarked()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *outer = addFakeShape(group, rectPath(0, 0, 100, 100));
    CSVGElement *holeWithIsland = addFakeShape(group, rectPath(10, 10, 40, 40));
    CSVGElement *island = addFakeShape(group, rectPath(20, 20, 10, 10));
    CSVGElement *plainHole = addFakeShape(group, rectPath(60, 60, 10, 10));

    document.markHoles(group);
    QCOMPARE(plainHole->getAttribute(isHole), QStringLiteral("true"));
    QCOMPARE(holeWithIsland->getAttribute(isHole), QString());
    QCOMPARE(island->getAttribute(isHole), QString());
    QCOMPARE(outer->getAttribute(isHole), QString());

    document.clearHoleMarks(group);
    QCOMPARE(plainHole->getAttribute(isHole), QString());
    QVERIFY(CSVGDocument::hasHoles(group));
}

void tst_TearLines::markAllHolesSkipsMarkedGroups()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *marked = addShapeGroup(root);
    marked->setAttribute(hasHolesName, QStringLiteral("true"), false);
    addFakeShape(marked, rectPath(0, 0, 100, 100));
    CSVGElement *skipped = addFakeShape(marked, rectPath(10, 10, 20, 20));
    CSVGElement *fresh = addShapeGroup(root);
    addFakeShape(fresh, rectPath(200, 0, 100, 100));
    CSVGElement *found = addFakeShape(fresh, rectPath(210, 10, 20, 20));
    addFakeShape(root, rectPath(500, 0, 10, 10)); // a plain piece

    document.markAllHoles();
    QCOMPARE(skipped->getAttribute(isHole), QString());
    QCOMPARE(found->getAttribute(isHole), QStringLiteral("true"));
    QVERIFY(CSVGDocument::hasHoles(fresh));
}

void tst_TearLines::hasHoles()
{
    CSVGDocument document;
    CSVGElement *piece = addFakeShape(document.getRootElement(), rectPath(0, 0, 1, 1));
    QVERIFY(!CSVGDocument::hasHoles(nullptr));
    QVERIFY(!CSVGDocument::hasHoles(piece));
    piece->setAttribute(hasHolesName, QStringLiteral("TRUE"), false);
    QVERIFY(!CSVGDocument::hasHoles(piece));
    piece->setAttribute(hasHolesName, QStringLiteral("true"), false);
    QVERIFY(CSVGDocument::hasHoles(piece));
    // markHoles on an element that is no group does nothing.
    document.markHoles(piece);
    document.markHoles(nullptr);
}

ZORBIX_TEST_MAIN(tst_TearLines)
#include "tst_tearlines.moc"
