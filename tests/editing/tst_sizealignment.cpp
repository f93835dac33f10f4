#include "document/svgdocument.h"
#include "editing/sizealignment.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

namespace {

QString svg(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                          "height=\"500mm\" viewBox=\"0 0 500 500\">")
        + body + QStringLiteral("</svg>");
}

QRectF boundsOf(CSVGDocument &doc, const char *id)
{
    auto *shape = CSVGElementShape::fromElement(doc.getElementById(QString::fromLatin1(id)));
    return shape ? shape->bounds().toQRectF() : QRectF();
}

void select(CSVGDocument &doc, const QStringList &ids)
{
    for (const QString &id : ids)
        doc.selectElement(doc.getElementById(id), Qt::green);
}

} // namespace

class tst_SizeAlignment : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void alignRightMovesToTheRightmostEdge();
    void alignRightNeedsTwo();
    void sameHeightScalesAboutTopLeft();
    void sameSizeAndWidth_data();
    void sameSizeAndWidth();
    void firstNotAShapeChangesNothing();
};

void tst_SizeAlignment::alignRightMovesToTheRightmostEdge()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"10\" y=\"0\" width=\"40\" height=\"10\"/>"
                           "<rect id=\"b\" x=\"60\" y=\"20\" width=\"20\" height=\"10\" "
                           "transform=\"scale(1)\"/>"))));
    select(doc, { "a", "b" });
    doc.setContentChanged(false, false);

    SizeAlignment::alignRight(doc);
    QCOMPARE(boundsOf(doc, "a"), QRectF(40, 0, 40, 10));
    QCOMPARE(boundsOf(doc, "b"), QRectF(60, 20, 20, 10));
    QCOMPARE(doc.getElementById(QStringLiteral("a"))->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(1,0,0,1,30,0)"));
    QVERIFY(doc.isContentChanged());
    QVERIFY(!doc.openComposite());
    QCOMPARE(doc.undoStack().count(), std::size_t(1));

    doc.undoStack().undo();
    QCOMPARE(boundsOf(doc, "a"), QRectF(10, 0, 40, 10));
    QCOMPARE(doc.getElementById(QStringLiteral("b"))->getAttribute(QStringLiteral("transform")),
             QStringLiteral("scale(1)"));
}

void tst_SizeAlignment::alignRightNeedsTwo()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<rect id=\"a\" x=\"10\" y=\"0\" width=\"40\" height=\"10\"/>"))));
    select(doc, { "a" });
    SizeAlignment::alignRight(doc);
    SizeAlignment::alignSameSize(doc);
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
    QVERIFY(doc.getElementById(QStringLiteral("a"))
                ->getAttribute(QStringLiteral("transform"))
                .isEmpty());
}

void tst_SizeAlignment::sameHeightScalesAboutTopLeft()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"100\" y=\"100\" width=\"30\" height=\"20\"/>"
                           "<rect id=\"b\" x=\"5\" y=\"5\" width=\"10\" height=\"40\"/>"))));
    select(doc, { "a", "b" });
    SizeAlignment::alignSameHeight(doc);
    QCOMPARE(boundsOf(doc, "b"), QRectF(5, 5, 10, 20));
    QCOMPARE(boundsOf(doc, "a"), QRectF(100, 100, 30, 20));
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    doc.undoStack().undo();
    QCOMPARE(boundsOf(doc, "b"), QRectF(5, 5, 10, 40));
}

void tst_SizeAlignment::sameSizeAndWidth_data()
{
    QTest::addColumn<bool>("size");
    QTest::addColumn<QRectF>("wide");
    QTest::addColumn<QRectF>("line");
    // The vertical line has no width: same width skips it, same size too.
    QTest::newRow("same size") << true << QRectF(200, 10, 30, 20) << QRectF(300, 0, 0, 50);
    QTest::newRow("same width") << false << QRectF(200, 10, 30, 5) << QRectF(300, 0, 0, 50);
}

void tst_SizeAlignment::sameSizeAndWidth()
{
    QFETCH(bool, size);
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"30\" height=\"20\" "
                           "transform=\"translate(1,1)\"/>"
                           "<rect id=\"w\" x=\"200\" y=\"10\" width=\"60\" height=\"5\"/>"
                           "<line id=\"l\" x1=\"300\" y1=\"0\" x2=\"300\" y2=\"50\"/>"))));
    select(doc, { "a", "w", "l" });
    if (size)
        SizeAlignment::alignSameSize(doc);
    else
        SizeAlignment::alignSameWidth(doc);
    QTEST(boundsOf(doc, "w"), "wide");
    QTEST(boundsOf(doc, "l"), "line");
    QCOMPARE(boundsOf(doc, "a"), QRectF(1, 1, 30, 20));
}

void tst_SizeAlignment::firstNotAShapeChangesNothing()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<defs id=\"d\"/>"
                           "<rect id=\"b\" x=\"5\" y=\"5\" width=\"10\" height=\"40\"/>"))));
    doc.selectElement(doc.getElementById(QStringLiteral("d")), Qt::green);
    doc.selectElement(doc.getElementById(QStringLiteral("b")), Qt::green);
    QCOMPARE(doc.getSelection().size(), 2);
    SizeAlignment::alignSameSize(doc);
    QCOMPARE(boundsOf(doc, "b"), QRectF(5, 5, 10, 40));
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
}

ZORBIX_TEST_MAIN(tst_SizeAlignment)
#include "tst_sizealignment.moc"
