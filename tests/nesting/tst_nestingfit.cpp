/*
 * Checks two functions that decide, before nesting, which angles a piece may be turned to and
 * whether a selected piece cannot fit the sheet at one of them. Each row builds a small SVG,
 * selects the elements whose id begins with "s", and compares the yes-or-no answer for a sheet
 * width, a length and a rotation code. In these rows the sheet width limits a piece's height as
 * drawn and the length limits its horizontal extent. The rows sit on both sides of each limit, so
 * a changed comparison shows up as a failing row.
 */
#include "support/svgload.h"
#include "support/testenvironment.h"

#include "document/svgdocument.h"
#include "nesting/nestingfit.h"

namespace {

// The pieces in millimetres; every element with an id starting "s" is selected.
std::unique_ptr<CSVGDocument> selected(const QString &pieces)
{
    // The viewBox spans 2000 units over 2000 mm, so a number in the pieces is a length in
    // millimetres.
    auto document = ZorbixTest::loadSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000mm\" height=\"2000mm\" "
        "viewBox=\"0 0 2000 2000\">"
        + pieces + "</svg>");
    CSVGElement *root = document->getRootElement();
    // Looks at direct children of the root, so a group is selected as one piece and the shapes
    // inside it are not. A null root leaves the selection empty.
    for (int i = 0; root && i < root->childCount(); ++i) {
        CSVGElement *child = root->child(unsigned(i));
        if (child->id().startsWith(QLatin1Char('s')))
            document->selectElement(child, Qt::green);
    }
    return document;
}

QString rect(const QString &id, double width, double height, const QString &transform = {})
{
    // Ten significant digits keep sizes such as 99.99 as written, which the rows at the limit
    // depend on.
    return QStringLiteral("<rect id=\"%1\" x=\"0\" y=\"0\" width=\"%2\" height=\"%3\"%4/>")
        .arg(id, QString::number(width, 'g', 10), QString::number(height, 'g', 10),
             transform.isEmpty() ? QString() : " transform=\"" + transform + "\"");
}

} // namespace

class tst_NestingFit : public QObject
{
    Q_OBJECT
private slots:
    void init() { ZorbixTest::resetSettings(); }
    void candidateRotations_data();
    void candidateRotations();
    void anyPieceTooLarge_data();
    void anyPieceTooLarge();
    void noDocument();
};

void tst_NestingFit::candidateRotations_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("head");
    QTest::newRow("any whole degree") << 0 << 360 << QList<int> { 0, 1, 2 };
    QTest::newRow("no rotation") << 360 << 1 << QList<int> { 0 };
    QTest::newRow("quarter turns") << 90 << 4 << QList<int> { 0, 90, 180, 270 };
    QTest::newRow("half turns") << 180 << 2 << QList<int> { 0, 180 };
    QTest::newRow("unknown code") << 45 << 0 << QList<int>();
}

void tst_NestingFit::candidateRotations()
{
    QFETCH(int, code);
    QFETCH(int, count);
    QFETCH(QList<int>, head);
    const QList<int> angles = ::candidateRotations(code);
    // The leading :: picks the free function; inside the class the plain name is this test slot.
    QCOMPARE(angles.size(), count);
    QCOMPARE(angles.mid(0, head.size()), head);
    // The head covers just three of the 360 angles. A last angle of 359 shows that the list stops
    // before 360, which would repeat 0.
    if (code == 0)
        QCOMPARE(angles.last(), 359);
}

