#include "document/svgdocument.h"
#include "output/extloadfile.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <algorithm>

namespace {

const QByteArray kSquareSvg
    = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" "
      "viewBox=\"0 0 100 100\"><path d=\"M10 10 L20 10 L20 20 L10 20 Z\"/></svg>";
const QByteArray kSquareJob
    = "IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,778,3600;SP0;PU0,0;IN; ";
const QString kNoPath = QStringLiteral("No path found. Please convert the object to a path.");

QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

void setSettings(const QVariantMap &values)
{
    QSettings settings;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(QStringLiteral("hpgl/") + it.key(), it.value());
    settings.sync();
}

} // namespace

class tst_ExtLoadFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void optionList_data();
    void optionList();
    void convertToHpgl_data();
    void convertToHpgl();
    void failedConversionIsReported();
    void progressAndCancel();
    void processOnAThread_data();
    void processOnAThread();
    void designAtHandIsConverted();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
};

void tst_ExtLoadFile::init()
{
    ZorbixTest::resetSettings();
}

QString tst_ExtLoadFile::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
    return path;
}

void tst_ExtLoadFile::optionList_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");

    const QString defaults = QStringLiteral(
        "--resolutionX=1016 --resolutionY=1016 --orientation=0 --mirrorX=false --mirrorY=false "
        "--overcut=2.5 --precut=false --toolOffset=0 --flat=1.2 --autoAlign=false "
        "/tmp/p q.svg --force=0 --speed=0 --windowcutting= --CuttingLength=0 --CuttingGap=0 "
        "--AbsoluteOffset=0");
    const auto with = [&defaults](std::initializer_list<std::pair<const char *, const char *>> c) {
        QString s = defaults;
        for (const auto &change : c)
            s.replace(QLatin1String(change.first), QLatin1String(change.second));
        return s;
    };

    QTest::newRow("defaults, empty record") << QVariantMap() << QByteArray("{}") << defaults;
    QTest::newRow("settings")
        << QVariantMap { { "PlotResolutionX", 1234567 }, { "PlotResolutionY", "508" },
                         { "PlotRotation", 90 },         { "PlotMirrorX", true },
                         { "PlotMirrorY", "true" },      { "PlotOvercut", 1.25 },
                         { "PlotPrecut", true },         { "toolOffset", "0.3" },
                         { "PlotFlat", 0.5 },            { "PlotAutoAlign", true } }
        << QByteArray("{}")
        << with({ { "X=1016", "X=1.23457e+06" },
                  { "Y=1016", "Y=508" },
                  { "orientation=0", "orientation=90" },
                  { "mirrorX=false", "mirrorX=true" },
                  { "mirrorY=false", "mirrorY=true" },
                  { "overcut=2.5", "overcut=1.25" },
                  { "precut=false", "precut=true" },
                  { "toolOffset=0", "toolOffset=0.3" },
                  { "flat=1.2", "flat=0.5" },
                  { "autoAlign=false", "autoAlign=true" } });
    QTest::newRow("record numbers override")
        << QVariantMap { { "PlotPrecut", true } }
        << QByteArray(R"({"overcut":0,"isprecut":false,"offsetcorrect":0.25,"curveflat":2})")
        << with({ { "overcut=2.5", "overcut=0" },
                  { "toolOffset=0", "toolOffset=0.25" },
                  { "flat=1.2", "flat=2" } });
    QTest::newRow("record texts read as numbers")
        << QVariantMap() << QByteArray(R"({"overcut":"1.5","offsetcorrect":" 0.5 ","curveflat":"x"})")
        << with({ { "overcut=2.5", "overcut=1.5" },
                  { "toolOffset=0", "toolOffset=0.5" },
                  { "flat=1.2", "flat=0" } });
    QTest::newRow("other record types leave the settings")
        << QVariantMap { { "PlotOvercut", 3 } }
        << QByteArray(R"({"overcut":true,"offsetcorrect":null,"curveflat":[1]})")
        << with({ { "overcut=2.5", "overcut=3" } });
    QTest::newRow("precut only from a JSON boolean")
        << QVariantMap { { "PlotPrecut", true } } << QByteArray(R"({"isprecut":"true"})")
        << defaults;
    QTest::newRow("precut true") << QVariantMap() << QByteArray(R"({"isprecut":true})")
                                 << with({ { "precut=false", "precut=true" } });
    QTest::newRow("window cutting")
        << QVariantMap()
        << QByteArray(R"({"windowcutting":"true","CuttingLength":20,"CuttingGap":0.2,)"
                      R"("AbsoluteOffset":300})")
        << with({ { "windowcutting=", "windowcutting=true" },
                  { "CuttingLength=0", "CuttingLength=20" },
                  { "CuttingGap=0", "CuttingGap=0.2" },
                  { "AbsoluteOffset=0", "AbsoluteOffset=300" } });
    QTest::newRow("window values of the wrong kind")
        << QVariantMap() << QByteArray(R"({"windowcutting":true,"CuttingLength":20.5,)"
                                       R"("CuttingGap":"0.2","AbsoluteOffset":"7"})")
        << defaults;
    QTest::newRow("dash length as text") << QVariantMap() << QByteArray(R"({"CuttingLength":"20"})")
                                         << defaults;
    QTest::newRow("huge dash length") << QVariantMap() << QByteArray(R"({"CuttingLength":1e12})")
                                      << defaults;
    // A strip's place on the film is a length: written whole, not to six digits.
    QTest::newRow("g-format gap, exact offset")
        << QVariantMap()
        << QByteArray(R"({"CuttingGap":0.000012345678,"AbsoluteOffset":1240672.5})")
        << with({ { "CuttingGap=0", "CuttingGap=1.23457e-05" },
                  { "AbsoluteOffset=0", "AbsoluteOffset=1240672.5" } });
}

