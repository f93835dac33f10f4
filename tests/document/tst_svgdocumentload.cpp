/*
 * Follows SVG data from bytes to a document tree: the bytes are decoded, line ends made uniform,
 * the text parsed, a root found or made, and then the canvas size, custom positions and origin
 * shift are taken from the root's attributes. The tests cover loading text and files, appending
 * data below an existing drawing, and refusing input that can't be decoded or holds no drawing.
 * Later ones look at what is derived from a loaded tree: namespace declarations, the set of
 * referenced ids, and the definitions that go along with a copy. Trees are compared as text dumps,
 * which leave ids out.
 */
#include "document/svgcopypaste.h"
#include "document/svgcustompositions.h"
#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The dump ends its last line with a line feed too, so the joined text needs one at the end to
// match.
QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString canvasViewBox(const CSVGDocument &doc)
{
    return QStringLiteral("0 0 %1 %2").arg(doc.canvasSize().width()).arg(doc.canvasSize().height());
}

// A short write counts as failure. The file object goes out of scope on return, which closes the
// file, so a test can read the bytes afterwards.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether the factory already makes shape classes; the steps that move or
// measure shapes can only be observed from then on.
bool shapesExist()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElement> rect = doc.createElement(QStringLiteral("rect"));
    return rect && rect->isShape();
}

// A shape of fixed local bounds: the drawing already in a document.
class FixedShape : public CSVGElementShape
{
public:
    FixedShape(CSVGDocument *document, const CSVGRect &box)
        : CSVGElementShape(document, QStringLiteral("rect"), CSVGElementTag::Rect)
        , m_box(box)
    {
    }
    // Sets the bounds straight from the box and makes no outline, so the append tests don't depend
    // on how a real rect measures itself.
    void buildPath() override { setLocalBounds(m_box); }

private:
    CSVGRect m_box;
};

FixedShape *addFixedShape(CSVGDocument &doc, const CSVGRect &box)
{
    auto shape = std::make_unique<FixedShape>(&doc, box);
    // The shape is released only after the root has accepted it: on a refusal the unique_ptr still
    // deletes it, and on success the tree owns it.
    if (!doc.getRootElement()->appendChild(shape.get(), true, false))
        return nullptr;
    shape->updateCTM(nullptr, false);
    return shape.release();
}

} // namespace

class tst_SvgDocumentLoad : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rootIsTheFirstSvgChild();
    void fragmentGetsANewRoot();
    void loadReplacesContentQuietly();
    void canvasSize_data();
    void canvasSize();
    void customPositions_data();
    void customPositions();
    void customPositionsTextRoundTrip();
    void originShiftsTopLevelShapes();

    void loadFileRefusesEmptyPath();
    void loadFileUnreadable();
    void loadFileReadsUtf8UpToNul();

    void appendIntoEmptyDrawingLoads();
    void appendBelowTheDrawingWithFreshIds();
    void appendMovesShapesBelow();

    void appendPlacesByTheNewTop();
    void loadFileDecodesUtf16_data();
    void loadFileDecodesUtf16();
    void loadFileReadsCarriageReturnLineEnds();
    void loadFileHonoursTheDeclaredEncoding_data();
    void loadFileHonoursTheDeclaredEncoding();
    void loadFileRefusesUnreadableEncodings_data();
    void loadFileRefusesUnreadableEncodings();
    void loadFileRefusesWhatHoldsNoDrawing_data();
    void loadFileRefusesWhatHoldsNoDrawing();
    void createRootSizedToCanvas();
    void prepareNamespaces();
    void prepareNamespacesWithoutRoot();
    void collectReferencedIds();
    void collectReferencedIdsOfShapePaint();
    void copyCarriesWhatItRefersTo();
    void copyCarriesClassRulesAndTheirDefinitions();
};

void tst_SvgDocumentLoad::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgDocumentLoad::rootIsTheFirstSvgChild()
{
    CSVGDocument doc;
    // Declaration and doctype stand before the first svg and a second svg follows it; the search
    // must pass over the former and stop before the latter.
    QVERIFY(ZorbixTest::loadSvg(doc,
                                QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n"
                                               "<svg id=\"one\"><g><path d='M0 0'/></g></svg>"
                                               "<svg id=\"two\"/>")));
    CSVGElement *root = doc.getRootElement();
    QVERIFY(root);
    QCOMPARE(root->id(), QStringLiteral("one"));
    QCOMPARE(root->parent(), &doc);
    QCOMPARE(doc.rootSvg(), root);
    // The other top-level nodes stay beside it, in order.
    QCOMPARE(ZorbixTest::dumpTree(&doc),
             lines({ "document", "  comment_node \"<?xml version=\\\"1.0\\\"?>\"",
                     "  DOCTYPE \"<!DOCTYPE svg>\"", "  svg", "    g", "      path d=\"M0 0\"",
                     "  svg" }));
}

