#include "document/svgdocument.h"
#include "editing/arrowkeys.h"
#include "editing/autogroup.h"
#include "editing/insertimage.h"
#include "editing/selectionalign.h"
#include "editing/selectioncommands.h"
#include "model/svgelementshape.h"
#include "support/compacttree.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QHash>
#include <QPointer>
#include <QSettings>

#include <functional>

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

void select(CSVGDocument &document, const QList<const char *> &ids)
{
    for (const char *id : ids)
        document.selectElement(byId(document, id), Qt::green);
}

// Each element's z number against its place in a depth-first walk from the
// root (the root 1), and each holding an id: what a fresh numbering gives.
QStringList numberingFaults(CSVGDocument &document)
{
    QStringList faults;
    int expected = 0;
    std::function<void(CSVGElement *)> walk = [&](CSVGElement *element) {
        ++expected;
        const QString name = element->tagName() + QLatin1Char('#') + element->id();
        if (element->zNumber() != expected)
            faults << QStringLiteral("%1 numbered %2, not %3").arg(name).arg(element->zNumber()).arg(expected);
        if (element->id().isEmpty() || document.getElementById(element->id()) != element)
            faults << QStringLiteral("%1 without a registered id").arg(name);
        for (CSVGElement *child : element->childElements())
            walk(child);
    };
    walk(document.getRootElement());
    return faults;
}

QString rects(const QString &body)
{
    return QStringLiteral("<svg width=\"1000mm\" height=\"500mm\">") + body
        + QStringLiteral("</svg>");
}

} // namespace

class tst_SelectionCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void alignLeftMovesOthersToLeftmost();
    void alignLeftNeedsTwo();
    void alignBottom();
    void alignHorLineKeepsFirst();
    void alignHorSpace_data();
    void alignHorSpace();
    void alignHorSpaceNeedsThreeShapes();
    void alignLeftTopTakesCanvasPiecesAndTearLines();
    void alignLeftBottomBringsTearLine();

    void layerTop();
    void deleteHighlightedInnerElement();
    void deleteSelectionInNumberOrder();
    void deletedPiecesLeaveTheSelection_data();
    void deletedPiecesLeaveTheSelection();
    void deletionFollowsTheNumbersOfTheMoment_data();
    void deletionFollowsTheNumbersOfTheMoment();
    void deleteInText_data();
    void deleteInText();
    void undoneDeletionNumbersAsAFreshWalk_data();
    void undoneDeletionNumbersAsAFreshWalk();
    void droppedDeletionDeletesOnlyWhatIsOut_data();
    void droppedDeletionDeletesOnlyWhatIsOut();
    void lockHighlightedKeepsSelection();
    void lockSelection();

    void insertImage_data();
    void insertImage();
    void makeGroupKeepsGroupsAndUndoes();
    void autoGroupReplacesPiecesAndUndoes();

    void arrowKeysNudgeBySnapStep();
    void arrowKeysMoveTextCaret_data();
    void arrowKeysMoveTextCaret();

    void flipTransformTextTwiceRestores();
    void sizeTexts();
    void sortOrders();
};

void tst_SelectionCommands::alignLeftMovesOthersToLeftmost()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"30\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"5\" y=\"20\" width=\"10\" height=\"10\"/>"
        "<g id=\"g\" transform=\"translate(50,0)\">"
        "<rect id=\"c\" x=\"0\" y=\"40\" width=\"10\" height=\"10\"/></g>")));
    select(*document, { "a", "b", "g" });

    SelectionAlign::alignLeft(*document);
    QCOMPARE(boundsOf(*document, "a"), QRectF(5, 0, 10, 10));
    QCOMPARE(boundsOf(*document, "b"), QRectF(5, 20, 10, 10));
    // A group moves as a whole, its transform put in front of its own.
    QCOMPARE(boundsOf(*document, "c"), QRectF(5, 40, 10, 10));
    QVERIFY(document->isContentChanged());
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QVERIFY(!document->openComposite());

    document->undoStack().undo();
    QCOMPARE(boundsOf(*document, "a"), QRectF(30, 0, 10, 10));
    QCOMPARE(boundsOf(*document, "c"), QRectF(50, 40, 10, 10));
}

