#include "document/overlapoutline.h"
#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "document/svgoverlapcheck.h"
#include "editing/plotcut.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPainterPath>
#include <QSignalSpy>

#include <algorithm>

Q_DECLARE_METATYPE(QPainterPath)

namespace {

// Every debug line of the overlap check while alive.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (context.category && QLatin1String(context.category) == "zorbix.document.overlap")
            s_lines << text;
    }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;

QPainterPath rect(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

QPainterPath ring(double x, double y, double size, double wall)
{
    QPainterPath path = rect(x, y, size, size);
    path.addRect(x + wall, y + wall, size - 2 * wall, size - 2 * wall);
    return path;
}

QPainterPath triangle(double x, double y, double size)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + size, y);
    path.lineTo(x, y + size);
    path.closeSubpath();
    return path;
}

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QList<QPolygonF> ringsOf(const QPainterPath &path)
{
    return path.toSubpathPolygons();
}

// Canvas 200 x 100. Flagged: a b (overlap), c d (touch along an edge),
// g (crosses the edge), h (closed line of zero area), j k (overlap wholly
// off the canvas), l m (m in the hole of one compound path: holes of a
// single path are not marked). Clear: the group e with f in its marked hole,
// and the lone i.
const char *const fixture = R"(<svg width="200mm" height="100mm" viewBox="0 0 200 100">
<rect id="a" x="0" y="0" width="20" height="20"/>
<rect id="b" x="10" y="10" width="20" height="20"/>
<rect id="c" x="50" y="0" width="10" height="10"/>
<rect id="d" x="60" y="0" width="10" height="10"/>
<g id="e"><rect x="100" y="0" width="40" height="40"/><rect x="110" y="10" width="20" height="20"/></g>
<rect id="f" x="115" y="15" width="5" height="5"/>
<rect id="g" x="190" y="50" width="20" height="20"/>
<path id="h" d="M0 80 L10 80 L0 80"/>
<rect id="i" x="150" y="60" width="10" height="10"/>
<rect id="j" x="300" y="0" width="20" height="20"/>
<rect id="k" x="305" y="5" width="20" height="20"/>
<path id="l" d="M40 40 L80 40 L80 80 L40 80 Z M50 50 L70 50 L70 70 L50 70 Z"/>
<rect id="m" x="55" y="55" width="5" height="5"/>
</svg>)";

std::unique_ptr<CSVGDocument> loadFixture(const QString &text)
{
    std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(text);
    document->setCanvasRect(QRectF(0, 0, 200, 100));
    return document;
}

// The ids of the pieces the last check flagged, in name order.
CSVGNameSet flaggedIds(const CSVGDocument &document)
{
    CSVGNameSet ids;
    for (const CSVGElement *piece : document.getRootElement()->childElements()) {
        if (document.overlapCheck().isFlagged(piece))
            ids.insert(piece->id());
    }
    return ids;
}

QString flagged(const CSVGDocument &document)
{
    QStringList ids;
    for (const QString &id : flaggedIds(document))
        ids << id;
    return ids.join(QLatin1Char(' '));
}

} // namespace

class tst_SVGOverlapCheck : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void outlinesIntersectAsPaintedPathsDo_data();
    void outlinesIntersectAsPaintedPathsDo();
    void fixtureFlagsTheRightPieces_data();
    void fixtureFlagsTheRightPieces();
    void variantsDifferOnASecondPart_data();
    void variantsDifferOnASecondPart();
    void degenerateLoneLineIsFlagged_data();
    void degenerateLoneLineIsFlagged();
    void emptyDrawingWritesNoLog();
    void logLinesOfARun();
    void tearLinesAreNoPieces();
    void queuedRequestRunsLaterInFull();
    void confirmBlocksAndWarns_data();
    void confirmBlocksAndWarns();
    void confirmWithoutRootIsSilent();
    void checkOfAnUnchangedDesignKeepsItsFindings();
    void checkAfterAPasteTriesOnlyPairsWithAPastedPiece_data();
    void checkAfterAPasteTriesOnlyPairsWithAPastedPiece();
    void pasteMeetsPiecesAsTheyAreNow_data();
    void pasteMeetsPiecesAsTheyAreNow();
};

