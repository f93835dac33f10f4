#include "editing/cutorder.h"

#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "model/svgelementshape.h"
#include "platform/cancellation.h"

#include <QHash>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using ShapeSet = QSet<const void *>;

// Passes of the centre mode after which the pieces still left form one last
// band: only a vanishing segment length or a piece absurdly far to the right
// needs that many.
constexpr qint64 kMaxCentrePasses = qint64(1) << 24;

ShapeSet takenShapes(const CutOrderBands &bands)
{
    ShapeSet taken;
    for (const CutOrderBand &band : bands) {
        for (const CutOrderItem &item : band)
            taken.insert(item.shape);
    }
    return taken;
}

// The band test of the centre mode, kept in exactly this form: the band
// borders (0.1, L/2 + 0.1, L + 0.1, ...) rest on this arithmetic.
bool inCentreBand(double leftPlusRight, double a, double segmentLength)
{
    return (leftPlusRight - a + segmentLength) * 0.5 < 0.1;
}

void appendCentreBands(const CutOrderItems &items, CutOrderBands &bands, double start,
                       double segmentLength)
{
    const ShapeSet taken = takenShapes(bands);
    const auto sumOf = [&items](int i) {
        const QRectF &b = items.at(i).bounds;
        return b.left() + b.right();
    };
    // The open items, and where each shape's items are: a shape a band takes
    // takes every item of it out of the open ones.
    QVector<int> open;
    QHash<const void *, QVector<int>> byShape;
    for (int i = 0; i < items.size(); ++i) {
        if (taken.contains(items.at(i).shape))
            continue;
        open.append(i);
        byShape[items.at(i).shape].append(i);
    }
    // The test grows with left + right, so a band takes the open items of the
    // smallest sums: in this order a pass looks only at what it takes and at
    // the first item it leaves. Sums that are no number come last and are
    // never taken.
    QVector<int> bySum = open;
    std::stable_sort(bySum.begin(), bySum.end(), [&sumOf](int x, int y) {
        const double sx = sumOf(x);
        const double sy = sumOf(y);
        if (std::isnan(sx) || std::isnan(sy))
            return !std::isnan(sx) && std::isnan(sy);
        return sx < sy;
    });
    std::vector<bool> gone(size_t(items.size()), false);
    int left = open.size();
    int first = 0;
    // The smallest sum still open (infinite when no open item has a number).
    const auto smallestSum = [&]() {
        while (first < bySum.size() && gone[size_t(bySum.at(first))])
            ++first;
        if (first == bySum.size() || std::isnan(sumOf(bySum.at(first))))
            return std::numeric_limits<double>::infinity();
        return sumOf(bySum.at(first));
    };

    double a = start;
    double smallest = smallestSum();
    for (qint64 pass = 0; left > 0 && pass < kMaxCentrePasses; ++pass) {
        if (smallest == std::numeric_limits<double>::infinity())
            break; // nothing left can ever be taken
        if (inCentreBand(smallest, a, segmentLength)) {
            QVector<int> chosen;
            for (int k = first; k < bySum.size(); ++k) {
                const int i = bySum.at(k);
                if (gone[size_t(i)])
                    continue;
                if (!inCentreBand(sumOf(i), a, segmentLength))
                    break;
                chosen.append(i);
            }
            // The band keeps the items' own order.
            std::sort(chosen.begin(), chosen.end());
            CutOrderBand band;
            band.reserve(chosen.size());
            for (const int i : qAsConst(chosen))
                band.append(items.at(i));
            for (const int i : qAsConst(chosen)) {
                for (const int same : byShape.value(items.at(i).shape)) {
                    if (!gone[size_t(same)]) {
                        gone[size_t(same)] = true;
                        --left;
                    }
                }
            }
            bands.append(band);
            smallest = smallestSum();
        }
        const double next = a + segmentLength;
        if (!(next > a))
            break; // the border no longer moves
        a = next;
    }

    // Pieces the passes cannot reach (no finite position) are still cut, last.
    if (left > 0) {
        CutOrderBand rest;
        for (const int i : qAsConst(open)) {
            if (!gone[size_t(i)])
                rest.append(items.at(i));
        }
        bands.append(rest);
    }
}

void appendSeedBands(const CutOrderItems &items, CutOrderBands &bands, double start)
{
    const CutOrderItem *seed = nextCutSeed(items, bands, start);
    while (seed) {
        CutOrderBand band { *seed };
        growCutBand(items, bands, *seed, band);
        double right = -std::numeric_limits<double>::infinity();
        for (const CutOrderItem &item : qAsConst(band))
            right = std::fmax(right, item.bounds.right());
        bands.append(band);
        seed = nextCutSeed(items, bands, right);
    }
}

// Strict weak orders that put keys that are not numbers last.
bool topDescending(const CutOrderItem &a, const CutOrderItem &b)
{
    const double x = a.bounds.top();
    const double y = b.bounds.top();
    return x > y || (!std::isnan(x) && std::isnan(y));
}

