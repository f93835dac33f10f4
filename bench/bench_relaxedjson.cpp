// Growth of the relaxed JSON parser with the size of one object.
//
//   bench_relaxedjson [KEYS ...]          (default: 50000 200000)
//
// Parses an object of KEYS members (keys in scrambled order, as a job list of that shape
// arrives) and prints the time per size and the growth against the first size, beside Qt's own
// parser on the same members in standard JSON. The exit status is non-zero when the relaxed
// parser grows by more than twice the size ratio (linear growth stays near the ratio; work per
// member that grows with the object shows as its square).

#include "common/corvane/src/service/relaxedjson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <random>

namespace {

QTextStream out(stdout);

// Members "k<i>" with number values, in a fixed scrambled order.
QByteArray objectText(int keys, bool standard)
{
    std::vector<int> order(static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QByteArray text("{");
    for (int i : order) {
        const QByteArray key = "k" + QByteArray::number(i);
        text += standard ? '"' + key + "\":" : key + ':';
        text += QByteArray::number(i);
        if (!standard || i != order.back())
            text += ',';
    }
    return text + '}';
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString &a : app.arguments().mid(1))
        sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = { 50000, 200000 };

    out << "keys  relaxed-ms  growth  qt-ms" << Qt::endl;
    double firstMs = 0;
    bool linear = true;
    for (int keys : sizes) {
        const QByteArray relaxed = objectText(keys, false);
        const QByteArray standard = objectText(keys, true);
        int members = 0;
        const double ms = bestMs(
            [&] {
                QJsonParseError error;
                members = RelaxedJsonParser::parse(relaxed, &error).object().size();
            },
            3);
        const double qtMs = bestMs([&] { QJsonDocument::fromJson(standard); }, 3);
        if (members != keys) {
            out << keys << ": parsed " << members << " members" << Qt::endl;
            return 1;
        }
        if (firstMs == 0)
            firstMs = ms;
        const double growth = ms / firstMs;
        const double sizeRatio = double(keys) / sizes.first();
        linear = linear && growth <= 2 * sizeRatio;
        out << keys << "  " << QString::number(ms, 'f', 1) << "  "
            << QString::number(growth, 'f', 2) << "  " << QString::number(qtMs, 'f', 1) << Qt::endl;
    }
    return linear ? 0 : 1;
}
