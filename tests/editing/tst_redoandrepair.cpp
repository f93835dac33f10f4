#include "document/svgdocument.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

namespace {

QString svg(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                          "height=\"500mm\" viewBox=\"0 0 500 500\">")
        + body + QStringLiteral("</svg>");
}

} // namespace

class tst_RedoAndRepair : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void tearLineQuery();
    void holeMarks();
};

void tst_RedoAndRepair::tearLineQuery()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                           "<g id=\"g\"><g><path tear_line=\"true\" d=\"M0 0 L5 5\"/></g></g>"))));
    QVERIFY(doc.hasTearLine());
    doc.createTearLine(false);
    QVERIFY(!doc.getElementById(QStringLiteral("g")));
    QVERIFY(!doc.hasTearLine());

    CSVGDocument empty;
    empty.clear();
    QVERIFY(!empty.getRootElement());
    QVERIFY(!empty.hasTearLine());
}

void tst_RedoAndRepair::holeMarks()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral(
            "<g id=\"g\"><rect id=\"outer\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>"
            "<rect id=\"hole\" x=\"10\" y=\"10\" width=\"10\" height=\"10\"/></g>"
            "<g id=\"done\" has_holes=\"true\"><rect x=\"0\" y=\"200\" width=\"100\" "
            "height=\"100\"/>"
            "<rect id=\"skipped\" x=\"10\" y=\"210\" width=\"10\" height=\"10\"/></g>"))));
    doc.updateHoleMarks();
    QCOMPARE(doc.getElementById(QStringLiteral("hole"))->getAttribute(QStringLiteral("is_hole")),
             QStringLiteral("true"));
    QVERIFY(doc.getElementById(QStringLiteral("outer"))
                ->getAttribute(QStringLiteral("is_hole"))
                .isEmpty());
    QCOMPARE(doc.getElementById(QStringLiteral("g"))->getAttribute(QStringLiteral("has_holes")),
             QStringLiteral("true"));
    // A group already marked is left alone.
    QVERIFY(doc.getElementById(QStringLiteral("skipped"))
                ->getAttribute(QStringLiteral("is_hole"))
                .isEmpty());
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
}

ZORBIX_TEST_MAIN(tst_RedoAndRepair)
#include "tst_redoandrepair.moc"
