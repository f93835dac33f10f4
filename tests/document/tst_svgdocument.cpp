/*
 * Pins down what a CSVGDocument holds and how its state moves: a new document already has a root
 * sized from the settings, setters raise refresh flags or send signals, and clear() empties the
 * tree while keeping display defaults and the id counter. The document is itself the top node, and
 * elements in its tree can be found by id. Overlap findings live beside the tree and are tied to
 * ids, which is why the tests also ask about elements that were not inserted. The last test checks
 * what is deleted when the document goes.
 */
#include "document/svgdocument.h"
#include "document/svgoverlapcheck.h"
#include "support/testenvironment.h"

#include <QSettings>
#include <QSignalSpy>

// QTest::addColumn needs the matrix as a metatype, and the declaration has to stand in the global
// namespace before the first use.
Q_DECLARE_METATYPE(CSVGMatrix)

class tst_SvgDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newDocument();
    void canvasSizeFromSettings();
    void clearKeepsDefaultsAndCounter();
    void setCanvasRect_data();
    void setCanvasRect();
    void setContentChangedEmitsFirst();
    void displayFlagsAndRefreshRequests();
    void caretVisibility();
    void mapFromView_data();
    void mapFromView();
    void intersectingAndReferencedIds();
    void lessByZNumber();
    void destructionReleasesTheTree();
};

// A canvas size left in the settings by one test would change the 15000 by 1520 that newDocument()
// expects.
void tst_SvgDocument::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgDocument::newDocument()
{
    CSVGDocument doc;
    QCOMPARE(doc.tagName(), QStringLiteral("document"));
    QCOMPARE(doc.tagId(), quint16(CSVGElementTag::DocumentNode));
    QVERIFY(doc.id().isEmpty());
    QCOMPARE(doc.document(), &doc);

    QCOMPARE(doc.childCount(), 1);
    CSVGElement *root = doc.getRootElement();
    QCOMPARE(doc.child(0), root);
    QCOMPARE(doc.rootSvg(), root);
    QCOMPARE(root->tagName(), QStringLiteral("svg"));
    QCOMPARE(root->parent(), &doc);
    QCOMPARE(root->getAttribute(QStringLiteral("viewBox")), QStringLiteral("0 0 15000 1520"));
    QCOMPARE(doc.getElementById(root->id()), root);
    QVERIFY(doc.usedIds().count(root->id()));
    QCOMPARE(doc.getElementById(QStringLiteral("idnoused")), nullptr);

    QVERIFY(!doc.isModified());
    QVERIFY(!doc.isContentChanged());
    // Both refresh flags start raised, while the modified flag is down: building the root in the
    // constructor doesn't count as an edit.
    QVERIFY(doc.needsBackgroundRefresh());
    QVERIFY(doc.needsMarkerRefresh());
    QVERIFY(doc.isIdTracking());
    // Registering the root's automatic id raises the counter above its number.
    QCOMPARE(doc.nextId(), root->id().section(QLatin1Char('_'), 1).toInt() + 1);

    QCOMPARE(doc.defaultFontFamily(), QStringLiteral("SIMSUN"));
    QCOMPARE(doc.defaultFontSize(), QStringLiteral("24pt"));
    QCOMPARE(doc.defaultStroke(), QStringLiteral("#000000"));
    QCOMPARE(doc.defaultFill(), QStringLiteral("#FFFFFF"));
    QCOMPARE(doc.defaultFillOpacity(), QStringLiteral("1.0"));
    QCOMPARE(doc.defaultTextFill(), QStringLiteral("#000000"));
    QCOMPARE(doc.defaultStrokeWidth(), QStringLiteral("1"));
    QVERIFY(doc.defaultDashArray().isEmpty());

    QCOMPARE(doc.viewMatrix().toString(), QStringLiteral("matrix(1,0,0,1,100,100)"));
    QVERIFY(doc.canvasMatrix().isIdentity());
    QCOMPARE(doc.viewportSize(), QSize(800, 300));
    QCOMPARE(doc.canvasSize(), QSize(15000, 1520));
    // The rectangle is kept apart from canvasSize: it stays empty until setCanvasRect(), though
    // the size has a value from the start.
    QCOMPARE(doc.canvasRect(), QRectF());
    QCOMPARE(doc.snapDistance(), 5.0);
    QCOMPARE(doc.currentTool(), 0);
    QVERIFY(!doc.isSnapTool());
    QVERIFY(doc.isShowGrid());
    QVERIFY(doc.isShowRule());
    QCOMPARE(doc.canvasColor(), QColor(Qt::white));
    QVERIFY(!doc.isCanvasBackground());
    QVERIFY(!doc.isOrientationMode());
    QVERIFY(!doc.isPositionColor());
    QVERIFY(!doc.isShowComment());
    // An index of -1 means that no text is being edited; 0 is a real caret place, as
    // caretVisibility() shows.
    QCOMPARE(doc.textCaretIndex(), -1);
    QVERIFY(!doc.isEditingText());
    QVERIFY(doc.isCaretVisible());
    QVERIFY(doc.getSelection().isEmpty());
    QCOMPARE(doc.firstSelected(), nullptr);
    QCOMPARE(doc.highlightedElement(), nullptr);
    QVERIFY(doc.getFilePath().isEmpty());
    QVERIFY(doc.getFolder().isEmpty());
    QVERIFY(doc.customPositions().isEmpty());
}