void tst_SvgDocumentLoad::fragmentGetsANewRoot()
{
    CSVGDocument doc;
    // Set before loading, because the text has no svg with a size of its own and the new root's
    // viewBox is made from this value.
    doc.setCanvasSize(QSize(640, 480));
    QVERIFY(ZorbixTest::loadSvg(
        doc, QStringLiteral("<?xml version='1.0'?><!-- c --><path d=\"M1 1\"/><g/>")));
    CSVGElement *root = doc.getRootElement();
    QVERIFY(root);
    // Declaration, comment, path and g were top-level nodes; they all move under the new root,
    // which leaves it as the single child.
    QCOMPARE(doc.childCount(), 1);
    QCOMPARE(doc.child(0), root);
    QCOMPARE(ZorbixTest::dumpTree(&doc),
             lines({ "document",
                     // A new root carries the canvas setting's size as well.
                     "  svg height=\"1520mm\" viewBox=\"0 0 640 480\" width=\"15000mm\"",
                     "    comment_node \"<?xml version='1.0'?>\"",
                     "    comment_node \"<!-- c -->\"", "    path d=\"M1 1\"", "    g" }));
    // Ids stay registered across the move into the new root.
    QCOMPARE(doc.getElementById(root->id()), root);
    // The two comment nodes come first, so index 2 is the path.
    QCOMPARE(doc.getElementById(root->child(2)->id()), root->child(2));

    CSVGDocument empty;
    // An empty text gives a bare root too, so there is still something to draw into.
    QVERIFY(ZorbixTest::loadSvg(empty, QString()));
    QCOMPARE(ZorbixTest::dumpTree(&empty),
             lines({ "document",
                     "  svg height=\"1520mm\" viewBox=\"" + canvasViewBox(empty)
                         + "\" width=\"15000mm\"" }));
}

void tst_SvgDocumentLoad::loadReplacesContentQuietly()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, QStringLiteral("<svg><g id=\"old\"/></svg>")));
    // Raised by hand, so that the check below shows the load lowering it.
    doc.setModified(true);
    // Watched from here on, so the first load isn't counted. The second one sends a single signal,
    // although an old tree goes and a new one comes.
    QSignalSpy changed(&doc, &CSVGElement::changed);

    QVERIFY(ZorbixTest::loadSvg(doc, QStringLiteral("<svg><rect id=\"new\"/></svg>")));
    QCOMPARE(doc.getElementById(QStringLiteral("old")), nullptr);
    QVERIFY(doc.getElementById(QStringLiteral("new")));
    QCOMPARE(doc.childCount(), 1);
    QVERIFY(!doc.isModified());
    QVERIFY(doc.getSelection().isEmpty());
    QCOMPARE(changed.count(), 1);
}

void tst_SvgDocumentLoad::canvasSize_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QSize>("size");

    // The document starts at 640 x 480.
    QTest::newRow("percent falls back to the viewBox")
        << "width=\"100%\" height=\"100%\" viewBox='0 0 300 200'" << QSize(300, 200);
    // Commas are turned into blanks before the split, so the text gives the same four parts as in
    // the row above.
    QTest::newRow("commas count as blanks")
        << "width=\"100%\" height=\"100%\" viewBox='0,0,300,200'" << QSize(300, 200);
    QTest::newRow("semicolons count as blanks")
        << "width=\"100%\" height=\"100%\" viewBox='0;0;300;200'" << QSize(300, 200);
    // The blank at the end adds an empty fifth part, so the viewBox is passed over. The percent
    // texts are then read as fractions: 100% is 1, which gives a canvas of 1 by 1.
    QTest::newRow("five parts: the percent texts themselves")
        << "width=\"100%\" height=\"100%\" viewBox='0 0 300 200 '" << QSize(1, 1);
    // With the commas turned into blanks there are two blanks between the numbers. Splitting at
    // each one gives three empty parts besides the four numbers, seven in total, and the viewBox
    // is passed over again.
    QTest::newRow("comma and blank make seven parts")
        << "width=\"100%\" height=\"100%\" viewBox='0, 0, 210, 297'" << QSize(1, 1);
    // Both lengths are read as plain numbers: 210mm and 297 give 210 and 297, and the usable
    // viewBox isn't consulted.
    QTest::newRow("width and height win over the viewBox")
        << "width=\"210mm\" height=\"297\" viewBox='0 0 300 200'" << QSize(210, 297);
    QTest::newRow("missing width and height") << "viewBox='0 0 300 200'" << QSize(300, 200);
    QTest::newRow("truncated toward zero") << "width=\"99.9\" height=\"20.5\"" << QSize(99, 20);
    // The axes are handled apart: 0.5 would become 0, so the width stays 640, while the height
    // takes its 20.
    QTest::newRow("below one keeps the size") << "width=\"0.5mm\" height=\"20\"" << QSize(640, 20);
    QTest::newRow("negative and unparsable keep the size")
        << "width=\"-5\" height=\"abc\"" << QSize(640, 480);
    // An inch counts as 96 units, the CSS pixel measure, so 2in gives 192, whereas millimetres
    // keep their number.
    QTest::newRow("inches") << "width=\"1in\" height=\"2in\"" << QSize(96, 192);
    QTest::newRow("nothing given") << "" << QSize(640, 480);
    // Converting a double beyond the int range is undefined in C++, so both values have to be cut
    // to the largest int first.
    QTest::newRow("huge is clamped")
        << "width=\"1e300\" height=\"99999999999\""
        << QSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

void tst_SvgDocumentLoad::canvasSize()
{
    QFETCH(QString, attributes);
    QFETCH(QSize, size);
    CSVGDocument doc;
    // A start size that no row writes in its attributes lets a kept value be told from a parsed
    // one.
    doc.setCanvasSize(QSize(640, 480));
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg %1/>").arg(attributes));
    QCOMPARE(doc.canvasSize(), size);
}

// Arrays nested depth deep in Qt's binary JSON form, built by hand so that
// building does not recurse: each level holds its child, then a one-word table.
static QString nestedArrays(int depth)
{
    QByteArray data("qbjs");
    // Writes the value lowest byte first, whatever the byte order of the machine.
    auto word = [&data](quint32 value) {
        for (int i = 0; i < 4; ++i)
            data.append(char((value >> (8 * i)) & 0xFF));
    };
    word(1);
    for (int i = 0; i < depth - 1; ++i) {
        // The size counts everything nested inside: the innermost level takes 12 bytes, and each
        // level around it adds 12 before its child and 4 after. For depth 3 the sizes are 44, 28
        // and 12.
        const quint32 size = 12 + 16 * quint32(depth - 1 - i);
        word(size);
        word(1u << 1);
        // The table is the last word of the level, so it starts 4 bytes before the end: at 40 for
        // a level of 44.
        word(size - 4);
    }
    word(12);
    word(0);
    word(12);
    // The tables close the levels from the inside out. They hold the same value, since the child
    // starts 12 bytes into each level, so one loop can write them after the innermost array.
    for (int i = 0; i < depth - 1; ++i)
        word(4u | (12u << 5));
    return QString::fromLatin1(data.toBase64());
}