void tst_SVGOverlapCheck::outlinesIntersectAsPaintedPathsDo_data()
{
    QTest::addColumn<QPainterPath>("first");
    QTest::addColumn<QPainterPath>("second");
    QTest::addColumn<bool>("intersects");

    QTest::newRow("crossing") << rect(0, 0, 10, 10) << rect(5, 5, 10, 10) << true;
    QTest::newRow("apart") << rect(0, 0, 10, 10) << rect(20, 0, 10, 10) << false;
    QTest::newRow("shared edge") << rect(0, 0, 10, 10) << rect(10, 0, 10, 10) << true;
    QTest::newRow("corner to corner") << rect(0, 0, 10, 10) << rect(10, 10, 10, 10) << true;
    QTest::newRow("inside") << rect(0, 0, 10, 10) << rect(2, 2, 3, 3) << true;
    QTest::newRow("around") << rect(2, 2, 3, 3) << rect(0, 0, 10, 10) << true;
    QTest::newRow("in the hole") << ring(0, 0, 30, 5) << rect(10, 10, 5, 5) << false;
    QTest::newRow("across the wall") << ring(0, 0, 30, 5) << rect(3, 10, 5, 5) << true;
    QTest::newRow("boxes overlap, shapes not") << triangle(0, 0, 10) << rect(6, 6, 10, 10) << false;
    QTest::newRow("circles apart at the box corner")
        << circle(0, 0, 10) << circle(17, 17, 10) << false;
    QTest::newRow("circles overlapping") << circle(0, 0, 10) << circle(12, 12, 10) << true;
}

void tst_SVGOverlapCheck::outlinesIntersectAsPaintedPathsDo()
{
    QFETCH(QPainterPath, first);
    QFETCH(QPainterPath, second);
    QFETCH(bool, intersects);

    QCOMPARE(first.intersects(second), intersects);
    const OverlapOutline a(ringsOf(first), first.fillRule());
    const OverlapOutline b(ringsOf(second), second.fillRule());
    QCOMPARE(a.intersects(b), intersects);
    QCOMPARE(b.intersects(a), intersects);
}

void tst_SVGOverlapCheck::fixtureFlagsTheRightPieces_data()
{
    QTest::addColumn<bool>("optimized");
    QTest::newRow("optimized") << true;
    QTest::newRow("plain") << false;
}

void tst_SVGOverlapCheck::fixtureFlagsTheRightPieces()
{
    QFETCH(bool, optimized);
    std::unique_ptr<CSVGDocument> document = loadFixture(QString::fromUtf8(fixture));
    QSignalSpy changed(document.get(), &CSVGElement::changed);

    document->overlapCheck().checkNow(optimized);

    QCOMPARE(flagged(*document), QStringLiteral("a b c d g h j k l m"));
    QCOMPARE(
        document->getElementById(QStringLiteral("e"))->getAttribute(QStringLiteral("has_holes")),
        QStringLiteral("true"));
    QVERIFY(document->overlapCheck().isFlagged(document->getElementById(QStringLiteral("a"))));
    QVERIFY(!document->overlapCheck().isFlagged(document->getElementById(QStringLiteral("f"))));
    QVERIFY(!changed.isEmpty());
}

void tst_SVGOverlapCheck::variantsDifferOnASecondPart_data()
{
    QTest::addColumn<bool>("optimized");
    QTest::addColumn<QString>("expected");
    QTest::newRow("optimized") << true << QStringLiteral("n o");
    QTest::newRow("plain") << false << QString();
}

