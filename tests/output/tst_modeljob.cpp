#include "document/svgutils.h"
#include "editing/plotpreparation.h"
#include "output/hpgloutput.h"
#include "output/jobbuffer.h"
#include "output/modeljob.h"
#include "output/plotdialects.h"
#include "support/testenvironment.h"

#include <QCommandLineParser>
#include <QJsonObject>

// A model's job written in its form as the encoder makes it must be, byte for
// byte, the encoder's plain job edited for the model afterwards (the strips
// patched and wrapped, then the end position, the dialect and the codes):
// the edits of plotdialects.cpp are the oracle.
class tst_ModelJob : public QObject
{
    Q_OBJECT

private slots:
    void wholeJobAsEditedAfter_data();
    void wholeJobAsEditedAfter();
    void stripsAsEditedAfter_data();
    void stripsAsEditedAfter();
};

namespace {

QPainterPath ring(double x, double y, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r * 0.6);
    return path;
}

// Closed and open outlines, a piece with a hole, curves, a corner above the
// page's top (negative y once turned) and one left of x = 0.
HpglDesign design(double shift)
{
    QVector<QPainterPath> outlines;
    QPainterPath square;
    square.addRect(10 + shift, 10, 40, 30);
    square.addRect(20 + shift, 15, 10, 10);
    outlines << square << ring(90 + shift, 40, 20);
    QPainterPath open;
    open.moveTo(120 + shift, 10);
    open.lineTo(160 + shift, 60);
    open.cubicTo(170 + shift, 70, 180 + shift, 20, 200 + shift, 110);
    outlines << open;
    QPainterPath outside;
    outside.moveTo(-5 + shift, 95);
    outside.lineTo(30 + shift, 104);
    outside.lineTo(10 + shift, 80);
    outside.closeSubpath();
    outlines << outside;
    HpglDesign d;
    d.height = 100.0;
    for (const QPainterPath &outline : outlines)
        PlotPreparation::appendCutPolygons(CSVGUtils::pathToPolygons(outline, QTransform()),
                                           d.polygons);
    return d;
}

void parse(const QStringList &options, double absoluteOffset = 0.0)
{
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser,
                        QStringList { "--pen=1", "--force=0", "--speed=0" } + options
                            + QStringList { "--AbsoluteOffset=" + QString::number(absoluteOffset) });
}

QJsonObject record(int id, bool codes)
{
    QJsonObject r { { "id", id } };
    if (codes) {
        r.insert("start_code", ";:START");
        r.insert("end_code", "END;\n");
    }
    return r;
}

void addRows()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("endPosition");
    QTest::addColumn<bool>("codes");

    const struct
    {
        const char *name;
        QStringList options;
    } optionSets[] = {
        { "overcut", { "--overcut=2.5", "--toolOffset=0", "--precut=false" } },
        { "knife, precut",
          { "--overcut=1", "--toolOffset=0.25", "--precut=true", "--flat=1.2" } },
        { "window cutting, knife",
          { "--toolOffset=0.25", "--precut=false", "--windowcutting=true",
            "--CuttingLength=20", "--CuttingGap=0.2" } },
        { "negative numbers kept", { "--center=true", "--toolOffset=0.25", "--precut=true" } },
    };
    for (const auto &set : optionSets) {
        for (int id : { 7, 14, 46, 40, 35 }) {
            for (int end : { -1, 400, 0 }) {
                for (bool codes : { false, true }) {
                    QTest::addRow("%s, model %d, end %d%s", set.name, id, end,
                                  codes ? ", codes" : "")
                        << set.options << id << end << codes;
                }
            }
        }
    }
}

} // namespace

void tst_ModelJob::wholeJobAsEditedAfter_data()
{
    addRows();
}

void tst_ModelJob::wholeJobAsEditedAfter()
{
    QFETCH(QStringList, options);
    QFETCH(int, id);
    QFETCH(int, endPosition);
    QFETCH(bool, codes);

    parse(options);
    const QJsonObject model = record(id, codes);
    const double rightEdge = 212.37;
    HpglOutput output;
    QByteArray expected = output.encodeDesignToHpgl(design(0.0));
    applyEndPosition(expected, endPosition, rightEdge, 1.5);
    if (id != 40 && id != 35)
        adaptHpglForDevice(expected, model);
    applyStartEndCodes(expected, model);

    const QByteArray made
        = output.encodeDesignForModel(design(0.0), ModelJob(model, endPosition, rightEdge, 1.5));
    QCOMPARE(made, expected);
}

void tst_ModelJob::stripsAsEditedAfter_data()
{
    addRows();
}

void tst_ModelJob::stripsAsEditedAfter()
{
    QFETCH(QStringList, options);
    QFETCH(int, id);
    QFETCH(int, endPosition);
    QFETCH(bool, codes);

    // Strips 1 to 4 of a job of frames of 250 mm, strip 3 without content.
    const double length = 250.0;
    const int first = 1;
    const QList<int> written { 1, 2, 4 };
    const int count = 4;
    ModelJob::StripPlace place;
    place.count = count;
    place.frameUnits = int(length * 40);
    place.lowestEdge = 4400;
    place.lastRightEdge = 8120;
    place.frameLengthMm = length;
    place.firstStrip = first;
    const QJsonObject model = record(id, codes);
    const double rightEdge = 1190.5;
    const ModelJob modelJob(model, endPosition, rightEdge, 1.0);

    QByteArray expected;
    JobBuffer job;
    for (int k = 0; k < written.size(); ++k) {
        const int i = written.at(k);
        const double offset = id == 35 ? i * length : 0.0;
        parse(options, offset);
        HpglOutput output;
        QString part = QString::fromUtf8(output.encodeDesignToHpgl(design(3.0 * i)));
        patchSegmentForDevice(part, id, i - first, count, place.frameUnits, place.lowestEdge,
                              place.lastRightEdge, length, first);
        expected += part.toUtf8();

        place.position = i - first;
        place.first = k == 0;
        place.last = k + 1 == written.size();
        output.encodeStripForModel(design(3.0 * i), modelJob, place, job);
    }
    wrapSegmentedJob(expected, id);
    applyEndPosition(expected, endPosition, rightEdge, 1.0);
    if (id != 40 && id != 35)
        adaptHpglForDevice(expected, model);
    applyStartEndCodes(expected, model);
    QCOMPARE(job.take(), expected);
}

ZORBIX_TEST_MAIN(tst_ModelJob)
#include "tst_modeljob.moc"