void tst_SelectionCommands::alignLeftNeedsTwo()
{
    auto document = ZorbixTest::loadSvg(
        rects(QStringLiteral("<rect id=\"a\" x=\"30\" y=\"0\" width=\"10\" height=\"10\"/>")));
    select(*document, { "a" });
    SelectionAlign::alignLeft(*document);
    SelectionAlign::alignBottom(*document);
    SelectionAlign::alignHorLine(*document);
    QCOMPARE(boundsOf(*document, "a"), QRectF(30, 0, 10, 10));
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

void tst_SelectionCommands::alignBottom()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"20\" y=\"5\" width=\"20\" height=\"20\"/>")));
    select(*document, { "a", "b" });
    SelectionAlign::alignBottom(*document);
    QCOMPARE(boundsOf(*document, "a"), QRectF(0, 15, 10, 10));
    QCOMPARE(boundsOf(*document, "b"), QRectF(20, 5, 20, 20));
}

void tst_SelectionCommands::alignHorLineKeepsFirst()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"100\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"20\" y=\"0\" width=\"10\" height=\"30\"/>")));
    select(*document, { "b", "a" });
    SelectionAlign::alignHorLine(*document);
    QCOMPARE(boundsOf(*document, "b"), QRectF(20, 0, 10, 30));
    QCOMPARE(boundsOf(*document, "a"), QRectF(0, 10, 10, 10));
}

void tst_SelectionCommands::alignHorSpace_data()
{
    QTest::addColumn<double>("middleX");
    QTest::addColumn<double>("expectedMiddleX");
    QTest::addColumn<double>("lastX");
    // Gaps 5 and 25 give d = 15.
    QTest::newRow("gaps") << 15.0 << 25.0 << 50.0;
    // Overlaps of 4 and 6 give d = -5: both overlaps become 5.
    QTest::newRow("overlapping") << 6.0 << 5.0 << 10.0;
}

void tst_SelectionCommands::alignHorSpace()
{
    QFETCH(double, middleX);
    QFETCH(double, expectedMiddleX);
    QFETCH(double, lastX);
    auto document = ZorbixTest::loadSvg(rects(
        QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                       "<rect id=\"b\" x=\"%1\" y=\"20\" width=\"10\" height=\"10\"/>"
                       "<rect id=\"c\" x=\"%2\" y=\"40\" width=\"10\" height=\"10\"/>")
            .arg(QString::number(middleX), QString::number(lastX))));
    // Selected out of their left-to-right order.
    select(*document, { "c", "a", "b" });

    SelectionAlign::alignHorSpace(*document);
    QCOMPARE(boundsOf(*document, "a").x(), 0.0);
    QCOMPARE(boundsOf(*document, "b").x(), expectedMiddleX);
    QCOMPARE(boundsOf(*document, "c").x(), lastX);
    QCOMPARE(document->getSelection(),
             QList<CSVGElement *>({ byId(*document, "a"), byId(*document, "b"),
                                    byId(*document, "c") }));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
}

void tst_SelectionCommands::alignHorSpaceNeedsThreeShapes()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"15\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"c\" x=\"50\" y=\"0\" width=\"10\" height=\"10\"/>")));
    select(*document, { "a", "c" });
    SelectionAlign::alignHorSpace(*document);
    QCOMPARE(document->undoStack().count(), std::size_t(0));

    // A selected element that is not a shape stops the command.
    std::unique_ptr<CSVGElement> made = document->createElement(QStringLiteral("desc"));
    CSVGElement *note = made.get();
    QVERIFY(document->getRootElement()->appendChild(note, true, false));
    made.release();
    select(*document, { "b" });
    document->selectElement(note, Qt::green);
    SelectionAlign::alignHorSpace(*document);
    QCOMPARE(boundsOf(*document, "b").x(), 15.0);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

void tst_SelectionCommands::alignLeftTopTakesCanvasPiecesAndTearLines()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"40\" y=\"50\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"60\" y=\"30\" width=\"10\" height=\"10\"/>"
        "<rect id=\"out\" x=\"5000\" y=\"30\" width=\"10\" height=\"10\"/>"
        "<path id=\"tear\" tear_line=\"true\" d=\"M 4990 30 L 5030 30 L 5030 60 Z\"/>")));
    document->setCanvasRect(QRectF(0, 0, 1000, 500));
    select(*document, { "out" });

    SelectionAlign::alignLeftTop(*document, QRectF(0, 0, 1000, 500));
    // The tear line far outside the canvas joins the block all the same.
    QCOMPARE(boundsOf(*document, "a"), QRectF(1, 21, 10, 10));
    QCOMPARE(boundsOf(*document, "b"), QRectF(21, 1, 10, 10));
    QCOMPARE(boundsOf(*document, "out"), QRectF(5000, 30, 10, 10));
    QCOMPARE(boundsOf(*document, "tear").topLeft(), QPointF(4951, 1));
    QCOMPARE(document->getSelection().size(), 3);
    QVERIFY(!document->getSelection().contains(byId(*document, "out")));

    document->undoStack().undo();
    QCOMPARE(boundsOf(*document, "a"), QRectF(40, 50, 10, 10));
    QCOMPARE(boundsOf(*document, "tear").topLeft(), QPointF(4990, 30));
}

