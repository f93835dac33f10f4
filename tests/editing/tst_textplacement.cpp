#include "document/svgdocument.h"
#include "editing/textplacement.h"
#include "geometry/outlineregion.h"
#include "model/svgelementshape.h"
#include "model/svgelementtext.h"
#include "support/compacttree.h"
#include "support/treedump.h"
#include "support/testenvironment.h"

#include <QFont>
#include <QSet>
#include <QTextCharFormat>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

Q_DECLARE_METATYPE(QTextCharFormat)

namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");

QTextCharFormat dialogFormat(double pointSize, int weight = QFont::Normal, bool italic = false,
                             bool underline = false)
{
    QFont font(kFamily);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

QString styleOf(const CSVGElement *element)
{
    QStringList values;
    for (const char *name : { "stroke-opacity", "fill", "fill-opacity", "font-size", "font-family",
                              "font-weight", "font-style", "text-decoration" })
        values.append(element->getAttribute(QLatin1String(name)));
    return values.join(QLatin1Char('|'));
}

} // namespace

class tst_TextPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void attributesFromFormat_data();
    void attributesFromFormat();
    void foregroundColour();
    void outlinesReplaceTextInTwoSteps();
    void joinedLettersAreOnePiece();
    void outlinesMadeElsewherePlaceAlike_data();
    void outlinesMadeElsewherePlaceAlike();
};

void tst_TextPlacement::attributesFromFormat_data()
{
    QTest::addColumn<QTextCharFormat>("format");
    QTest::addColumn<QString>("style");

    QTest::newRow("plain 36") << dialogFormat(36)
                              << QStringLiteral("0|#000000|1|36|DejaVu Sans|normal|normal|normal");
    QTest::newRow("bold 10.5") << dialogFormat(10.5, QFont::Bold)
                               << QStringLiteral("0|#000000|1|10.5|DejaVu Sans|bold|normal|normal");
    // Only exactly bold counts: a semi-bold weight writes "normal".
    QTest::newRow("semi-bold italic underlined")
        << dialogFormat(24, QFont::DemiBold, true, true)
        << QStringLiteral("0|#000000|1|24|DejaVu Sans|normal|italic|underline");
    QTest::newRow("no size") << QTextCharFormat()
                             << QStringLiteral("0|#000000|1|0||normal|normal|normal");
}

void tst_TextPlacement::attributesFromFormat()
{
    QFETCH(QTextCharFormat, format);
    QFETCH(QString, style);
    CSVGDocument document;

    CSVGElement *text
        = TextPlacement::createTextElements(document, QStringLiteral("Ab"), format, 12.5, 40);

    QVERIFY(text);
    QCOMPARE(text->tagName(), QStringLiteral("text"));
    QCOMPARE(styleOf(text), style);
    QCOMPARE(text->text(), QStringLiteral("Ab"));
    auto *textElement = static_cast<CSVGElementText *>(text);
    QCOMPARE(textElement->x(), 12.5);
    QCOMPARE(textElement->y(), 40.0);
}

void tst_TextPlacement::foregroundColour()
{
    QTextCharFormat format = dialogFormat(20);
    format.setForeground(QColor(0xAB, 0x12, 0xCD));
    CSVGDocument document;
    CSVGElement *text
        = TextPlacement::createTextElements(document, QStringLiteral("A"), format, 0, 20);
    QCOMPARE(text->getAttribute(QStringLiteral("fill")), QStringLiteral("#ab12cd"));
}

void tst_TextPlacement::outlinesReplaceTextInTwoSteps()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();

    // "o" has a counter: one group holding the inner and the outer outline;
    // "l" is one lone outline.
    CSVGElement *text = TextPlacement::createTextElements(document, QStringLiteral("ol"),
                                                          dialogFormat(36), 10, 50);

    QVERIFY(!text->parent());
    QVERIFY(!document.getSelection().contains(text));
    QStringList tags;
    for (CSVGElement *child : root->childElements())
        tags.append(child->tagName());
    tags.sort();
    QCOMPARE(tags, QStringList({ QStringLiteral("g"), QStringLiteral("path") }));
    const QString outlines = ZorbixTest::compactChildren(root);
    QCOMPARE(document.undoStack().count(), std::size_t(2));

    document.undoStack().undo();
    QCOMPARE(root->childElements(), QList<CSVGElement *>({ text }));
    document.undoStack().undo();
    QCOMPARE(root->childCount(), 0);
    document.undoStack().redo();
    document.undoStack().redo();
    QCOMPARE(ZorbixTest::compactChildren(root), outlines);
}

