/*
 * Pins down how CSVGConfig finds a setting: a value stored under hpgl in QSettings wins over the
 * object given to setServerSettings, and that wins over the built-in defaults. Further checks
 * cover the position colour table built on first use, the user info object, canvas size and unit,
 * the interface scale for a dpi value and lookups from several threads. The functions share one
 * store, so what a test sets would reach the next one; init resets the settings to keep the tests
 * independent.
 */
#include "model/svgconfig.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTranslator>

#include <atomic>

class tst_SvgConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaults_data();
    void defaults();
    void layerPrecedence();
    void hpglValueIsReturnedAsStored();
    void unknownKeyIsNullAndNotAdded();
    void positionColorTable();
    void positionColorFromServerWins();
    void userInfo();
    void canvasSizeAndUnit();
    void serviceAddressesComeFromConfiguration();
    void interfaceScaleForDpi_data();
    void interfaceScaleForDpi();
    void concurrentLookups();
};

// QtTest runs this before each test function and before each data row. The tests need it:
// layerPrecedence leaves PlotSpeed in the server layer and a ZoomLimit of 99 in the settings,
// userInfo starts by expecting no user info, and canvasSizeAndUnit expects default values although
// it stores its own.
void tst_SvgConfig::init()
{
    ZorbixTest::resetSettings();
}

// The expected values are JSON values, so a row fixes the type along with the value: false for
// PlotMirrorX is not the same as 0 for toolOffset, and the RedBackground, FillColor and
// ImportEnableUser rows must come back as arrays.
void tst_SvgConfig::defaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");
    QTest::newRow("PlotResolutionX") << "PlotResolutionX" << QJsonValue(1016);
    QTest::newRow("PlotResolutionY") << "PlotResolutionY" << QJsonValue(1016);
    QTest::newRow("PlotPenNum") << "PlotPenNum" << QJsonValue(1);
    QTest::newRow("toolOffset") << "toolOffset" << QJsonValue(0);
    QTest::newRow("PlotMirrorX") << "PlotMirrorX" << QJsonValue(false);
    QTest::newRow("PlotOvercut") << "PlotOvercut" << QJsonValue(2.5);
    QTest::newRow("PlotCorrection") << "PlotCorrection" << QJsonValue(-1.2);
    QTest::newRow("PlotFlat") << "PlotFlat" << QJsonValue(1.2);
    QTest::newRow("BezierFlatteningThreshold") << "BezierFlatteningThreshold" << QJsonValue(0.05);
    QTest::newRow("ZoomLimit") << "ZoomLimit" << QJsonValue(5);
    QTest::newRow("PlotEnd") << "PlotEnd" << QJsonValue(1);
    QTest::newRow("NestingMinArea") << "NestingMinArea" << QJsonValue(0.01);
    QTest::newRow("AutoSaveInterval") << "AutoSaveInterval" << QJsonValue(30);
    QTest::newRow("LineWidth") << "LineWidth" << QJsonValue(2);
    QTest::newRow("TextWidth") << "TextWidth" << QJsonValue(8);
    QTest::newRow("LeftToolBarWidth") << "LeftToolBarWidth" << QJsonValue(125);
    QTest::newRow("Cutoff") << "Cutoff" << QJsonValue(1520);
    QTest::newRow("CutInterval") << "CutInterval" << QJsonValue(20);
    QTest::newRow("Separation") << "Separation" << QJsonValue(5);
    QTest::newRow("ExtraPlotter") << "ExtraPlotter" << QJsonValue(QString());
    QTest::newRow("AntialiasingThreshold") << "AntialiasingThreshold" << QJsonValue(0.03);
    QTest::newRow("CanvasWidth") << "CanvasWidth" << QJsonValue(15000);
    QTest::newRow("CanvasHeight") << "CanvasHeight" << QJsonValue(2000);
    QTest::newRow("CuttingLength") << "CuttingLength" << QJsonValue(20.0);
    QTest::newRow("CuttingGap") << "CuttingGap" << QJsonValue(0.2);
    QTest::newRow("CuttingFrame") << "CuttingFrame" << QJsonValue(300);
    QTest::newRow("SegmentLength") << "SegmentLength" << QJsonValue(500);
    QTest::newRow("PreViewImageWidth") << "PreViewImageWidth" << QJsonValue(300);
    QTest::newRow("NestingHole") << "NestingHole" << QJsonValue(QStringLiteral("Roof Kit"));
    QTest::newRow("SavePlt") << "SavePlt" << QJsonValue(false);
    QTest::newRow("RedBackground") << "RedBackground" << QJsonValue(QJsonArray {80});
    QTest::newRow("FillColor") << "FillColor" << QJsonValue(QJsonArray {80, 4, 119, 117, 156});
    QTest::newRow("ImportEnableUser") << "ImportEnableUser" << QJsonValue(QJsonArray {3, 4});
}