void tst_SelectionCommands::alignLeftBottomBringsTearLine()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"40\" y=\"50\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"400\" y=\"50\" width=\"10\" height=\"10\"/>"
        "<path id=\"tear\" tear_line=\"true\" d=\"M 30 40 L 60 40 L 60 70 Z\"/>")));
    select(*document, { "a" });

    SelectionAlign::alignLeftBottom(*document, QRectF(0, 0, 1000, 500));
    QCOMPARE(boundsOf(*document, "tear"), QRectF(1, 469, 30, 30));
    QCOMPARE(boundsOf(*document, "a"), QRectF(11, 479, 10, 10));
    QCOMPARE(boundsOf(*document, "b"), QRectF(400, 50, 10, 10));
    QCOMPARE(document->getSelection().size(), 2);
}

void tst_SelectionCommands::layerTop()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"c\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    CSVGElement *root = document->getRootElement();
    select(*document, { "a", "b" });
    SelectionCommands::layerTop(*document);
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a b c"));

    document->clearSelection();
    select(*document, { "a" });
    SelectionCommands::layerTop(*document);
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("b c a"));
    QVERIFY(byId(*document, "a")->zNumber() > byId(*document, "c")->zNumber());
    document->undoStack().undo();
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a b c"));
}

void tst_SelectionCommands::deleteHighlightedInnerElement()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<g id=\"g\"><path id=\"p\" d=\"M 0 0 L 10 0 L 10 10 Z\"/>"
        "<path id=\"q\" d=\"M 20 0 L 30 0 L 30 10 Z\"/></g>")));
    CSVGElement *group = byId(*document, "g");
    CSVGElement *path = byId(*document, "p");
    document->selectElement(path, Qt::green);
    QCOMPARE(document->highlightedElement(), byId(*document, "p"));

    QVERIFY(SelectionCommands::deleteSelection(*document));
    QCOMPARE(ZorbixTest::childIds(group), QStringLiteral("q"));
    QCOMPARE(document->getSelection(), QList<CSVGElement *>({ group }));
    QVERIFY(!document->highlightedElement());
    QVERIFY(!document->markerSet().markerOf(path));

    document->undoStack().undo();
    QCOMPARE(ZorbixTest::childIds(group), QStringLiteral("p q"));
}

void tst_SelectionCommands::deleteSelectionInNumberOrder()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"c\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"d\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    CSVGElement *root = document->getRootElement();
    document->numberAll();
    QVERIFY(!SelectionCommands::deleteSelection(*document)); // nothing selected
    QCOMPARE(document->undoStack().count(), std::size_t(0));

    select(*document, { "c", "b" });
    QVERIFY(SelectionCommands::deleteSelection(*document));
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a d"));
    QVERIFY(document->getSelection().isEmpty());
    QVERIFY(document->isContentChanged());
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    document->undoStack().undo();
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a b c d"));
    document->undoStack().redo();
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a d"));
}

void tst_SelectionCommands::deletedPiecesLeaveTheSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("selectedAfterUndo");
    // The undo puts the pieces back last first, each selected as it comes.
    QTest::newRow("drawing order")
        << QStringList { "a", "g", "d" } << QStringList { "d", "g", "a" };
    QTest::newRow("selected out of order") << QStringList { "d", "a" } << QStringList { "d", "a" };
    QTest::newRow("one") << QStringList { "g" } << QStringList { "g" };
}