void tst_ExtLoadFile::optionList()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);

    setSettings(settings);
    const QStringList list
        = ExtLoadFile::optionList(QStringLiteral("/tmp/p q.svg"), ::record(record.constData()));
    QCOMPARE(list.size(), 17);
    QCOMPARE(list.join(QLatin1Char(' ')), expected);
}

void tst_ExtLoadFile::convertToHpgl_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("prefixOnly");

    QTest::newRow("square, defaults") << kSquareSvg << QByteArray("{}") << kSquareJob << false;
    QTest::newRow("square, no overcut")
        << kSquareSvg << QByteArray(R"({"overcut":0})")
        << QByteArray("IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600;SP0;PU0,0;IN; ")
        << false;
    QTest::newRow("window cutting")
        << QByteArray("<svg width=\"100mm\" height=\"100mm\"><polyline points=\"0,0 45,0\"/></svg>")
        << QByteArray(R"({"windowcutting":"true","CuttingLength":20,"CuttingGap":0.2})")
        << QByteArray("IN;PU;SP1;PU0,4000;PD800,4000;PU808,4000;PD1608,4000;PU1616,4000;"
                      "PD1800,4000;SP0;PU0,0;IN; ")
        << false;
    QTest::newRow("knife offset with precut")
        << kSquareSvg << QByteArray(R"({"offsetcorrect":0.25,"isprecut":true})")
        << QByteArray("IN;PU;SP1;PU0,0;PD0,340;") << true;
}

void tst_ExtLoadFile::convertToHpgl()
{
    QFETCH(QByteArray, svg);
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, expected);
    QFETCH(bool, prefixOnly);

    const QString path = writeFile(QStringLiteral("job.svg"), svg);
    ExtLoadFile worker { QString(), QJsonObject() };
    QSignalSpy data(&worker, &ExtLoadFile::hpglData);
    const QString text = worker.convertToHpgl(path, ::record(record.constData()));

    QVERIFY(worker.errorText().isEmpty());
    QCOMPARE(data.count(), 1);
    const QByteArray job = data.at(0).at(0).toByteArray();
    QCOMPARE(text, QString::fromUtf8(job));
    if (prefixOnly) {
        QVERIFY2(job.startsWith(expected), job.constData());
        QVERIFY(job.endsWith(";SP0;PU0,0;IN; "));
    } else {
        QCOMPARE(job, expected);
    }
}

// The segment road calls convertToHpgl directly: a failure gives an empty
// text and a reason, never an exception and never job bytes; the next
// conversion starts clean.
void tst_ExtLoadFile::failedConversionIsReported()
{
    const QString empty = writeFile(QStringLiteral("empty.svg"), "<svg height=\"100mm\"><g/></svg>");
    const QString square = writeFile(QStringLiteral("square.svg"), kSquareSvg);
    ExtLoadFile worker { QString(), QJsonObject() };
    QSignalSpy data(&worker, &ExtLoadFile::hpglData);
    QSignalSpy status(&worker, &ExtLoadFile::statusUpdate);

    QVERIFY(worker.convertToHpgl(empty, QJsonObject()).isEmpty());
    QCOMPARE(worker.errorText(), kNoPath);

    QVERIFY(worker.convertToHpgl(square, record(R"({"windowcutting":"true"})")).isEmpty());
    QCOMPARE(worker.errorText(),
             QStringLiteral("The solid line length of window cutting must be at least 1 mm."));
    QCOMPARE(data.count(), 0);
    QCOMPARE(status.count(), 0);

    QCOMPARE(worker.convertToHpgl(square, QJsonObject()), QString::fromLatin1(kSquareJob));
    QVERIFY(worker.errorText().isEmpty());
}