void tst_SvgDocumentLoad::customPositions_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QJsonArray>("positions");

    const QJsonArray array { QJsonObject { { "x", 10 }, { "y", 20.5 } }, QStringLiteral("B2") };
    QTest::newRow("array") << CSVGCustomPositions::toAttribute(array) << array;
    QTest::newRow("empty array") << CSVGCustomPositions::toAttribute(QJsonArray()) << QJsonArray();
    // Qt marks toBinaryData() as deprecated, so the warning is switched off for this one call.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QByteArray object = QJsonDocument(QJsonObject { { "a", 1 } }).toBinaryData();
    QT_WARNING_POP
    QTest::newRow("object") << QString::fromLatin1(object.toBase64()) << QJsonArray();
    // A null text makes the test leave the attribute out, so this row is about a root without
    // custom positions.
    QTest::newRow("missing") << QString() << QJsonArray();
    QTest::newRow("not base64") << "@@@@" << QJsonArray();
    // Proper base64, but of JSON text: the attribute holds Qt's binary form, so this isn't
    // accepted.
    QTest::newRow("base64 of JSON text")
        << QString::fromLatin1(QByteArray("[1,2]").toBase64()) << QJsonArray();
    // A good value is decoded, spoilt in the middle and shortened by three bytes, then encoded
    // again, so the damage lies in the data and not in the base64.
    QByteArray damaged = QByteArray::fromBase64(CSVGCustomPositions::toAttribute(array).toLatin1());
    damaged[damaged.size() / 2] = char(0xFF);
    damaged.chop(3);
    QTest::newRow("damaged binary") << QString::fromLatin1(damaged.toBase64()) << QJsonArray();
    QJsonArray nested;
    // Seven rounds around an empty array make eight levels, matching nestedArrays(8).
    for (int i = 1; i < 8; ++i)
        nested = QJsonArray { nested };
    QTest::newRow("nested 8 deep") << nestedArrays(8) << nested;
    // The depth limit lies between the 8 accepted above and the 40 refused here. Data nested too
    // deep gives an empty array, not one cut off at the limit.
    QTest::newRow("nested 40 deep, refused") << nestedArrays(40) << QJsonArray();
    QTest::newRow("nested 60000 deep, refused") << nestedArrays(60000) << QJsonArray();
    // At 16 bytes a level, 130000 levels make about 2 MB. Reading that by plain recursion could
    // run out of stack, so the depth has to be limited.
    QTest::newRow("nested 2 MB deep, refused") << nestedArrays(130000) << QJsonArray();
}

void tst_SvgDocumentLoad::customPositions()
{
    QFETCH(QString, value);
    QFETCH(QJsonArray, positions);
    CSVGDocument doc;
    // Puts another array in first, so the rows expecting an empty one show that loading replaces
    // the old positions.
    doc.setCustomPositions(QJsonArray { 1 });
    const QString attribute
        = value.isNull() ? QString() : QStringLiteral(" custom_positions=\"%1\"").arg(value);
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg%1/>").arg(attribute));
    QCOMPARE(doc.customPositions(), positions);
    // The reader is asked directly as well, which shows whether a failure lies in the decoding or
    // in the load.
    QCOMPARE(CSVGCustomPositions::fromAttribute(value), positions);
}

void tst_SvgDocumentLoad::customPositionsTextRoundTrip()
{
    // What the writer stores reads back as the same array after a save and reload.
    const QJsonArray positions { QJsonObject { { "id", "p1" }, { "x", -3.25 } }, 7 };
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg/>"));
    doc.getRootElement()->setAttribute(QStringLiteral("custom_positions"),
                                       CSVGCustomPositions::toAttribute(positions), true);
    QString written;
    // Goes through real XML text, so the attribute value must survive the quoting of the writer as
    // well as its own encoding.
    doc.getRootElement()->writeXml(written, 0, CSVGRect());

    CSVGDocument reloaded;
    ZorbixTest::loadSvg(reloaded, written);
    QCOMPARE(reloaded.customPositions(), positions);
}

void tst_SvgDocumentLoad::originShiftsTopLevelShapes()
{
    if (!shapesExist())
        QSKIP("The origin shift applies to shape elements, which the factory does not make yet");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg originx=\"100\" originy=\"50\">"
                                       "<rect id=\"plain\" width=\"1\" height=\"1\"/>"
                                       "<rect id=\"moved\" width=\"1\" height=\"1\" "
                                       "transform=\"scale(2)\"/>"
                                       "<desc id=\"note\">n</desc></svg>"));
    const auto transformOf = [&doc](const char *id) {
        return doc.getElementById(QString::fromLatin1(id))
            ->getAttribute(QStringLiteral("transform"));
    };
    // The shift is 0.1 less the origin: 0.1 - 100 is -99.9 and 0.1 - 50 is -49.9. If it were
    // applied before scale(2), the second element would end up at -199.8 instead.
    QCOMPARE(transformOf("plain"), QStringLiteral("matrix(1,0,0,1,-99.900000,-49.900000)"));
    // The translation comes after the element's own transform.
    QCOMPARE(transformOf("moved"), QStringLiteral("matrix(2,0,0,2,-99.900000,-49.900000)"));
    QVERIFY(transformOf("note").isEmpty());
    // The other loads end unmodified, but the shift writes transforms that the loaded text doesn't
    // have, so the document counts as edited.
    QVERIFY(doc.isModified());
    // The matrices are up to date: the shape sits at the shifted place.
    const CSVGElementShape *plain
        = CSVGElementShape::fromElement(doc.getElementById(QStringLiteral("plain")));
    QCOMPARE(plain->ctm().e, -99.9);

    // Without an origin nothing moves and nothing is modified.
    CSVGDocument unshifted;
    ZorbixTest::loadSvg(unshifted,
                        QStringLiteral("<svg originx=\"0\"><rect id=\"r\" "
                                       "width=\"1\" height=\"1\"/></svg>"));
    QVERIFY(unshifted.getElementById(QStringLiteral("r"))
                ->getAttribute(QStringLiteral("transform"))
                .isEmpty());
    QVERIFY(!unshifted.isModified());
}

