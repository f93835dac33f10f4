// Growth of the relaxed JSON parser with the size and the depth of what it reads.
//
//   bench_relaxedjson [KEYS ...]          (default: 50000 200000)
//
// Each row parses one shape at two sizes and prints the time per size and the growth against
// the first size, beside Qt's own parser on the same text in standard JSON:
//   members  one object of KEYS members (keys in scrambled order, as a job list of that shape
//            arrives);
//   elements one array of KEYS job objects, as the service lists jobs;
//   depth    ten chains of objects nested 255 and 1020 deep (the parser's limit is 1024);
//   chains   chains of objects 1020 deep, ten and forty of them.
// The exit status is non-zero when any shape grows by more than twice the size ratio (linear
// growth stays near the ratio; work per member that grows with the object, or per level that
// grows with the depth, shows as its square).

#include "common/corvane/src/service/relaxedjson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <random>

namespace {

QTextStream out(stdout);

QByteArray key(const QByteArray &name, bool standard)
{
    return standard ? '"' + name + "\":" : name + ':';
}

// Members "k<i>" with number values, in a fixed scrambled order.
QByteArray objectText(int keys, bool standard)
{
    std::vector<int> order(static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QByteArray text("{");
    for (int i : order) {
        text += key("k" + QByteArray::number(i), standard);
        text += QByteArray::number(i);
        if (!standard || i != order.back())
            text += ',';
    }
    return text + '}';
}

// An array of job records as the nesting service lists them.
QByteArray arrayText(int jobs, bool standard)
{
    QByteArray text("[");
    for (int i = 0; i < jobs; ++i) {
        const QByteArray id = QByteArray::number(i);
        text += '{' + key("job_id", standard) + "\"j" + id + "\"," + key("job_name", standard)
            + "\"Sm9i:138\"," + key("position", standard) + id + ','
            + key("complete_percent", standard) + "50," + key("efficient", standard) + "78.5";
        text += standard ? "}" : ",}";
        if (i + 1 < jobs)
            text += ',';
    }
    return text + ']';
}

// chains objects, each nested depth deep: {a:{a:...{a:1}...}}.
QByteArray nestedText(int chains, int depth, bool standard)
{
    QByteArray chain;
    for (int d = 0; d < depth; ++d)
        chain += '{' + key("a", standard);
    chain += '1';
    chain += QByteArray(depth, '}');
    QByteArray text("[");
    for (int c = 0; c < chains; ++c) {
        text += chain;
        if (c + 1 < chains)
            text += ',';
    }
    return text + ']';
}

template<typename Parse> double bestMs(Parse parse, int runs)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        parse();
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

struct Shape
{
    const char *name;
    QList<int> sizes;
    std::function<QByteArray(int size, bool standard)> text;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> keys;
    for (const QString &a : app.arguments().mid(1))
        keys.append(a.toInt());
    if (keys.isEmpty())
        keys = { 50000, 200000 };

    const std::vector<Shape> shapes {
        { "members", keys, objectText },
        { "elements", keys, arrayText },
        { "depth",
          { 255, 1020 },
          [](int depth, bool standard) { return nestedText(10, depth, standard); } },
        { "chains",
          { 10, 40 },
          [](int chains, bool standard) { return nestedText(chains, 1020, standard); } },
    };

    out << "shape  size  bytes  relaxed-ms  growth  qt-ms" << Qt::endl;
    bool linear = true;
    for (const Shape &shape : shapes) {
        double firstMs = 0;
        for (int size : shape.sizes) {
            const QByteArray relaxed = shape.text(size, false);
            const QByteArray standard = shape.text(size, true);
            const QJsonDocument want = QJsonDocument::fromJson(standard);
            QJsonDocument got;
            const double ms = bestMs(
                [&] {
                    QJsonParseError error;
                    got = RelaxedJsonParser::parse(relaxed, &error);
                },
                3);
            const double qtMs = bestMs([&] { QJsonDocument::fromJson(standard); }, 3);
            if (want.isNull() || got != want) {
                out << shape.name << " " << size << ": not the value Qt reads" << Qt::endl;
                return 1;
            }
            if (firstMs == 0)
                firstMs = std::max(ms, 1e-3);
            const double growth = ms / firstMs;
            const double sizeRatio = double(size) / shape.sizes.first();
            linear = linear && growth <= 2 * sizeRatio;
            out << shape.name << "  " << size << "  " << relaxed.size() << "  "
                << QString::number(ms, 'f', 1) << "  " << QString::number(growth, 'f', 2) << "  "
                << QString::number(qtMs, 'f', 1) << Qt::endl;
        }
    }
    return linear ? 0 : 1;
}
