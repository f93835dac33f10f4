#include "output/consumptionarea.h"

#include "editing/plotcut.h"
#include "geometry/outlineregion.h"
#include "platform/cancellation.h"

#include <QReadWriteLock>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Above this many subpaths in one outline the nesting test costs too much;
// the orientation of each subpath then tells holes (drawn the other way).
constexpr int kNestingTestLimit = 2000;
// Pieces summed together by the threads: enough to share among them, few
// enough that their outlines stay a small part of the design's.
constexpr size_t kBatchPieces = 64;

// The film one outline of at most kNestingTestLimit subpaths takes: a
// subpath inside an odd number of others is a hole and subtracts, one inside
// an even number adds again. (sum() adds the signed areas of larger ones as
// they come.) A cancel (cancelled, when set) ends the sum early; the caller
// drops it.
double outlineArea(const QList<QPolygonF> &polygons, const std::atomic<bool> *cancelled)
{
    const int n = polygons.size();
    QVector<QRectF> boxes;
    boxes.reserve(n);
    for (const QPolygonF &polygon : polygons)
        boxes.append(polygon.boundingRect());
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return 0.0;
        int depth = 0;
        for (int j = 0; j < n; ++j) {
            if (i != j && boxes.at(j).contains(boxes.at(i))
                && polygons.at(j).containsPoint(polygons.at(i).first(), Qt::OddEvenFill))
                ++depth;
        }
        const double a = std::abs(signedArea(polygons.at(i)));
        area += depth % 2 == 0 ? a : -a;
    }
    return std::max(area, 0.0);
}

} // namespace

int ConsumptionArea::workerCount(int hardwareThreads)
{
    return std::max(1, hardwareThreads < 3 ? hardwareThreads : hardwareThreads - 2);
}

std::optional<double> ConsumptionArea::sum(const PlotCut &cut)
{
    double total = 0.0;
    // The loop's threads look at the cancel of the work that runs it.
    const std::atomic<bool> *cancelled = Cancellation::currentFlag();
    QReadWriteLock lock;
    const int threads = workerCount(QThread::idealThreadCount());

    // The outlines are taken here, as the cut flattens them (it measures on
    // one thread), and let go once summed: a whole design's outlines are
    // never held at once. A piece whose subpaths the nesting test takes is
    // held whole until a batch of them goes to the threads; one with more
    // is summed by orientation as its shapes come.
    std::vector<QList<QPolygonF>> batch;
    batch.reserve(kBatchPieces);
    const auto sumBatch = [&] {
        const int count = int(batch.size());
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int i = 0; i < count; ++i) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                continue;
            const double area = outlineArea(batch[size_t(i)], cancelled);
            QWriteLocker locker(&lock);
            total += area;
        }
        batch.clear();
    };
    int current = -1;
    QList<QPolygonF> held;
    // The piece's subpaths are beyond the nesting test: their signed areas so far.
    bool oriented = false;
    double orientedSum = 0.0;
    const auto endPiece = [&] {
        if (oriented) {
            total += std::abs(orientedSum);
        } else if (current >= 0) {
            batch.push_back(std::exchange(held, QList<QPolygonF>()));
            if (batch.size() >= kBatchPieces)
                sumBatch();
        }
        oriented = false;
        orientedSum = 0.0;
    };
    const bool whole = cut.forEachPieceShape([&](int piece, QList<QPolygonF> polygons) {
        if (piece != current) {
            endPiece();
            current = piece;
        }
        if (!oriented && held.size() + polygons.size() > kNestingTestLimit) {
            // Beyond the nesting test: signed areas, in the subpaths' order.
            oriented = true;
            for (const QPolygonF &polygon : std::exchange(held, QList<QPolygonF>()))
                orientedSum += signedArea(polygon);
        }
        if (oriented) {
            for (const QPolygonF &polygon : polygons)
                orientedSum += signedArea(polygon);
        } else {
            // Held until the batch is summed: without the room flattening
            // left spare (a quarter of the points on average).
            for (QPolygonF &polygon : polygons)
                polygon.squeeze();
            held += polygons;
        }
        return !(cancelled && cancelled->load(std::memory_order_relaxed));
    });
    if (whole)
        endPiece();
    if (!whole || Cancellation::requested())
        return std::nullopt;
    sumBatch();
    if (Cancellation::requested())
        return std::nullopt;
    return total;
}