// An empty path is turned down before anything is touched: content, grid setting and file path
// keep their values. A path that can't be read behaves differently, as the next test shows.
void tst_SvgDocumentLoad::loadFileRefusesEmptyPath()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg><g id=\"kept\"/></svg>"));
    doc.setShowGrid(false);
    doc.setFilePath(QStringLiteral("/before"));
    QVERIFY(!doc.loadFile(QString()));
    QVERIFY(doc.getElementById(QStringLiteral("kept")));
    QVERIFY(!doc.isShowGrid());
    QCOMPARE(doc.getFilePath(), QStringLiteral("/before"));
}

void tst_SvgDocumentLoad::loadFileUnreadable()
{
    QTemporaryDir dir;
    // A missing file and a directory both fail to read as files, and in both cases the g loaded
    // before is gone afterwards.
    for (const QString &path : { dir.filePath(QStringLiteral("missing.svg")), dir.path() }) {
        CSVGDocument doc;
        doc.setCanvasSize(QSize(300, 200));
        ZorbixTest::loadSvg(doc, QStringLiteral("<svg width=\"300\" height=\"200\"><g/></svg>"));
        QVERIFY(!doc.loadFile(path));
        // A cleared document with a fresh root sized to the canvas.
        QCOMPARE(ZorbixTest::dumpTree(&doc),
                 lines({ "document",
                         "  svg height=\"1520mm\" viewBox=\"0 0 300 200\" width=\"15000mm\"" }));
        QCOMPARE(doc.getRootElement(), doc.child(0));
    }
}

void tst_SvgDocumentLoad::loadFileReadsUtf8UpToNul()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.svg"));
    // Mixes the line ends: a pair after the svg tag, then a lone carriage return and another pair
    // inside desc. The last two come out as one line feed each.
    QByteArray bytes("\xEF\xBB\xBF<svg width=\"210mm\" height=\"297mm\">\r\n"
                     "<desc>\xe6\xbc\xa2 &amp;\r\xc3\xa9\r\n</desc></svg>");
    // The zero byte is appended as a char, since a literal passed as text would end there. The g
    // behind it must not appear in the tree.
    bytes.append('\0').append("<g/>");
    QVERIFY(writeFile(path, bytes));
    CSVGDocument doc;
    // The flags are set opposite to what a load leaves, so the checks at the end show that
    // loadFile() resets them.
    doc.setShowGrid(false);
    doc.setShowRule(false);
    doc.setBackgroundRefresh(false);
    doc.setMarkerRefresh(false);
    QVERIFY(doc.loadFile(path));
    QCOMPARE(ZorbixTest::dumpTree(doc.getRootElement()),
             lines({ "svg height=\"297mm\" width=\"210mm\"",
                     QString::fromUtf8("  desc \"\xe6\xbc\xa2 &\\n\xc3\xa9\\n\"") }));
    // A carriage return, alone or before a line feed, is one line end, as
    // XML reads it; the mark at the start is no text.
    QCOMPARE(doc.childCount(), 1);
    QVERIFY(doc.text().isEmpty());
    QCOMPARE(doc.canvasSize(), QSize(210, 297));
    // The path kept is the folder of the file, not the file itself.
    QCOMPARE(doc.getFilePath(), dir.path());
    QVERIFY(doc.isShowGrid());
    QVERIFY(doc.isShowRule());
    QVERIFY(doc.needsBackgroundRefresh());
    QVERIFY(doc.needsMarkerRefresh());
    QVERIFY(!doc.isModified());
}

void tst_SvgDocumentLoad::appendIntoEmptyDrawingLoads()
{
    // A drawing without shapes, or of no extent (a horizontal line), has an
    // empty content rectangle: the data replaces it as a load would.
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg><desc id=\"old\">x</desc></svg>"));
    // A height of 0 makes the rectangle empty even though the line is 100 long.
    QVERIFY(addFixedShape(doc, CSVGRect(0, 20, 100, 0)));
    doc.setShowGrid(false);
    QByteArray data("<svg width=\"50\" height=\"40\"><g id=\"new\"/></svg>");
    data.append('\0').append("<rect id=\"afterNul\"/>");
    QVERIFY(doc.appendSvgData(data));
    QCOMPARE(doc.getElementById(QStringLiteral("old")), nullptr);
    QVERIFY(doc.getElementById(QStringLiteral("new")));
    QCOMPARE(doc.getElementById(QStringLiteral("afterNul")), nullptr);
    // Taken from the data, as a load does; when there is a drawing to append to, the canvas stays
    // as it was, which the next test checks.
    QCOMPARE(doc.canvasSize(), QSize(50, 40));
    QVERIFY(doc.isShowGrid());
}