void tst_SvgConfig::defaults()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    const QVariant value = CSVGConfig::value(key);
    QCOMPARE(value.toJsonValue(), expected);
    // JSON has one number type, so isDouble is also true for whole numbers such as 1016.
    if (expected.isDouble())
        QCOMPARE(value.toDouble(), expected.toDouble());
    if (expected.isBool())
        QCOMPARE(value.toBool(), expected.toBool());
}

// Goes up through the layers and down again for one key: 5 from the defaults, 8 from the server,
// 12 from the settings file, then 8 and 5 as the upper layers are taken away.
void tst_SvgConfig::layerPrecedence()
{
    const QString key = QStringLiteral("ZoomLimit");
    QCOMPARE(CSVGConfig::value(key).toInt(), 5);

    CSVGConfig::setServerSettings(QJsonObject {{key, 8}});
    QCOMPARE(CSVGConfig::value(key).toInt(), 8);

    // Written by another QSettings object, seen at once: the file is read on every call.
    QSettings().setValue(QStringLiteral("hpgl/ZoomLimit"), 12);
    QCOMPARE(CSVGConfig::value(key).toInt(), 12);

    QSettings().remove(QStringLiteral("hpgl/ZoomLimit"));
    QCOMPARE(CSVGConfig::value(key).toInt(), 8);

    // The server layer is replaced whole.
    CSVGConfig::setServerSettings(QJsonObject {{QStringLiteral("PlotSpeed"), 3}});
    // The new object has no ZoomLimit. Had it been merged into the old one, the 8 would still be
    // here.
    QCOMPARE(CSVGConfig::value(key).toInt(), 5);
    QCOMPARE(CSVGConfig::value(QStringLiteral("PlotSpeed")).toInt(), 3);

    // A key outside group "hpgl" does not count.
    QSettings().setValue(QStringLiteral("ZoomLimit"), 99);
    QCOMPARE(CSVGConfig::value(key).toInt(), 5);
}

// The stored value wins over the server's 60 and keeps the type it was written with: the string 40
// is not turned into a number to match the default of 30. A caller gets the number through toInt.
void tst_SvgConfig::hpglValueIsReturnedAsStored()
{
    CSVGConfig::setServerSettings(QJsonObject {{QStringLiteral("AutoSaveInterval"), 60}});
    {
        QSettings settings;
        settings.setValue(QStringLiteral("hpgl/AutoSaveInterval"), QStringLiteral("40"));
    }
    const QVariant value = CSVGConfig::value(QStringLiteral("AutoSaveInterval"));
    QCOMPARE(value.toString(), QStringLiteral("40"));
    QCOMPARE(value.toInt(), 40);
}

// The lookup of an unknown key yields a QVariant around a JSON null, which converts to 0, 0.0,
// false and an empty string. The last check makes sure that the lookup itself adds no entry to the
// defaults.
void tst_SvgConfig::unknownKeyIsNullAndNotAdded()
{
    const QString key = QStringLiteral("NoSuchSettingAnywhere");
    const QVariant value = CSVGConfig::value(key);
    QVERIFY(value.toJsonValue().isNull());
    QCOMPARE(value.toInt(), 0);
    QCOMPARE(value.toDouble(), 0.0);
    QCOMPARE(value.toBool(), false);
    QCOMPARE(value.toString(), QString());
    QVERIFY(!CSVGConfig::defaults().contains(key));
}