void tst_SVGOverlapCheck::variantsDifferOnASecondPart()
{
    QFETCH(bool, optimized);
    QFETCH(QString, expected);

    // n has a large and a small part; o overlaps only the small one, which
    // the largest polygon leaves out.
    std::unique_ptr<CSVGDocument> document = loadFixture(
        QStringLiteral(R"(<svg><g id="n"><rect x="0" y="0" width="40" height="40"/>)"
                       R"(<rect x="50" y="0" width="5" height="5"/></g>)"
                       R"(<rect id="o" x="52" y="2" width="10" height="10"/></svg>)"));
    document->overlapCheck().checkNow(optimized);
    QCOMPARE(flagged(*document), expected);
}

void tst_SVGOverlapCheck::degenerateLoneLineIsFlagged_data()
{
    QTest::addColumn<bool>("optimized");
    QTest::newRow("optimized") << true;
    QTest::newRow("plain") << false;
}

void tst_SVGOverlapCheck::degenerateLoneLineIsFlagged()
{
    QFETCH(bool, optimized);
    // Each alone on the canvas; only the closed line of zero area is flagged.
    std::unique_ptr<CSVGDocument> document
        = loadFixture(QStringLiteral(R"(<svg><path id="p" d="M10 10 L30 10 L10 10"/>)"
                                     R"(<path id="q" d="M10 50 L30 50 L20 60"/></svg>)"));
    document->overlapCheck().checkNow(optimized);
    QCOMPARE(flagged(*document), QStringLiteral("p"));
}

void tst_SVGOverlapCheck::emptyDrawingWritesNoLog()
{
    // Findings of pieces that are gone since.
    std::unique_ptr<CSVGDocument> document
        = loadFixture(QStringLiteral(R"(<svg><rect id="old" width="20" height="20"/>)"
                                     R"(<rect id="older" x="10" width="20" height="20"/></svg>)"));
    document->overlapCheck().checkNow(true);
    QCOMPARE(flagged(*document), QStringLiteral("old older"));
    document->getRootElement()->deleteChildren();
    QSignalSpy changed(document.get(), &CSVGElement::changed);
    LogCapture log;

    document->overlapCheck().checkNow(true);

    QCOMPARE(changed.count(), 1);
    QVERIFY(log.lines().isEmpty());
    // They are forgotten: a piece that comes back under an old id is clear.
    std::unique_ptr<CSVGElement> piece = document->createElement(QStringLiteral("rect"));
    piece->setAttribute(QStringLiteral("id"), QStringLiteral("old"), false);
    QVERIFY(!document->overlapCheck().isFlagged(piece.get()));
}

void tst_SVGOverlapCheck::logLinesOfARun()
{
    std::unique_ptr<CSVGDocument> document = loadFixture(QString::fromUtf8(fixture));
    for (const bool optimized : { true, false }) {
        LogCapture log;
        document->overlapCheck().checkNow(optimized);
        QCOMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines().at(0),
                 optimized ? QStringLiteral("begin CheckIntersection (optimized)")
                           : QStringLiteral("begin CheckIntersection "));
        QVERIFY2(QRegularExpression(QStringLiteral("^CheckIntersection time used: \\d+$"))
                     .match(log.lines().at(1))
                     .hasMatch(),
                 qPrintable(log.lines().at(1)));
    }
}

void tst_SVGOverlapCheck::tearLinesAreNoPieces()
{
    std::unique_ptr<CSVGDocument> document = loadFixture(QStringLiteral(
        R"(<svg><rect id="a" x="0" y="0" width="20" height="20"/>)"
        R"(<path id="t" tear_line="true" d="M-5 -5 L25 -5 L25 25 L-5 25 Z"/></svg>)"));
    QVERIFY(document->hasTearLine());
    document->overlapCheck().checkNow(true);
    QCOMPARE(flagged(*document), QString());
}

