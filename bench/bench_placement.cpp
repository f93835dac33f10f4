// Density and speed of the placement engine on public strip-packing instances.
//
//   bench_placement [-t THREADS] [-s SECONDS,SECONDS...] [-r SEED] [-d DATA_DIR] [-g COPIES,...]
//                   [-b COUNT,...] [-c TIME,TIME...] [-n STEPS] [-u] [NAME ...]
//
// For every instance (default: every .json of DATA_DIR) one search runs for the longest time
// given (default 10, 30 and 60 s); at each time its layout is taken and the line prints the
// density reached (piece area / (width x used length)), its share of the best published density
// read from DATA_DIR/README.md, the time to the first valid layout and, on the last line of the
// run, how long stop() took; "(search ended)" marks a layout taken after the search had already
// ended on its own. Every layout is checked for overlaps with Clipper on the grid; a
// layout that fails the check is reported and makes the exit status non-zero.
// With -g, instead prints the time to the first valid layout of each instance with every piece
// repeated COPIES times, to show how that time grows with the number of pieces.
// With -b, the same for COUNT distinct generated pieces with curved outlines (120 points each,
// 20 to 80 mm across) on a 1000 mm film: no two pieces share a no-fit polygon. A NAME of the
// form blobs:COUNT searches such a set like an instance.
// With -c, each instance is searched once per TIME setting given and the density is printed at
// each of the -s moments before that time: at the same moment a shorter time must have come at
// least as far as a longer one.
// With -n, one search of STEPS piece moves instead of a time: the run repeats exactly whatever
// the machine's load (with -t 1), for comparing changes to the search; the line prints its last
// layout, and a line "layout NAME HASH" follows with a hash of every piece's place and turn, so
// that two builds can be shown to take the same course.
// A NAME not in DATA_DIR is looked for in data/curved: the public instances' pieces with
// rounded corners, flattened as the cut flattens curves (shapes0-, dagli- and marques-round,
// and -smooth; see its README). They have no published density and run only when named.
// With -u, the seconds are the process's processor time rather than the clock's: on a machine
// others load, 60 s of one core's work, however long that takes. Each line gives both.

#include "common/placement/layoutcheck.h"
#include "common/placement/placementautomatic.h"
#include "common/placement/stripinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <random>

using namespace Orvix::Placement;

namespace {

QTextStream out(stdout);

double processorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::map<QString, double> bestDensities(const QString &dir)
{
    std::map<QString, double> best;
    QFile readme(dir + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return best;
    const QRegularExpression row(
        QStringLiteral("^\\|\\s*(\\w+)\\.json\\s*\\|.*\\|\\s*([0-9.]+)%\\s*\\|"));
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            best[m.captured(1)] = m.captured(2).toDouble() / 100.0;
    }
    return best;
}

struct Snapshot
{
    double seconds = 0;
    double wallSeconds = 0;
    double processorSeconds = 0;
    double density = 0;
    double reportedEfficiency = 0;
    bool searching = false; // the search was still running
    LayoutReport report;
};

struct Run
{
    double firstValidMs = -1;
    double stopMs = 0;
    quint64 layoutHash = 0; // of the last layout taken
    std::vector<Snapshot> snapshots; // one per time asked for
};

// Distinct wavy blobs, the shapes of lettering and stickers rather than of textbook instances.
StripInstance blobs(int count)
{
    StripInstance instance;
    instance.name = QStringLiteral("blobs");
    instance.widthMm = 1000;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < count; ++i) {
        const double radius = 10 + 30 * unit(random);
        const double a = 0.05 + 0.25 * unit(random), b = 0.05 + 0.2 * unit(random);
        const int lobes = 2 + int(5 * unit(random));
        const double phase = 6.283185307179586 * unit(random);
        QList<Point3D> outline;
        double twiceArea = 0;
        const int points = 120;
        for (int k = 0; k < points; ++k) {
            const double t = 6.283185307179586 * k / points;
            const double r = radius * (1 + a * std::sin(lobes * t + phase) + b * std::cos(3 * t));
            // On the 1e-4 mm grid, as outlines come from the editor.
            outline.append(Point3D { std::round((r * std::cos(t) + 50) * 1e4) / 1e4,
                                     std::round((r * std::sin(t) + 50) * 1e4) / 1e4, 0 });
        }
        for (int k = 0; k < points; ++k) {
            const Point3D &p = outline.at(k), &q = outline.at((k + 1) % points);
            twiceArea += p.x * q.y - q.x * p.y;
        }
        auto polygon = std::make_unique<PlacementPolygon>(outline);
        polygon->setArea(std::abs(twiceArea) / 2);
        StripInstance::Piece piece;
        piece.composite = std::make_unique<PlacementCompositePolygon>();
        piece.composite->addPolygon(polygon.release());
        piece.rotationStep = 90;
        instance.pieces.push_back(std::move(piece));
    }
    return instance;
}

