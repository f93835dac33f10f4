/*
 * Feeds argument lists to HpglOutput::parseOptions and checks the options record that
 * HpglOptions::current() hands out. The record is shared by the whole process, so the parse tests
 * overwrite it with unusual values first and then compare every field with the defaults plus the
 * expected changes. A value left over from before the parse therefore shows up as a failure. One
 * further test looks at the record before any parse, when its dash lengths come from QSettings.
 */
#include "output/hpgloptions.h"
#include "output/hpgloutput.h"
#include "support/testenvironment.h"

#include <QCommandLineParser>
#include <QSettings>

namespace {

// Turns the record into a map so that one comparison covers all fields. A field missing here goes
// unchecked; a new one also needs an entry in defaultFields() under the same key and a differing
// value in scrambled().
QVariantMap fields(const HpglOptions &o)
{
    return {
        { "resolutionX", o.resolutionX },
        { "resolutionY", o.resolutionY },
        { "pen", o.pen },
        { "force", o.force },
        { "speed", o.speed },
        { "orientation", o.orientation },
        { "mirrorX", o.mirrorX },
        { "mirrorY", o.mirrorY },
        { "center", o.center },
        { "flat", o.flat },
        { "overcut", o.overcut },
        { "toolOffset", o.toolOffset },
        { "precut", o.precut },
        { "autoAlign", o.autoAlign },
        { "windowcutting", o.windowcutting },
        { "CuttingLength", o.CuttingLength },
        { "CuttingGap", o.CuttingGap },
        { "AbsoluteOffset", o.AbsoluteOffset },
    };
}

// Values expected after a parse for options the list does not name. They are fixed numbers, so the
// dash lengths here are 20 and 0.2 whatever the settings held when the record was built.
QVariantMap defaultFields()
{
    return {
        { "resolutionX", 1016.0 }, { "resolutionY", 1016.0 }, { "pen", 1 },
        { "force", 24 },           { "speed", 20 },           { "orientation", 90 },
        { "mirrorX", false },      { "mirrorY", false },      { "center", false },
        { "flat", 1.2 },           { "overcut", 1.0 },        { "toolOffset", 0.25 },
        { "precut", true },        { "autoAlign", true },     { "windowcutting", false },
        { "CuttingLength", 20 },   { "CuttingGap", 0.2 },     { "AbsoluteOffset", 0.0 },
    };
}

// A record that differs from the defaults in every field.
HpglOptions scrambled()
{
    HpglOptions o;
    o.resolutionX = o.resolutionY = 1.0;
    o.pen = o.force = o.speed = o.orientation = -7;
    o.mirrorX = o.mirrorY = o.center = true;
    o.flat = o.overcut = o.toolOffset = 9.0;
    // These two default to true, so false is the differing value, unlike the other flags.
    o.precut = o.autoAlign = false;
    o.windowcutting = true;
    o.CuttingLength = 3;
    o.CuttingGap = o.AbsoluteOffset = 5.0;
    return o;
}

} // namespace

class tst_HpglOptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the record is built on first use.
    void dashLengthsStartFromSettings();
    void parse_data();
    void parse();
    void conversionListFromWorker();
};

void tst_HpglOptions::dashLengthsStartFromSettings()
{
    ZorbixTest::resetSettings();
    QSettings settings;
    // Must be written before the first call to current(). 7 and 0.5 differ from the usual 20 and
    // 0.2, which proves that they came from the settings.
    settings.setValue(QStringLiteral("hpgl/CuttingLength"), 7);
    settings.setValue(QStringLiteral("hpgl/CuttingGap"), 0.5);
    settings.sync();

    const HpglOptions &o = HpglOptions::current();
    QCOMPARE(o.CuttingLength, 7);
    QCOMPARE(o.CuttingGap, 0.5);
    QCOMPARE(o.toolOffset, 0.25);
    QCOMPARE(o.force, 24);
    ZorbixTest::resetSettings();
}