void tst_SVGOverlapCheck::queuedRequestRunsLaterInFull()
{
    std::unique_ptr<CSVGDocument> document = loadFixture(QString::fromUtf8(fixture));
    QSignalSpy changed(document.get(), &CSVGElement::changed);

    document->overlapCheck().checkQueued(false);
    document->overlapCheck().checkQueued(false);
    QVERIFY(flaggedIds(*document).empty());
    QCOMPARE(changed.count(), 0);

    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(flagged(*document), QStringLiteral("a b c d g h j k l m"));

    // A document gone before its turn is skipped.
    document->overlapCheck().checkQueued(false);
    document.reset();
    QCoreApplication::processEvents();
}

void tst_SVGOverlapCheck::confirmBlocksAndWarns_data()
{
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("clear") << QStringLiteral(R"(<rect x="0" y="0" width="20" height="20"/>)")
                           << true;
    QTest::newRow("overlap on the canvas")
        << QStringLiteral(R"(<rect x="0" y="0" width="20" height="20"/>)"
                          R"(<rect x="10" y="10" width="20" height="20"/>)")
        << false;
    QTest::newRow("overlap off the canvas")
        << QStringLiteral(R"(<rect x="300" y="0" width="20" height="20"/>)"
                          R"(<rect x="310" y="10" width="20" height="20"/>)")
        << true;
    QTest::newRow("crossing the edge")
        << QStringLiteral(R"(<rect x="190" y="0" width="20" height="20"/>)") << false;
    QTest::newRow("tear line crossing the edge")
        << QStringLiteral(R"(<path tear_line="true" d="M190 0 L210 0 L210 20 Z"/>)") << false;
    QTest::newRow("hidden piece crossing the edge")
        << QStringLiteral(R"(<rect x="190" y="0" width="20" height="20" display="none"/>)")
        << false;
    QTest::newRow("layer crossing the edge")
        << QStringLiteral(R"(<g><rect x="0" y="0" width="20" height="20"/>)"
                          R"(<rect x="190" y="50" width="20" height="20"/></g>)")
        << false;
    QTest::newRow("layer inside the canvas")
        << QStringLiteral(R"(<g><rect x="0" y="0" width="20" height="20"/>)"
                          R"(<rect x="170" y="50" width="20" height="20"/></g>)")
        << true;
    QTest::newRow("layer wholly off the canvas")
        << QStringLiteral(R"(<g><rect x="300" y="0" width="20" height="20"/>)"
                          R"(<rect x="350" y="50" width="20" height="20"/></g>)")
        << true;
}

void tst_SVGOverlapCheck::confirmBlocksAndWarns()
{
    QFETCH(QString, pieces);
    QFETCH(bool, confirmed);

    std::unique_ptr<CSVGDocument> document
        = loadFixture(QStringLiteral("<svg>") + pieces + QStringLiteral("</svg>"));
    ZorbixTest::ScriptedPrompt prompt;
    document->overlapCheck().checkNow(true);

    QCOMPARE(document->confirmNoIntersection(), confirmed);
    // The cut dialog asks the same of the design it froze, on its own thread.
    const std::shared_ptr<PlotCut::Source> frozen = PlotCut::freeze(*document);
    QVERIFY(frozen);
    QCOMPARE(PlotCut::prepare(*frozen, document->canvasRect()) != nullptr, confirmed);
    if (confirmed) {
        QVERIFY(prompt.messages.isEmpty());
    } else {
        QCOMPARE(prompt.messages.size(), 2);
        for (const ZorbixTest::ScriptedPrompt::Message &message : qAsConst(prompt.messages)) {
            QCOMPARE(message.kind, ZorbixTest::ScriptedPrompt::Kind::Warning);
            QCOMPARE(message.title, QStringLiteral("Warning"));
            QCOMPARE(message.text, QStringLiteral("Some pieces has intersected!"));
        }
    }
}