// FNV-1a over each placed piece's number and the bits of its matrix. Pieces are numbered from 1
// in the instance's order, not by their ids: ids count on over every piece the process has
// made, so the same layout would hash differently after another instance. In a process's first
// run the two agree.
quint64 layoutHash(const std::vector<const PlacementCompositePolygon *> &pieces,
                   const std::map<int, Matrix4x4> &placement)
{
    quint64 hash = 14695981039346656037ull;
    const auto add = [&hash](const void *data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char *>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto placed = placement.find(pieces[i]->id());
        if (placed == placement.end())
            continue;
        const int number = int(i) + 1;
        add(&number, sizeof number);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const double value = placed->second.at(row, column);
                add(&value, sizeof value);
            }
    }
    return hash;
}

// Searches until the last of times (none: only until the first valid layout), takes the layout
// at each of them and stops. A path "blobs:N" stands for N generated pieces.
bool runOnce(const QString &path, int copies, int threads, const QList<double> &times, Run &run,
             quint64 seed = 0, qint64 steps = 0, double timeSetting = 0, bool processorTime = false)
{
    StripInstance instance;
    QString error;
    if (path.startsWith(QLatin1String("blobs:"))) {
        instance = blobs(path.mid(6).toInt());
    } else if (!instance.load(path, copies, &error)) {
        out << path << ": " << error << Qt::endl;
        return false;
    }
    std::vector<const PlacementCompositePolygon *> pieces;
    PlacementAutomatic engine;
    engine.setThreadCount(threads);
    engine.setRandomSeed(seed);
    engine.setSearchStepLimit(steps);
    const double longest = steps > 0 || processorTime ? 1e6 : times.isEmpty() ? 0 : times.last();
    // A little more time than is waited for, so that stop() meets a running search.
    engine.setPlacementConfiguration(Automatic, instance.widthMm,
                                     timeSetting > 0 ? timeSetting : longest + 5, 0, 0, 0);
    for (StripInstance::Piece &piece : instance.pieces) {
        pieces.push_back(piece.composite.get());
        engine.addCompositePolygonToPlace(piece.composite.release(), piece.rotationStep, false,
                                          false);
    }
    QElapsedTimer clock;
    clock.start();
    const double processorStart = processorSeconds();
    if (!engine.start()) {
        out << path << ": start refused" << Qt::endl;
        return false;
    }
    while (!engine.placementInfo().valid)
        QThread::msleep(2);
    run.firstValidMs = double(clock.nsecsElapsed()) / 1e6;
    const auto take = [&](double seconds) {
        Snapshot snapshot;
        snapshot.seconds = seconds;
        snapshot.wallSeconds = double(clock.elapsed()) / 1000;
        snapshot.processorSeconds = processorSeconds() - processorStart;
        snapshot.reportedEfficiency = engine.placementInfo().efficiency;
        snapshot.searching = engine.isSearching();
        snapshot.report = checkLayout(pieces, engine.placement(), instance.widthMm);
        snapshot.density = snapshot.report.lengthMm > 0
            ? snapshot.report.pieceAreaMm2 / (instance.widthMm * snapshot.report.lengthMm)
            : 0;
        run.snapshots.push_back(snapshot);
    };
    if (steps > 0) {
        while (engine.isSearching())
            QThread::msleep(20);
        take(double(clock.elapsed()) / 1000);
        run.layoutHash = layoutHash(pieces, engine.placement());
    }
    for (double seconds : steps > 0 ? QList<double>() : times) {
        while (processorTime ? processorSeconds() - processorStart < seconds
                             : clock.elapsed() < qint64(seconds * 1000))
            QThread::msleep(20);
        take(seconds);
    }
    QElapsedTimer stopClock;
    stopClock.start();
    engine.stop([] {});
    run.stopMs = double(stopClock.nsecsElapsed()) / 1e6;
    if (times.isEmpty())
        take(run.firstValidMs / 1000);
    return true;
}

