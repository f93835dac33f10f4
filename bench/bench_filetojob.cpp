// The cutting road from the operator's SVG file to the HPGL job, stage by
// stage, for generated designs of growing size: the file opened in an editor
// document, the plot text, the plot file, the plot file read back as the
// conversion does, the outlines and the encoder (the editor stays open through
// the road, as in the program; the conversion frees its own document and the
// plot text is let go when the file is written). Prints the best of several
// runs per stage, the peak memory of the road and, for scale, QtSvg's load of
// the same file (when the build has QtSvg; the program never links it).
//
// Every design runs in a child process of its own, so that one design's peak
// memory (and what malloc keeps of it) does not colour the next one.
//
// Usage: bench_filetojob [pieces ...] [--runs N]   (defaults 500 3100 12200 40000, 3 runs)
//        bench_filetojob --one PIECES RUNS         (one design's road, in this process)
//        bench_filetojob --qtsvg PIECES RUNS       (QtSvg's load of that design)

#include "document/svgdocument.h"
#include "output/extloadfile.h"
#include "output/hpgldesign.h"
#include "output/hpgloutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QRandomGenerator>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#ifdef ZORBIX_BENCH_QTSVG
#include <QSvgRenderer>
#endif

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A closed run of cubic segments round (cx, cy) with a smoothly swelling
// radius, in the two-decimal form the editor writes: "M ... C ... Z".
void appendRing(QByteArray &d, double cx, double cy, double base, double swell, double phase,
                int segments, bool clockwise)
{
    const double direction = clockwise ? -1.0 : 1.0;
    const auto radius = [&](double a) { return base * (1.0 + swell * std::sin(3.0 * a + phase)); };
    const auto at = [&](double a) {
        return QPointF(cx + radius(a) * std::cos(direction * a),
                       cy + radius(a) * std::sin(direction * a));
    };
    const auto tangent = [&](double a) {
        const double r = radius(a);
        const double dr = base * 3.0 * swell * std::cos(3.0 * a + phase);
        const double s = direction * a;
        return QPointF(dr * std::cos(s) - direction * r * std::sin(s),
                       dr * std::sin(s) + direction * r * std::cos(s));
    };
    const auto point = [](const QPointF &p) {
        return QByteArray::number(p.x(), 'f', 2) + ' ' + QByteArray::number(p.y(), 'f', 2);
    };
    const double step = 2.0 * M_PI / segments;
    const QPointF first = at(0.0);
    d += "M" + point(first);
    for (int s = 0; s < segments; ++s) {
        const double a0 = s * step;
        const double a1 = a0 + step;
        const QPointF p0 = at(a0);
        const QPointF p1 = s + 1 == segments ? first : at(a1);
        const QPointF c0 = p0 + tangent(a0) * (step / 3.0);
        const QPointF c1 = p1 - tangent(a1) * (step / 3.0);
        d += " C" + point(c0) + ' ' + point(c1) + ' ' + point(p1);
    }
    d += " Z";
}

// A design as operators cut them: every piece in one layer group, curved
// outlines, every other piece with a hole (a compound path), about 1.6 KB of
// SVG a piece.
QByteArray generateDesign(int pieces)
{
    QRandomGenerator random(20261214);
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(pieces))));
    const double pitch = 40.0;
    const double width = columns * pitch;
    const double height = std::ceil(double(pieces) / columns) * pitch;
    QByteArray svg;
    svg.reserve(pieces * 1700 + 512);
    svg += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        + QByteArray::number(width) + "mm\" height=\"" + QByteArray::number(height)
        + "mm\" viewBox=\"0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height)
        + "\">\n<g id=\"layer1\">\n";
    for (int i = 0; i < pieces; ++i) {
        const double cx = (i % columns + 0.5) * pitch;
        const double cy = (i / columns + 0.5) * pitch;
        const double base = 11.0 + random.generateDouble() * 5.0;
        const double swell = 0.05 + random.generateDouble() * 0.1;
        const double phase = random.generateDouble() * 2.0 * M_PI;
        QByteArray d;
        appendRing(d, cx, cy, base, swell, phase, 28, false);
        if (i % 2 == 0) {
            d += ' ';
            appendRing(d, cx, cy, base * 0.35, 0.0, 0.0, 8, true);
        }
        svg += "<path id=\"piece" + QByteArray::number(i)
            + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.2\" d=\"" + d + "\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

// The options the conversion worker gives the encoder: settings at their
// defaults, an empty device record.
void parseRoadOptions(const QString &path)
{
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser, ExtLoadFile::optionList(path, QJsonObject()));
}