void tst_SvgDocument::canvasSizeFromSettings()
{
    // The setting has to be stored before the document is made, since the constructor reads it.
    // Fractions are cut off: 1234.9 becomes 1234 and 600.2 becomes 600.
    QSettings().setValue(QStringLiteral("canvas"), QSizeF(1234.9, 600.2));
    CSVGDocument doc;
    QCOMPARE(doc.canvasSize(), QSize(1234, 600));
    QCOMPARE(doc.getRootElement()->getAttribute(QStringLiteral("viewBox")),
             QStringLiteral("0 0 1234 600"));
}

void tst_SvgDocument::clearKeepsDefaultsAndCounter()
{
    CSVGDocument doc;
    // Two pieces the overlap check flags.
    QVERIFY(doc.loadFromText(QStringLiteral("<svg viewBox=\"0 0 100 100\">"
                                            "<rect id=\"a\" width=\"20\" height=\"20\"/>"
                                            "<rect id=\"b\" x=\"10\" width=\"20\" height=\"20\"/>"
                                            "</svg>"),
                             false, false));
    doc.overlapCheck().checkNow(false);
    QVERIFY(doc.overlapCheck().isFlagged(doc.getElementById(QStringLiteral("a"))));
    CSVGElement *root = doc.getRootElement();
    std::unique_ptr<CSVGElement> group = doc.createElement(QStringLiteral("g"));
    const QString groupId = group->id();
    root->appendChild(group.release(), true, true);
    doc.setNextId(42);
    doc.setReferencedIds({ QStringLiteral("grad") });
    doc.setDefaultStroke(QStringLiteral("#FF0000"));
    doc.setShowGrid(false);
    doc.setViewMatrix(CSVGMatrix(2, 0, 0, 2, 0, 0));

    doc.clear();
    QCOMPARE(doc.getRootElement(), nullptr);
    QCOMPARE(doc.rootSvg(), nullptr);
    QCOMPARE(doc.childCount(), 0);
    QCOMPARE(doc.getElementById(groupId), nullptr);
    QVERIFY(doc.usedIds().empty());
    QVERIFY(!doc.isModified());
    // After emptying the tree the content flag is up while the modified flag is down, so the two
    // can't stand in for each other.
    QVERIFY(doc.isContentChanged());

    QCOMPARE(doc.nextId(), 42);
    QVERIFY(doc.isReferenced(QStringLiteral("grad")));
    QCOMPARE(doc.defaultStroke(), QStringLiteral("#FF0000"));
    QVERIFY(!doc.isShowGrid());
    QCOMPARE(doc.viewMatrix().toString(), QStringLiteral("matrix(2,0,0,2,0,0)"));

    // A new root can be made afterwards, and the findings of the old design
    // are gone with it.
    doc.createRoot();
    QVERIFY(doc.getRootElement());
    QCOMPARE(doc.childCount(), 1);
    QVERIFY(!doc.isModified());
    std::unique_ptr<CSVGElement> piece = doc.createElement(QStringLiteral("rect"));
    // The new piece takes the id of a rectangle flagged before clear(). A finding left over from
    // the old tree would match it by that id.
    piece->setAttribute(QStringLiteral("id"), QStringLiteral("a"), false);
    QVERIFY(!doc.overlapCheck().isFlagged(piece.get()));
}

