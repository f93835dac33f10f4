#include "document/svgutils.h"
#include "editing/plotpreparation.h"
#include "output/hpglencoder.h"
#include "output/hpgloutput.h"
#include "output/plotterunit.h"
#include "output/segmentlength.h"
#include "support/testenvironment.h"

#include <QCommandLineParser>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

Q_DECLARE_METATYPE(HpglDesign)
Q_DECLARE_METATYPE(QVector<QRectF>)
Q_DECLARE_METATYPE(QPainterPath)

namespace {

QPainterPath polyline(const QVector<QPointF> &points, bool closed = false)
{
    QPainterPath path;
    path.moveTo(points.first());
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath square(double x, double y, double side)
{
    return polyline({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true);
}

// Each outline flattened as the cut hands it to the encoder.
HpglDesign design(double height, const QVector<QPainterPath> &outlines)
{
    HpglDesign d;
    d.height = height;
    for (const QPainterPath &outline : outlines)
        PlotPreparation::appendCutPolygons(CSVGUtils::pathToPolygons(outline, QTransform()),
                                           d.polygons);
    return d;
}

// The options of the square example: 1016 per inch, pen 1, no force or
// speed, overcut 2.5 mm, no knife offset, no precut, no window cutting.
QStringList baseOptions(const QStringList &more = {})
{
    return QStringList { "--resolutionX=1016", "--resolutionY=1016", "--pen=1",
                         "--force=0",          "--speed=0",          "--overcut=2.5",
                         "--toolOffset=0",     "--precut=false",     "--windowcutting=false",
                         "--AbsoluteOffset=0" }
    + more;
}

QByteArray job(const QStringList &options, const HpglDesign &d)
{
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser, options);
    return output.encodeDesignToHpgl(d);
}

// The knife's runs of a job: each starts at a move with the knife up and
// holds the points it then cuts to, in plotter units.
QVector<QPolygonF> cutRuns(const QByteArray &job)
{
    QVector<QPolygonF> runs;
    for (const QByteArray &command : job.split(';')) {
        if (command.startsWith("PU") && command.size() > 2) {
            const QList<QByteArray> n = command.mid(2).split(',');
            if (n.size() == 2 && n.at(0) == "0" && n.at(1) == "0" && runs.size() > 0)
                continue; // the job's closing move home
            runs.append(
                QPolygonF(QVector<QPointF> { QPointF(n.at(0).toDouble(), n.at(1).toDouble()) }));
        } else if (command.startsWith("PD") && !runs.isEmpty()) {
            const QList<QByteArray> n = command.mid(2).split(',');
            for (int i = 0; i + 1 < n.size(); i += 2)
                runs.last().append(QPointF(n.at(i).toDouble(), n.at(i + 1).toDouble()));
        }
    }
    return runs;
}

double cutLength(const QVector<QPolygonF> &runs)
{
    double sum = 0.0;
    for (const QPolygonF &run : runs) {
        for (int i = 1; i < run.size(); ++i)
            sum += QLineF(run.at(i - 1), run.at(i)).length();
    }
    return sum;
}

QByteArray framed(const QByteArray &body)
{
    return "IN" + body + ";SP0;PU0,0;IN; ";
}

} // namespace

class tst_HpglEncoder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void jobs_data();
    void jobs();
    void numbersOfEveryLength_data();
    void numbersOfEveryLength();
    void unitsRoundHalvesAwayFromZero_data();
    void unitsRoundHalvesAwayFromZero();
    void lengthsMatchTheLibrary_data();
    void lengthsMatchTheLibrary();
    void lengthsMatchTheLibraryAcrossTheRange();
    void precutStartsTheJob();
    void derivedLengthsInPlotterUnits_data();
    void derivedLengthsInPlotterUnits();
    void designWithoutPoints_data();
    void designWithoutPoints();
    void extendSegment_data();
    void extendSegment();
    void coincidingKnifePointsFailUnchanged();
    void windowCuttingNeedsADashLength();
    void tinyFlatnessEndsWithTheFineJob();
    void everyDashIsCut_data();
    void everyDashIsCut();
    void everySubpathIsCutHolesFirst_data();
    void everySubpathIsCutHolesFirst();
    void partsCutAsTheWholeList_data();
    void partsCutAsTheWholeList();
};