// Each deleted piece is no longer selected, tells its listeners once, and
// comes back selected with the undo (a piece still marked selected would be
// skipped when the undo selects it again).
void tst_SelectionCommands::deletedPiecesLeaveTheSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, selectedAfterUndo);
    // Outlives the document, whose pieces may still tell as they go.
    QHash<CSVGElement *, int> told;
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<g id=\"g\"><path id=\"p\" d=\"M 0 0 L 10 0 L 10 10 Z\"/></g>"
        "<rect id=\"d\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    document->numberAll();
    const auto elements = [&](const QStringList &ids) {
        QList<CSVGElement *> list;
        for (const QString &id : ids)
            list << byId(*document, id.toLatin1().constData());
        return list;
    };
    const QList<CSVGElement *> doomed = elements(selected);
    for (CSVGElement *piece : doomed)
        document->selectElement(piece, Qt::green);
    for (CSVGElement *piece : doomed)
        connect(piece, &CSVGElement::changed, this, [&told, piece] { ++told[piece]; });

    QVERIFY(SelectionCommands::deleteSelection(*document));
    QVERIFY(document->getSelection().isEmpty());
    for (CSVGElement *piece : doomed) {
        QVERIFY2(!document->isSelected(piece), qPrintable(piece->id()));
        QCOMPARE(told.value(piece), 1);
    }
    CSVGElement *const kept = byId(*document, "b");
    QVERIFY(!document->isSelected(kept));

    for (int cycle = 0; cycle < 2; ++cycle) {
        document->undoStack().undo();
        QCOMPARE(document->getSelection(), elements(selectedAfterUndo));
        for (CSVGElement *piece : doomed)
            QVERIFY2(document->isSelected(piece), qPrintable(piece->id()));
        QVERIFY(!document->isSelected(kept));
        document->undoStack().redo();
        QVERIFY(document->getSelection().isEmpty());
        for (CSVGElement *piece : doomed)
            QVERIFY2(!document->isSelected(piece), qPrintable(piece->id()));
    }
}

void tst_SelectionCommands::deletionFollowsTheNumbersOfTheMoment_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("orderAfterChange");
    QTest::addColumn<QStringList>("selectedAfterUndo");
    // a and d are selected in drawing order, then the change; the undo puts
    // them back in reverse drawing order of that moment, each selected as it
    // comes.
    const auto row = [](const char *name, const char *change, const char *order,
                        const QStringList &selectedAfterUndo) {
        QTest::newRow(name) << QString::fromLatin1(change) << QString::fromLatin1(order)
                            << selectedAfterUndo;
    };
    row("nothing", "", "a b g d", { "d", "a" });
    row("renumbered with d first", "renumber", "d a b g", { "a", "d" });
    row("sorted otherwise", "sort", "a b g d", { "d", "a" });
    row("given an order", "assign", "a b g d", { "d", "a" });
}

// Whatever changed the selection's order or the pieces' numbers since they
// were selected, a deletion takes them out in drawing order.
void tst_SelectionCommands::deletionFollowsTheNumbersOfTheMoment()
{
    QFETCH(QString, change);
    QFETCH(QString, orderAfterChange);
    QFETCH(QStringList, selectedAfterUndo);
    auto document = ZorbixTest::loadSvg(
        rects(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                             "<rect id=\"b\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                             "<g id=\"g\"><path id=\"p\" d=\"M 0 0 L 10 0 L 10 10 Z\"/></g>"
                             "<rect id=\"d\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    document->numberAll();
    CSVGElement *const root = document->getRootElement();
    CSVGElement *const a = byId(*document, "a");
    CSVGElement *const d = byId(*document, "d");
    select(*document, { "a", "d" });
    if (change == QLatin1String("sort")) {
        document->sortSelection(
            [](CSVGElement *x, CSVGElement *y) { return x->zNumber() > y->zNumber(); });
        QCOMPARE(document->getSelection(), (QList<CSVGElement *> { d, a }));
    }
    if (change == QLatin1String("assign"))
        document->setSelectionOrder({ d, a });
    if (change == QLatin1String("renumber")) {
        QList<CSVGElement *> order = root->childElements();
        order.removeOne(d);
        order.prepend(d);
        document->setChildOrder(root, order);
        document->numberAll();
    }
    QCOMPARE(ZorbixTest::childIds(root), orderAfterChange);
    const QString tree = ZorbixTest::compactChildren(root);

    QVERIFY(SelectionCommands::deleteSelection(*document));
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("b g"));
    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactChildren(root), tree);
    QStringList selected;
    for (CSVGElement *piece : document->getSelection())
        selected << piece->id();
    QCOMPARE(selected, selectedAfterUndo);
}