void tst_SvgDocument::setCanvasRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("whole") << QRectF(0, 0, 1200, 600) << "1200mm"
                           << "600mm";
    // The attributes come from the rectangle's size; its offset of 10,10 isn't written.
    QTest::newRow("fraction") << QRectF(10, 10, 1200.5, 0.25) << "1200.5mm"
                              << "0.25mm";
    // Default number formatting stops at six digits and would write 1.23457e+06, which is why this
    // row has seven.
    QTest::newRow("seven digits, no exponent") << QRectF(0, 0, 1234567, 1520) << "1234567mm"
                                << "1520mm";
}

void tst_SvgDocument::setCanvasRect()
{
    QFETCH(QRectF, rect);
    QFETCH(QString, width);
    QFETCH(QString, height);
    CSVGDocument doc;
    doc.setCanvasRect(rect);
    QCOMPARE(doc.canvasRect(), rect);
    QCOMPARE(doc.getRootElement()->getAttribute(QStringLiteral("width")), width);
    QCOMPARE(doc.getRootElement()->getAttribute(QStringLiteral("height")), height);
    QVERIFY(doc.isModified());

    // Without a root only the rectangle is stored.
    doc.clear();
    doc.setCanvasRect(QRectF(0, 0, 5, 5));
    QCOMPARE(doc.canvasRect(), QRectF(0, 0, 5, 5));
}

void tst_SvgDocument::setContentChangedEmitsFirst()
{
    CSVGDocument doc;
    // Set quietly first, so that the later change to false has an old value of true to show.
    doc.setContentChanged(true, false);
    QList<bool> seen;
    // The slot runs inside the setter, so it records the flag as listeners find it: still true,
    // because the signal goes out before the new value is stored.
    connect(&doc, &CSVGElement::changed, this, [&] { seen << doc.isContentChanged(); });
    doc.setContentChanged(false, true);
    QCOMPARE(seen, QList<bool> { true });
    QVERIFY(!doc.isContentChanged());
    doc.setContentChanged(true, false);
    // The second argument decides about the signal; passing false changes the flag and the count
    // stays at 1.
    QCOMPARE(seen.size(), 1);
    QVERIFY(doc.isContentChanged());
}