void tst_SvgConfig::positionColorTable()
{
    // Names are translated when the table is first built.
    class Translator : public QTranslator
    {
    public:
        // Only the exact source text Roof is translated. For other texts a null string is
        // returned, which makes Qt fall back to the source text, so Roof Kit stays as it is.
        QString translate(const char *, const char *source, const char *, int) const override
        {
            return QLatin1String(source) == QLatin1String("Roof") ? QStringLiteral("Dach") : QString();
        }
        bool isEmpty() const override { return false; }
    } german;
    QCoreApplication::installTranslator(&german);
    // The table must not exist yet, or the lookup below would return names built without the
    // translator and the Dach check would fail.
    QVERIFY(!CSVGConfig::defaults().contains(QStringLiteral("PositionColor")));
    const QJsonObject table = CSVGConfig::value(QStringLiteral("PositionColor")).toJsonObject();
    QCoreApplication::removeTranslator(&german);

    // Keys 1000 to 1038 are 39 entries and 2000 to 2010 are 11, together 50, so the size and the
    // two loops rule out further keys.
    QCOMPARE(table.size(), 50);
    for (int n = 1000; n <= 1038; ++n)
        QVERIFY(table.contains(QString::number(n)));
    for (int n = 2000; n <= 2010; ++n)
        QVERIFY(table.contains(QString::number(n)));
    QCOMPARE(table.value(QStringLiteral("1031")).toObject(),
             (QJsonObject {{"name", "Roof Kit"}, {"color", "rgb(255, 212, 188)"}}));
    // Colours are compared as text, so the spacing counts: this entry has no spaces after the
    // commas, entry 1031 has.
    QCOMPARE(table.value(QStringLiteral("1038")).toObject(),
             (QJsonObject {{"name", ""}, {"color", "rgb(128,128,128)"}}));
    QCOMPARE(table.value(QStringLiteral("1000")).toObject().value("color").toString(),
             QStringLiteral("rgb(253, 174, 172)"));
    QCOMPARE(table.value(QStringLiteral("1006")).toObject().value("color").toString(),
             QStringLiteral("rgb(128, 204, 221)"));
    QCOMPARE(table.value(QStringLiteral("1018")).toObject().value("color").toString(),
             QStringLiteral("rgb(218, 200, 235)"));
    QCOMPARE(table.value(QStringLiteral("2010")).toObject(),
             (QJsonObject {{"name", "Rear window"}, {"color", "rgb(164,207,249)"}}));
    QCOMPARE(table.value(QStringLiteral("1030")).toObject().value("name").toString(),
             QStringLiteral("Dach"));

    // Built once: the language current at first use stays.
    QCOMPARE(CSVGConfig::value(QStringLiteral("PositionColor")).toJsonObject(), table);
    QCOMPARE(CSVGConfig::defaults().value(QStringLiteral("PositionColor")).toObject(), table);
}

// The server's object replaces the whole built-in table: one entry comes back, not 50 with one
// changed.
void tst_SvgConfig::positionColorFromServerWins()
{
    const QJsonObject server {{QStringLiteral("1000"), QJsonObject {{"name", "X"}, {"color", "#000"}}}};
    CSVGConfig::setServerSettings(QJsonObject {{QStringLiteral("PositionColor"), server}});
    QCOMPARE(CSVGConfig::value(QStringLiteral("PositionColor")).toJsonObject(), server);
}

// Two kinds of absence are told apart. Without user info the result is an invalid QVariant; with
// user info that lacks the key it is a valid QVariant holding an undefined JSON value. Setting an
// empty object brings back the first case.
void tst_SvgConfig::userInfo()
{
    QVERIFY(!CSVGConfig::userInfo(QStringLiteral("allowtype")).isValid());
    CSVGConfig::setUserInfo(QJsonObject {{QStringLiteral("allowtype"), 1}});
    QCOMPARE(CSVGConfig::userInfo(QStringLiteral("allowtype")).toInt(), 1);
    const QVariant missing = CSVGConfig::userInfo(QStringLiteral("video_auth"));
    QVERIFY(missing.isValid());
    QVERIFY(missing.toJsonValue().isUndefined());
    CSVGConfig::setUserInfo(QJsonObject());
    QVERIFY(!CSVGConfig::userInfo(QStringLiteral("allowtype")).isValid());
}