// The instance file of name: in dir, else among the curved instances.
QString instancePath(const QString &dir, const QString &name)
{
    if (name.startsWith(QLatin1String("blobs:")))
        return name;
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".json");
    const QString curved = QStringLiteral(ZORBIX_CURVED_DATA "/") + name + QStringLiteral(".json");
    return QFile::exists(path) || !QFile::exists(curved) ? path : curved;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int threads = 8;
    quint64 seed = 0;
    qint64 steps = 0;
    bool processorTime = false;
    QList<double> times { 10, 30, 60 };
    QList<int> growth;
    QList<int> blobCounts;
    QList<double> timeSettings;
    QString dir = QStringLiteral(ZORBIX_NESTING_DATA);
    QStringList names;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("-t") && i + 1 < args.size()) {
            threads = args.at(++i).toInt();
        } else if (a == QLatin1String("-s") && i + 1 < args.size()) {
            times.clear();
            for (const QString &t : args.at(++i).split(QLatin1Char(',')))
                times.append(t.toDouble());
        } else if (a == QLatin1String("-g") && i + 1 < args.size()) {
            for (const QString &c : args.at(++i).split(QLatin1Char(',')))
                growth.append(c.toInt());
        } else if (a == QLatin1String("-b") && i + 1 < args.size()) {
            for (const QString &c : args.at(++i).split(QLatin1Char(',')))
                blobCounts.append(c.toInt());
        } else if (a == QLatin1String("-c") && i + 1 < args.size()) {
            for (const QString &t : args.at(++i).split(QLatin1Char(',')))
                timeSettings.append(t.toDouble());
        } else if (a == QLatin1String("-n") && i + 1 < args.size()) {
            steps = args.at(++i).toLongLong();
        } else if (a == QLatin1String("-u")) {
            processorTime = true;
        } else if (a == QLatin1String("-r") && i + 1 < args.size()) {
            seed = args.at(++i).toULongLong();
        } else if (a == QLatin1String("-d") && i + 1 < args.size()) {
            dir = args.at(++i);
        } else {
            names.append(a);
        }
    }
    std::sort(times.begin(), times.end());
    if (names.isEmpty())
        for (const QString &file : QDir(dir).entryList({ QStringLiteral("*.json") }, QDir::Files))
            names.append(file.chopped(5));
    const std::map<QString, double> best = bestDensities(dir);
    bool allOk = true;

    if (!blobCounts.isEmpty()) {
        out << "pieces  first-valid-ms  density  overlaps" << Qt::endl;
        for (int count : blobCounts) {
            Run run;
            if (!runOnce(QStringLiteral("blobs:%1").arg(count), 1, threads, {}, run)) {
                allOk = false;
                continue;
            }
            const Snapshot &first = run.snapshots.front();
            allOk = allOk && first.report.ok();
            out << first.report.placed << "  " << QString::number(run.firstValidMs, 'f', 1) << "  "
                << QString::number(first.density * 100, 'f', 2) << "%  " << first.report.overlaps
                << Qt::endl;
        }
        return allOk ? 0 : 1;
    }

    if (!growth.isEmpty()) {
        out << "instance  pieces  first-valid-ms  density  overlaps" << Qt::endl;
        for (const QString &name : names)
            for (int copies : growth) {
                Run run;
                if (!runOnce(instancePath(dir, name), copies, threads, {}, run)) {
                    allOk = false;
                    continue;
                }
                const Snapshot &first = run.snapshots.front();
                allOk = allOk && first.report.ok();
                out << name << "  " << first.report.placed << "  "
                    << QString::number(run.firstValidMs, 'f', 1) << "  "
                    << QString::number(first.density * 100, 'f', 2) << "%  "
                    << first.report.overlaps << Qt::endl;
            }
        return allOk ? 0 : 1;
    }

    if (!timeSettings.isEmpty()) {
        // The same search given different times: at each moment the shorter time must have come
        // at least as far as the longer ones.
        std::sort(timeSettings.begin(), timeSettings.end());
        out << "instance  time-setting  seconds  density  overlaps" << Qt::endl;
        for (const QString &name : names) {
            const QString path = instancePath(dir, name);
            for (double setting : timeSettings) {
                QList<double> moments;
                for (double t : times)
                    if (t < setting)
                        moments.append(t);
                Run run;
                if (!runOnce(path, 1, threads, moments, run, seed, 0, setting)) {
                    allOk = false;
                    continue;
                }
                for (const Snapshot &snapshot : run.snapshots) {
                    allOk = allOk && snapshot.report.ok();
                    out << name << "  " << setting << "  " << snapshot.seconds << "  "
                        << QString::number(snapshot.density * 100, 'f', 2) << "%  "
                        << snapshot.report.overlaps << Qt::endl;
                }
            }
        }
        return allOk ? 0 : 1;
    }

    out << "threads " << threads << Qt::endl;
    out << "instance  seconds  density  best  share  wall-s  cpu-s  first-valid-ms  stop-ms  "
           "reported  overlaps  worst-overlap-mm2  check"
        << Qt::endl;
    for (const QString &name : names) {
        Run run;
        const QString path = instancePath(dir, name);
        if (!runOnce(path, 1, threads, times, run, seed, steps, 0, processorTime)) {
            allOk = false;
            continue;
        }
        const auto found = best.find(name);
        const double bestDensity = found == best.end() ? 0 : found->second;
        for (const Snapshot &snapshot : run.snapshots) {
            allOk = allOk && snapshot.report.ok();
            const bool last = &snapshot == &run.snapshots.back();
            out << name << "  " << snapshot.seconds << "  "
                << QString::number(snapshot.density * 100, 'f', 2) << "%  "
                << QString::number(bestDensity * 100, 'f', 2) << "%  "
                << (bestDensity > 0 ? QString::number(snapshot.density / bestDensity * 100, 'f', 1)
                                    : QStringLiteral("-"))
                << "%  " << QString::number(snapshot.wallSeconds, 'f', 1) << "  "
                << QString::number(snapshot.processorSeconds, 'f', 1) << "  "
                << QString::number(run.firstValidMs, 'f', 1) << "  "
                << (last ? QString::number(run.stopMs, 'f', 1) : QStringLiteral("-")) << "  "
                << QString::number(snapshot.reportedEfficiency * 100, 'f', 2) << "%  "
                << snapshot.report.overlaps << "  "
                << QString::number(snapshot.report.worstOverlapMm2, 'g', 3) << "  "
                << (snapshot.report.ok() ? QStringLiteral("ok") : snapshot.report.firstProblem)
                << (snapshot.searching ? "" : "  (search ended)") << Qt::endl;
        }
        if (steps > 0)
            out << "layout " << name << " " << QString::number(run.layoutHash, 16) << Qt::endl;
    }
    return allOk ? 0 : 1;
}