void tst_SvgDocumentLoad::appendBelowTheDrawingWithFreshIds()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg><linearGradient id=\"g\"/></svg>"));
    CSVGElement *gradient = doc.getElementById(QStringLiteral("g"));
    QVERIFY(addFixedShape(doc, CSVGRect(0, 0, 100, 50)));
    doc.setModified(false);
    // A copy taken before the append, so the fresh id can be checked against the ids of that
    // moment.
    const CSVGDocument::IdSet usedBefore = doc.usedIds();

    QVERIFY(doc.appendSvgData(QByteArray("<svg width=\"5\" height=\"5\"><linearGradient id=\"g\"/>"
                                         "<use xlink:href=\"#g\" fill=\"url(#g)\"/>"
                                         "<desc>x</desc></svg>")));
    CSVGElement *root = doc.getRootElement();
    // The gradient and the rect were there; the added linearGradient, use and desc join them
    // directly. The svg around the data isn't inserted.
    QCOMPARE(root->childCount(), 5);
    QCOMPARE(root->child(0), gradient);
    QCOMPARE(root->child(1)->tagName(), QStringLiteral("rect"));
    CSVGElement *added = root->child(2);
    CSVGElement *use = root->child(3);
    // The existing gradient keeps its id; the added one got a fresh id that
    // was not in use here, and the references follow it.
    QCOMPARE(doc.getElementById(QStringLiteral("g")), gradient);
    QVERIFY(added->id() != QStringLiteral("g"));
    QVERIFY(!usedBefore.count(added->id()));
    QCOMPARE(doc.getElementById(added->id()), added);
    // References are rewritten in both forms, the bare #id of a link and the url(#id) of a paint;
    // left alone, they would point at the old gradient.
    QCOMPARE(use->getAttribute(QStringLiteral("xlink:href")), QLatin1Char('#') + added->id());
    QCOMPARE(use->getAttribute(QStringLiteral("fill")),
             QStringLiteral("url(#%1)").arg(added->id()));
    QCOMPARE(root->child(4)->text(), QStringLiteral("x"));
    // The canvas is this document's, whatever the data said.
    QVERIFY(doc.canvasSize() != QSize(5, 5));
    QVERIFY(doc.isModified());
}

void tst_SvgDocumentLoad::appendMovesShapesBelow()
{
    if (!shapesExist())
        QSKIP("Needs the factory to make rect elements");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg/>"));
    QVERIFY(addFixedShape(doc, CSVGRect(0, 0, 100, 50)));
    doc.appendSvgData(QByteArray("<svg><rect id=\"sq\" x=\"0\" y=\"0\" width=\"10\" "
                                 "height=\"10\"/></svg>"));
    CSVGElementShape *square = CSVGElementShape::fromElement(doc.getRootElement()->child(1));
    QVERIFY(square);
    // The drawing ends at 50 and the square lands at 60, so a gap of 10 is left between them.
    QCOMPARE(square->bounds().toQRectF(), QRectF(0, 60, 10, 10));
}

void tst_SvgDocumentLoad::appendPlacesByTheNewTop()
{
    if (!shapesExist())
        QSKIP("Needs the factory to make rect elements");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg/>"));
    QVERIFY(addFixedShape(doc, CSVGRect(0, 0, 100, 50)));
    // Content above its origin still lands below the drawing, not inside it.
    doc.appendSvgData(QByteArray("<svg><rect id=\"sq\" x=\"5\" y=\"-30\" width=\"10\" "
                                 "height=\"10\"/></svg>"));
    CSVGElementShape *square = CSVGElementShape::fromElement(doc.getRootElement()->child(1));
    QVERIFY(square);
    // The move depends on where the content itself begins: from (5,-30) to (0,60) is -5 across and
    // +90 down. A fixed shift of 60 would put the square at 30, inside the drawing.
    QCOMPARE(square->bounds().toQRectF(), QRectF(0, 60, 10, 10));
}

void tst_SvgDocumentLoad::loadFileDecodesUtf16_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("little endian") << true;
    QTest::newRow("big endian") << false;
}

void tst_SvgDocumentLoad::loadFileDecodesUtf16()
{
    QFETCH(bool, littleEndian);
    const QString text
        = QString::fromUtf8("<svg>\r\n<desc id=\"d\">\xe6\xbc\xa2 \xc3\xa9\r</desc></svg>");
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    // Splits each UTF-16 unit into two bytes in the order of the row. The character U+6F22 becomes
    // 22 6F in little endian and 6F 22 in big endian.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.svg"));
    QVERIFY(writeFile(path, bytes));
    CSVGDocument doc;
    QVERIFY(doc.loadFile(path));
    CSVGElement *desc = doc.getElementById(QStringLiteral("d"));
    QVERIFY(desc);
    // The carriage return before the closing tag has become a line feed, so line ends are made
    // uniform in wide text too.
    QCOMPARE(desc->text(), QString::fromUtf8("\xe6\xbc\xa2 \xc3\xa9\n"));

    // Appended data is decoded the same way.
    CSVGDocument appended;
    appended.appendSvgData(bytes);
    QVERIFY(appended.getElementById(QStringLiteral("d")));
}

void tst_SvgDocumentLoad::loadFileReadsCarriageReturnLineEnds()
{
    // Line ends of carriage returns alone: white space between attributes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mac.svg"));
    QVERIFY(writeFile(path, "<svg>\r<rect\rid=\"r\"\rwidth=\"10\"\rheight=\"5\"/>\r</svg>\r"));
    CSVGDocument doc;
    QVERIFY(doc.loadFile(path));
    CSVGElement *rect = doc.getElementById(QStringLiteral("r"));
    QVERIFY(rect);
    QCOMPARE(rect->tagName(), QStringLiteral("rect"));
    QCOMPARE(rect->getAttribute(QStringLiteral("width")), QStringLiteral("10"));
    // Were a carriage return taken as part of a name, tag and attributes would run together and
    // the shape would have no size.
    QCOMPARE(CSVGElementShape::fromElement(rect)->bounds().toQRectF(), QRectF(0, 0, 10, 5));
}