void tst_SvgDocument::displayFlagsAndRefreshRequests()
{
    CSVGDocument doc;
    QSignalSpy state(&doc, &CSVGDocument::stateChanged);
    // Lowering both flags before a setter shows which of them that setter raises: the grid asks
    // for the background, the ruler for the markers.
    auto lower = [&doc] {
        doc.setBackgroundRefresh(false);
        doc.setMarkerRefresh(false);
    };

    lower();
    doc.setShowGrid(false);
    QVERIFY(!doc.isShowGrid());
    QVERIFY(doc.needsBackgroundRefresh());
    QVERIFY(!doc.needsMarkerRefresh());
    QCOMPARE(state.count(), 1);

    lower();
    doc.setShowRule(false);
    QVERIFY(!doc.isShowRule());
    QVERIFY(doc.needsMarkerRefresh());
    QVERIFY(!doc.needsBackgroundRefresh());
    QCOMPARE(state.count(), 2);

    doc.setOrientationMode(true);
    doc.setPositionColor(true);
    doc.setShowComment(true);
    QVERIFY(doc.isOrientationMode() && doc.isPositionColor() && doc.isShowComment());
    QCOMPARE(state.count(), 5);

    lower();
    doc.setCanvasColor(Qt::yellow);
    QVERIFY(doc.needsBackgroundRefresh());
    doc.setCanvasBackground(true);
    QCOMPARE(doc.canvasColor(), QColor(Qt::yellow));
    lower();
    // Turning the canvas background off puts the colour back to white, so the yellow set above is
    // lost.
    doc.setCanvasBackground(false);
    QVERIFY(doc.needsBackgroundRefresh());
    QVERIFY(!doc.isCanvasBackground());
    QCOMPARE(doc.canvasColor(), QColor(Qt::white));
    // The count is still 5: the colour and background setters ask for a repaint through the flag
    // and send no stateChanged.
    QCOMPARE(state.count(), 5);
}

void tst_SvgDocument::caretVisibility()
{
    CSVGDocument doc;
    doc.setMarkerRefresh(false);
    // The caret is visible from the start, so this sets nothing new and must not ask for a marker
    // repaint.
    doc.setCaretVisible(true);
    QVERIFY(!doc.needsMarkerRefresh());
    doc.setCaretVisible(false);
    QVERIFY(doc.needsMarkerRefresh());
    QVERIFY(!doc.isCaretVisible());

    doc.setTextCaretIndex(0);
    QVERIFY(doc.isEditingText());
}

void tst_SvgDocument::mapFromView_data()
{
    QTest::addColumn<CSVGMatrix>("view");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("expected");
    const CSVGMatrix start(1, 0, 0, 1, 100, 100);
    const CSVGMatrix zoomed(3, 0, 0, 3, 100, 100);
    QTest::newRow("origin") << start << QPoint(100, 100) << QPoint(0, 0);
    QTest::newRow("negative") << start << QPoint(50, 50) << QPoint(-50, -50);
    // Mapping undoes the offset, then the zoom, and cuts off the fraction: (104-100)/3 is 1.33 and
    // (105-100)/3 is 1.67, and both give 1 where rounding would give 1 and 2.
    QTest::newRow("truncated up") << zoomed << QPoint(104, 105) << QPoint(1, 1);
    // Here (95-100)/3 is -1.67 and gives -1, and (98-100)/3 is -0.67 and gives 0; rounding down
    // would give -2 and -1.
    QTest::newRow("truncated toward zero") << zoomed << QPoint(95, 98) << QPoint(-1, 0);
}

void tst_SvgDocument::mapFromView()
{
    QFETCH(CSVGMatrix, view);
    QFETCH(QPoint, point);
    QFETCH(QPoint, expected);
    CSVGDocument doc;
    doc.setViewMatrix(view);
    QCOMPARE(doc.mapFromView(point), expected);
}