void tst_NestingFit::anyPieceTooLarge_data()
{
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("tooLarge");

    const QString tall = rect("s1", 10, 200);
    QTest::newRow("taller than the sheet, no rotation allowed")
        << tall << 100.0 << -1.0 << 360 << true;
    // Turned by 90 degrees the 10 x 200 piece is 10 high, well under the width of 100. Half turns
    // leave it 200 high.
    QTest::newRow("taller than the sheet, a quarter turn fits")
        << tall << 100.0 << -1.0 << 90 << false;
    QTest::newRow("taller than the sheet, half turns only") << tall << 100.0 << -1.0 << 180 << true;
    // A 1 x 1 piece would fit anywhere, but the code yields an empty list of angles, so no angle
    // can be found that fits.
    QTest::newRow("unknown rotation code tries nothing")
        << rect("s1", 1, 1) << 100.0 << -1.0 << 45 << true;

    // 5 x 200 turned by 45 degrees: about 145 x 145 as drawn.
    const QString diagonal = rect("s1", 5, 200, "rotate(45)");
    QTest::newRow("diagonal piece, any angle lays it flat")
        << diagonal << 100.0 << -1.0 << 0 << false;
    QTest::newRow("diagonal piece, quarter turns keep it diagonal")
        << diagonal << 100.0 << -1.0 << 90 << true;

    const QString longPiece = rect("s1", 500, 10);
    QTest::newRow("length 0.01 is unlimited") << longPiece << 100.0 << 0.01 << 360 << false;
    QTest::newRow("length 0 is unlimited") << longPiece << 100.0 << 0.0 << 360 << false;
    QTest::newRow("longer than the sheet") << longPiece << 100.0 << 400.0 << 360 << true;
    // The 500 x 10 piece is longer than 400 as drawn, and a quarter turn makes it 500 high against
    // a width of 100.
    QTest::newRow("a quarter turn does not help when too wide")
        << longPiece << 100.0 << 400.0 << 90 << true;
    QTest::newRow("just long enough") << longPiece << 100.0 << 500.01 << 360 << false;

    // A piece must be smaller than the sheet: 100 on 100 is too large, while 99.99 passes.
    QTest::newRow("exactly as tall as the sheet")
        << rect("s1", 10, 100) << 100.0 << -1.0 << 360 << true;
    QTest::newRow("0.01 less than the sheet")
        << rect("s1", 10, 99.99) << 100.0 << -1.0 << 360 << false;

    QTest::newRow("second piece too large")
        << rect("s1", 10, 10) + rect("s2", 10, 300) << 100.0 << -1.0 << 360 << true;
    QTest::newRow("unselected piece not checked")
        << rect("s1", 10, 10) + rect("x2", 10, 300) << 100.0 << -1.0 << 360 << false;
    QTest::newRow("group with a tear line skipped") << "<g id=\"s1\">" + rect("a", 10, 300)
            + "<line id=\"t\" x1=\"0\" y1=\"0\" x2=\"5\" "
              "y2=\"0\" tear_line=\"true\"/></g>" << 100.0
                                                    << -1.0 << 360 << false;
    QTest::newRow("group without tear line checked")
        << "<g id=\"s1\">" + rect("a", 10, 300) + "</g>" << 100.0 << -1.0 << 360 << true;
    // The path is 900 high and would fail the width of 100 if it were checked; two points enclose
    // no area.
    QTest::newRow("outline of two points skipped")
        << "<path id=\"s1\" d=\"M0 0 L0 900\"/>" << 100.0 << -1.0 << 360 << false;
    QTest::newRow("collinear outline simplifies away")
        << "<path id=\"s1\" d=\"M0 0 L0 450 L0 900 Z\"/>" << 100.0 << -1.0 << 360 << false;
    QTest::newRow("empty selection") << rect("x1", 10, 300) << 100.0 << -1.0 << 360 << false;
    QTest::newRow("sheet width 0.01 checks nothing")
        << rect("s1", 10, 300) << 0.01 << -1.0 << 360 << false;
}

void tst_NestingFit::anyPieceTooLarge()
{
    QFETCH(QString, pieces);
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(int, code);
    QFETCH(bool, tooLarge);
    const auto document = selected(pieces);
    QCOMPARE(::anyPieceTooLarge(document.get(), width, length, code), tooLarge);
}

void tst_NestingFit::noDocument()
{
    // Without a document there is no piece that could be too large, so the answer is false.
    QVERIFY(!::anyPieceTooLarge(nullptr, 100, -1, 0));
}

ZORBIX_TEST_MAIN(tst_NestingFit)
#include "tst_nestingfit.moc"