// Each row gives an argument list and only the fields that should end up different from
// defaultFields(). An empty map means that the result equals the defaults.
void tst_HpglOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("changed");

    QTest::newRow("empty list") << QStringList() << QVariantMap();
    QTest::newRow("only the file path") << QStringList { "/tmp/abc.svg" } << QVariantMap();
    // QCommandLineParser normally takes the first element as the program name; here it has to be
    // read as an option.
    QTest::newRow("first element counts")
        << QStringList { "--resolutionX=1000" } << QVariantMap { { "resolutionX", 1000.0 } };
    QTest::newRow("whole number") << QStringList { "--CuttingLength=20" } << QVariantMap();
    // 20.5 gives 0; it is neither cut to 20 nor replaced by the default.
    QTest::newRow("fraction is no whole number")
        << QStringList { "--CuttingLength=20.5" } << QVariantMap { { "CuttingLength", 0 } };
    QTest::newRow("empty bool") << QStringList { "--windowcutting=" } << QVariantMap();
    QTest::newRow("bool true") << QStringList { "--windowcutting=true" }
                               << QVariantMap { { "windowcutting", true } };
    // The default is true, so false shows that "True" was read and rejected, not skipped.
    QTest::newRow("bool is case sensitive")
        << QStringList { "--precut=True" } << QVariantMap { { "precut", false } };
    QTest::newRow("bool one is false")
        << QStringList { "--autoAlign=1" } << QVariantMap { { "autoAlign", false } };
    // The default is 1.0, so an empty map means that the later 1 replaced 2.5. The path in between
    // does not end option reading.
    QTest::newRow("last occurrence wins")
        << QStringList { "--overcut=2.5", "/tmp/x.svg", "--overcut=1" } << QVariantMap();
    // Unreadable numbers become 0, not the defaults of 24 and 0.25.
    QTest::newRow("text that is no number")
        << QStringList { "--force=abc", "--toolOffset=x1" }
        << QVariantMap { { "force", 0 }, { "toolOffset", 0.0 } };
    // The name ends at the first equals sign and the value is all of "1=2". That is no number,
    // hence 0.0; stopping at the second sign would give 1.0.
    QTest::newRow("value up to the first equals sign only")
        << QStringList { "--AbsoluteOffset=1=2", "--pen=2" }
        << QVariantMap { { "AbsoluteOffset", 0.0 }, { "pen", 2 } };
    QTest::newRow("negative numbers")
        << QStringList { "--AbsoluteOffset=-3.5", "--orientation=-90" }
        << QVariantMap { { "AbsoluteOffset", -3.5 }, { "orientation", -90 } };
    // Neither an unknown option nor --help stops the parse: pen and force come after them and
    // still take effect.
    QTest::newRow("undeclared options are ignored")
        << QStringList { "--bogus=1", "--pen=3", "-x", "--help", "--force=5" }
        << QVariantMap { { "pen", 3 }, { "force", 5 } };
    // Every value differs from its default, so an option that is not wired to its field fails the
    // row.
    QTest::newRow("every option")
        << QStringList { "--resolutionX=500",  "--resolutionY=400.5", "--pen=2",
                         "--force=30",         "--speed=40",          "--orientation=180",
                         "--mirrorX=true",     "--mirrorY=true",      "--center=true",
                         "--overcut=0.5",      "--precut=false",      "--flat=2",
                         "--autoAlign=false",  "--toolOffset=0.3",    "--windowcutting=true",
                         "--CuttingLength=15", "--CuttingGap=0.4",    "--AbsoluteOffset=300" }
        << QVariantMap {
               { "resolutionX", 500.0 }, { "resolutionY", 400.5 }, { "pen", 2 },
               { "force", 30 },          { "speed", 40 },          { "orientation", 180 },
               { "mirrorX", true },      { "mirrorY", true },      { "center", true },
               { "overcut", 0.5 },       { "precut", false },      { "flat", 2.0 },
               { "autoAlign", false },   { "toolOffset", 0.3 },    { "windowcutting", true },
               { "CuttingLength", 15 },  { "CuttingGap", 0.4 },    { "AbsoluteOffset", 300.0 }
           };
}

void tst_HpglOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, changed);

    // Every parse rewrites the whole record.
    HpglOptions::current() = scrambled();

    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser, arguments);

    // Starting from the defaults means that an option absent from the list must return to its
    // default: without --pen, pen has to go from -7 back to 1.
    QVariantMap expected = defaultFields();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(fields(HpglOptions::current()), expected);
}

// The list the conversion worker builds from default settings and an empty
// device record.
void tst_HpglOptions::conversionListFromWorker()
{
    HpglOptions::current() = scrambled();
    const QStringList list { "--resolutionX=1016", "--resolutionY=1016", "--orientation=0",
                             "--mirrorX=false",    "--mirrorY=false",    "--overcut=2.5",
                             "--precut=false",     "--toolOffset=0",     "--flat=1.2",
                             "--autoAlign=false",  "/tmp/AbC123.svg",    "--force=0",
                             "--speed=0",          "--windowcutting=",   "--CuttingLength=0",
                             "--CuttingGap=0",     "--AbsoluteOffset=0" };
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser, list);

    // Only differences are listed. The resolutions, mirror flags and flat are passed with their
    // default values, the empty windowcutting gives false, and pen and center are absent from the
    // list.
    QVariantMap expected = defaultFields();
    expected.insert("orientation", 0);
    expected.insert("overcut", 2.5);
    expected.insert("precut", false);
    // An explicit 0 counts as a value: it replaces 0.25 here, and likewise the nonzero defaults of
    // force, speed and the dash lengths below.
    expected.insert("toolOffset", 0.0);
    expected.insert("autoAlign", false);
    expected.insert("force", 0);
    expected.insert("speed", 0);
    expected.insert("CuttingLength", 0);
    expected.insert("CuttingGap", 0.0);
    QCOMPARE(fields(HpglOptions::current()), expected);
}

ZORBIX_TEST_MAIN(tst_HpglOptions)
#include "tst_hpgloptions.moc"
