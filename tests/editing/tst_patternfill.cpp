#include "document/svgdocument.h"
#include "editing/patternfill.h"
#include "support/compacttree.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

using ZorbixTest::appendNewElement;

namespace {

const QString kGradient = QStringLiteral(
    "<linearGradient id=\"old\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
    "<stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"#000000\"/>"
    "</linearGradient>");

CSVGElement *addRect(CSVGElement *parent, const QString &id, const ZorbixTest::AttributeList &more = {})
{
    ZorbixTest::AttributeList attributes = { { QStringLiteral("width"), QStringLiteral("10") },
                                             { QStringLiteral("height"), QStringLiteral("10") } };
    attributes += more;
    return appendNewElement(parent, QStringLiteral("rect"), id, attributes);
}

QString fillOf(const CSVGElement *element)
{
    return element->getAttribute(QStringLiteral("fill")) + QLatin1Char('|')
        + element->getAttribute(QStringLiteral("fill-opacity"));
}

} // namespace

class tst_PatternFill : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void gradientFillsSelectedAndUndoes();
    void highlightedInnerElementOnly();
    void severalDefinitionsFillNothing();
    void emptyFragmentIsAnEmptyStep();
};

void tst_PatternFill::gradientFillsSelectedAndUndoes()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addRect(root, QStringLiteral("a"),
                             { { QStringLiteral("fill"), QStringLiteral("red") },
                               { QStringLiteral("fill-opacity"), QStringLiteral("0.5") } });
    CSVGElement *b = addRect(root, QStringLiteral("b"));
    document.selectElement(a, Qt::green);
    document.selectElement(b, Qt::green);
    const QDateTime before = QDateTime::currentDateTime();

    PatternFill::fillUrl(document, kGradient);

    QCOMPARE(root->childCount(), 3);
    CSVGElement *gradient = root->child(2);
    QCOMPARE(gradient->tagName(), QStringLiteral("linearGradient"));
    const QString id = gradient->id();
    // Ten digits of month, day, hour, minute and second, then the stamp number.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{11,}$")).match(id).hasMatch(), qPrintable(id));
    const QString stamp = id.left(10);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(stamp == before.toString(QStringLiteral("MMddhhmmss"))
            || stamp == after.toString(QStringLiteral("MMddhhmmss")));
    QCOMPARE(document.getElementById(id), gradient);
    QVERIFY(!document.getElementById(QStringLiteral("old")));
    // The stops belong to this document now, each under an id of its own.
    for (CSVGElement *stop : gradient->childElements()) {
        QVERIFY(!stop->id().isEmpty());
        QCOMPARE(document.getElementById(stop->id()), stop);
    }

    const QString expected = QStringLiteral("url(#") + id + QStringLiteral(")|1");
    QCOMPARE(fillOf(a), expected);
    QCOMPARE(fillOf(b), expected);
    QVERIFY(document.isContentChanged());
    QVERIFY(document.needsMarkerRefresh());
    QCOMPARE(document.undoStack().count(), std::size_t(1));

    document.undoStack().undo();
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(fillOf(a), QStringLiteral("red|0.5"));
    QCOMPARE(fillOf(b), QStringLiteral("|"));
}

void tst_PatternFill::highlightedInnerElementOnly()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *group = appendNewElement(root, QStringLiteral("g"), QStringLiteral("g1"));
    CSVGElement *inner = addRect(group, QStringLiteral("inner"));
    CSVGElement *other = addRect(group, QStringLiteral("other"));
    document.selectElement(inner, Qt::green);
    QCOMPARE(document.getSelection(), QList<CSVGElement *>({ group }));

    PatternFill::fillUrl(document, kGradient);

    QVERIFY(fillOf(inner).startsWith(QStringLiteral("url(#")));
    QCOMPARE(fillOf(group), QStringLiteral("|"));
    QCOMPARE(fillOf(other), QStringLiteral("|"));
}

void tst_PatternFill::severalDefinitionsFillNothing()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addRect(root, QStringLiteral("a"));
    document.selectElement(a, Qt::green);

    PatternFill::fillUrl(document,
                         QStringLiteral("<linearGradient id=\"one\"/><pattern id=\"two\"/>"));

    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a one two"));
    QCOMPARE(fillOf(a), QStringLiteral("|"));
    QCOMPARE(document.undoStack().count(), std::size_t(1));
    document.undoStack().undo();
    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a"));
}

void tst_PatternFill::emptyFragmentIsAnEmptyStep()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addRect(root, QStringLiteral("a"));
    document.selectElement(a, Qt::green);

    PatternFill::fillUrl(document, QString());

    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("a"));
    QCOMPARE(fillOf(a), QStringLiteral("|"));
    QCOMPARE(document.undoStack().count(), std::size_t(1));
}

ZORBIX_TEST_MAIN(tst_PatternFill)
#include "tst_patternfill.moc"
