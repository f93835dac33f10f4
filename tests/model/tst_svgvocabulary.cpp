#include "model/svgconfig.h"
#include "model/svgnameregistry.h"
#include "support/testenvironment.h"

class tst_SvgVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void elementTagIds_data();
    void elementTagIds();
    void elementTableIsComplete();
    void attributeIds_data();
    void attributeIds();
    void namesStoredAnywhereKeepTheirIds();
    void runtimeAttributesGetNextFreeIds();
    void concurrentRegistrationGivesOneIdPerName();
    void presentationFlags_data();
    void presentationFlags();
    void xmlSpace_data();
    void xmlSpace();
    void registryIdsDoNotWrap();
};

void tst_SvgVocabulary::elementTagIds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("element_node") << "element_node" << 0;
    QTest::newRow("[CDATA[") << "[CDATA[" << 3;
    QTest::newRow("comment_node") << "comment_node" << 7;
    QTest::newRow("DOCTYPE") << "DOCTYPE" << 9;
    QTest::newRow("a") << "a" << 12;
    QTest::newRow("circle") << "circle" << 20;
    QTest::newRow("clipPath") << "clipPath" << 21;
    QTest::newRow("foreignobject") << "foreignobject" << 59;
    QTest::newRow("g") << "g" << 60;
    QTest::newRow("image") << "image" << 64;
    QTest::newRow("linearGradient") << "linearGradient" << 66;
    QTest::newRow("path") << "path" << 72;
    QTest::newRow("polygon") << "polygon" << 74;
    QTest::newRow("polyline") << "polyline" << 75;
    QTest::newRow("radialGradient") << "radialGradient" << 76;
    QTest::newRow("style") << "style" << 81;
    QTest::newRow("svg") << "svg" << 82;
    QTest::newRow("switch") << "switch" << 83;
    QTest::newRow("symbol") << "symbol" << 84;
    QTest::newRow("text") << "text" << 85;
    QTest::newRow("tspan") << "tspan" << 89;
    QTest::newRow("use") << "use" << 90;
    QTest::newRow("a:audio") << "a:audio" << 93;
    QTest::newRow("textcontent") << "textcontent" << 94;
    QTest::newRow("tylayout") << "tylayout" << 96;
    QTest::newRow("case matters: foreignObject") << "foreignObject" << -1;
    QTest::newRow("case matters: textPath") << "textPath" << -1;
    QTest::newRow("case matters: clippath") << "clippath" << -1;
    QTest::newRow("unknown") << "blink" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_SvgVocabulary::elementTagIds()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QCOMPARE(CSVGConfig::elementTagId(name), id);
    if (id >= 0)
        QCOMPARE(CSVGConfig::elementName(id), name);
}

void tst_SvgVocabulary::elementTableIsComplete()
{
    // Every position names a distinct element, and lookups never add names.
    QSet<QString> seen;
    for (int id = 0; id < CSVGConfig::ElementNameCount; ++id) {
        const QString name = CSVGConfig::elementName(id);
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(id)));
        QVERIFY(!seen.contains(name));
        seen.insert(name);
        QCOMPARE(CSVGConfig::elementTagId(name), id);
    }
    QVERIFY(CSVGConfig::elementName(CSVGConfig::ElementNameCount).isEmpty());
    QVERIFY(CSVGConfig::elementName(-1).isEmpty());
    QCOMPARE(CSVGConfig::elementTagId(QStringLiteral("nosuchelement")), -1);
    QCOMPARE(CSVGConfig::elementTagId(QStringLiteral("nosuchelement")), -1);
}

void tst_SvgVocabulary::attributeIds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("fill") << "fill" << 0;
    QTest::newRow("style") << "style" << 15;
    QTest::newRow("stroke") << "stroke" << 16;
    QTest::newRow("stroke-width") << "stroke-width" << 23;
    QTest::newRow("class") << "class" << 27;
    QTest::newRow("clip-path") << "clip-path" << 29;
    QTest::newRow("x") << "x" << 30;
    QTest::newRow("points") << "points" << 45;
    QTest::newRow("d") << "d" << 46;
    QTest::newRow("xlink:href") << "xlink:href" << 54;
    QTest::newRow("id") << "id" << 55;
    QTest::newRow("transform") << "transform" << 63;
    QTest::newRow("viewBox") << "viewBox" << 67;
    QTest::newRow("tyvisibility") << "tyvisibility" << 68;
    QTest::newRow("clip-rule") << "clip-rule" << 69;
}

void tst_SvgVocabulary::attributeIds()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QCOMPARE(CSVGConfig::attributeId(name), id);
    QCOMPARE(CSVGConfig::attributeName(id), name);
}

void tst_SvgVocabulary::namesStoredAnywhereKeepTheirIds()
{
    // Many stored copies of a few names, asked for in turn and in pairs:
    // wherever their texts lie, and whichever of them the lookup remembers
    // together, each copy gives its own name's id.
    struct Known
    {
        QString name;
        int id;
    };
    const QVector<Known> known
        = { { QStringLiteral("fill"), 0 },      { QStringLiteral("style"), 15 },
            { QStringLiteral("stroke"), 16 },   { QStringLiteral("class"), 27 },
            { QStringLiteral("d"), 46 },        { QStringLiteral("id"), 55 },
            { QStringLiteral("transform"), 63 } };
    QVector<Known> copies;
    for (int copy = 0; copy < 64; ++copy) {
        for (const Known &name : known)
            copies.append({ QString(name.name.constData(), name.name.size()), name.id });
    }
    for (int round = 0; round < 2; ++round) {
        for (const Known &copy : copies)
            QCOMPARE(CSVGConfig::attributeId(copy.name), copy.id);
    }
    for (int i = 0; i + 2 < copies.size(); ++i) {
        for (int turn = 0; turn < 3; ++turn) {
            for (int k = i; k < i + 3; ++k)
                QCOMPARE(CSVGConfig::attributeId(copies.at(k).name), copies.at(k).id);
        }
    }
}

