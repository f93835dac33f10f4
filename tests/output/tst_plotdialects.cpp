#include "output/extloadfile.h"
#include "output/plotdialects.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

const QString kStrip = QStringLiteral("IN;PU;SP1;PU400,3600;PD800,3600,800,3200;SP0;PU0,0;IN; ");
const QByteArray kJob
    = "IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,778,3600;SP0;PU0,0;IN; ";

QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class tst_PlotDialects : public QObject
{
    Q_OBJECT

private slots:
    void stripPatch_data();
    void stripPatch();
    void wrapper();
    void endPosition_data();
    void endPosition();
    void rewrite_data();
    void rewrite();
    void commaStep_data();
    void commaStep();
    void codes();
    void squareJobThroughTheWholeRoad_data();
    void squareJobThroughTheWholeRoad();
};

void tst_PlotDialects::stripPatch_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frameUnits");
    QTest::addColumn<int>("rightEdge");
    QTest::addColumn<double>("frameMm");
    QTest::addColumn<int>("firstStrip");
    QTest::addColumn<QString>("expected");

    QTest::newRow("40 first of 2")
        << 40 << 0 << 2 << 20000 << 12000 << 500.0 << 0
        << "I20000,4000;PU0,0;PD0,0,0,40;PU400,3600;PD800,3600,800,3200;PU20000,0;@;\nGR20000; ";
    QTest::newRow("40 last of 2")
        << 40 << 1 << 2 << 20000 << 12000 << 500.0 << 0
        << "I12000,4000;PU0,0;PD0,0,0,40;PU400,3600;PD800,3600,800,3200;PU12000,0;@;\nGR12000; ";
    QTest::newRow("46 first of 2")
        << 46 << 0 << 2 << 20000 << 12000 << 500.0 << 0
        << "TB26,0,20000,4000;CT1;\n;:H A L0 ECN U\nU0,0;U0,0;PU400,3600;PD800,3600,800,3200;"
           "PU20200,200;PG;\n";
    QTest::newRow("46 last of 2 keeps P + 200")
        << 46 << 1 << 2 << 20000 << 12000 << 500.0 << 0
        << "TB26,0,12000,4000;CT1;\n;:H A L0 ECN U\nU0,0;U0,0;PU400,3600;PD800,3600,800,3200;"
           "PU20200,200;PG;\n";
    QTest::newRow("46 one strip") << 46 << 0 << 1 << 0 << 12000 << 500.0 << 0
                                  << "TB26,0,12000,4000;CT1;\n;:H A L0 ECN U\nU0,0;U0,0;"
                                     "PU400,3600;PD800,3600,800,3200;PU200,200;PG;\n";
    QTest::newRow("40 one strip")
        << 40 << 0 << 1 << 0 << 12000 << 500.0 << 0
        << "I12000,4000;PU0,0;PD0,0,0,40;PU400,3600;PD800,3600,800,3200;PU12000,0;@;\nGR12000; ";
    QTest::newRow("35 first of 2") << 35 << 0 << 2 << 20000 << 12000 << 500.0 << 0
                                   << "PU400,3600;PD800,3600,800,3200;PU20000,0;GR20000; ";
    QTest::newRow("35 last of 2") << 35 << 1 << 2 << 20000 << 12000 << 500.0 << 0
                                  << "PU400,3600;PD800,3600,800,3200;PU32000,0;GR20000; ";
    QTest::newRow("35 one strip") << 35 << 0 << 1 << 0 << 12000 << 500.0 << 0
                                  << "PU400,3600;PD800,3600,800,3200;PU12000,0;GR0; ";
    QTest::newRow("35 from strip 3, first") << 35 << 0 << 2 << 20000 << 12000 << 500.0 << 3
                                            << "PU400,3600;PD800,3600,800,3200;PU80000,0;GR20000; ";
    QTest::newRow("35 from strip 3, last") << 35 << 1 << 2 << 20000 << 12000 << 500.0 << 3
                                           << "PU400,3600;PD800,3600,800,3200;PU92000,0;GR20000; ";
    QTest::newRow("35 fractional length") << 35 << 0 << 2 << 13333 << 12000 << 333.33 << 0
                                          << "PU400,3600;PD800,3600,800,3200;PU13333.2,0;GR13333; ";
    QTest::newRow("35 six digits rounded") << 35 << 0 << 2 << 13333 << 12000 << 3333.31 << 0
                                           << "PU400,3600;PD800,3600,800,3200;PU133332,0;GR13333; ";
    QTest::newRow("35 past a million, no exponent")
        << 35 << 0 << 2 << 40000 << 12000 << 1000.0125 << 29
        << "PU400,3600;PD800,3600,800,3200;PU1200015,0;GR40000; ";
    QTest::newRow("other id unchanged") << 14 << 0 << 2 << 20000 << 12000 << 500.0 << 0 << kStrip;
}

