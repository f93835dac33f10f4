// Throughput of the cutting road: a generated design of many curved pieces
// taken from its SVG file to the finished HPGL job, stage by stage, with the
// knife compensation off and on. Prints the best of several runs per stage and
// the whole road in MB/s of SVG file. Runs on one thread.
//
// The road as the cut dialog drives it is: design -> plot text -> temporary
// file -> conversion. The design is open in an editor document before the
// clock starts; the first stage writes its plot text to the temporary file
// that the conversion stages read.
//
// Usage: bench_hpglroad [pieces] [runs]   (defaults 10000 and 3)

#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "output/extloadfile.h"
#include "output/hpgldesign.h"
#include "output/hpgloutput.h"
#include "runfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QRandomGenerator>
#include <QSettings>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// One piece: a closed outline of cubic segments round a centre, in the
// two-decimal form the editor writes, about 2 KB of path text. The radius
// swells smoothly and has four kinks, so the outline has long smooth runs
// and four corners, as cut pieces have; the segments meet with matching
// tangents except at the corners.
void appendPiece(QByteArray &svg, int index, double cx, double cy, QRandomGenerator &random)
{
    constexpr int kSegments = 44; // a multiple of 4: the kinks fall on segment ends
    const double base = 12.0 + random.generateDouble() * 6.0;
    const double swell = 0.05 + random.generateDouble() * 0.1;
    const double phase = random.generateDouble() * 2.0 * M_PI;
    // r(a) = base (1 + swell sin(3a + phase) + 0.1 |sin 2a|); side says from
    // which side of a kink the slope is taken.
    const auto radius = [&](double a) {
        return base * (1.0 + swell * std::sin(3.0 * a + phase) + 0.1 * std::abs(std::sin(2.0 * a)));
    };
    const auto slope = [&](double a, double side) {
        const double s2 = std::sin(2.0 * (a + side * 1e-9));
        return base * (3.0 * swell * std::cos(3.0 * a + phase) + (s2 < 0 ? -0.2 : 0.2) * std::cos(2.0 * a));
    };
    const auto point = [&](double x, double y) {
        return QByteArray::number(x, 'f', 2) + ' ' + QByteArray::number(y, 'f', 2);
    };
    const double step = 2.0 * M_PI / kSegments;
    const auto at = [&](double a) {
        return QPointF(cx + radius(a) * std::cos(a), cy + radius(a) * std::sin(a));
    };
    // Tangent of the outline at angle a, per radian.
    const auto tangent = [&](double a, double side) {
        const double r = radius(a);
        const double dr = slope(a, side);
        return QPointF(dr * std::cos(a) - r * std::sin(a), dr * std::sin(a) + r * std::cos(a));
    };
    const QPointF first = at(0.0);
    svg += "<path id=\"piece" + QByteArray::number(index)
        + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.2\" d=\"M"
        + point(first.x(), first.y());
    for (int s = 0; s < kSegments; ++s) {
        const double a0 = s * step;
        const double a1 = s + 1 == kSegments ? 2.0 * M_PI : a0 + step;
        const QPointF p0 = at(a0);
        const QPointF p1 = s + 1 == kSegments ? first : at(a1);
        const QPointF c0 = p0 + tangent(a0, 1.0) * (step / 3.0);
        const QPointF c1 = p1 - tangent(a1, -1.0) * (step / 3.0);
        svg += " C" + point(c0.x(), c0.y()) + ' ' + point(c1.x(), c1.y()) + ' '
            + point(p1.x(), p1.y());
    }
    svg += " Z\"/>\n";
}

QByteArray generateDesign(int pieces)
{
    QRandomGenerator random(20240611);
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(pieces))));
    const double pitch = 40.0;
    const double width = columns * pitch;
    const double height = std::ceil(double(pieces) / columns) * pitch;
    QByteArray svg;
    svg.reserve(pieces * 2200 + 512);
    svg += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        + QByteArray::number(width) + "mm\" height=\"" + QByteArray::number(height)
        + "mm\" viewBox=\"0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height)
        + "\">\n";
    for (int i = 0; i < pieces; ++i)
        appendPiece(svg, i, (i % columns + 0.5) * pitch, (i / columns + 0.5) * pitch, random);
    svg += "</svg>\n";
    return svg;
}

// The options the conversion worker gives the encoder: settings at their
// defaults, an empty device record, the knife offset from the record.
void parseRoadOptions(const QString &path, double knifeOffset)
{
    QJsonObject record;
    record.insert(QStringLiteral("offsetcorrect"), knifeOffset);
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser, ExtLoadFile::optionList(path, record));
}

struct Stage
{
    QString name;
    std::function<void()> run;
    qint64 bestNs = std::numeric_limits<qint64>::max();
};