void tst_HpglEncoder::init()
{
    ZorbixTest::resetSettings();
}

void tst_HpglEncoder::jobs_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<HpglDesign>("design");
    QTest::addColumn<QByteArray>("expected");

    const HpglDesign squareDesign = design(100, { square(10, 10, 10) });
    const QByteArray squareJob
        = "IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,778,3600;SP0;PU0,0;IN; ";

    QTest::newRow("square with overcut") << baseOptions() << squareDesign << squareJob;
    QTest::newRow("square from a rectangle path") << baseOptions() << [] {
        QPainterPath p;
        p.addRect(10, 10, 10, 10);
        return design(100, { p });
    }() << squareJob;
    QTest::newRow("options that leave the job alone") << baseOptions(
        { "--orientation=180", "--mirrorX=true", "--mirrorY=true", "--autoAlign=true", "--flat=3" })
                                                      << squareDesign << squareJob;
    QTest::newRow("no overcut") << baseOptions({ "--overcut=0" }) << squareDesign
                                << QByteArray("IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,"
                                              "400,3600;SP0;PU0,0;IN; ");
    QTest::newRow("option defaults without knife offset")
        << QStringList { "--toolOffset=0" } << squareDesign
        << QByteArray("IN;FS24;VS20;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,"
                      "551,3600;SP0;PU0,0;IN; ");
    QTest::newRow("pen number") << baseOptions({ "--pen=3", "--overcut=0" }) << squareDesign
                                << QByteArray("IN;PU;SP3;PU400,3600;PD800,3600,800,3200,400,3200,"
                                              "400,3600;SP0;PU0,0;IN; ");
    QTest::newRow("absolute offset shifts x")
        << baseOptions({ "--AbsoluteOffset=300" }) << squareDesign
        << QByteArray("IN;PU;SP1;PU12400,3600;PD12800,3600,12800,3200,12400,3200,12400,3600,"
                      "12778,3600;SP0;PU0,0;IN; ");
    QTest::newRow("negative absolute offset shifts nothing")
        << baseOptions({ "--AbsoluteOffset=-5" }) << squareDesign << squareJob;
    QTest::newRow("two shapes")
        << baseOptions({ "--overcut=0" }) << design(100, { square(10, 10, 10), square(30, 10, 10) })
        << framed(";PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600;PU1200,3600;"
                  "PD1600,3600,1600,3200,1200,3200,1200,3600");
    QTest::newRow("every subpath is cut, the hole first")
        << baseOptions({ "--overcut=0" }) <<
        [] {
            QPainterPath p = square(10, 10, 10);
            p.addPath(square(12, 12, 2));
            return design(100, { p });
        }()
        << framed(";PU;SP1;PU480,3520;PD560,3520,560,3440,480,3440,480,3520;"
                  "PU400,3600;PD800,3600,800,3200,400,3200,400,3600");
    QTest::newRow("writing starts afresh after measuring")
        << baseOptions({ "--overcut=0" })
        << design(100, { square(10, 10, 10), polyline({ { 10, 10 }, { 10.001, 10 } }) })
        << framed(";PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600;PU400,3600");
    QTest::newRow("shape starting at the plotter origin keeps its first edge")
        << baseOptions() << design(100, { polyline({ { 0, 100 }, { 10, 100 } }) })
        << framed(";PU;SP1;PU0,0;PD400,0");

    // Raising to 0 and repeats: repeats are recognised before the raise.
    const HpglDesign leftOfZero
        = design(100, { polyline({ { -5, 10 }, { 5, 10 }, { 5, 20 }, { -5, 20 } }, true) });
    QTest::newRow("left of zero raised")
        << baseOptions({ "--overcut=0" }) << leftOfZero
        << framed(";PU;SP1;PU0,3600;PD200,3600,200,3200,0,3200,0,3600");
    QTest::newRow("left of zero with center")
        << baseOptions({ "--overcut=0", "--center=true" }) << leftOfZero
        << framed(";PU;SP1;PU-200,3600;PD200,3600,200,3200,-200,3200,-200,3600");
    const HpglDesign allLeft = design(100, { polyline({ { -1, 50 }, { -2, 50 }, { -3, 50 } }) });
    QTest::newRow("raised points are written again")
        << baseOptions() << allLeft << framed(";PU;SP1;PU0,2000;PD0,2000,0,2000");
    // A point raised to 0 is remembered as written: the next point on 0 repeats it.
    QTest::newRow("a point on zero after a raised one is a repeat")
        << baseOptions({ "--overcut=0" })
        << design(100, { polyline({ { 5, 50 }, { -1, 50 }, { 0, 50 }, { 5, 60 } }) })
        << framed(";PU;SP1;PU200,2000;PD0,2000,200,1600");
    QTest::newRow("raised points with center") << baseOptions({ "--center=true" }) << allLeft
                                               << framed(";PU;SP1;PU-40,2000;PD-80,2000,-120,2000");
    const HpglDesign aboveTop = design(100, { polyline({ { 10, 110 }, { 20, 110 } }) });
    QTest::newRow("above the top raised")
        << baseOptions() << aboveTop << framed(";PU;SP1;PU400,0;PD800,0");
    QTest::newRow("above the top with center")
        << baseOptions({ "--center=true" }) << aboveTop << framed(";PU;SP1;PU400,-400;PD800,-400");

    // At 25.4 units per inch a millimetre is one unit, so halves stay exact.
    const QStringList unitScale
        = baseOptions({ "--resolutionX=25.4", "--resolutionY=25.4", "--overcut=0" });
    const auto line = [](double x) { return design(0, { polyline({ { 10, 0 }, { x, 0 } }) }); };
    QTest::newRow("777.5 rounds up")
        << unitScale << line(777.5) << framed(";PU;SP1;PU10,0;PD778,0");
    QTest::newRow("2.5 rounds away from zero")
        << unitScale << line(2.5) << framed(";PU;SP1;PU10,0;PD3,0");
    QTest::newRow("0.49 rounds down") << unitScale << line(0.49) << framed(";PU;SP1;PU10,0;PD0,0");
    QTest::newRow("-0.5 rounds to -1, raised")
        << unitScale << line(-0.5) << framed(";PU;SP1;PU10,0;PD0,0");
    QTest::newRow("-0.5 rounds to -1 with center") << unitScale + QStringList { "--center=true" }
                                                   << line(-0.5) << framed(";PU;SP1;PU10,0;PD-1,0");
    QTest::newRow("-2.5 rounds to -3 with center") << unitScale + QStringList { "--center=true" }
                                                   << line(-2.5) << framed(";PU;SP1;PU10,0;PD-3,0");
    // Numbers beyond 32 bits are written whole, with every digit.
    QTest::newRow("numbers past 2^32")
        << unitScale + QStringList { "--center=true" }
        << design(0,
                  { polyline({ { 10, 0 }, { 98765432109.0, 0 } }),
                    polyline({ { -98765432109.0, 0 }, { 10, 0 } }) })
        << framed(";PU;SP1;PU10,0;PD98765432109,0;PU-98765432109,0;PD10,0");

    // Window cutting.
    const QStringList window
        = baseOptions({ "--windowcutting=true", "--CuttingLength=20", "--CuttingGap=0.2" });
    QTest::newRow("window cutting an open line")
        << window << design(100, { polyline({ { 0, 0 }, { 45, 0 } }) })
        << framed(";PU;SP1;PU0,4000;PD800,4000;PU808,4000;PD1608,4000;PU1616,4000;PD1800,4000");
    QTest::newRow("window cutting carries a dash round a corner")
        << window << design(100, { polyline({ { 0, 0 }, { 10, 0 }, { 10, 30 } }) })
        << framed(";PU;SP1;PU0,4000;PD400,4000,400,3600;PU400,3592;PD400,2800");
    QTest::newRow("window cutting ends a dash a gap before a short remainder")
        << window << design(100, { polyline({ { 0, 0 }, { 20.1, 0 } }) })
        << framed(";PU;SP1;PU0,4000;PD796,4000");

    // Drag-knife compensation (0.25 mm is 37.795 units): the cut runs on past
    // each point by the offset and the blade is turned round corners.
    const QStringList knife = baseOptions({ "--toolOffset=0.25", "--overcut=0" });
    QTest::newRow("knife offset on a straight cut")
        << knife << design(100, { polyline({ { 10, 50 }, { 20, 50 } }) })
        << framed(";PU;SP1;PU400,2000;PD838,2000");
    const HpglDesign corner = design(100, { polyline({ { 10, 50 }, { 20, 50 }, { 20, 40 } }) });
    QTest::newRow("knife offset turns round a corner")
        << knife << corner
        << framed(";PU;SP1;PU400,2000;PD838,2000,837,2005,836,2011,834,2016,832,2020,829,2025,"
                  "825,2029,820,2032,816,2034,811,2036,805,2037,800,2038,800,2438");
    QTest::newRow("flatness 0 turns the blade in one move")
        << knife + QStringList { "--flat=0" } << corner
        << framed(";PU;SP1;PU400,2000;PD838,2000,800,2038,800,2438");
    QTest::newRow("negative flatness turns the blade in one move")
        << knife + QStringList { "--flat=-1" } << corner
        << framed(";PU;SP1;PU400,2000;PD838,2000,800,2038,800,2438");
    QTest::newRow("negative knife offset compensates nothing")
        << baseOptions({ "--toolOffset=-0.25", "--overcut=0", "--precut=true" }) << corner
        << framed(";PU;SP1;PU400,2000;PD800,2000,800,2400");
}

