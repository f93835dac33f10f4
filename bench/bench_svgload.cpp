// Speed of loading a large design file: a generated design of pieces with
// curves, read with CSVGDocument::loadFile. Prints MB/s of file bytes.
//
//   bench_svgload generate FILE [PIECES] [MEGABYTES]   writes the design
//   bench_svgload load FILE [RUNS]                      median of RUNS loads
//
// The first load of a process also pays for fresh memory (page faults); the
// later ones reuse what the previous document freed.
//
// bench/svgload.sh runs both and measures peak memory with /usr/bin/time -v.

#include "document/svgdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include <time.h>

namespace {

// CPU time of the calling thread (user and system, page faults included):
// what one core spends, whatever else the machine is doing.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QString number(QRandomGenerator &random, double low, double high)
{
    return QString::number(low + random.generateDouble() * (high - low), 'f', 2);
}

// One piece: a group placed on the sheet holding a closed outline of cubic
// curves and lines, the way traced and nested designs look.
QString piece(QRandomGenerator &random, int index, int pathLength)
{
    const double cx = random.bounded(3000);
    const double cy = random.bounded(1500);
    QString d
        = QStringLiteral("M") + number(random, 0, 100) + QLatin1Char(' ') + number(random, 0, 100);
    while (d.size() < pathLength) {
        if (random.bounded(4) == 0) {
            d += QStringLiteral(" L") + number(random, 0, 100) + QLatin1Char(' ')
                + number(random, 0, 100);
        } else {
            d += QStringLiteral(" C");
            for (int i = 0; i < 6; ++i)
                d += (i ? QStringLiteral(" ") : QString()) + number(random, 0, 100);
        }
    }
    d += QStringLiteral(" Z");
    return QStringLiteral(
               "  <g id=\"g_%1\" transform=\"matrix(1,0,0,1,%2,%3)\" position_id=\"%1\">\n"
               "    <path id=\"path_%1\" fill=\"none\" stroke=\"#000000\" "
               "stroke-width=\"0.5\" d=\"%4\"/>\n"
               "  </g>\n")
        .arg(index)
        .arg(cx)
        .arg(cy)
        .arg(d);
}

int generate(const QString &path, int pieces, double megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return 1;
    }
    QRandomGenerator random(7);
    // Leave room for the markup around each path.
    const int pathLength = std::max(16, int(megabytes * 1e6 / pieces) - 200);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3100mm\" "
                                  "height=\"1600mm\" viewBox=\"0 0 3100 1600\">\n");
    for (int i = 0; i < pieces; ++i) {
        text += piece(random, i + 1, pathLength);
        if (text.size() > (1 << 20)) {
            file.write(text.toUtf8());
            text.clear();
        }
    }
    text += QStringLiteral("</svg>\n");
    file.write(text.toUtf8());
    QTextStream(stdout) << "wrote " << path << ": " << file.size() << " bytes, " << pieces
                        << " pieces\n";
    return 0;
}

int load(const QString &path, int runs)
{
    const double megabytes = double(QFile(path).size()) / 1e6;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    int elements = 0;
    for (int run = 0; run < runs; ++run) {
        CSVGDocument doc;
        QElapsedTimer timer;
        const double cpuStart = threadCpuSeconds();
        timer.start();
        if (!doc.loadFile(path)) {
            QTextStream(stderr) << "cannot read " << path << '\n';
            return 1;
        }
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        cpuSeconds.push_back(threadCpuSeconds() - cpuStart);
        QList<CSVGElement *> all;
        doc.collectDescendants(all, false);
        elements = all.size();
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpuSeconds.begin(), cpuSeconds.end());
    const double median = seconds[seconds.size() / 2];
    const double cpuMedian = cpuSeconds[cpuSeconds.size() / 2];
    QTextStream(stdout) << "loadFile: " << QString::number(megabytes, 'f', 1) << " MB, " << elements
                        << " elements, median of " << runs
                        << " runs: " << QString::number(median * 1000, 'f', 0)
                        << " ms wall = " << QString::number(megabytes / median, 'f', 1) << " MB/s, "
                        << QString::number(cpuMedian * 1000, 'f', 0)
                        << " ms CPU = " << QString::number(megabytes / cpuMedian, 'f', 1)
                        << " MB/s\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_svgload"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("generate"))
        return generate(args.at(2), args.size() > 3 ? args.at(3).toInt() : 10000,
                        args.size() > 4 ? args.at(4).toDouble() : 20.0);
    if (args.size() >= 3 && args.at(1) == QLatin1String("load"))
        return load(args.at(2), args.size() > 3 ? std::max(1, args.at(3).toInt()) : 5);
    QTextStream(stderr) << "usage: bench_svgload generate FILE [PIECES] [MEGABYTES]\n"
                           "       bench_svgload load FILE [RUNS]\n";
    return 2;
}