void tst_SvgDocumentLoad::loadFileHonoursTheDeclaredEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The bytes FC, DF and E9 are single letters in ISO-8859-1 but don't form valid UTF-8 here, so
    // the text comes out right only if the declaration is followed.
    QTest::newRow("ISO-8859-1") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><svg><desc id=\"d\">"
        "Gr\xfc\xdf \xe9t\xe9</desc></svg>")
                                << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xc3\xa9t\xc3\xa9");
    // Checks that the declaration is also understood with single quotes and with a line end behind
    // it.
    QTest::newRow("windows-1251, single quotes")
        << QByteArray("<?xml version='1.0' encoding='windows-1251'?>\r\n<svg><desc id=\"d\">"
                      "\xcf\xf0\xe8\xe2\xe5\xf2</desc></svg>")
        << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
    QTest::newRow("UTF-8 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg><desc id=\"d\">"
                      "\xc3\xa9</desc></svg>")
        << QString::fromUtf8("\xc3\xa9");
    // An unknown name isn't an error in itself: the bytes are valid UTF-8, so they are read as
    // that. The refusal rows put the same name over bytes that aren't.
    QTest::newRow("unknown name over UTF-8")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><svg><desc id=\"d\">"
                      "\xc3\xa9</desc></svg>")
        << QString::fromUtf8("\xc3\xa9");
}

void tst_SvgDocumentLoad::loadFileHonoursTheDeclaredEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("declared.svg"));
    QVERIFY(writeFile(path, bytes));
    CSVGDocument doc;
    QVERIFY(doc.loadFile(path));
    QVERIFY(doc.loadError().isEmpty());
    CSVGElement *desc = doc.getElementById(QStringLiteral("d"));
    QVERIFY(desc);
    QCOMPARE(desc->text(), text);

    // Saved, the letters stay (written as UTF-8) and read back the same.
    QString saved;
    // What is written no longer depends on the encoding first declared, so the letters must come
    // through loadFromUtf8() unchanged.
    SvgWriter::exportSvgDocument(doc, saved, CSVGRect(), 0, 0.0, -1, -1, false);
    CSVGDocument again;
    QVERIFY(again.loadFromUtf8(saved.toUtf8(), false));
    QCOMPARE(again.getElementById(QStringLiteral("d"))->text(), text);

    CSVGDocument appended;
    QVERIFY(appended.appendSvgData(bytes));
    QCOMPARE(appended.getElementById(QStringLiteral("d"))->text(), text);
}

void tst_SvgDocumentLoad::loadFileRefusesUnreadableEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QString svg = QStringLiteral("<svg><rect width=\"10\" height=\"10\"/></svg>");
    // Puts each letter into one byte of a unit of zeros, at the front for little endian and at the
    // end for big endian: the letter s in two bytes is 73 00 or 00 73. This works because the text
    // is plain ASCII.
    const auto wide = [&svg](int unitSize, bool little) {
        QByteArray out;
        for (const QChar c : svg) {
            QByteArray unit(unitSize, '\0');
            unit[little ? 0 : unitSize - 1] = char(c.unicode());
            out += unit;
        }
        return out;
    };
    QTest::newRow("UTF-16 LE without mark") << wide(2, true);
    QTest::newRow("UTF-16 BE without mark") << wide(2, false);
    // The length is given because the mark holds zero bytes. Its first two bytes equal the UTF-16
    // little endian mark, so a look at those alone would take this for UTF-16.
    QTest::newRow("UTF-32 LE with mark") << QByteArray("\xFF\xFE\0\0", 4) + wide(4, true);
    QTest::newRow("UTF-32 BE with mark") << QByteArray("\0\0\xFE\xFF", 4) + wide(4, false);
    QTest::newRow("UTF-32 without mark") << wide(4, true);
    // E9 followed by FF is not valid UTF-8, so reading the bytes as UTF-8, which saves the unknown
    // name in the test before, isn't possible here.
    QTest::newRow("unknown encoding over other bytes")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><svg>\xe9\xff</svg>");
}

void tst_SvgDocumentLoad::loadFileRefusesUnreadableEncodings()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.svg"));
    QVERIFY(writeFile(path, bytes));
    CSVGDocument doc;
    QVERIFY(!doc.loadFile(path));
    QVERIFY(!doc.loadError().isEmpty());
    // Nothing but a fresh root: no drawing pretends to be the file.
    QCOMPARE(doc.childCount(), 1);
    QCOMPARE(doc.getRootElement()->childCount(), 0);

    // A refused append differs from a refused load: the drawing and its g stay, and the failure
    // shows in the return value and the error text.
    CSVGDocument appended;
    ZorbixTest::loadSvg(appended, QStringLiteral("<svg><g id=\"kept\"/></svg>"));
    QVERIFY(!appended.appendSvgData(bytes));
    QVERIFY(!appended.loadError().isEmpty());
    QCOMPARE(appended.getRootElement()->childCount(), 1);
}