void tst_HpglEncoder::jobs()
{
    QFETCH(QStringList, options);
    QFETCH(HpglDesign, design);
    QFETCH(QByteArray, expected);

    QCOMPARE(job(options, design), expected);
}

// Each number is written with exactly its own digits, on either side of
// every change of length, signed or not.
void tst_HpglEncoder::numbersOfEveryLength_data()
{
    QTest::addColumn<qint64>("value");

    for (qint64 power = 10; power <= qint64(10000000000); power *= 10) {
        for (const qint64 value : { power - 1, power, -(power - 1), -power })
            QTest::addRow("%lld", value) << value;
    }
    for (const qint64 value : { qint64(4294967295), qint64(4294967296), qint64(-4294967296) })
        QTest::addRow("%lld", value) << value;
}

void tst_HpglEncoder::numbersOfEveryLength()
{
    QFETCH(qint64, value);

    // One unit per millimetre; with center, negative numbers are kept.
    const QStringList options = baseOptions(
        { "--resolutionX=25.4", "--resolutionY=25.4", "--overcut=0", "--center=true" });
    const HpglDesign d = design(0, { polyline({ { 1, 0 }, { double(value), 0 } }) });
    QCOMPARE(job(options, d), framed(";PU;SP1;PU1,0;PD" + QByteArray::number(value) + ",0"));
}