void tst_PlotDialects::stripPatch()
{
    QFETCH(int, id);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(int, frameUnits);
    QFETCH(int, rightEdge);
    QFETCH(double, frameMm);
    QFETCH(int, firstStrip);
    QFETCH(QString, expected);

    QString strip = kStrip;
    patchSegmentForDevice(strip, id, position, count, frameUnits, 4000, rightEdge, frameMm,
                          firstStrip);
    QCOMPARE(strip, expected);
}

void tst_PlotDialects::wrapper()
{
    QByteArray job = "X;";
    wrapSegmentedJob(job, 40);
    QCOMPARE(job, QByteArray("VM1;X;VM0;"));
    job = "X;";
    wrapSegmentedJob(job, 46);
    QCOMPARE(job, QByteArray("X;@"));
    job = "X;";
    wrapSegmentedJob(job, 35);
    QCOMPARE(job, QByteArray("X;"));
}

void tst_PlotDialects::endPosition_data()
{
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("rightEdge");
    QTest::addColumn<double>("plotEnd");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray body = "IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,778,3600;";
    QTest::newRow("end directly") << kJob << -1 << 20.0 << 1.0 << body + "PU800,0; ";
    QTest::newRow("forward 1cm") << kJob << 400 << 20.0 << 1.0 << body + "PU1200,0; ";
    QTest::newRow("forward, PlotEnd 2.5") << kJob << 400 << 20.0 << 2.5 << body + "PU1800,0; ";
    QTest::newRow("cut-off keeps the job") << kJob << 0 << 20.0 << 1.0 << kJob;
    QTest::newRow("right edge 0, directly") << kJob << -1 << 0.0 << 1.0 << body + "PU0,0; ";
    QTest::newRow("right edge 0, forward") << kJob << 400 << 0.0 << 1.0 << body + "PU400,0; ";
    QTest::newRow("truncated, not rounded") << kJob << -1 << 20.0249 << 1.0 << body + "PU800,0; ";
    QTest::newRow("only the last trailer")
        << QByteArray("A;SP0;PU0,0;IN; B;SP0;PU0,0;IN; ") << -1 << 20.0 << 1.0
        << QByteArray("A;SP0;PU0,0;IN; B;PU800,0; ");
    QTest::newRow("no trailer") << QByteArray("IN;PU;SP1;PU1,2;") << -1 << 20.0 << 1.0
                                << QByteArray("IN;PU;SP1;PU1,2;");
}

void tst_PlotDialects::endPosition()
{
    QFETCH(QByteArray, job);
    QFETCH(int, value);
    QFETCH(double, rightEdge);
    QFETCH(double, plotEnd);
    QFETCH(QByteArray, expected);

    applyEndPosition(job, value, rightEdge, plotEnd);
    QCOMPARE(job, expected);
}