void tst_SvgDocument::intersectingAndReferencedIds()
{
    // a and b overlap, c lies apart; the two unnamed pieces overlap.
    CSVGDocument doc;
    QVERIFY(doc.loadFromText(QStringLiteral("<svg viewBox=\"0 0 100 100\">"
                                            "<rect id=\"a\" width=\"20\" height=\"20\"/>"
                                            "<rect id=\"b\" x=\"10\" width=\"20\" height=\"20\"/>"
                                            "<rect id=\"c\" x=\"50\" width=\"5\" height=\"5\"/>"
                                            "</svg>"),
                             false, false));
    CSVGElement *rect = doc.getElementById(QStringLiteral("a"));
    std::unique_ptr<CSVGElement> blank = doc.createElement(QStringLiteral("rect"));
    // Not inserted and without an id, this rectangle stands for an element the check has no
    // finding about.
    blank->setAttribute(QStringLiteral("id"), QString(), false);

    QVERIFY(!doc.overlapCheck().isFlagged(nullptr));
    // Overlap alone flags nothing: findings appear after checkNow() has run.
    QVERIFY(!doc.overlapCheck().isFlagged(rect));
    doc.overlapCheck().checkNow(false);
    QVERIFY(doc.overlapCheck().isFlagged(rect));
    QVERIFY(!doc.overlapCheck().isFlagged(doc.getElementById(QStringLiteral("c"))));
    QVERIFY(!doc.overlapCheck().isFlagged(blank.get()));
    // Pieces without an id are told apart by their id alone.
    for (const QString &id : { QStringLiteral("a"), QStringLiteral("b") })
        doc.getElementById(id)->removeAttribute(QStringLiteral("id"));
    doc.overlapCheck().checkNow(false);
    // Both rectangles in the drawing now have an empty id and still overlap, so the finding is
    // stored for the empty id, which blank shares although it isn't in the drawing.
    QVERIFY(doc.overlapCheck().isFlagged(blank.get()));

    QVERIFY(!doc.isReferenced(QStringLiteral("grad")));
    doc.setReferencedIds({ QStringLiteral("grad") });
    QVERIFY(doc.isReferenced(QStringLiteral("grad")));

    // Without a root nothing counts as intersecting.
    doc.clear();
    QVERIFY(!doc.overlapCheck().isFlagged(blank.get()));
}

void tst_SvgDocument::lessByZNumber()
{
    CSVGDocument doc;
    std::unique_ptr<CSVGElement> first = doc.createElement(QStringLiteral("rect"));
    std::unique_ptr<CSVGElement> second = doc.createElement(QStringLiteral("rect"));
    first->setZNumber(3);
    second->setZNumber(7);
    QVERIFY(CSVGDocument::lessByZNumber(first.get(), second.get()));
    QVERIFY(!CSVGDocument::lessByZNumber(second.get(), first.get()));
    QVERIFY(!CSVGDocument::lessByZNumber(nullptr, first.get()));
    QVERIFY(!CSVGDocument::lessByZNumber(first.get(), nullptr));
}

void tst_SvgDocument::destructionReleasesTheTree()
{
    // Under the sanitizers: a document with a deep tree goes away without leaks,
    // and elements it made but never inserted can be deleted before it.
    auto doc = std::make_unique<CSVGDocument>();
    CSVGElement *parent = doc->getRootElement();
    for (int depth = 0; depth < 100; ++depth) {
        std::unique_ptr<CSVGElement> group = doc->createElement(QStringLiteral("g"));
        // The call to release() on the next line empties the unique_ptr, so the plain pointer is
        // needed to reach the group afterwards.
        CSVGElement *raw = group.get();
        QVERIFY(parent->appendChild(group.release(), false, false));
        std::unique_ptr<CSVGElement> leaf = doc->createElement(QStringLiteral("rect"));
        QVERIFY(raw->appendChild(leaf.release(), true, false));
        parent = raw;
    }
    std::unique_ptr<CSVGElement> loose = doc->createElement(QStringLiteral("path"));
    const QString looseId = loose->id();
    loose.reset();
    // Deleting an element also takes its id out of the document's lookup; otherwise the id would
    // lead to freed memory.
    QCOMPARE(doc->getElementById(looseId), nullptr);
    QSignalSpy destroyed(doc->getRootElement(), &QObject::destroyed);
    doc.reset();
    // The spy outlives the root and holds the count; a single signal means that the root was
    // deleted along with its document, and once.
    QCOMPARE(destroyed.count(), 1);
}

ZORBIX_TEST_MAIN(tst_SvgDocument)
#include "tst_svgdocument.moc"