void tst_HpglEncoder::unitsRoundHalvesAwayFromZero_data()
{
    QTest::addColumn<double>("value");

    // Halves, the doubles on either side of them, and values where a sum
    // with a half would itself round: near 0, near 2^52 and past it.
    const double values[] = { 0.0, 0.5, 1.5, 2.5, 1e6 + 0.5, 4503599627370495.5, 4503599627370496.0,
                              9007199254740993.0, 1e17 };
    for (const double v : values) {
        for (const double sign : { 1.0, -1.0 }) {
            const double w = sign * v;
            QTest::addRow("%.17g", w) << w;
            QTest::addRow("below %.17g", w) << std::nextafter(w, -HUGE_VAL);
            QTest::addRow("above %.17g", w) << std::nextafter(w, HUGE_VAL);
        }
    }
    QTest::newRow("largest below a half") << 0x1.fffffffffffffp-2;
    QTest::newRow("smallest above zero") << 5e-324;
}

void tst_HpglEncoder::unitsRoundHalvesAwayFromZero()
{
    QFETCH(double, value);
    QCOMPARE(toPlotterUnit(value), qint64(std::llround(value)));
}

namespace {
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}
} // namespace

void tst_HpglEncoder::lengthsMatchTheLibrary_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    QTest::newRow("3, 4") << 3.0 << 4.0;
    QTest::newRow("negative sides") << -3.0 << -4.0;
    QTest::newRow("both 0") << 0.0 << 0.0;
    QTest::newRow("-0 and 0") << -0.0 << 0.0;
    QTest::newRow("one side 0") << 0.0 << 37.795;
    QTest::newRow("equal sides") << 151.18 << 151.18;
    QTest::newRow("sides a unit in the last place apart")
        << 1e5 << std::nextafter(1e5, 0.0);
    // Where the library stops taking the short side into account, scales
    // the sides down or up, or gives up on the square root.
    QTest::newRow("short side at 2^-54 of the long") << 1.0 << 0x1p-54;
    QTest::newRow("short side just above 2^-54 of the long")
        << 1.0 << std::nextafter(0x1p-54, 1.0);
    QTest::newRow("short side at 2^-459") << 1e-130 << 0x1p-459;
    QTest::newRow("short side just below 2^-459") << 1e-130 << std::nextafter(0x1p-459, 0.0);
    QTest::newRow("subnormal sides") << 5e-324 << 1e-310;
    QTest::newRow("long side at 2^511") << 0x1p511 << 0x1p500;
    QTest::newRow("long side just above 2^511") << std::nextafter(0x1p511, inf) << 0x1p500;
    QTest::newRow("largest sides") << 1.7976931348623157e308 << 1.7976931348623157e308;
    QTest::newRow("infinity") << inf << 1.0;
    QTest::newRow("infinity and NaN") << nan << -inf;
    QTest::newRow("NaN") << 1.0 << nan;
}

