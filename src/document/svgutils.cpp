#include "document/svgutils.h"

#include "geometry/bezierflattener.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

CSVGUtils::CSVGUtils(CSVGDocument *document)
    : m_document(document)
{
}

CSVGUtils::~CSVGUtils() = default;

// --- Regions -----------------------------------------------------------------

CSVGRegionList CSVGUtils::pathRegions(CSVGElement *element, const QPainterPath &path)
{
    CSVGRegionList regions;
    const double threshold = flatteningThreshold();

    auto closeOff = [&](QPainterPath &&working) {
        CSVGRegion region;
        region.element = element;
        const QList<QPolygonF> polygons = flatten(working, QTransform(), threshold);
        if (!polygons.isEmpty()) {
            const QPolygonF &outline = polygons.first();
            region.closed = outline.isClosed();
            if (signedArea(outline) < 0.0)
                working = working.toReversed();
        }
        region.path = std::move(working);
        regions.push_back(std::move(region));
    };

    QPainterPath working;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (working.elementCount() > 1)
                closeOff(std::move(working));
            working = QPainterPath();
            working.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            working.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                working.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // only ever follows a curve-to, which consumed it
        }
    }
    if (working.elementCount() > 1)
        closeOff(std::move(working));
    return regions;
}

double CSVGUtils::signedArea(const QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    QPointF before = polygon.at(n - 1);
    for (int i = 0; i < n; ++i) {
        const QPointF &p = polygon.at(i);
        sum += before.x() * p.y() - p.x() * before.y();
        before = p;
    }
    return sum / 2.0;
}

double CSVGUtils::regionArea(const QPainterPath &path)
{
    return std::abs(signedArea(path.toFillPolygon(QTransform())));
}

void CSVGUtils::sortRegions(CSVGRegionList &regions)
{
    for (CSVGRegion &region : regions)
        region.area = regionArea(region.path);
    std::stable_sort(regions.begin(), regions.end(),
                     [](const CSVGRegion &a, const CSVGRegion &b) { return a.area < b.area; });
}

CSVGRegionList CSVGUtils::buildRegionTree(CSVGRegionList &regions)
{
    // Regions are taken from the front; the ones after the taken one are the
    // remaining list, so the first container found is the smallest.
    CSVGRegionList roots;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!std::move(regions[i]).insertIntoContainer(regions, i + 1))
            roots.push_back(std::move(regions[i]));
    }
    regions.clear();
    return roots;
}

// --- Elements ------------------------------------------------------------------

QList<CSVGElement *> CSVGUtils::leafElements(CSVGElement *element)
{
    QList<CSVGElement *> leaves;
    if (!element)
        return leaves;
    // An explicit stack: deeply nested designs cannot exhaust the call stack.
    std::vector<CSVGElement *> pending { element };
    while (!pending.empty()) {
        CSVGElement *current = pending.back();
        pending.pop_back();
        const QList<CSVGElement *> &children = current->childElements();
        if (!children.isEmpty())
            pending.insert(pending.end(), children.rbegin(), children.rend());
        else if (current->isShape())
            leaves.append(current);
    }
    return leaves;
}

// --- Painter paths -------------------------------------------------------------

double CSVGUtils::flatteningThreshold()
{
    return CSVGConfig::value(QStringLiteral("BezierFlatteningThreshold")).toDouble();
}

QList<QPolygonF> CSVGUtils::pathToPolygons(const QPainterPath &path, const QTransform &transform)
{
    if (path.isEmpty())
        return {};
    return flatten(path, transform, flatteningThreshold());
}

QList<QPolygonF> CSVGUtils::flatten(const QPainterPath &path, const QTransform &transform,
                                    double threshold)
{
    QList<QPolygonF> polygons;
    const int count = path.elementCount();
    if (count == 0)
        return polygons;

    BezierFlattener flattener;
    flattener.setTolerance(threshold);

    QPolygonF current;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (current.size() >= 2)
                polygons.append(std::move(current));
            current = QPolygonF();
            current.reserve(16);
            current.append(transform.map(QPointF(e.x, e.y)));
            break;
        case QPainterPath::LineToElement:
            current.append(transform.map(QPointF(e.x, e.y)));
            break;
        case QPainterPath::CurveToElement:
            if (i > 0 && i + 2 < count) {
                const QPainterPath::Element start = path.elementAt(i - 1);
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                flattener.flattenCubic(transform.map(QPointF(start.x, start.y)),
                                       transform.map(QPointF(e.x, e.y)),
                                       transform.map(QPointF(c2.x, c2.y)),
                                       transform.map(QPointF(end.x, end.y)), current);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed by its curve-to
        }
    }
    if (current.size() >= 2)
        polygons.append(std::move(current));
    return polygons;
}

// --- Text ----------------------------------------------------------------------

QString CSVGUtils::replaceAll(QString text, const QString &from, const QString &to)
{
    if (from.isEmpty())
        return text;
    if (to.contains(from))
        return text.replace(from, to); // repeated replacing would never end

    // A new occurrence must overlap the replacement, so the search resumes
    // just before it instead of at the start: same result, linear work.
    int at = text.indexOf(from);
    while (at >= 0) {
        text.replace(at, from.size(), to);
        at = text.indexOf(from, std::max(0, at - from.size() + 1));
    }
    return text;
}