void tst_SelectionCommands::undoneDeletionNumbersAsAFreshWalk_data()
{
    QTest::addColumn<bool>("numberedFirst");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("between");

    const QStringList pieces { "b", "g" };
    QTest::newRow("nothing between") << true << QString() << pieces << QString();
    QTest::newRow("inner element") << true << QString() << QStringList { "p" } << QString();
    QTest::newRow("undo, redo, undo") << true << QString() << pieces << QStringLiteral("cycle");
    QTest::newRow("never numbered") << false << QString() << pieces << QString();
    // A numbering after the deletion (as a paste ends) gives the remaining
    // elements new numbers; the deleted ones keep their old ones.
    QTest::newRow("numbered between") << true << QString() << pieces << QStringLiteral("number");
    // Outside the history: the tree the numbers were made for is gone.
    QTest::newRow("element added between") << true << QString() << pieces << QStringLiteral("add");
    // Another element held the id of a removed group's member for a while:
    // putting the member back registers it again.
    QTest::newRow("member's id taken between") << true << QString() << pieces << QStringLiteral("take id");
    // The renumbering of the undo gives the element an id again.
    QTest::newRow("id emptied before") << true << QStringLiteral("empty id") << pieces << QString();
    QTest::newRow("id removed before") << true << QStringLiteral("remove id") << pieces << QString();
}

void tst_SelectionCommands::undoneDeletionNumbersAsAFreshWalk()
{
    QFETCH(bool, numberedFirst);
    QFETCH(QString, before);
    QFETCH(QStringList, deleted);
    QFETCH(QString, between);

    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<g id=\"g\"><path id=\"p\" d=\"M 0 0 L 10 0 L 10 10 Z\"/>"
        "<path id=\"q\" d=\"M 20 0 L 30 0 L 30 10 Z\"/></g>"
        "<rect id=\"d\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    CSVGElement *root = document->getRootElement();
    const QString order = ZorbixTest::compactTree(root);
    if (numberedFirst) {
        document->numberAll();
        QCOMPARE(numberingFaults(*document), QStringList());
    }
    if (before == QLatin1String("empty id"))
        byId(*document, "d")->setAttribute(QStringLiteral("id"), QString(), false);
    else if (before == QLatin1String("remove id"))
        byId(*document, "d")->removeAttribute(QStringLiteral("id"));

    for (const QString &id : deleted)
        document->selectElement(byId(*document, id.toLatin1().constData()), Qt::green);
    QVERIFY(SelectionCommands::deleteSelection(*document));

    std::unique_ptr<CSVGElement> added;
    if (between == QLatin1String("cycle")) {
        document->undoStack().undo();
        document->undoStack().redo();
    } else if (between == QLatin1String("number")) {
        document->numberAll();
    } else if (between == QLatin1String("add")) {
        added = document->createElement(QStringLiteral("rect"));
        QVERIFY(root->insertBefore(added.get(), root->childElements().constFirst(), true, true));
        added.release();
    } else if (between == QLatin1String("take id")) {
        CSVGElement *other = byId(*document, "a");
        other->setAttribute(QStringLiteral("id"), QStringLiteral("p"), false);
        other->setAttribute(QStringLiteral("id"), QStringLiteral("a"), false);
    }

    document->undoStack().undo();
    const QStringList faults = numberingFaults(*document);
    QCOMPARE(faults, QStringList());
    if (before.isEmpty() && between != QLatin1String("add"))
        QCOMPARE(ZorbixTest::compactTree(root), order);
}

void tst_SelectionCommands::droppedDeletionDeletesOnlyWhatIsOut_data()
{
    QTest::addColumn<int>("undos");
    QTest::addColumn<int>("redos");
    QTest::addColumn<bool>("out");
    QTest::newRow("done") << 0 << 0 << true;
    QTest::newRow("undone") << 1 << 0 << false;
    QTest::newRow("undone and redone") << 1 << 1 << true;
}

// Dropping a deletion deletes the pieces it holds out of the tree and leaves
// those it put back (the sanitizer finds a second deletion or a leak).
void tst_SelectionCommands::droppedDeletionDeletesOnlyWhatIsOut()
{
    QFETCH(int, undos);
    QFETCH(int, redos);
    QFETCH(bool, out);
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<g id=\"g\"><path id=\"p\" d=\"M 0 0 L 10 0 L 10 10 Z\"/></g>"
        "<rect id=\"c\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"d\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    CSVGElement *root = document->getRootElement();
    const QList<QPointer<CSVGElement>> doomed { byId(*document, "g"), byId(*document, "p"),
                                                byId(*document, "c") };
    select(*document, { "c", "g" });
    QVERIFY(SelectionCommands::deleteSelection(*document));
    for (int i = 0; i < undos; ++i)
        document->undoStack().undo();
    for (int i = 0; i < redos; ++i)
        document->undoStack().redo();
    QCOMPARE(ZorbixTest::childIds(root), out ? QStringLiteral("a d") : QStringLiteral("a g c d"));

    document->undoStack().clear();
    for (const QPointer<CSVGElement> &element : doomed)
        QCOMPARE(element.isNull(), out);
    QCOMPARE(ZorbixTest::childIds(root), out ? QStringLiteral("a d") : QStringLiteral("a g c d"));
}