// Resident and peak resident memory of this process in bytes, from
// /proc/self/status; resetPeak() sets the peak to the present size.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Instructions retired by this thread, a figure that a busy machine does not
// disturb; -1 where the kernel gives no counter.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr {};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (m_fd >= 0)
            ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    InstructionCounter(const InstructionCounter &) = delete;
    InstructionCounter &operator=(const InstructionCounter &) = delete;

    qint64 read() const
    {
        qint64 value = -1;
        if (m_fd < 0 || ::read(m_fd, &value, sizeof(value)) != sizeof(value))
            return -1;
        return value;
    }

private:
    int m_fd = -1;
};

// CPU time of this thread: on a busy machine it leaves out the time the
// road waited for a core.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Stage
{
    QString name;
    std::function<void()> run;
    qint64 bestNs = std::numeric_limits<qint64>::max();
    qint64 bestCpuNs = std::numeric_limits<qint64>::max();
    qint64 instructions = -1; // of the first run
    qint64 peakBytes = 0; // highest resident size during the first run
};

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The QtSvg load of the same design, in a process of its own.
int runQtSvg(int pieces, int runs)
{
    QTextStream out(stdout);
#ifdef ZORBIX_BENCH_QTSVG
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("design.svg"));
    {
        const QByteArray svg = generateDesign(pieces);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
            return 1;
    }
    const qint64 before = statusBytes("VmRSS");
    resetPeak();
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QSvgRenderer renderer;
        if (!renderer.load(path))
            out << "QtSvg did not load the design\n";
        best = std::min(best, timer.nsecsElapsed());
    }
    out << "  QtSvg load (same file)   " << number(best / 1e6, 1).rightJustified(9) << " ms, peak "
        << number(mib(statusBytes("VmHWM") - before), 1) << " MiB above the process before it\n";
#else
    Q_UNUSED(pieces)
    Q_UNUSED(runs)
    out << "  (no QtSvg in this build)\n";
#endif
    return 0;
}

