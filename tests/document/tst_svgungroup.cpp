/*
 * Exercises dissolving groups in an SVG document, by ungrouping the selection and as part of
 * loading. The tests build a small document from inline SVG, select elements or pass a load flag,
 * then compare a text dump of the tree, the selection and the undo stack with what is expected.
 * Undo and redo run on the same document, so element pointers taken earlier are used again
 * afterwards. The load tests also depend on the stored application settings, which are reset
 * before a test runs.
 */
#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "support/svgload.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The closing line break matches the dump, which ends its last line with one too: a list holding "
// g" and "    title" becomes "  g\n    title\n".
QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Asks the document's own factory for a rect, so the answer follows what createElement can make; a
// null result counts as no.
bool shapesExist()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElement> rect = doc.createElement(QStringLiteral("rect"));
    return rect && rect->isShape();
}

CSVGElement *byId(CSVGDocument &doc, const char *id)
{
    return doc.getElementById(QString::fromLatin1(id));
}

} // namespace

class tst_SvgUngroup : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void withoutGroupDoesNothing();
    void movesChildrenIntoTheParent();
    void dissolvesEverySelectedGroup();
    void mergeGroupStyleFillsGapsOnly();
    void shapesTakeMatrixPaintAndSelection();
    // Qt Test pairs this with the slot of the same name without "_data" and runs that once per
    // row, so both must be renamed together.
    void loadDissolvesASingleGroup_data();
    void loadDissolvesASingleGroup();
    void loadFileReadsTheSetting();
};

void tst_SvgUngroup::init()
{
    // Qt Test calls init() ahead of each test function and data row. Without the reset, the
    // "general/ungroup" value written by loadFileReadsTheSetting could change how other tests
    // load.
    ZorbixTest::resetSettings();
}

void tst_SvgUngroup::withoutGroupDoesNothing()
{
    CSVGDocument doc;
    // The group is there but stays unselected; only the desc is selected, so nothing qualifies for
    // ungrouping.
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg><g id=\"g\"/><desc id=\"d\"/></svg>"));
    doc.selectElement(byId(doc, "d"), Qt::green);
    doc.ungroupSelection();
    // A call that changes nothing must not leave an empty step on the undo stack.
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
    QCOMPARE(doc.getSelection(), QList<CSVGElement *>({ byId(doc, "d") }));
    QCOMPARE(doc.getRootElement()->childCount(), 2);

    // Second case: an empty selection, with the same outcome.
    doc.clearSelection();
    doc.ungroupSelection();
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
}

void tst_SvgUngroup::movesChildrenIntoTheParent()
{
    CSVGDocument doc;
    // The desc elements on either side make the position visible: children appended at the end of
    // the parent would follow "after" instead of standing between the two.
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><desc id=\"before\"/>"
                                       "<g id=\"g\" transform=\"translate(10,0)\" fill=\"red\">"
                                       "<title id=\"a\"/><metadata id=\"b\"/></g>"
                                       "<desc id=\"after\"/></svg>"));
    // Taken with ids, so the comparison after undo also notices an element that came back under
    // another id.
    const QString loaded = ZorbixTest::dumpTree(doc.getRootElement(), ZorbixTest::DumpWithIds);
    CSVGElement *group = byId(doc, "g");
    // Loading may have left the flag set; clearing it makes the later isModified() check speak for
    // the ungrouping alone.
    doc.setModified(false);
    QSignalSpy changed(&doc, &CSVGElement::changed);
    doc.selectElement(group, Qt::green);
    doc.ungroupSelection();

    // The children stand where the group stood, in their order; what is not a
    // shape is neither restyled, moved by the matrix nor selected.
    QCOMPARE(ZorbixTest::dumpTree(doc.getRootElement()).section(QLatin1Char('\n'), 1),
             lines({ "  desc", "  title", "  metadata", "  desc" }));
    QCOMPARE(doc.getRootElement()->child(1), byId(doc, "a"));
    // The group is out of the tree but is still read here, so it has to outlive its removal; the
    // undo below puts it back.
    QVERIFY(!group->parent());
    QVERIFY(doc.getSelection().isEmpty());
    // Moving the children and removing the group form one composite step, so a single undo()
    // restores the whole tree.
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    QCOMPARE(doc.undoStack().action(0)->kind(), qint32(CActionBase::CompositeKind));
    QVERIFY(doc.isModified());
    QVERIFY(doc.isContentChanged());
    QVERIFY(changed.count() >= 1);

    doc.undoStack().undo();
    QCOMPARE(ZorbixTest::dumpTree(doc.getRootElement(), ZorbixTest::DumpWithIds), loaded);
    doc.undoStack().redo();
    QCOMPARE(ZorbixTest::dumpTree(doc.getRootElement()).section(QLatin1Char('\n'), 1),
             lines({ "  desc", "  title", "  metadata", "  desc" }));
}

