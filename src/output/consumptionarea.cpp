#include "output/consumptionarea.h"

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "model/svgelementshape.h"

#include <QReadWriteLock>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Half the shoelace sum, the outline closed implicitly.
double shoelaceArea(const QPolygonF &polygon)
{
    const int n = polygon.size();
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        const QPointF &previous = polygon.at(k == 0 ? n - 1 : k - 1);
        const QPointF &current = polygon.at(k);
        sum += previous.x() * current.y() - current.x() * previous.y();
    }
    return std::abs(sum * 0.5);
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
        QReadWriteLock lock;
        const int count = root->childCount();
        const int threads = workerCount(QThread::idealThreadCount());

#pragma omp parallel for num_threads(threads) schedule(static)
        for (int i = 0; i < count; ++i) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(root->child(i));
            if (!shape)
                continue;
            const QList<QPolygonF> polygons
                = CSVGUtils::pathToPolygons(shape->outlinePath(), QTransform());
            for (const QPolygonF &polygon : polygons) {
                const double area = shoelaceArea(polygon);
                QWriteLocker locker(&lock);
                total += area;
            }
        }
    }
    emit totalArea(total);
}