void tst_HpglEncoder::lengthsMatchTheLibrary()
{
    QFETCH(double, x);
    QFETCH(double, y);
    for (const auto &[a, b] : { std::pair(x, y), std::pair(y, x) }) {
        const double length = segmentLength(a, b);
        const double library = std::hypot(a, b);
        QVERIFY2(sameBits(length, library),
                 qPrintable(QString::asprintf("(%a, %a): %a, the library %a", a, b, length,
                                              library)));
    }
}

void tst_HpglEncoder::lengthsMatchTheLibraryAcrossTheRange()
{
    // Differences of points as a job has them (plotter units, any fraction,
    // the sides of every proportion) and doubles of any bits.
    QRandomGenerator random(103);
    for (int i = 0; i < 400000; ++i) {
        double x = 0.0;
        double y = 0.0;
        if (i % 2 == 0) {
            x = (random.generateDouble() - 0.5) * 4e5;
            y = (random.generateDouble() - 0.5) * std::ldexp(4e5, -int(random.bounded(60)));
        } else {
            const quint64 bitsX = random.generate64();
            const quint64 bitsY = random.generate64();
            std::memcpy(&x, &bitsX, sizeof x);
            std::memcpy(&y, &bitsY, sizeof y);
        }
        const double length = segmentLength(x, y);
        const double library = std::hypot(x, y);
        if (!sameBits(length, library))
            QFAIL(qPrintable(QString::asprintf("(%a, %a): %a, the library %a", x, y, length,
                                               library)));
    }
}

void tst_HpglEncoder::precutStartsTheJob()
{
    // The precut line of 8 knife offsets, lengthened by one more: 9 x 37.795.
    const QByteArray result = job(baseOptions({ "--toolOffset=0.25", "--precut=true" }),
                                  design(100, { square(10, 10, 10) }));
    QVERIFY2(result.startsWith("IN;PU;SP1;PU0,0;PD0,340;"), result.constData());
    QVERIFY(result.endsWith(";SP0;PU0,0;IN; "));
}