void tst_PlotDialects::rewrite_data()
{
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("14") << kJob << QByteArray(R"({"id":14})")
                        << QByteArray("IN;PU;SP3;PU;PA400,3600;PD;PA800,3600,800,3200,400,3200,"
                                      "400,3600,778,3600;SP0;PU;PA0,0;IN; ");
    QTest::newRow("46") << kJob << QByteArray(R"({"id":46})")
                        << QByteArray("IN;U;SP1;U400,3600;D800,3600;D800,3200;D400,3200;"
                                      "D400,3600;D778,3600;SP0;U0,0;IN; ;");
    QTest::newRow("generic") << kJob << QByteArray(R"({"id":7})")
                             << QByteArray("PU400,3600;PD800,3600;PD800,3200;PD400,3200;"
                                           "PD400,3600;PD778,3600;SP0;PU0,0;IN;");
    QTest::newRow("no id is generic") << kJob << QByteArray("{}")
                                      << QByteArray("PU400,3600;PD800,3600;PD800,3200;PD400,3200;"
                                                    "PD400,3600;PD778,3600;SP0;PU0,0;IN;");
    // Jobs the encoder does not write still come out as the part rule says:
    // an odd count of numbers splits the tail, empty parts go, blanks at
    // the ends are trimmed.
    QTest::newRow("generic, odd count and empty parts")
        << QByteArray("IN;PU;SP1;PU1,2;PD3,4,5;;SP0; ") << QByteArray("{}")
        << QByteArray("PU1,2;PD3;PD4;PD5;SP0;");
    // An even count: the rule then splits at nearly every comma, the most
    // a job can grow.
    QTest::newRow("generic, even count")
        << QByteArray("IN;PU;SP1;PD1,2,3,4,5,6,7,8,9;SP0;") << QByteArray("{}")
        << QByteArray("PD1;PD2;PD3,4;PD5;PD6;PD7,8;PD9;SP0;");
    // The rewrite runs in the job's own buffer: a list that grows early must
    // not overwrite what follows, even when empty parts later shrink the job.
    QTest::newRow("generic, growth first, empty parts after")
        << QByteArray("IN;PU;SP1;PD1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20;;;;;;;;;;;;;;"
                      ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;PU0,0")
        << QByteArray("{}")
        << QByteArray("PD1,2;PD3,4;PD5,6;PD7,8;PD9,10;PD11,12;PD13,14;PD15,16;PD17,18;PD19,20;"
                      "PU0,0;");
    QTest::newRow("generic, blanks after the header")
        << QByteArray("IN;PU;SP1; \n PU1,2;PD1,2,3,4") << QByteArray("{}")
        << QByteArray("PU1,2;PD1,2;PD3,4;");
    QTest::newRow("generic, shorter than the header")
        << QByteArray("IN;") << QByteArray("{}") << QByteArray(";");
    // The same in place for this model: cuts that grow early must not
    // overwrite what follows; lists the usual form does not cover.
    QTest::newRow("46, growth first, empty parts after")
        << QByteArray("IN;PU;SP1;PD1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20;;;;;;;;;;;;;;"
                      ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;PU0,0")
        << QByteArray(R"({"id":46})")
        << QByteArray(
               "IN;U;SP1;D1,2;D3,4;D5,6;D7,8;D9,10;D11,12;D13,14;D15,16;D17,18;D19,20;U0,0;");
    QTest::newRow("46, even count and a leading comma")
        << QByteArray("IN;PU;SP1;PD1,2,3,4,5,6,7,8,9;PD,1,2;;PU3,4") << QByteArray(R"({"id":46})")
        << QByteArray("IN;U;SP1;D1;D2;D3,4;D5;D6;D7,8;D9;D;D1;D2;U3,4;");
    QTest::newRow("46, empty") << QByteArray() << QByteArray(R"({"id":46})") << QByteArray(";");
    QTest::newRow("46, repeated and lone commands")
        << QByteArray("IN;PU;SP1;PU1,2;PD3,4,5,6;PUPU7,8;PD9;") << QByteArray(R"({"id":46})")
        << QByteArray("IN;U;SP1;U1,2;D3,4;D5,6;UU7,8;PD9;");
}

void tst_PlotDialects::rewrite()
{
    QFETCH(QByteArray, job);
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, expected);

    adaptHpglForDevice(job, ::record(record.constData()));
    QCOMPARE(job, expected);
}

void tst_PlotDialects::commaStep_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pairs") << "PD1,2,3,4,5,6"
                           << ";PD"
                           << "PD1,2;PD3,4;PD5,6";
    QTest::newRow("odd count") << "D1,2,3"
                               << ";D"
                               << "D1;D2;D3";
    QTest::newRow("one pair") << "PD1,2"
                              << ";PD"
                              << "PD1,2";
    QTest::newRow("no comma") << "SP0"
                              << ";PD"
                              << "SP0";
}

void tst_PlotDialects::commaStep()
{
    QFETCH(QString, part);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(splitCoordinatePairs(part, separator), expected);
}

void tst_PlotDialects::codes()
{
    QByteArray job = "J;";
    applyStartEndCodes(job, record(R"({"start_code":"\u00e9S;","end_code":"E;"})"));
    QCOMPARE(job, QByteArray("\xc3\xa9S;J;E;"));
    job = "J;";
    applyStartEndCodes(job, record(R"({"start_code":"","end_code":""})"));
    QCOMPARE(job, QByteArray("J;"));
}

void tst_PlotDialects::squareJobThroughTheWholeRoad_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("endValue");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("generic, end directly")
        << 7 << -1
        << QByteArray("PU400,3600;PD800,3600;PD800,3200;PD400,3200;PD400,3600;PD778,3600;PU800,0;");
    QTest::newRow("generic, forward")
        << 7 << 400
        << QByteArray(
               "PU400,3600;PD800,3600;PD800,3200;PD400,3200;PD400,3600;PD778,3600;PU1200,0;");
    QTest::newRow("14, end directly") << 14 << -1
                                      << QByteArray("IN;PU;SP3;PU;PA400,3600;PD;PA800,3600,800,"
                                                    "3200,400,3200,400,3600,778,3600;PU;PA800,0; ");
    QTest::newRow("46, end directly") << 46 << -1
                                      << QByteArray("IN;U;SP1;U400,3600;D800,3600;D800,3200;"
                                                    "D400,3200;D400,3600;D778,3600;U800,0; ;");
}

void tst_PlotDialects::squareJobThroughTheWholeRoad()
{
    QFETCH(int, id);
    QFETCH(int, endValue);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" "
               "viewBox=\"0 0 100 100\"><path d=\"M10 10 L20 10 L20 20 L10 20 Z\"/></svg>");
    file.close();

    ExtLoadFile worker { QString(), QJsonObject() };
    QByteArray job = worker.convertToHpgl(path, QJsonObject()).toLatin1();
    QCOMPARE(job, kJob);

    QJsonObject device;
    device.insert(QStringLiteral("id"), id);
    applyEndPosition(job, endValue, 20.0); // "PlotEnd" at its default of 1
    adaptHpglForDevice(job, device);
    applyStartEndCodes(job, device);
    QCOMPARE(job, expected);
}

ZORBIX_TEST_MAIN(tst_PlotDialects)
#include "tst_plotdialects.moc"