void tst_SVGOverlapCheck::confirmWithoutRootIsSilent()
{
    CSVGDocument document;
    document.clear();
    ZorbixTest::ScriptedPrompt prompt;
    QSignalSpy changed(&document, &CSVGElement::changed);

    document.overlapCheck().checkNow(true);
    document.overlapCheck().checkQueued(true);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!document.confirmNoIntersection());
    QVERIFY(prompt.messages.isEmpty());
}

void tst_SVGOverlapCheck::checkOfAnUnchangedDesignKeepsItsFindings()
{
    std::unique_ptr<CSVGDocument> document = loadFixture(QString::fromUtf8(fixture));
    document->overlapCheck().checkNow(false);
    const QString first = flagged(*document);
    QSignalSpy changed(document.get(), &CSVGElement::changed);

    // A request queued behind another finds nothing changed: no sweep, the
    // same findings, and the change still announced.
    LogCapture again;
    document->overlapCheck().checkNow(false);
    QVERIFY(again.lines().isEmpty());
    QCOMPARE(flagged(*document), first);
    QCOMPARE(changed.count(), 1);
    // Once the canvas caught up with the content, there is nothing to announce.
    document->setContentChanged(false, false);
    document->overlapCheck().checkNow(false);
    QCOMPARE(flagged(*document), first);
    QCOMPARE(changed.count(), 1);

    // The other variant, a moved piece and a new canvas each look again.
    LogCapture otherVariant;
    document->overlapCheck().checkNow(true);
    QCOMPARE(otherVariant.lines().size(), 2);
    CSVGElement *b = document->getElementById(QStringLiteral("b"));
    b->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(150,0)"), true);
    b->updateCTM(nullptr, true);
    document->overlapCheck().checkNow(true);
    QCOMPARE(flagged(*document), QStringLiteral("c d g h j k l m"));
    document->setCanvasRect(QRectF(0, 0, 400, 100));
    document->overlapCheck().checkNow(true);
    QCOMPARE(flagged(*document), QStringLiteral("c d h j k l m"));
}

void tst_SVGOverlapCheck::checkAfterAPasteTriesOnlyPairsWithAPastedPiece_data()
{
    QTest::addColumn<QStringList>("pastes");
    QTest::addColumn<QString>("flaggedBefore");
    QTest::addColumn<int>("pastedFlagged");

    const auto rect = [](double x, double y, double w, double h) {
        return QStringLiteral(R"(<rect x="%1" y="%2" width="%3" height="%4"/>)")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h);
    };
    // The design (canvas 200 x 100): a, b alone; c and d overlap; the group e
    // has a marked hole at 160..180.
    QTest::newRow("overlaps a piece")
        << QStringList { rect(10, 10, 20, 20) } << QStringLiteral("a c d") << 1;
    QTest::newRow("touches a piece along an edge")
        << QStringList { rect(60, 20, 10, 10) } << QStringLiteral("b c d") << 1;
    QTest::newRow("touches a piece at a corner")
        << QStringList { rect(20, 20, 5, 5) } << QStringLiteral("a c d") << 1;
    QTest::newRow("boxes meet, outlines apart")
        << QStringList { QStringLiteral(R"(<path d="M16 25 L25 25 L25 16 Z"/>)") }
        << QStringLiteral("c d") << 0;
    QTest::newRow("apart from every piece")
        << QStringList { rect(70, 60, 5, 5) } << QStringLiteral("c d") << 0;
    QTest::newRow("on pieces already flagged")
        << QStringList { rect(102, 2, 5, 5) } << QStringLiteral("c d") << 1;
    QTest::newRow("two pastes overlapping each other only")
        << QStringList { rect(70, 60, 5, 5), rect(72, 62, 5, 5) } << QStringLiteral("c d") << 2;
    QTest::newRow("one paste of two pieces, one on a piece")
        << QStringList { rect(70, 60, 5, 5) + rect(45, 22, 6, 6) } << QStringLiteral("b c d") << 1;
    QTest::newRow("in the marked hole of a group")
        << QStringList { rect(165, 20, 5, 5) } << QStringLiteral("c d") << 0;
    QTest::newRow("a group around a piece, in its hole")
        << QStringList { QStringLiteral(R"(<g has_holes="true">)") + rect(40, 10, 30, 30)
                         + rect(45, 15, 20, 20) + QStringLiteral("</g>") }
        << QStringLiteral("c d") << 0;
    QTest::newRow("across the canvas edge")
        << QStringList { rect(195, 60, 10, 10) } << QStringLiteral("c d") << 1;
    QTest::newRow("wider than the index cells, over everything")
        << QStringList { rect(-5000, 90, 10000, 5) } << QStringLiteral("c d") << 1;
}

