#include "output/consumptionarea.h"

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "geometry/outlineregion.h"
#include "model/svgelementshape.h"

#include <QReadWriteLock>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Above this many subpaths in one outline the nesting test costs too much;
// the orientation of each subpath then tells holes (drawn the other way).
constexpr int kNestingTestLimit = 2000;

// The film one outline takes: a subpath inside an odd number of others is a
// hole and subtracts, one inside an even number adds again.
double outlineArea(const QPainterPath &outline)
{
    const QList<QPolygonF> polygons = CSVGUtils::pathToPolygons(outline, QTransform());
    const int n = polygons.size();
    if (n > kNestingTestLimit) {
        double sum = 0.0;
        for (const QPolygonF &polygon : polygons)
            sum += signedArea(polygon);
        return std::abs(sum);
    }
    QVector<QRectF> boxes;
    boxes.reserve(n);
    for (const QPolygonF &polygon : polygons)
        boxes.append(polygon.boundingRect());
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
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

ConsumptionArea::ConsumptionArea(CSVGDocument *document, QObject *parent)
    : QThread(parent)
    , m_document(document)
{
}

ConsumptionArea::~ConsumptionArea()
{
    wait();
}

int ConsumptionArea::workerCount(int hardwareThreads)
{
    return std::max(1, hardwareThreads < 3 ? hardwareThreads : hardwareThreads - 2);
}

void ConsumptionArea::run()
{
    double total = 0.0;
    CSVGElement *root = m_document ? m_document->getRootElement() : nullptr;
    if (root) {
        // Outlines fill caches (geometry, "use" matrices) on first reading:
        // they are read here, one at a time, before any thread starts.
        QVector<QPainterPath> outlines;
        outlines.reserve(root->childCount());
        for (int i = 0; i < root->childCount(); ++i) {
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(root->child(i)))
                outlines.append(shape->outlinePath());
        }

        QReadWriteLock lock;
        const int count = outlines.size();
        const int threads = workerCount(QThread::idealThreadCount());

#pragma omp parallel for num_threads(threads) schedule(static)
        for (int i = 0; i < count; ++i) {
            const double area = outlineArea(outlines.at(i));
            QWriteLocker locker(&lock);
            total += area;
        }
    }
    emit totalArea(total);
}