void tst_SvgVocabulary::runtimeAttributesGetNextFreeIds()
{
    // This test function runs before any other registers a name in this process.
    QVERIFY(CSVGConfig::attributeName(70).isEmpty());
    QVERIFY(CSVGConfig::attributeName(-1).isEmpty());
    QCOMPARE(CSVGConfig::attributeId(QStringLiteral("tear_line")), 70);
    QCOMPARE(CSVGConfig::attributeId(QStringLiteral("position_id")), 71);
    QCOMPARE(CSVGConfig::attributeId(QStringLiteral("tear_line")), 70);
    QCOMPARE(CSVGConfig::attributeName(70), QStringLiteral("tear_line"));
    QCOMPARE(CSVGConfig::attributeName(71), QStringLiteral("position_id"));
    QVERIFY(CSVGConfig::attributeName(72).isEmpty());
    // Run-time names are never style properties.
    QVERIFY(!CSVGConfig::isPresentationAttribute(70));
}

void tst_SvgVocabulary::concurrentRegistrationGivesOneIdPerName()
{
    constexpr int threadCount = 8;
    constexpr int namesPerThread = 200;
    QVector<QVector<int>> ids(threadCount);
    QVector<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.append(QThread::create([t, &ids] {
            // Every thread registers the same names, in a different order.
            for (int i = 0; i < namesPerThread; ++i) {
                const int n = (i * (t + 1)) % namesPerThread;
                ids[t].append(n);
                ids[t].append(CSVGConfig::attributeId(QStringLiteral("concurrent-%1").arg(n)));
            }
        }));
    }
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }

    QHash<int, int> idOfName;
    QSet<int> usedIds;
    for (const QVector<int> &pairs : ids) {
        for (int i = 0; i < pairs.size(); i += 2) {
            const int name = pairs.at(i);
            const int id = pairs.at(i + 1);
            if (idOfName.contains(name)) {
                QCOMPARE(id, idOfName.value(name));
            } else {
                QVERIFY(!usedIds.contains(id));
                idOfName.insert(name, id);
                usedIds.insert(id);
            }
        }
    }
    for (auto it = idOfName.cbegin(); it != idOfName.cend(); ++it)
        QCOMPARE(CSVGConfig::attributeName(it.value()), QStringLiteral("concurrent-%1").arg(it.key()));
}

void tst_SvgVocabulary::presentationFlags_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("flag");
    QTest::newRow("fill 0") << 0 << true;
    QTest::newRow("style 15") << 15 << true;
    QTest::newRow("stroke-width 23") << 23 << true;
    QTest::newRow("visibility 24") << 24 << true;
    QTest::newRow("display 25") << 25 << true;
    QTest::newRow("writing-mode 26") << 26 << false;
    QTest::newRow("class 27") << 27 << true;
    QTest::newRow("filter 28") << 28 << false;
    QTest::newRow("clip-path 29") << 29 << true;
    QTest::newRow("x 30") << 30 << false;
    QTest::newRow("id 55") << 55 << false;
    QTest::newRow("transform 63") << 63 << false;
    QTest::newRow("tyvisibility 68") << 68 << true;
    QTest::newRow("clip-rule 69") << 69 << true;
    QTest::newRow("254") << 254 << false;
    QTest::newRow("255") << 255 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("100000") << 100000 << false;
}

void tst_SvgVocabulary::presentationFlags()
{
    QFETCH(int, id);
    QFETCH(bool, flag);
    QCOMPARE(CSVGConfig::isPresentationAttribute(id), flag);
}

void tst_SvgVocabulary::xmlSpace_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("space");
    QTest::newRow("blank") << 32 << true;
    QTest::newRow("tab") << 9 << true;
    QTest::newRow("line feed") << 10 << true;
    QTest::newRow("carriage return") << 13 << true;
    QTest::newRow("form feed") << 12 << false;
    QTest::newRow("vertical tab") << 11 << false;
    QTest::newRow("no-break space") << 160 << false;
    QTest::newRow("ideographic space") << 12288 << false;
    QTest::newRow("letter") << int('a') << false;
    QTest::newRow("nul") << 0 << false;
}

void tst_SvgVocabulary::xmlSpace()
{
    QFETCH(int, code);
    QFETCH(bool, space);
    QCOMPARE(CSVGConfig::isXmlSpace(QChar(code)), space);
    if (code < 256)
        QCOMPARE(CSVGConfig::xmlSpaceFlags()[static_cast<size_t>(code)] == 1, space);
}

void tst_SvgVocabulary::registryIdsDoNotWrap()
{
    CSVGNameRegistry registry;
    QCOMPARE(registry.count(), 0);
    QCOMPARE(registry.find(QStringLiteral("a")), -1);
    registry.add(QStringLiteral("a"), 4);
    QCOMPARE(registry.count(), 5);
    registry.add(QStringLiteral("a"), 9); // a repeat replaces the id
    QCOMPARE(registry.find(QStringLiteral("a")), 9);
    registry.add(QStringLiteral("b"), 65535);
    QCOMPARE(registry.count(), 65536);
}

ZORBIX_TEST_MAIN(tst_SvgVocabulary)
#include "tst_svgvocabulary.moc"