void tst_SvgUngroup::dissolvesEverySelectedGroup()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><g id=\"g1\"><desc id=\"a\"/></g>"
                                       "<desc id=\"plain\"/>"
                                       "<g id=\"g2\"><g id=\"inner\"><title/></g></g></svg>"));
    // A plain element is selected between the two groups. It must be passed over without stopping
    // the work on g2.
    doc.selectElement(byId(doc, "g1"), Qt::green);
    doc.selectElement(byId(doc, "plain"), Qt::green);
    doc.selectElement(byId(doc, "g2"), Qt::green);
    doc.ungroupSelection();
    // One level only: the inner group stays a group, and as a shape it takes
    // the dissolved group's matrix.
    QCOMPARE(ZorbixTest::dumpTree(doc.getRootElement()).section(QLatin1Char('\n'), 1),
             lines({ "  desc", "  desc", "  g transform=\"matrix(1,0,0,1,0,0)\"", "    title" }));
    // Child 0 is "a" out of g1, child 1 is "plain", and child 2 is what g2 held.
    QCOMPARE(doc.getRootElement()->child(2), byId(doc, "inner"));
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    // The shape children come out selected; "desc" is no shape.
    QCOMPARE(doc.getSelection(), QList<CSVGElement *> { byId(doc, "inner") });
}

void tst_SvgUngroup::mergeGroupStyleFillsGapsOnly()
{
    CSVGDocument doc;
    // One attribute per case: fill is set on both, stroke-opacity and opacity on the group alone,
    // and stroke is present on the group but empty.
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><g id=\"g\" fill=\"red\" stroke-opacity=\"0.5\" "
                                       "opacity=\"0.7\" stroke=\"\"><desc id=\"c\" "
                                       "fill=\"blue\"/></g></svg>"));
    CSVGElement *group = byId(doc, "g");
    CSVGElement *child = byId(doc, "c");
    // The composite is never pushed on the document's undo stack, so the test can count its parts
    // and undo it directly.
    CActionComposite composite(&doc);
    doc.mergeGroupStyle(&composite, group, child);
    QCOMPARE(child->getAttribute(QStringLiteral("fill")), QStringLiteral("blue"));
    QCOMPARE(child->getAttribute(QStringLiteral("stroke-opacity")), QStringLiteral("0.5"));
    QCOMPARE(child->getAttribute(QStringLiteral("opacity")), QStringLiteral("0.7"));
    QVERIFY(child->getAttribute(QStringLiteral("stroke")).isEmpty());
    // Two parts, for stroke-opacity and opacity. The child's own fill and the group's empty stroke
    // record nothing.
    QCOMPARE(composite.count(), 2);
    QCOMPARE(composite.child(0)->kind(), qint32(CActionBase::AttrKind));

    composite.undo();
    QVERIFY(child->getAttribute(QStringLiteral("stroke-opacity")).isEmpty());
    QVERIFY(child->getAttribute(QStringLiteral("opacity")).isEmpty());
    QCOMPARE(child->getAttribute(QStringLiteral("fill")), QStringLiteral("blue"));

    // A null in any of the three places makes the call a no-op, so the count stays at 2.
    doc.mergeGroupStyle(nullptr, group, child);
    doc.mergeGroupStyle(&composite, nullptr, child);
    doc.mergeGroupStyle(&composite, group, nullptr);
    QCOMPARE(composite.count(), 2);
}