void tst_SelectionCommands::deleteInText_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("actions");
    QTest::newRow("caret at 0") << 0 << true << QStringLiteral("bc") << 1;
    QTest::newRow("caret inside") << 1 << true << QStringLiteral("ac") << 1;
    // At the end nothing goes, but the step is recorded all the same.
    QTest::newRow("caret at end") << 3 << true << QStringLiteral("abc") << 1;
    QTest::newRow("caret beyond") << 4 << false << QStringLiteral("abc") << 0;
}

void tst_SelectionCommands::deleteInText()
{
    QFETCH(int, caret);
    QFETCH(bool, result);
    QFETCH(QString, text);
    QFETCH(int, actions);
    auto document = ZorbixTest::loadSvg(
        rects(QStringLiteral("<text id=\"t\" x=\"0\" y=\"10\">abc</text>")));
    CSVGElement *element = byId(*document, "t");
    select(*document, { "t" });
    document->setTextCaretIndex(caret);

    QCOMPARE(SelectionCommands::deleteSelection(*document), result);
    QCOMPARE(element->text(), text);
    QCOMPARE(element->parent(), document->getRootElement());
    QCOMPARE(document->undoStack().count(), std::size_t(actions));
    QCOMPARE(document->textCaretIndex(), caret);
    if (actions) {
        document->undoStack().undo();
        QCOMPARE(element->text(), QStringLiteral("abc"));
    }
}

void tst_SelectionCommands::lockHighlightedKeepsSelection()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<g id=\"g\"><path id=\"p\" d=\"M 0 0 L 10 0 L 10 10 Z\"/>"
        "<path id=\"q\" d=\"M 20 0 L 30 0 L 30 10 Z\"/></g>")));
    document->selectElement(byId(*document, "p"), Qt::green);
    SelectionCommands::lockSelection(*document);
    QVERIFY(byId(*document, "p")->isLocked());
    QVERIFY(!byId(*document, "q")->isLocked());
    QVERIFY(!byId(*document, "g")->isLocked());
    QVERIFY(!document->highlightedElement());
    QCOMPARE(document->getSelection(), QList<CSVGElement *>({ byId(*document, "g") }));
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

void tst_SelectionCommands::lockSelection()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"b\" x=\"20\" y=\"0\" width=\"10\" height=\"10\"/>")));
    select(*document, { "a", "b" });
    SelectionCommands::lockSelection(*document);
    QVERIFY(byId(*document, "a")->isLocked());
    QVERIFY(byId(*document, "b")->isLocked());
    QVERIFY(document->getSelection().isEmpty());
    QVERIFY(document->markerSet().markers().empty());
    // Locked pieces can no longer be selected.
    select(*document, { "a" });
    QVERIFY(document->getSelection().isEmpty());
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

void tst_SelectionCommands::insertImage_data()
{
    QTest::addColumn<QRectF>("placement");
    QTest::addColumn<QStringList>("written"); // x, y, width, height
    QTest::newRow("at the origin")
        << QRectF(0, 0, 100, 26.4550264) << QStringList { "0", "0", "100", "26.455026" };
    QTest::newRow("centred on a point")
        << QRectF(-12.5, 3.25, 99.9915333, 1.9473372)
        << QStringList { "-12.500000", "3.250000", "99.991533", "1.947337" };
}