void tst_HpglEncoder::derivedLengthsInPlotterUnits_data()
{
    QTest::addColumn<double>("resolutionX");
    QTest::addColumn<double>("resolutionY");
    QTest::addColumn<double>("overcut");
    QTest::addColumn<double>("toolOffset");
    QTest::addColumn<double>("flat");
    QTest::addColumn<double>("overcutDots");
    QTest::addColumn<double>("toolOffsetDots");
    QTest::addColumn<double>("arcStep");

    QTest::newRow("1016 per inch") << 1016.0 << 1016.0 << 2.5 << 0.25 << 1.2 << 377.95275590551176
                                   << 37.79527559055118 << 0.142875;
    QTest::newRow("mean of the axes")
        << 1016.0 << 508.0 << 2.5 << 0.0 << 1.2 << 283.46456692913387 << 0.0 << 0.0;
    QTest::newRow("negative offset")
        << 1016.0 << 1016.0 << 0.0 << -1.2 << 1.2 << 0.0 << -181.41732283464566 << 0.0;
}

void tst_HpglEncoder::derivedLengthsInPlotterUnits()
{
    QFETCH(double, resolutionX);
    QFETCH(double, resolutionY);
    QFETCH(double, overcut);
    QFETCH(double, toolOffset);
    QFETCH(double, flat);

    HpglOptions options;
    options.resolutionX = resolutionX;
    options.resolutionY = resolutionY;
    options.overcut = overcut;
    options.toolOffset = toolOffset;
    options.flat = flat;
    const HpglEncoder encoder(options, HpglDesign());

    QFETCH(double, overcutDots);
    QFETCH(double, toolOffsetDots);
    QFETCH(double, arcStep);
    const auto near
        = [](double a, double b) { return std::abs(a - b) <= 1e-9 * (1 + std::abs(b)); };
    QVERIFY2(near(encoder.overcutDots(), overcutDots),
             QByteArray::number(encoder.overcutDots(), 'g', 17).constData());
    QVERIFY2(near(encoder.toolOffsetDots(), toolOffsetDots),
             QByteArray::number(encoder.toolOffsetDots(), 'g', 17).constData());
    QVERIFY2(near(encoder.arcStep(), arcStep),
             QByteArray::number(encoder.arcStep(), 'g', 17).constData());
}

void tst_HpglEncoder::designWithoutPoints_data()
{
    QTest::addColumn<HpglDesign>("design");

    QTest::newRow("no shapes") << design(100, {});
    QTest::newRow("empty outline") << design(100, { QPainterPath() });
    QPainterPath lonePoint;
    lonePoint.moveTo(5, 5);
    QTest::newRow("outline of one point") << design(100, { lonePoint });
}

void tst_HpglEncoder::designWithoutPoints()
{
    QFETCH(HpglDesign, design);

    HpglEncoder encoder(HpglOptions(), design);
    QVERIFY_EXCEPTION_THROWN(encoder.encode(), NoPathError);

    try {
        job(baseOptions(), design);
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QByteArray(e.what()),
                 QByteArray("No path found. Please convert the object to a path."));
    }
}

void tst_HpglEncoder::extendSegment_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<double>("d");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("beyond p2") << QPointF(0, 0) << QPointF(3, 4) << 5.0 << QPointF(6, 8);
    QTest::newRow("back towards p1") << QPointF(0, 0) << QPointF(3, 4) << -2.5 << QPointF(1.5, 2);
    QTest::newRow("never past p1") << QPointF(1, 1) << QPointF(1, 5) << -10.0 << QPointF(1, 1);
    QTest::newRow("zero distance") << QPointF(2, 0) << QPointF(0, 0) << 0.0 << QPointF(0, 0);
}

void tst_HpglEncoder::extendSegment()
{
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(double, d);
    QFETCH(QPointF, expected);

    QCOMPARE(HpglEncoder::extendSegment(p1, p2, d), expected);

    try {
        HpglEncoder::extendSegment(p2, p2, d);
        QFAIL("no exception");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QByteArray(e.what()),
                 QByteArray("The length between the two points cannot be zero."));
    }
}