void tst_ExtLoadFile::processOnAThread_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("expectedEvents");
    QTest::addColumn<QColor>("expectedColor");

    const QString finished = QStringLiteral("finished");
    QTest::newRow("svg file") << "job.svg" << kSquareSvg << QByteArray("{}")
                              << QStringList { "data", "status Finished parsing file.", finished }
                              << QColor(Qt::black);
    QTest::newRow("upper-case ending")
        << "JOB.SVG" << kSquareSvg << QByteArray("{}")
        << QStringList { "data", "status Finished parsing file.", finished } << QColor(Qt::black);
    QTest::newRow("other ending") << "job.svgz" << kSquareSvg << QByteArray("{}")
                                  << QStringList { "status File type not recognized.", finished }
                                  << QColor(Qt::darkRed);
    QTest::newRow("empty path") << QString() << QByteArray() << QByteArray("{}")
                                << QStringList { finished } << QColor();
    QTest::newRow("nothing to cut")
        << "empty.svg" << QByteArray("<svg><g/></svg>") << QByteArray("{}")
        << QStringList { "status " + kNoPath, finished } << QColor(Qt::red);
    QTest::newRow("knife stuck on a point")
        << "stuck.svg"
        << QByteArray("<svg height=\"100mm\"><path d=\"M10 10 h10 v10 h-10 z\"/>"
                      "<polyline points=\"10,10 10.001,10\"/><path d=\"M30 10 h10\"/></svg>")
        << QByteArray(R"({"offsetcorrect":0.25,"overcut":0})")
        << QStringList { "status The length between the two points cannot be zero.", finished }
        << QColor(Qt::red);
}

// A long conversion reports how far it is between shapes and stops there
// when cancelled, sending no job.
void tst_ExtLoadFile::progressAndCancel()
{
    QByteArray svg("<svg width=\"1000mm\" height=\"1000mm\">");
    for (int i = 0; i < 400; ++i)
        svg += "<rect x=\"" + QByteArray::number(i * 2) + "\" y=\"10\" width=\"1\" height=\"1\"/>";
    svg += "</svg>";
    const QString path = writeFile(QStringLiteral("long.svg"), svg);

    ExtLoadFile worker { QString(), QJsonObject() };
    QList<int> percents;
    connect(&worker, &ExtLoadFile::progress, this, [&](int percent) { percents.append(percent); });
    QVERIFY(!worker.convertToHpgl(path, QJsonObject()).isEmpty());
    QVERIFY(percents.size() > 50);
    QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
    QCOMPARE(percents.first(), 0);
    QCOMPARE(percents.last(), 99);

    QSignalSpy data(&worker, &ExtLoadFile::hpglData);
    percents.clear();
    connect(&worker, &ExtLoadFile::progress, this, [&](int percent) {
        if (percent >= 60)
            worker.cancel();
    });
    QVERIFY(worker.convertToHpgl(path, QJsonObject()).isEmpty());
    QCOMPARE(worker.errorText(), QStringLiteral("The conversion was cancelled."));
    QCOMPARE(data.count(), 0);
    QCOMPARE(percents.last(), 60);
}

// The whole-file road: the worker on its own thread, wired as the cut dialog
// wires it, its signals arriving queued on this thread.
void tst_ExtLoadFile::processOnAThread()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, svg);
    QFETCH(QByteArray, record);
    QFETCH(QStringList, expectedEvents);
    QFETCH(QColor, expectedColor);

    const QString path = fileName.isEmpty() ? QString() : writeFile(fileName, svg);
    QThread thread;
    auto *worker = new ExtLoadFile(path, ::record(record.constData()));
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, &ExtLoadFile::process);
    connect(worker, &ExtLoadFile::finished, &thread, &QThread::quit);
    connect(worker, &ExtLoadFile::finished, worker, &QObject::deleteLater);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);

    QStringList events;
    QByteArray job;
    QColor color;
    connect(worker, &ExtLoadFile::hpglData, this, [&](const QByteArray &data) {
        events.append(QStringLiteral("data"));
        job = data;
    });
    connect(worker, &ExtLoadFile::statusUpdate, this, [&](const QString &text, const QColor &c) {
        events.append(QStringLiteral("status ") + text);
        color = c;
    });
    QSignalSpy finished(worker, &ExtLoadFile::finished);
    QSignalSpy destroyed(worker, &QObject::destroyed);
    connect(worker, &ExtLoadFile::finished, this,
            [&] { events.append(QStringLiteral("finished")); });

    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), expectedEvents.size(), 10000);
    QVERIFY(thread.wait(10000));
    QTRY_COMPARE(destroyed.count(), 1);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(events, expectedEvents);
    QCOMPARE(color, expectedColor);
    QCOMPARE(job, events.first() == QLatin1String("data") ? kSquareJob : QByteArray());
}

// The cut dialog hands over the outlines of the document it wrote the plot
// file from: the conversion cuts those, whatever the file holds by then.
void tst_ExtLoadFile::designAtHandIsConverted()
{
    CSVGDocument prepared;
    QVERIFY(prepared.loadFromUtf8(kSquareSvg, false, false));
    const QString path = writeFile(QStringLiteral("stale.svg"), "<svg height=\"100mm\"><g/></svg>");
    ExtLoadFile worker(path, QJsonObject(), HpglDesign::fromDocument(prepared));
    QSignalSpy data(&worker, &ExtLoadFile::hpglData);
    QSignalSpy status(&worker, &ExtLoadFile::statusUpdate);

    worker.process();
    QVERIFY2(worker.errorText().isEmpty(), qPrintable(worker.errorText()));
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.at(0).at(0).toByteArray(), kSquareJob);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Finished parsing file."));
}

ZORBIX_TEST_MAIN(tst_ExtLoadFile)
#include "tst_extloadfile.moc"