void tst_SvgDocumentLoad::loadFileRefusesWhatHoldsNoDrawing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pieces"); // -1: refused
    QByteArray junk("\x89PNG\r\n\x1a\n");
    // The numbers 37 and 256 share no factor, so the sequence runs through all 256 byte values
    // before it repeats, zero among them.
    for (int i = 0; i < 600; ++i)
        junk.append(char((i * 37) % 256));
    QTest::newRow("junk bytes") << junk << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("words") << QByteArray("a shopping list\n") << -1;
    // Parsed, this would give a comment node but no element, which isn't enough for a drawing.
    QTest::newRow("a declaration alone") << QByteArray("<?xml version=\"1.0\"?>\n") << -1;
    // An svg with nothing in it is still a drawing, so 0 pieces is a success and must be told
    // apart from the refusal.
    QTest::newRow("an empty drawing") << QByteArray("<svg/>") << 0;
    // The pieces are the children of the root made for the fragment, g and rect. The path inside g
    // doesn't add to the count.
    QTest::newRow("a fragment of elements")
        << QByteArray("<g><path d=\"M0 0 L1 1\"/></g><rect width=\"1\"/>") << 2;
}

// Bytes the reader would turn into an empty drawing are no design: opened,
// the operator is told; reloaded, the design shown stays (the canvas).
void tst_SvgDocumentLoad::loadFileRefusesWhatHoldsNoDrawing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pieces);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.svg"));
    QVERIFY(writeFile(path, bytes));
    QByteArray utf8;
    QString error;
    // The static readFile() decodes and refuses without a document, so a caller can look at a file
    // before giving up the design it shows.
    const CSVGDocument::FileRead read = CSVGDocument::readFile(path, utf8, error);
    QCOMPARE(read, pieces < 0 ? CSVGDocument::FileRead::Refused : CSVGDocument::FileRead::Read);
    QCOMPARE(error.isEmpty(), pieces >= 0);
    CSVGDocument doc;
    QCOMPARE(doc.loadFile(path), pieces >= 0);
    QCOMPARE(doc.loadError(), error);
    // A refused file leaves a root without children, so -1 is compared as 0.
    QCOMPARE(doc.getRootElement()->childCount(), std::max(pieces, 0));
    // A file that is gone gets its own result, apart from one that was read and refused.
    QCOMPARE(CSVGDocument::readFile(dir.filePath(QStringLiteral("gone.svg")), utf8, error),
             CSVGDocument::FileRead::Missing);
}

void tst_SvgDocumentLoad::createRootSizedToCanvas()
{
    CSVGDocument doc;
    doc.clear();
    doc.setCanvasSize(QSize(123, 45));
    // Lowered first, so that the last check speaks for createRoot() alone.
    doc.setModified(false);
    doc.createRoot();
    CSVGElement *root = doc.getRootElement();
    QVERIFY(root);
    QCOMPARE(doc.child(0), root);
    QCOMPARE(root->getAttribute(QStringLiteral("viewBox")), QStringLiteral("0 0 123 45"));
    QCOMPARE(doc.getElementById(root->id()), root);
    QVERIFY(!doc.isModified());
}

void tst_SvgDocumentLoad::prepareNamespaces()
{
    CSVGDocument doc;
    // The prefixes cover different cases: foo is declared already, sodipodi and inkscape have
    // addresses of their own, zz and a are unknown, xml is reserved, and rdf stands outside the
    // root.
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg xmlns:foo=\"urn:mine\">"
                                       "<sodipodi:namedview inkscape:zoom=\"1\"/>"
                                       "<text xml:space=\"preserve\" foo:a=\"1\" zz:b=\"2\"/>"
                                       "<a:audio/><g :odd=\"1\"/></svg>"
                                       "<outside rdf:about=\"\"/>"));
    doc.setModified(false);
    doc.prepareNamespaces();
    CSVGElement *root = doc.getRootElement();
    const auto attribute
        = [root](const char *name) { return root->getAttribute(QString::fromLatin1(name)); };
    QCOMPARE(attribute("xmlns"), QStringLiteral("http://www.w3.org/2000/svg"));
    QCOMPARE(attribute("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));
    QCOMPARE(attribute("version"), QStringLiteral("1.1"));
    QCOMPARE(attribute("xmlns:sodipodi"),
             QStringLiteral("http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"));
    QCOMPARE(attribute("xmlns:inkscape"),
             QStringLiteral("http://www.inkscape.org/namespaces/inkscape"));
    // Declared ones stay; unknown ones share one address; xml and xmlns add nothing.
    QCOMPARE(attribute("xmlns:foo"), QStringLiteral("urn:mine"));
    QVERIFY(!attribute("xmlns:zz").isEmpty());
    QCOMPARE(attribute("xmlns:a"), attribute("xmlns:zz"));
    QVERIFY(attribute("xmlns:xml").isEmpty());
    QVERIFY(attribute("xmlns:xmlns").isEmpty());
    // Only names inside the root count; a leading colon is no prefix.
    QVERIFY(attribute("xmlns:rdf").isEmpty());
    QVERIFY(attribute("xmlns:").isEmpty());
    QVERIFY(doc.isModified());

    // Running it again changes nothing.
    const QString once = ZorbixTest::dumpTree(root);
    // The declarations added by the first run carry the prefix xmlns themselves; a second run must
    // not take that for one more prefix to declare.
    doc.prepareNamespaces();
    QCOMPARE(ZorbixTest::dumpTree(root), once);
}

void tst_SvgDocumentLoad::prepareNamespacesWithoutRoot()
{
    CSVGDocument doc;
    doc.clear();
    // Without a root there is no element to carry declarations, so the call must do nothing and
    // leave the document unmodified.
    doc.prepareNamespaces();
    QCOMPARE(doc.childCount(), 0);
    QVERIFY(!doc.isModified());
}

void tst_SvgDocumentLoad::collectReferencedIds()
{
    CSVGDocument doc;
    // Collecting replaces the old set; an id that nothing refers to must not survive in it.
    doc.setReferencedIds({ QStringLiteral("stale") });
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><defs><path id=\"p1\"/></defs>"
                                       "<use xlink:href=\"#p1\"/>"
                                       "<g><image xlink:href=\"pic.png\"/></g>"
                                       "<use xlink:href=\"url(#p2)\"/><use xlink:href=\"#\"/>"
                                       "<style>.a{fill:url(#fromSheet)}"
                                       ".b{stroke:url(#notFill)}</style>"
                                       "</svg><use xlink:href=\"#outside\"/>"));
    doc.collectReferencedIds();
    // The forms #p1 and url(#p2) lose their wrapping, while pic.png has none and is kept whole. A
    // bare # names nothing, the stroke rule of the sheet isn't counted, and #outside stands beside
    // the root.
    QCOMPARE(doc.referencedIds(),
             CSVGNameSet({ QStringLiteral("fromSheet"), QStringLiteral("p1"), QStringLiteral("p2"),
                           QStringLiteral("pic.png") }));
    QVERIFY(doc.isReferenced(QStringLiteral("p1")));
    QVERIFY(!doc.isReferenced(QStringLiteral("stale")));

    doc.clear();
    // With no root the set is emptied rather than left as it was.
    doc.collectReferencedIds();
    QVERIFY(doc.referencedIds().empty());
}