void tst_SelectionCommands::insertImage()
{
    QFETCH(QRectF, placement);
    QFETCH(QStringList, written);
    auto document = ZorbixTest::loadSvg(
        rects(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    select(*document, { "a" });
    CSVGElement *root = document->getRootElement();
    const QString href = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");

    CSVGElement *image = InsertImage::insertImage(*document, href, placement);
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(1), image);
    QCOMPARE(image->tagName(), QStringLiteral("image"));
    QCOMPARE(image->getAttribute(QStringLiteral("x")), written[0]);
    QCOMPARE(image->getAttribute(QStringLiteral("y")), written[1]);
    QCOMPARE(image->getAttribute(QStringLiteral("width")), written[2]);
    QCOMPARE(image->getAttribute(QStringLiteral("height")), written[3]);
    QCOMPARE(image->getAttribute(QStringLiteral("xlink:href")), href);
    QCOMPARE(document->getSelection(), QList<CSVGElement *>({ image }));
    QVERIFY(document->getElementById(image->id()) == image);
    QCOMPARE(document->undoStack().count(), std::size_t(1));

    document->undoStack().undo();
    QCOMPARE(root->childCount(), 1);
}

void tst_SelectionCommands::makeGroupKeepsGroupsAndUndoes()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<g id=\"g\"><rect id=\"b\" x=\"20\" y=\"0\" width=\"10\" height=\"10\"/></g>"
        "<rect id=\"c\" x=\"40\" y=\"0\" width=\"10\" height=\"10\"/>")));
    CSVGElement *root = document->getRootElement();
    document->numberAll();
    const QString before = ZorbixTest::compactTree(root);
    select(*document, { "c", "g", "a" });

    SelectionCommands::makeGroup(*document);
    QCOMPARE(root->childCount(), 1);
    CSVGElement *group = root->child(0);
    QCOMPARE(group->tagName(), QStringLiteral("g"));
    QCOMPARE(ZorbixTest::childIds(group), QStringLiteral("a g c"));
    QCOMPARE(document->getSelection(), QList<CSVGElement *>({ group }));
    QCOMPARE(document->undoStack().count(), std::size_t(1));

    SelectionCommands::makeGroup(*document); // one selected: nothing
    QCOMPARE(root->childCount(), 1);

    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
}

void tst_SelectionCommands::autoGroupReplacesPiecesAndUndoes()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"outer\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>"
        "<rect id=\"hole\" x=\"20\" y=\"20\" width=\"10\" height=\"10\"/>"
        "<rect id=\"lone\" x=\"200\" y=\"0\" width=\"10\" height=\"10\"/>")));
    CSVGElement *root = document->getRootElement();
    document->numberAll();
    const QString before = ZorbixTest::compactTree(root);
    select(*document, { "lone" });

    AutoGroup::autoGroup(*document);
    QVERIFY(document->getSelection().isEmpty());
    // The outer outline and its hole make one group, the lone square a path;
    // no source is left beside them.
    QCOMPARE(root->childCount(), 2);
    int groups = 0;
    for (CSVGElement *child : root->childElements()) {
        QVERIFY(child->id() != QLatin1String("outer") && child->id() != QLatin1String("hole")
                && child->id() != QLatin1String("lone"));
        if (child->tagName() == QLatin1String("g")) {
            ++groups;
            QCOMPARE(child->childCount(), 2);
        }
    }
    QCOMPARE(groups, 1);
    QCOMPARE(document->undoStack().count(), std::size_t(1));

    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
}