// A shape that shrinks to one point on the end of the cut before it leaves
// the knife without a direction; the failure reaches the caller as it is.
void tst_HpglEncoder::coincidingKnifePointsFailUnchanged()
{
    const HpglDesign d = design(100,
                                { square(10, 10, 10), polyline({ { 10, 10 }, { 10.001, 10 } }),
                                  polyline({ { 30, 10 }, { 40, 10 } }) });
    try {
        job(baseOptions({ "--toolOffset=0.25", "--overcut=0" }), d);
        QFAIL("no exception");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QByteArray(e.what()),
                 QByteArray("The length between the two points cannot be zero."));
    }
}

void tst_HpglEncoder::windowCuttingNeedsADashLength()
{
    const HpglDesign d = design(100, { square(10, 10, 10) });
    for (const char *gap : { "--CuttingGap=0", "--CuttingGap=0.2" }) {
        QVERIFY_EXCEPTION_THROWN(
            job(baseOptions({ "--windowcutting=true", "--CuttingLength=0", gap }), d),
            std::invalid_argument);
    }
    // Without window cutting the dash length does not matter.
    QVERIFY(job(baseOptions({ "--CuttingLength=0" }), d).startsWith("IN;PU;SP1;PU400,3600;"));
}

// A flatness of 1e-8 (a device record can give it) took minutes per corner;
// below a plotter unit of arc per step the rounded job is the same.
void tst_HpglEncoder::tinyFlatnessEndsWithTheFineJob()
{
    const HpglDesign d = design(100, { square(10, 10, 10) });
    const QStringList knife = baseOptions({ "--toolOffset=0.25" });
    const QByteArray fine = job(knife + QStringList { "--flat=1e-3" }, d);
    QCOMPARE(job(knife + QStringList { "--flat=1e-8" }, d), fine);
    QVERIFY(fine.count(',') > 4 * 40); // the corners are still turned in many steps
}

void tst_HpglEncoder::everyDashIsCut_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("gap");
    for (double length : { 45.0, 103.0 }) {
        for (double gap : { 0.0, 0.01, 0.1, 0.3 }) {
            const QByteArray name
                = QByteArray::number(length) + " mm, gap " + QByteArray::number(gap);
            QTest::newRow(name.constData()) << length << gap;
        }
    }
}

// A gap below one plotter unit rounds the next dash's start onto the last
// dash's end; the dash must still be cut, not crossed with the knife up.
void tst_HpglEncoder::everyDashIsCut()
{
    QFETCH(double, length);
    QFETCH(double, gap);
    const HpglDesign d = design(100, { polyline({ { 10, 10 }, { 10 + length, 10 } }) });
    const QByteArray body
        = job(baseOptions({ "--windowcutting=true", "--CuttingLength=5",
                            "--CuttingGap=" + QString::number(gap), "--overcut=0" }),
              d);
    const double unitsPerMm = 1016 / 25.4;
    const int gaps = int(std::ceil(length / 5.0)) - 1;
    const double cut = cutLength(cutRuns(body));
    QVERIFY2(cut >= (length - gaps * gap) * unitsPerMm - gaps - 1, body.constData());
    QVERIFY2(cut <= length * unitsPerMm + 1, body.constData());
}

void tst_HpglEncoder::everySubpathIsCutHolesFirst_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<QVector<QRectF>>("runBoxes"); // millimetres, y down

    QPainterPath squareWithHole = square(10, 10, 40);
    squareWithHole.addPath(square(20, 20, 10));
    QTest::newRow("square with a square hole")
        << squareWithHole << QVector<QRectF> { QRectF(20, 20, 10, 10), QRectF(10, 10, 40, 40) };

    QPainterPath ring;
    ring.addEllipse(QPointF(50, 50), 30, 30);
    ring.addEllipse(QPointF(50, 50), 20, 20);
    QTest::newRow("ring") << ring
                          << QVector<QRectF> { QRectF(30, 30, 40, 40), QRectF(20, 20, 60, 60) };

    // Pieces side by side keep the path's order.
    QPainterPath twoPieces = square(10, 10, 40);
    twoPieces.addPath(square(60, 10, 10));
    QTest::newRow("two pieces") << twoPieces
                                << QVector<QRectF> { QRectF(10, 10, 40, 40),
                                                     QRectF(60, 10, 10, 10) };
}