double megabytesPerSecond(qint64 bytes, qint64 ns)
{
    return ns > 0 ? double(bytes) / 1e6 / (double(ns) / 1e9) : 0.0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Default settings only, never the user's file.
    const RunFolder home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    const QStringList args = app.arguments();
    const int pieces = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10000;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;

    QTextStream out(stdout);
    const QByteArray svg = generateDesign(pieces);
    const QString path = home.filePath(QStringLiteral("design.svg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
            out << "cannot write " << path << '\n';
            return 1;
        }
    }
    out << "design: " << pieces << " pieces, " << QString::number(svg.size() / 1e6, 'f', 1)
        << " MB of SVG\n";

    // The design as the operator has it open, on a canvas with room around it
    // (pieces at the border swell past their cells), so every piece is cut.
    CSVGDocument editor;
    editor.loadFile(path);
    editor.setCanvasRect(
        QRectF(-50, -50, editor.documentWidth() + 100, editor.documentHeight() + 100));
    const QString plotPath = home.filePath(QStringLiteral("plot.svg"));

    std::unique_ptr<CSVGDocument> document;
    HpglDesign design;
    QByteArray jobOff;
    QByteArray jobOn;
    std::vector<Stage> stages {
        { QStringLiteral("plot text to temporary file"),
          [&] {
              QString text;
              SvgWriter::exportPlotSvg(editor, text, -1, 0.0, -1, -1, false);
              const QByteArray utf8 = text.toUtf8();
              QFile file(plotPath);
              if (text.isEmpty() || !file.open(QIODevice::WriteOnly)
                  || file.write(utf8) != utf8.size())
                  throw std::runtime_error("no plot text written");
          } },
        { QStringLiteral("load file into document"),
          [&] {
              document = std::make_unique<CSVGDocument>();
              document->loadFile(plotPath);
          } },
        { QStringLiteral("outline extraction"),
          [&] { design = HpglDesign::fromDocument(*document); } },
        { QStringLiteral("document freed"), [&] { document.reset(); } },
        { QStringLiteral("encode, knife compensation off"),
          [&] {
              parseRoadOptions(plotPath, 0.0);
              jobOff = HpglOutput().encodeDesignToHpgl(design);
          } },
        { QStringLiteral("encode, knife compensation on"),
          [&] {
              parseRoadOptions(plotPath, 0.25);
              jobOn = HpglOutput().encodeDesignToHpgl(design);
          } },
    };

    for (int run = 0; run < runs; ++run) {
        for (Stage &stage : stages) {
            QElapsedTimer timer;
            timer.start();
            try {
                stage.run();
            } catch (const std::exception &error) {
                out << stage.name << " failed: " << error.what() << '\n';
                return 1;
            }
            stage.bestNs = std::min(stage.bestNs, timer.nsecsElapsed());
        }
    }

    // The whole conversion as the worker thread runs it (job handed over by
    // hpglData), as a check on the sum of the stages.
    qint64 workerNs = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        ExtLoadFile worker(plotPath, QJsonObject());
        QByteArray job;
        QObject::connect(&worker, &ExtLoadFile::hpglData, [&job](const QByteArray &data) { job = data; });
        QElapsedTimer timer;
        timer.start();
        worker.process();
        workerNs = std::min(workerNs, timer.nsecsElapsed());
        if (job.isEmpty())
            out << "conversion failed: " << worker.errorText() << '\n';
    }

    out << "outlines: " << design.polygons.size() << ", job " << jobOff.size() << " bytes (knife off), "
        << jobOn.size() << " bytes (knife on)\n";
    out << "best of " << runs << " runs:\n";
    for (const Stage &stage : stages) {
        out << QStringLiteral("  %1 %2 ms  %3 MB/s of SVG\n")
                   .arg(stage.name, -34)
                   .arg(QString::number(stage.bestNs / 1e6, 'f', 1), 8)
                   .arg(QString::number(megabytesPerSecond(svg.size(), stage.bestNs), 'f', 1), 7);
    }
    const qint64 common = stages[0].bestNs + stages[1].bestNs + stages[2].bestNs + stages[3].bestNs;
    const qint64 roadOff = common + stages[4].bestNs;
    const qint64 roadOn = common + stages[5].bestNs;
    out << QStringLiteral("  whole road, knife off  %1 ms  %2 MB/s\n")
               .arg(QString::number(roadOff / 1e6, 'f', 1), 8)
               .arg(QString::number(megabytesPerSecond(svg.size(), roadOff), 'f', 1), 7);
    out << QStringLiteral("  whole road, knife on   %1 ms  %2 MB/s\n")
               .arg(QString::number(roadOn / 1e6, 'f', 1), 8)
               .arg(QString::number(megabytesPerSecond(svg.size(), roadOn), 'f', 1), 7);
    out << QStringLiteral("  conversion worker process() (plot file to job, knife off) %1 ms  %2 MB/s\n")
               .arg(QString::number(workerNs / 1e6, 'f', 1))
               .arg(QString::number(megabytesPerSecond(svg.size(), workerNs), 'f', 1));
    return 0;
}