void tst_SvgDocumentLoad::collectReferencedIdsOfShapePaint()
{
    if (!shapesExist())
        QSKIP("Paint references are read from the computed style of shapes, not made yet");
    CSVGDocument doc;
    // A style entry, a stroke attribute and a nested shape each give an id. The word url without
    // brackets and the colour red name nothing.
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><rect style=\"fill:url(#g1)\" stroke=\"url(#g2)\"/>"
                                       "<g><circle r=\"1\" fill=\"url(#g3)\" stroke=\"red\"/></g>"
                                       "<rect fill=\"url\"/></svg>"));
    doc.collectReferencedIds();
    QCOMPARE(doc.referencedIds(),
             CSVGNameSet({ QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3") }));
}

namespace {

// The definitions and rules a copy of these pieces carries with it.
QString definitionsCopiedWith(CSVGDocument &doc, const QStringList &ids)
{
    // Selected elements add up, so what an earlier call selected must be dropped first.
    doc.clearSelection();
    for (const QString &id : ids)
        doc.selectElement(doc.getElementById(id), Qt::green);
    return doc.copyPaste().selectionCopy().definitions;
}

} // namespace

void tst_SvgDocumentLoad::copyCarriesWhatItRefersTo()
{
    CSVGDocument doc;
    // The desc has the id red to set a trap: if the fill of r2 were looked up as an id, the colour
    // would drag that element into the copy.
    ZorbixTest::loadSvg(
        doc,
        QStringLiteral("<svg><defs><linearGradient id=\"g1\"><stop offset=\"0\"/>"
                       "</linearGradient><desc id=\"red\">not a paint server</desc></defs>"
                       "<rect id=\"r1\" fill=\"url(#g1)\"/><rect id=\"r2\" fill=\"red\"/>"
                       "<rect id=\"r3\" fill=\"url(#missing)\"/></svg>"));

    QString expected;
    // The expected text comes from the elements' own writer, so the test is about which
    // definitions are copied, not how they are spelled.
    doc.getElementById(QStringLiteral("g1"))->writeXml(expected, 0, CSVGRect());
    QCOMPARE(definitionsCopiedWith(doc, { QStringLiteral("r1") }), expected);

    // Colours name no definition; unknown ids write nothing.
    QVERIFY(definitionsCopiedWith(doc, { QStringLiteral("r2"), QStringLiteral("r3") }).isEmpty());
}

void tst_SvgDocumentLoad::copyCarriesClassRulesAndTheirDefinitions()
{
    CSVGDocument doc;
    // The ids g1 and g10 share a beginning, so a search of the written text for g1 without its
    // closing quote would find g10 and leave g1 out.
    ZorbixTest::loadSvg(
        doc,
        QStringLiteral("<svg><defs><linearGradient id=\"g1\"/><linearGradient id=\"g10\"/>"
                       "</defs><style>.a{fill:url(#g1)} .b{fill:url(#g10)}</style>"
                       "<rect id=\"r1\" class=\"a\" fill=\"url(#g10)\"/>"
                       "<rect id=\"r4\" class=\"a\" fill=\"url(#g1)\"/>"
                       "<rect id=\"r2\" class=\"none\"/></svg>"));
    QString gradient1;
    doc.getElementById(QStringLiteral("g1"))->writeXml(gradient1, 0, CSVGRect());
    QString gradient10;
    doc.getElementById(QStringLiteral("g10"))->writeXml(gradient10, 0, CSVGRect());

    // The rule in a sheet first, then the fill's definition, then what the
    // rule refers to (g1 is not taken for written because g10 is).
    QCOMPARE(definitionsCopiedWith(doc, { QStringLiteral("r1") }),
             "<style type=\"text/css\">\n.a{fill:url(#g1)}\n</style>\n" + gradient10 + gradient1);

    // A definition already written is not written again, for a rule or an
    // attribute of a later piece; nor is a rule.
    const QString both = definitionsCopiedWith(doc, { QStringLiteral("r1"), QStringLiteral("r4") });
    // The closing quote in the search text keeps g10 from being counted.
    QCOMPARE(both.count(QStringLiteral("<linearGradient id=\"g1\"")), 1);
    QCOMPARE(both.count(QStringLiteral(".a{")), 1);

    // No rule matches the class none and the piece has no paint, so the copy carries nothing
    // along.
    QVERIFY(definitionsCopiedWith(doc, { QStringLiteral("r2") }).isEmpty());
}

ZORBIX_TEST_MAIN(tst_SvgDocumentLoad)
#include "tst_svgdocumentload.moc"
