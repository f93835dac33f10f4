// Throughput of reading and writing "d" path data, the largest cost of
// loading real designs. Prints the median of several runs in MB/s of path
// text (one byte per character: path data is ASCII).

#include "model/svgpathdata.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A traced-outline-like path: absolute and relative lines, cubics, arcs and
// closed subpaths, with two to four decimals per number.
QString generatePath(int targetLength, quint32 seed)
{
    // A fixed seed makes each run of the program measure the same text, so figures from separate
    // runs can be compared.
    QRandomGenerator random(seed);
    QString d;
    // Only a starting capacity: the last subpath may run past it, and the string then grows by
    // itself.
    d.reserve(targetLength + 256);
    const auto number = [&random](double low, double high) {
        const double value = low + random.generateDouble() * (high - low);
        // bounded(3) yields 0, 1 or 2, hence the two to four decimals.
        return QString::number(value, 'f', 2 + int(random.bounded(3)));
    };
    const auto point = [&](double range) {
        return number(-range, range) + QLatin1Char(random.bounded(2) ? ',' : ' ')
            + number(-range, range);
    };
    // The length is tested only between subpaths, so the text ends with a complete one and
    // overshoots targetLength by up to a whole subpath.
    while (d.size() < targetLength) {
        d += QStringLiteral("M") + point(1000) + QLatin1Char(' ');
        // 20 to 219 draws per subpath, since the bound is exclusive.
        const int count = 20 + int(random.bounded(200));
        for (int i = 0; i < count; ++i) {
            switch (random.bounded(6)) {
            case 0:
                d += QStringLiteral("L") + point(1000) + QLatin1Char(' ');
                break;
            case 1:
                d += QStringLiteral("l") + point(10) + QLatin1Char(' ') + point(10)
                    + QLatin1Char(' ');
                break;
            case 2:
                d += QStringLiteral("C") + point(1000) + QLatin1Char(' ') + point(1000)
                    + QLatin1Char(' ') + point(1000) + QLatin1Char(' ');
                break;
            case 3:
                // No trailing space here: what follows is always a command letter or the closing
                // Z, which ends the last number. The h and v of the default case rely on the same.
                d += QStringLiteral("c") + point(10) + QLatin1Char(' ') + point(10)
                    + QLatin1Char(' ') + point(10);
                break;
            case 4:
                // Two radii, a rotation in degrees, then the large-arc flag 0 and the sweep flag
                // 1, and an absolute end point.
                d += QStringLiteral("A") + number(1, 50) + QLatin1Char(' ') + number(1, 50)
                    + QStringLiteral(" ") + number(0, 90) + QStringLiteral(" 0 1 ") + point(1000)
                    + QLatin1Char(' ');
                break;
            default:
                // One draw adds two commands here, so a subpath can hold more commands than count.
                d += QStringLiteral("h") + number(-10, 10) + QStringLiteral("v") + number(-10, 10);
                break;
            }
        }
        d += QStringLiteral("Z ");
    }
    return d;
}

// The median time of work; prepare runs before each timed run, untimed.
double medianMilliseconds(
    int runs, const std::function<void()> &work, const std::function<void()> &prepare = [] {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Needs runs of at least 1, as an empty vector has no middle. With 7 runs this is index 3, the
    // true median; an even number would give the upper of the two middle times.
    return times[times.size() / 2];
}

// Parsing has to come first: the paths left by its last run are what the writing, outline and
// painter measurements read.
void report(QTextStream &out, const QString &title, const QStringList &texts)
{
    const int runs = 7;
    double textMB = 0;
    for (const QString &text : texts)
        textMB += text.size() / 1e6;

    std::vector<CSVGPathData> paths(std::size_t(texts.size()));
    const double parseMs = medianMilliseconds(
        runs,
        [&] {
            for (int i = 0; i < texts.size(); ++i)
                paths[std::size_t(i)].parsePathData(texts[i]);
        },
        [&] {
            // Empties the paths outside the timed part, so every run parses into cleared objects
            // rather than onto the previous run's segments.
            for (CSVGPathData &path : paths)
                path.clear();
        });
    int segments = 0;
    for (const CSVGPathData &path : paths)
        segments += path.segmentCount();

    // Each result replaces the previous run's text, as a rewritten "d" does.
    std::vector<QString> written(paths.size());
    const double writeMs = medianMilliseconds(runs, [&] {
        for (std::size_t i = 0; i < paths.size(); ++i)
            written[i] = paths[i].pathData();
    });
    // The writing rate is based on the text produced, whose length need not equal that of the text
    // read.
    double writtenMB = 0;
    for (const QString &text : written)
        writtenMB += text.size() / 1e6;

    int points = 0;
    const double outlineMs = medianMilliseconds(runs, [&] {
        // Reset in each run, so the printed count is that of one pass and not the sum of all
        // seven.
        points = 0;
        for (const CSVGPathData &path : paths) {
            QPolygonF outline;
            path.buildOutlinePolygon(outline);
            points += outline.size();
        }
    });
    int elements = 0;
    const double painterMs = medianMilliseconds(runs, [&] {
        elements = 0;
        for (const CSVGPathData &path : paths)
            elements += path.buildPainterPath().elementCount();
    });

    out << title << ": " << texts.size() << " paths, " << textMB << " MB read, " << segments
        << " segments, " << writtenMB << " MB written (median of " << runs << " runs)\n";
    // Milliseconds become seconds before dividing: 8 MB in 40 ms is 8 / 0.04 = 200 MB/s.
    out << "  parsePathData:       " << parseMs << " ms, " << textMB / (parseMs / 1000) << " MB/s, "
        << segments / (parseMs / 1000) / 1e6 << " M segments/s\n";
    out << "  pathData:            " << writeMs << " ms, " << writtenMB / (writeMs / 1000)
        << " MB/s\n";
    out << "  buildOutlinePolygon: " << outlineMs << " ms (" << points << " points)\n";
    out << "  buildPainterPath:    " << painterMs << " ms (" << elements << " elements)\n";
}

} // namespace

int main()
{
    QTextStream out(stdout);
    report(out, QStringLiteral("one large path"), { generatePath(8 * 1000 * 1000, 1) });

    // A design: many outlines of a few kilobytes each.
    QStringList design;
    // At least 4000 x 2000 characters, so no less than 8 MB in total, but spread over many
    // objects; set against the single large path, the rates show what each separate path costs.
    for (int i = 0; i < 4000; ++i)
        design.append(generatePath(2000, quint32(i)));
    report(out, QStringLiteral("design of small paths"), design);
    return 0;
}