void tst_TextPlacement::joinedLettersAreOnePiece()
{
    // Arabic letters join and their outlines overlap at every join; the knife
    // must go round each word, never through a join.
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    TextPlacement::createTextElements(document,
                                      QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645 "
                                                     "\u0639\u0644\u064A\u0643\u0645"),
                                      dialogFormat(56), 10, 100);

    QList<QPainterPath> pieces;
    for (CSVGElement *child : root->childElements()) {
        QPainterPath outline = CSVGElementShape::fromElement(child)->outlinePath();
        outline.setFillRule(Qt::OddEvenFill);
        pieces << outline;
    }
    QVERIFY2(pieces.size() >= 2, qPrintable(QString::number(pieces.size())));
    for (int i = 0; i < pieces.size(); ++i) {
        for (int j = i + 1; j < pieces.size(); ++j) {
            double overlap = 0;
            for (const QPolygonF &polygon : pieces[i].intersected(pieces[j]).toFillPolygons())
                overlap += std::abs(signedArea(polygon));
            QVERIFY2(
                overlap < 0.05,
                qPrintable(
                    QStringLiteral("pieces %1 and %2 share %3 mm2").arg(i).arg(j).arg(overlap)));
        }
    }
}

namespace {

// Every child of the root with every attribute.
QString dumpChildren(const CSVGDocument &document)
{
    QString dump;
    for (const CSVGElement *child : document.getRootElement()->childElements())
        dump += ZorbixTest::dumpTree(child);
    return dump;
}

} // namespace

void tst_TextPlacement::outlinesMadeElsewherePlaceAlike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTextCharFormat>("format");
    QTest::addColumn<QString>("existing");

    QTest::newRow("counter and lone outline") << QStringLiteral("ol") << dialogFormat(36) << QString();
    QTest::newRow("joined letters")
        << QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645")
        << dialogFormat(56) << QString();
    // Ids the outlines would be given are taken: they get others.
    QTest::newRow("beside pieces with the outlines' ids")
        << QStringLiteral("ol") << dialogFormat(36)
        << QStringLiteral("<svg><path id=\"path_0\" d=\"M0 0 L5 0 L5 5 Z\"/><path id=\"path_1\" "
                          "d=\"M9 0 L15 0 L15 5 Z\"/><path id=\"path_2\" d=\"M20 0 L25 0 L25 5 "
                          "Z\"/></svg>");
    QTest::newRow("styled, beside pieces with ids")
        << QStringLiteral("Door 12, hood") << dialogFormat(24, QFont::Bold, true, true)
        << QStringLiteral("<svg><path id=\"path1\" d=\"M0 0 L5 0 L5 5 Z\"/><g id=\"g2\"/></svg>");
    // Letters without outline: the text goes and nothing comes.
    QTest::newRow("no outline") << QStringLiteral("\u00A0\u2003") << dialogFormat(36) << QString();
}

// The outlines made in a design of their own, on another thread, and put in
// afterwards give the design, the selection and the undo steps the placement
// made at once gives.
void tst_TextPlacement::outlinesMadeElsewherePlaceAlike()
{
    QFETCH(QString, text);
    QFETCH(QTextCharFormat, format);
    QFETCH(QString, existing);
    CSVGDocument atOnce;
    CSVGDocument prepared;
    if (!existing.isEmpty()) {
        QVERIFY(atOnce.loadFromText(existing, false));
        QVERIFY(prepared.loadFromText(existing, false));
    }
    const QString before = dumpChildren(atOnce);

    CSVGElement *const expected = TextPlacement::createTextElements(atOnce, text, format, 10, 50);
    QThread *const owner = QThread::currentThread();
    const std::shared_ptr<CSVGDocument> outlines = QtConcurrent::run([&] {
                                                       return std::shared_ptr<CSVGDocument>(
                                                           TextPlacement::outlinesOf(
                                                               text, format, 10, 50,
                                                               prepared.nextId(), owner));
                                                   }).result();
    QVERIFY(outlines);
    CSVGElement *const placed
        = TextPlacement::placeOutlines(prepared, text, format, 10, 50, *outlines);
    QVERIFY(expected && placed);
    // Made on another thread, they live on this one, each under an id of
    // its own that the design knows.
    QList<CSVGElement *> all;
    prepared.getRootElement()->collectDescendants(all, false);
    QSet<QString> ids;
    for (CSVGElement *element : qAsConst(all)) {
        QCOMPARE(element->thread(), owner);
        const QString id = element->id();
        QVERIFY(!id.isEmpty() && !ids.contains(id));
        ids.insert(id);
        QCOMPARE(prepared.getElementById(id), element);
    }

    const QString outlined = dumpChildren(atOnce);
    QCOMPARE(dumpChildren(prepared), outlined);
    QVERIFY(!placed->parent());
    QVERIFY(prepared.getSelection().isEmpty());
    QCOMPARE(prepared.getSelection(), atOnce.getSelection());
    QCOMPARE(prepared.undoStack().count(), atOnce.undoStack().count());

    // One step back: the text element; two: the design as it was.
    atOnce.undoStack().undo();
    prepared.undoStack().undo();
    QCOMPARE(dumpChildren(prepared), dumpChildren(atOnce));
    QVERIFY(prepared.getRootElement()->childElements().contains(placed));
    atOnce.undoStack().undo();
    prepared.undoStack().undo();
    QCOMPARE(dumpChildren(prepared), before);
    prepared.undoStack().redo();
    prepared.undoStack().redo();
    QCOMPARE(dumpChildren(prepared), outlined);
}

ZORBIX_TEST_MAIN(tst_TextPlacement)
#include "tst_textplacement.moc"