void tst_SVGOverlapCheck::checkAfterAPasteTriesOnlyPairsWithAPastedPiece()
{
    QFETCH(QStringList, pastes);
    QFETCH(QString, flaggedBefore);
    QFETCH(int, pastedFlagged);

    std::unique_ptr<CSVGDocument> document
        = loadFixture(QStringLiteral(R"(<svg width="200mm" height="100mm" viewBox="0 0 200 100">)"
                                     R"(<rect id="a" x="0" y="0" width="20" height="20"/>)"
                                     R"(<rect id="b" x="50" y="20" width="10" height="10"/>)"
                                     R"(<rect id="c" x="100" y="0" width="10" height="10"/>)"
                                     R"(<rect id="d" x="105" y="5" width="10" height="10"/>)"
                                     R"(<g id="e"><rect x="150" y="5" width="40" height="40"/>)"
                                     R"(<rect x="160" y="15" width="20" height="20"/></g></svg>)"));
    document->overlapCheck().checkNow(false);
    QCOMPARE(flagged(*document), QStringLiteral("c d"));
    const QString before = flagged(*document);

    QList<CSVGElement *> pasted;
    for (const QString &text : qAsConst(pastes)) {
        document->copyPaste().pasteSvgText(text);
        pasted += document->getSelection();
    }
    LogCapture log;
    document->overlapCheck().checkNow(false);
    QVERIFY2(log.lines().value(0).endsWith(QLatin1String("of the pasted pieces")),
             qPrintable(log.lines().value(0)));

    int flaggedPasted = 0;
    QStringList flaggedOld;
    for (const QString &id : flaggedIds(*document)) {
        const bool isPasted = std::any_of(pasted.cbegin(), pasted.cend(),
                                          [&](CSVGElement *e) { return e->id() == id; });
        if (isPasted)
            ++flaggedPasted;
        else
            flaggedOld << id;
    }
    QCOMPARE(flaggedOld.join(QLatin1Char(' ')), flaggedBefore);
    QCOMPARE(flaggedPasted, pastedFlagged);

    // The check of every pair finds the same.
    const QString afterPaste = flagged(*document);
    document->noteGeometryChange();
    LogCapture full;
    document->overlapCheck().checkNow(false);
    QVERIFY(!full.lines().value(0).endsWith(QLatin1String("of the pasted pieces")));
    QCOMPARE(flagged(*document), afterPaste);

    // After undoing the pastes, a check of every pair finds what was before.
    for (int i = 0; i < pastes.size(); ++i)
        document->undoStack().undo();
    LogCapture undone;
    document->overlapCheck().checkNow(false);
    QVERIFY(!undone.lines().value(0).endsWith(QLatin1String("of the pasted pieces")));
    QCOMPARE(flagged(*document), before);
}