void tst_HpglEncoder::everySubpathIsCutHolesFirst()
{
    QFETCH(QPainterPath, path);
    QFETCH(QVector<QRectF>, runBoxes);
    const QVector<QPolygonF> runs
        = cutRuns(job(baseOptions({ "--overcut=0" }), design(100, { path })));
    QCOMPARE(runs.size(), runBoxes.size());
    const double unitsPerMm = 1016 / 25.4;
    for (int i = 0; i < runs.size(); ++i) {
        const QRectF box = runs.at(i).boundingRect();
        const QRectF &mm = runBoxes.at(i);
        const QRectF expected(mm.left() * unitsPerMm, (100 - mm.bottom()) * unitsPerMm,
                              mm.width() * unitsPerMm, mm.height() * unitsPerMm);
        QVERIFY2(std::abs(box.left() - expected.left()) <= 2
                     && std::abs(box.top() - expected.top()) <= 2
                     && std::abs(box.right() - expected.right()) <= 2
                     && std::abs(box.bottom() - expected.bottom()) <= 2,
                 qPrintable(QString("run %1").arg(i)));
    }
}

void tst_HpglEncoder::partsCutAsTheWholeList_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("atHand");
    QTest::addColumn<QVector<int>>("partSizes");

    const QStringList plain = baseOptions();
    const QStringList knife = baseOptions({ "--toolOffset=0.25", "--precut=true" });
    const QStringList window
        = baseOptions({ "--windowcutting=true", "--CuttingLength=5", "--CuttingGap=0.2" });
    // Seven polygons: the ring's hole and outline, three squares, two lines.
    for (const auto &entry : { std::make_pair("plain", plain), std::make_pair("knife", knife),
                               std::make_pair("window", window) }) {
        const QByteArray name(entry.first);
        QTest::newRow((name + ", one polygon a part").constData())
            << entry.second << 0 << QVector<int> { 1, 1, 1, 1, 1, 1, 1 };
        QTest::newRow((name + ", uneven parts, empty ones between").constData())
            << entry.second << 0 << QVector<int> { 0, 3, 0, 0, 2, 2, 0 };
        QTest::newRow((name + ", some at hand, the rest in parts").constData())
            << entry.second << 4 << QVector<int> { 1, 0, 2 };
        QTest::newRow((name + ", one part").constData()) << entry.second << 0 << QVector<int> { 7 };
    }
}

// A design handed over a part at a time (each made when the encoder comes
// to it) is cut exactly as the same polygons in one list: the knife's
// offset window and the dashes run on across the parts.
void tst_HpglEncoder::partsCutAsTheWholeList()
{
    QFETCH(QStringList, options);
    QFETCH(int, atHand);
    QFETCH(QVector<int>, partSizes);

    QPainterPath ring = square(40, 40, 30);
    ring.addPath(square(50, 50, 10));
    const HpglDesign whole = design(
        100,
        { ring, square(10, 10, 10), square(12, 70, 5), square(80, 5, 15),
          polyline({ { 5, 90 }, { 60, 92 }, { 61, 30 } }), polyline({ { 90, 90 }, { 95, 60 } }) });
    QCOMPARE(whole.polygons.size(), 7);

    HpglDesign parted(whole.height, whole.polygons.mid(0, atHand));
    QVector<QVector<QPolygonF>> parts;
    int next = atHand;
    for (int size : partSizes) {
        parts.append(whole.polygons.mid(next, size));
        next += size;
    }
    QCOMPARE(next, whole.polygons.size());
    QVector<int> asked;
    parted.parts = parts.size();
    parted.part = [parts, &asked](int k) {
        asked.append(k);
        return parts.at(k);
    };

    const QByteArray expected = job(options, whole);
    QCOMPARE(job(options, parted), expected);
    // Each part asked for once, in order.
    QVector<int> inOrder(parts.size());
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(asked, inOrder);
}

ZORBIX_TEST_MAIN(tst_HpglEncoder)
#include "tst_hpglencoder.moc"