void tst_SelectionCommands::arrowKeysNudgeBySnapStep()
{
    QSettings().setValue(QStringLiteral("general/snapped"), 0.5);
    auto document = ZorbixTest::loadSvg(
        rects(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>")));
    select(*document, { "a" });
    ArrowKeys::setNudgeOffset(QPointF());

    QVERIFY(!ArrowKeys::OnKeyDown(*document));
    QCOMPARE(boundsOf(*document, "a"), QRectF(0, 0.5, 10, 10));
    QCOMPARE(ArrowKeys::nudgeOffset(), QPointF(0, 1));
    QVERIFY(!ArrowKeys::OnKeyLeft(*document));
    QVERIFY(!ArrowKeys::OnKeyLeft(*document));
    QVERIFY(!ArrowKeys::OnKeyUp(*document));
    QVERIFY(!ArrowKeys::OnKeyRight(*document));
    QCOMPARE(boundsOf(*document, "a"), QRectF(-0.5, 0, 10, 10));
    QCOMPARE(ArrowKeys::nudgeOffset(), QPointF(-1, 0));
    // One undo step per key.
    QCOMPARE(document->undoStack().count(), std::size_t(5));
    document->undoStack().undo();
    QCOMPARE(boundsOf(*document, "a"), QRectF(-1, 0, 10, 10));
}

void tst_SelectionCommands::arrowKeysMoveTextCaret_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("afterLeft");
    QTest::addColumn<int>("afterRight");
    QTest::newRow("at start") << 0 << 0 << 1;
    QTest::newRow("inside") << 2 << 1 << 3;
    QTest::newRow("at end") << 3 << 2 << 3;
}

void tst_SelectionCommands::arrowKeysMoveTextCaret()
{
    QFETCH(int, caret);
    QFETCH(int, afterLeft);
    QFETCH(int, afterRight);
    auto document = ZorbixTest::loadSvg(
        rects(QStringLiteral("<text id=\"t\" x=\"0\" y=\"10\">abc</text>")));
    select(*document, { "t" });
    const QString transform = byId(*document, "t")->getAttribute(QStringLiteral("transform"));
    ArrowKeys::setNudgeOffset(QPointF());

    document->setTextCaretIndex(caret);
    QVERIFY(ArrowKeys::OnKeyLeft(*document));
    QCOMPARE(document->textCaretIndex(), afterLeft);
    document->setTextCaretIndex(caret);
    QVERIFY(ArrowKeys::OnKeyRight(*document));
    QCOMPARE(document->textCaretIndex(), afterRight);
    // The text did not move.
    QCOMPARE(byId(*document, "t")->getAttribute(QStringLiteral("transform")), transform);
    QCOMPARE(ArrowKeys::nudgeOffset(), QPointF());
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

void tst_SelectionCommands::flipTransformTextTwiceRestores()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<g transform=\"translate(100,50) rotate(30)\">"
        "<rect id=\"r\" x=\"5\" y=\"5\" width=\"20\" height=\"8\" transform=\"scale(2,1)\"/>"
        "</g><desc id=\"d\">x</desc>")));
    CSVGElement *rect = byId(*document, "r");
    const QRectF before = boundsOf(*document, "r");

    rect->setAttribute(QStringLiteral("transform"),
                       SelectionCommands::flipTransformText(*document, rect), true);
    rect->updateCTM(nullptr, false);
    const QRectF flipped = boundsOf(*document, "r");
    QVERIFY(qAbs(flipped.x() - before.x()) < 1e-3 && qAbs(flipped.y() - before.y()) < 1e-3);
    QVERIFY(qAbs(flipped.width() - before.width()) < 1e-3);

    rect->setAttribute(QStringLiteral("transform"),
                       SelectionCommands::flipTransformText(*document, rect), true);
    rect->updateCTM(nullptr, false);
    CSVGMatrix restored = rect->transformMatrix();
    QVERIFY(qAbs(restored.a - 2) < 1e-4 && qAbs(restored.b) < 1e-4 && qAbs(restored.c) < 1e-4);
    QVERIFY(qAbs(restored.d - 1) < 1e-4 && qAbs(restored.e) < 1e-4 && qAbs(restored.f) < 1e-4);

    QCOMPARE(SelectionCommands::flipTransformText(*document, byId(*document, "d")), QString());
}

void tst_SelectionCommands::sizeTexts()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"12\" height=\"2.5\"/>"
        "<rect id=\"b\" x=\"0\" y=\"0\" width=\"40\" height=\"40\"/>")));
    QCOMPARE(SelectionCommands::selectionWidthText(*document), QString());
    select(*document, { "a", "b" });
    QCOMPARE(SelectionCommands::selectionWidthText(*document), QStringLiteral("12"));
    QCOMPARE(SelectionCommands::selectionHeightText(*document), QStringLiteral("2.500000"));

    for (int tool : { 21, 22, 23, 27, 28, 29, 30, 31 }) {
        document->setCurrentTool(tool);
        QVERIFY(document->isPickTool());
    }
    for (int tool : { 0, 20, 24, 26, 32 }) {
        document->setCurrentTool(tool);
        QVERIFY(!document->isPickTool());
    }
}

void tst_SelectionCommands::sortOrders()
{
    auto document = ZorbixTest::loadSvg(rects(QStringLiteral(
        "<rect id=\"a\" x=\"10\" y=\"0\" width=\"5\" height=\"5\" transform=\"translate(-8,9)\"/>"
        "<rect id=\"b\" x=\"5\" y=\"5\" width=\"5\" height=\"5\"/>"
        "<desc id=\"d\">x</desc>")));
    CSVGElement *a = byId(*document, "a");
    CSVGElement *b = byId(*document, "b");
    CSVGElement *d = byId(*document, "d");
    QVERIFY(SelectionAlign::compareByLeftEdge(a, b));
    QVERIFY(!SelectionAlign::compareByLeftEdge(b, a));
    QVERIFY(SelectionAlign::compareByTopEdge(b, a));
    QVERIFY(!SelectionAlign::compareByLeftEdge(a, a));
    QVERIFY(!SelectionAlign::compareByLeftEdge(d, a) && !SelectionAlign::compareByLeftEdge(a, d));
    QVERIFY(SelectionAlign::compareRectLeft(QRectF(1, 9, 1, 1), QRectF(2, 0, 1, 1)));
    QVERIFY(SelectionAlign::compareRectTop(QRectF(2, 0, 1, 1), QRectF(1, 9, 1, 1)));
}

ZORBIX_TEST_MAIN(tst_SelectionCommands)
#include "tst_selectioncommands.moc"