void tst_SVGOverlapCheck::pasteMeetsPiecesAsTheyAreNow_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("flaggedAfter");

    // Steps on the design below, apart by "; ": "check", "move ID DX DY",
    // "paste X Y" (a 4 x 4 square, named p1, p2, ... in paste order). The
    // pieces that were there are compared with what a paste brings as they
    // are at the paste, whatever the checks before them saw.
    QTest::newRow("moved, then pasted onto without a check between") << "move b 0 50; paste 52 72"
                                                                     << "b c d p1";
    QTest::newRow("moved, then pasted where it was") << "move b 0 50; paste 52 22"
                                                     << "c d";
    QTest::newRow("moved and checked, then pasted onto") << "move b 0 50; check; paste 52 72"
                                                         << "b c d p1";
    QTest::newRow("moved and checked, then pasted where it was")
        << "move b 0 50; check; paste 52 22"
        << "c d";
    QTest::newRow("a paste onto the one before") << "paste 70 60; check; paste 72 62"
                                                 << "c d p1 p2";
    QTest::newRow("a paste onto the one before, moved")
        << "paste 70 60; check; move p1 50 0; check; paste 72 62; paste 122 62"
        << "c d p1 p3";
    QTest::newRow("a piece moved off the paste it lay on") << "paste 52 22; check; move b 0 50"
                                                           << "c d";
}

void tst_SVGOverlapCheck::pasteMeetsPiecesAsTheyAreNow()
{
    QFETCH(QString, steps);
    QFETCH(QString, flaggedAfter);

    std::unique_ptr<CSVGDocument> document
        = loadFixture(QStringLiteral(R"(<svg width="200mm" height="100mm" viewBox="0 0 200 100">)"
                                     R"(<rect id="a" x="0" y="0" width="20" height="20"/>)"
                                     R"(<rect id="b" x="50" y="20" width="10" height="10"/>)"
                                     R"(<rect id="c" x="100" y="0" width="10" height="10"/>)"
                                     R"(<rect id="d" x="105" y="5" width="10" height="10"/>)"
                                     R"(<g id="e"><path d="M150 5 C170 0 190 5 190 45 L150 45 Z"/>)"
                                     R"(<circle cx="170" cy="25" r="8"/></g></svg>)"));
    document->overlapCheck().checkNow(false);
    QCOMPARE(flagged(*document), QStringLiteral("c d"));

    // The pasted pieces by the names the steps give them.
    QMap<QString, CSVGElement *> pasted;
    for (const QString &step : steps.split(QStringLiteral("; "))) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("check")) {
            document->overlapCheck().checkNow(false);
        } else if (words.first() == QLatin1String("move")) {
            CSVGElement *piece = pasted.value(words.at(1)) ? pasted.value(words.at(1))
                                                           : document->getElementById(words.at(1));
            QVERIFY(piece);
            piece->setAttribute(QStringLiteral("transform"),
                                QStringLiteral("translate(%1,%2)").arg(words.at(2), words.at(3)),
                                true);
            piece->updateCTM(nullptr, true);
        } else {
            document->copyPaste().pasteSvgText(
                QStringLiteral(R"(<rect x="%1" y="%2" width="4" height="4"/>)")
                    .arg(words.at(1), words.at(2)));
            QCOMPARE(document->getSelection().size(), 1);
            pasted.insert(QStringLiteral("p%1").arg(pasted.size() + 1),
                          document->getSelection().first());
        }
    }
    document->overlapCheck().checkNow(false);

    QStringList names;
    for (const QString &id : flaggedIds(*document)) {
        const auto found = std::find_if(pasted.cbegin(), pasted.cend(),
                                        [&](const CSVGElement *e) { return e->id() == id; });
        names << (found == pasted.cend() ? id : found.key());
    }
    std::sort(names.begin(), names.end());
    QCOMPARE(names.join(QLatin1Char(' ')), flaggedAfter);

    // A check of every pair finds the same.
    const QString afterSteps = flagged(*document);
    document->noteGeometryChange();
    document->overlapCheck().checkNow(false);
    QCOMPARE(flagged(*document), afterSteps);
}

ZORBIX_TEST_MAIN(tst_SVGOverlapCheck)
#include "tst_svgoverlapcheck.moc"