void tst_SvgUngroup::shapesTakeMatrixPaintAndSelection()
{
    // QSKIP returns from the test function, so the checks below run only when the factory makes
    // shapes.
    if (!shapesExist())
        QSKIP("Shape children take the group's matrix and paint; the factory makes no shapes yet");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><g id=\"g\" transform=\"translate(10,0)\" "
                                       "fill=\"#FF0000\"><circle id=\"p\" r=\"1\" "
                                       "transform=\"translate(0,5)\"/>"
                                       "<rect id=\"r\" width=\"1\" height=\"1\" "
                                       "fill=\"#0000FF\"/></g></svg>"));
    doc.selectElement(byId(doc, "g"), Qt::green);
    doc.ungroupSelection();
    CSVGElement *path = byId(doc, "p");
    CSVGElement *rect = byId(doc, "r");
    // The group's matrix is combined with the child's own: translate(10,0) and translate(0,5) give
    // the offsets 10 and 5 in the last two places.
    QCOMPARE(path->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(1,0,0,1,10,5)"));
    QCOMPARE(path->getAttribute(QStringLiteral("fill")), QStringLiteral("#FF0000"));
    QCOMPARE(rect->getAttribute(QStringLiteral("fill")), QStringLiteral("#0000FF"));
    // Size and membership are checked separately, which leaves the order of the selection open.
    QCOMPARE(doc.getSelection().size(), 2);
    QVERIFY(doc.getSelection().contains(path));
    QVERIFY(doc.getSelection().contains(rect));

    doc.undoStack().undo();
    // The same child object moves back, so the old pointer stays usable. The fill it took from the
    // group is gone again, as it had none of its own.
    QVERIFY(path->getAttribute(QStringLiteral("fill")).isEmpty());
    QCOMPARE(path->parent(), byId(doc, "g"));
}

void tst_SvgUngroup::loadDissolvesASingleGroup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("children");

    QTest::newRow("one group") << "<svg><desc/><g><title/><metadata/></g></svg>"
                               << lines({ "  desc", "  title", "  metadata" });
    // With two groups under the root neither is dissolved, so the tree stays as written.
    QTest::newRow("two groups stay") << "<svg><g><title/></g><g><metadata/></g></svg>"
                                     << lines({ "  g", "    title", "  g", "    metadata" });
    // Only the outer group goes. The inner one takes its matrix, which is the identity because the
    // outer group has no transform.
    QTest::newRow("nested group counts as one")
        << "<svg><g><g><title/></g></g></svg>"
        << lines({ "  g transform=\"matrix(1,0,0,1,0,0)\"", "    title" });
}

void tst_SvgUngroup::loadDissolvesASingleGroup()
{
    QFETCH(QString, text);
    QFETCH(QString, children);
    CSVGDocument doc;
    QVERIFY(doc.loadFromText(text, true));
    QCOMPARE(ZorbixTest::dumpTree(doc.getRootElement()).section(QLatin1Char('\n'), 1), children);
    // Ungrouping by hand selects the shapes that come out; after a load the selection must be
    // empty, even in the nested row where a group comes out.
    QVERIFY(doc.getSelection().isEmpty());

    // The same text with the flag off must load without leaving an undo step.
    CSVGDocument plain;
    plain.loadFromText(text, false);
    QCOMPARE(plain.undoStack().count(), std::size_t(0));
}

void tst_SvgUngroup::loadFileReadsTheSetting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one-group.svg"));
    {
        // The inner scope destroys the QFile, which flushes and closes it before loadFile opens
        // the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg><g><title/></g></svg>");
    }
    CSVGDocument doc;
    // After the reset in init() the setting is absent, and the group is kept.
    QVERIFY(doc.loadFile(path));
    QCOMPARE(doc.getRootElement()->child(0)->tagName(), QStringLiteral("g"));

    // The setting takes effect at the next load: the same document reads the same file again and
    // now gets the title directly under the root.
    QSettings().setValue(QStringLiteral("general/ungroup"), true);
    QVERIFY(doc.loadFile(path));
    QCOMPARE(doc.getRootElement()->child(0)->tagName(), QStringLiteral("title"));

    // Appended data into an empty drawing follows the same setting.
    CSVGDocument appended;
    QVERIFY(appended.appendSvgData(QByteArray("<svg><g><title/></g></svg>")));
    QCOMPARE(appended.getRootElement()->child(0)->tagName(), QStringLiteral("title"));
}

ZORBIX_TEST_MAIN(tst_SvgUngroup)
#include "tst_svgungroup.moc"