void tst_SvgConfig::canvasSizeAndUnit()
{
    QCOMPARE(CSVGConfig::canvasSize(), QSizeF(15000, 1520));
    QCOMPARE(CSVGConfig::unit(), 0);
    // The default canvas is not the largest canvas of the canvas dialog.
    QCOMPARE(CSVGConfig::value(QStringLiteral("CanvasHeight")).toInt(), 2000);

    CSVGConfig::setCanvasSize(QSizeF(1200, 610.5));
    CSVGConfig::setUnit(1);
    QCOMPARE(CSVGConfig::canvasSize(), QSizeF(1200, 610.5));
    QCOMPARE(CSVGConfig::unit(), 1);
    // Both live outside any group of the settings file.
    QSettings settings;
    QVERIFY(settings.contains(QStringLiteral("canvas")));
    QVERIFY(settings.contains(QStringLiteral("unit")));
}

void tst_SvgConfig::serviceAddressesComeFromConfiguration()
{
    // Nothing is compiled in; without a service configuration the values are empty.
    for (const char *key : {"NestingServer", "NestingAccount", "ImageServer"}) {
        const QVariant value = CSVGConfig::value(QLatin1String(key));
        QVERIFY2(value.toJsonValue().isString(), key);
        QVERIFY2(value.toString().isEmpty(), key);
    }
}

void tst_SvgConfig::interfaceScaleForDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("scale");
    QTest::newRow("96") << 96.0 << 1.0;
    QTest::newRow("105 (1.09)") << 105.0 << 1.0;
    QTest::newRow("106 (1.104)") << 106.0 << 1.25;
    QTest::newRow("120") << 120.0 << 1.25;
    QTest::newRow("144") << 144.0 << 1.5;
    QTest::newRow("154 (1.604)") << 154.0 << 1.75;
    QTest::newRow("168") << 168.0 << 1.75;
    QTest::newRow("173 (1.802)") << 173.0 << 2.0;
    QTest::newRow("288") << 288.0 << 2.0;
}

void tst_SvgConfig::interfaceScaleForDpi()
{
    QFETCH(double, dpi);
    QFETCH(double, scale);
    QCOMPARE(CSVGConfig::interfaceScaleForDpi(dpi), scale);
}

void tst_SvgConfig::concurrentLookups()
{
    // Worker threads read the store while the GUI thread replaces the server layer.
    CSVGConfig::setServerSettings(QJsonObject {{QStringLiteral("ZoomLimit"), 8}});
    // Readers count their mismatches here and the sum is compared once the threads have ended, so
    // no test macro runs in a worker thread.
    std::atomic<int> wrong {0};
    std::atomic<bool> stop {false};
    QVector<QThread *> readers;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop variable changes while the threads exist. The
        // counter is captured by reference and must outlive them, which the wait calls below
        // ensure.
        readers.append(QThread::create([&wrong, t] {
            for (int i = 0; i < 100; ++i) {
                if (CSVGConfig::value(QStringLiteral("BezierFlatteningThreshold")).toDouble() != 0.05)
                    ++wrong;
                const int zoom = CSVGConfig::value(QStringLiteral("ZoomLimit")).toInt();
                // The writer alternates between 8 and 9. A 5 would be the default, seen if a
                // lookup fell into a gap between two server layers.
                if (zoom != 8 && zoom != 9)
                    ++wrong;
                if (!CSVGConfig::value(QStringLiteral("Unknown%1").arg(t)).toJsonValue().isNull())
                    ++wrong;
                if (CSVGConfig::value(QStringLiteral("PositionColor")).toJsonObject().size() != 50)
                    ++wrong;
            }
        }));
    }
    QThread *writer = QThread::create([&stop] {
        int n = 0;
        while (!stop) {
            CSVGConfig::setServerSettings(QJsonObject {{QStringLiteral("ZoomLimit"), 8 + (n++ % 2)}});
            QThread::yieldCurrentThread();
        }
    });
    writer->start();
    for (QThread *reader : readers)
        reader->start();
    for (QThread *reader : readers) {
        reader->wait();
        delete reader;
    }
    // The writer is stopped after the last reader has ended, so replacements go on during all
    // their lookups. It must have finished before its QThread is deleted and before the flag it
    // reads goes out of scope.
    stop = true;
    writer->wait();
    delete writer;
    QCOMPARE(wrong.load(), 0);
}

ZORBIX_TEST_MAIN(tst_SvgConfig)
#include "tst_svgconfig.moc"