int runOne(int pieces, int runs)
{
    QTextStream out(stdout);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("design.svg"));
    qint64 fileSize = 0;
    {
        const QByteArray svg = generateDesign(pieces);
        fileSize = svg.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
            out << "cannot write " << path << '\n';
            return 1;
        }
    }
    const QString plotPath = work.filePath(QStringLiteral("plot.svg"));

    std::unique_ptr<CSVGDocument> editor;
    QString plotText;
    std::unique_ptr<CSVGDocument> plot;
    HpglDesign design;
    QByteArray job;
    std::vector<Stage> stages {
        { QStringLiteral("load file into editor"),
          [&] {
              editor = std::make_unique<CSVGDocument>();
              if (!editor->loadFile(path))
                  throw std::runtime_error("design not loaded");
              // A canvas with room round the design, so every piece is cut.
              editor->setCanvasRect(
                  QRectF(-50, -50, editor->documentWidth() + 100, editor->documentHeight() + 100));
          } },
        { QStringLiteral("plot text"),
          [&] {
              editor->exportPlotSvg(plotText, -1, 0.0, -1, -1, false);
              if (plotText.isEmpty())
                  throw std::runtime_error("no plot text");
          } },
        { QStringLiteral("plot file written"),
          [&] {
              const QByteArray utf8 = plotText.toUtf8();
              QFile file(plotPath);
              if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size())
                  throw std::runtime_error("no plot file written");
          } },
        { QStringLiteral("plot file read"),
          [&] {
              plot = std::make_unique<CSVGDocument>();
              if (!plot->loadFile(plotPath))
                  throw std::runtime_error("plot file not read");
          } },
        { QStringLiteral("outlines"), [&] { design = HpglDesign::fromDocument(*plot); } },
        // The conversion frees its document; the editor stays open.
        { QStringLiteral("plot document freed"),
          [&] {
              plot.reset();
              plotText = QString();
          } },
        { QStringLiteral("encode"),
          [&] {
              parseRoadOptions(plotPath);
              job = HpglOutput().encodeDesignToHpgl(design);
              design = HpglDesign();
          } },
    };

    const qint64 before = statusBytes("VmRSS");
    qint64 peak = 0;
    const InstructionCounter counter;
    for (int run = 0; run < runs; ++run) {
        for (Stage &stage : stages) {
            if (run == 0)
                resetPeak();
            const qint64 startInstructions = counter.read();
            const qint64 startCpu = threadCpuNs();
            QElapsedTimer timer;
            timer.start();
            try {
                stage.run();
            } catch (const std::exception &error) {
                out << stage.name << " failed: " << error.what() << '\n';
                return 1;
            }
            stage.bestNs = std::min(stage.bestNs, timer.nsecsElapsed());
            stage.bestCpuNs = std::min(stage.bestCpuNs, threadCpuNs() - startCpu);
            if (run == 0 && startInstructions >= 0)
                stage.instructions = counter.read() - startInstructions;
            if (run == 0) {
                stage.peakBytes = statusBytes("VmHWM");
                peak = std::max(peak, stage.peakBytes);
            }
        }
        editor.reset(); // after the road, untimed
    }

    qint64 roadNs = 0;
    qint64 roadCpuNs = 0;
    qint64 roadInstructions = -1;
    for (const Stage &stage : stages) {
        roadNs += stage.bestNs;
        roadCpuNs += stage.bestCpuNs;
        if (stage.instructions >= 0)
            roadInstructions = std::max<qint64>(0, roadInstructions) + stage.instructions;
    }
    const double megabytes = fileSize / 1e6;
    out << "design: " << pieces << " pieces, " << number(megabytes, 2) << " MB; job " << job.size()
        << " bytes, sha1 "
        << QCryptographicHash::hash(job, QCryptographicHash::Sha1).toHex().left(16) << '\n';
    out << "best of " << runs
        << " runs: wall ms (MB/s of the file), thread CPU ms, millions of instructions,"
           " peak resident MiB in the stage above the road's start\n";
    const auto line = [&](const QString &name, qint64 ns, qint64 cpuNs, qint64 instructions,
                          qint64 peakBytes) {
        out << QStringLiteral("  %1 %2  (%3) %4  %5 %6\n")
                   .arg(name, -24)
                   .arg(number(ns / 1e6, 1), 9)
                   .arg(number(megabytes / (ns / 1e9), 1), 7)
                   .arg(number(cpuNs / 1e6, 1), 9)
                   .arg(instructions >= 0 ? number(instructions / 1e6, 0) : QStringLiteral("-"), 7)
                   .arg(number(mib(peakBytes - before), 1), 8);
    };
    for (const Stage &stage : stages)
        line(stage.name, stage.bestNs, stage.bestCpuNs, stage.instructions, stage.peakBytes);
    line(QStringLiteral("file to job"), roadNs, roadCpuNs, roadInstructions, peak);
    out << "peak memory of the road: " << number(mib(peak - before), 1) << " MiB above the "
        << number(mib(before), 1)
        << " MiB before it = " << number(double(peak - before) / fileSize, 1)
        << "x the file (process peak " << number(mib(peak), 1) << " MiB)";
    out << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A GUI application, as the program is: QtSvg's renderer wants one.
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    // Default settings only, never the user's file.
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());

    QStringList args = app.arguments();
    args.removeFirst();
    if (args.size() == 3 && args.at(0) == QLatin1String("--one"))
        return runOne(std::max(1, args.at(1).toInt()), std::max(1, args.at(2).toInt()));
    if (args.size() == 3 && args.at(0) == QLatin1String("--qtsvg"))
        return runQtSvg(std::max(1, args.at(1).toInt()), std::max(1, args.at(2).toInt()));

    int runs = 3;
    QList<int> sizes;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i).toInt() > 0)
            sizes.append(args.at(i).toInt());
    }
    if (sizes.isEmpty())
        sizes = { 500, 3100, 12200, 40000 };

    int status = 0;
    for (int pieces : qAsConst(sizes)) {
        for (const char *mode : { "--one", "--qtsvg" }) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        { QLatin1String(mode), QString::number(pieces), QString::number(runs) });
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
        }
    }
    return status;
}