bool bottomAscending(const CutOrderItem &a, const CutOrderItem &b)
{
    const double x = a.bounds.bottom();
    const double y = b.bounds.bottom();
    return x < y || (!std::isnan(x) && std::isnan(y));
}

double usableSegmentLength(double segmentLength)
{
    return (std::isfinite(segmentLength) && segmentLength != 0.0) ? segmentLength
                                                                  : kDefaultCutSegmentLength;
}

} // namespace

CutOrderItem CutOrderItem::fromOutline(void *shape, const QPolygonF &outline)
{
    return CutOrderItem { shape, outline, outline.boundingRect() };
}

double cutSegmentLength()
{
    bool ok = false;
    const double value = CSVGConfig::value(QStringLiteral("SegmentLength")).toDouble(&ok);
    return (ok && std::isfinite(value) && value > 0.0) ? value : kDefaultCutSegmentLength;
}

CutOrderItems buildCutOrderItems(const QVector<void *> &pieces, const CutOrderOutline &outlineOf)
{
    CutOrderItems items;
    items.reserve(pieces.size());
    for (void *piece : pieces) {
        // For work that has been cancelled: the order is never applied.
        if (Cancellation::requested())
            break;
        items.append(CutOrderItem::fromOutline(piece, outlineOf(piece)));
    }
    return items;
}

CutOrderItems buildCutOrderItems(const QList<CSVGElement *> &elements,
                                 const CutOrderOutline &outlineOf)
{
    QVector<void *> shapes;
    for (CSVGElement *element : elements) {
        if (element && element->isShape())
            shapes.append(element);
    }
    return buildCutOrderItems(shapes, outlineOf);
}

CutOrderItems buildCutOrderItems(const QList<CSVGElement *> &elements)
{
    return buildCutOrderItems(elements, [](void *key) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(static_cast<CSVGElement *>(key));
        return shape ? shape->largestOutlinePolygon() : QPolygonF();
    });
}

QList<CSVGElement *> elementsInCutOrder(const CutOrderItems &items, double segmentLength)
{
    QList<CSVGElement *> elements;
    for (void *key : orderForCutting(items, segmentLength))
        elements.append(static_cast<CSVGElement *>(key));
    return elements;
}

QVector<void *> orderForCutting(const CutOrderItems &items, double segmentLength)
{
    CutOrderBands bands;
    partitionCutBands(items, bands, 0.0, segmentLength);

    QVector<void *> order;
    ShapeSet placed;
    for (int i = 0; i < bands.size(); ++i) {
        CutOrderBand &band = bands[i];
        // Equal keys keep their list order, so the same design always cuts the same way.
        std::stable_sort(band.begin(), band.end(), i % 2 == 0 ? topDescending : bottomAscending);
        for (const CutOrderItem &item : qAsConst(band)) {
            if (!placed.contains(item.shape)) {
                placed.insert(item.shape);
                order.append(item.shape);
            }
        }
    }
    return order;
}

void partitionCutBands(const CutOrderItems &items, CutOrderBands &bands, double start,
                       double segmentLength)
{
    if (items.isEmpty())
        return;
    const double length = usableSegmentLength(segmentLength);
    if (length < 0.0)
        appendSeedBands(items, bands, start);
    else
        appendCentreBands(items, bands, start, length);
}

const CutOrderItem *nextCutSeed(const CutOrderItems &items, const CutOrderBands &bands, double x)
{
    const ShapeSet taken = takenShapes(bands);
    const CutOrderItem *seed = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const CutOrderItem &item : items) {
        if (taken.contains(item.shape))
            continue;
        double score = std::abs(x - item.bounds.left()) + item.bounds.bottom();
        if (std::isnan(score))
            score = std::numeric_limits<double>::infinity();
        // "<=": of equal scores the later item wins. Any untaken item beats no seed.
        if (!seed || score <= best) {
            seed = &item;
            best = score;
        }
    }
    return seed;
}

void growCutBand(const CutOrderItems &items, const CutOrderBands &bands, const CutOrderItem &seed,
                 CutOrderBand &band)
{
    const ShapeSet taken = takenShapes(bands);
    for (const CutOrderItem &item : items) {
        if (item.shape == seed.shape || taken.contains(item.shape))
            continue;
        if (item.bounds.right() <= seed.bounds.right()
            || overlapsHorizontally(seed.bounds, item.bounds))
            band.append(item);
    }
}

bool overlapsHorizontally(const QRectF &a, const QRectF &b)
{
    const bool aIsWide = a.width() >= b.width();
    const QRectF &wide = aIsWide ? a : b;
    const QRectF &narrow = aIsWide ? b : a;
    const double n = narrow.width();

    const auto withinWide = [&](double v) { return v >= wide.left() && v <= wide.right(); };
    const bool leftInside = withinWide(narrow.left());
    const bool rightInside = withinWide(narrow.right());

    if (leftInside && rightInside)
        return true;
    if (narrow.left() <= wide.left() && narrow.right() >= wide.right())
        return true;
    if (leftInside)
        return wide.right() - narrow.left() >= 0.5 * n;
    if (rightInside)
        return narrow.right() - wide.left() >= 0.5 * n;
    return false;
}
