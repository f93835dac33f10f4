/*
 * Splits painter paths into one region per subpath, finds the drawable leaves below an element and
 * replaces text until no match is left. A path is walked element by element, and each finished
 * subpath is flattened just to learn which way it runs and whether it closes; the region itself
 * keeps the curves. The largest leaf is picked from the list the leaf walk returns. The flattening
 * tolerance comes from the configuration unless the caller hands it in. None of these functions
 * uses the stored document pointer.
 */
#include "document/svgutils.h"

#include "geometry/pathpolygons.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "model/svgelementshape.h"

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
    return pathRegions(element, path, flatteningThreshold());
}

CSVGRegionList CSVGUtils::pathRegions(CSVGElement *element, const QPainterPath &path,
                                      double threshold)
{
    CSVGRegionList regions;

    auto closeOff = [&](QPainterPath &&working) {
        CSVGRegion region;
        // The pointer is stored without being followed, so a null element is fine here.
        region.source = element;
        const QList<QPolygonF> polygons = flattenPath(working, QTransform(), threshold);
        // Without a polygon the direction is unknown: the path keeps its order and closed its
        // default.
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
            // A count of 1 is a lone move, 0 the state before the first move; neither makes a
            // region.
            if (working.elementCount() > 1)
                closeOff(std::move(working));
            working = QPainterPath();
            working.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            working.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements: first control point, second control point, end. For
            // one starting at i = 1 these are 1, 2 and 3; i becomes 3 and the loop goes on at 4. A
            // curve cut short at the end of the path is skipped.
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
    // No move follows the last subpath, so it is closed off here.
    if (working.elementCount() > 1)
        closeOff(std::move(working));
    return regions;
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
        // Pushed in reverse, so that the first child is popped first: A, B, C go in as C, B, A.
        if (!children.isEmpty())
            pending.insert(pending.end(), children.rbegin(), children.rend());
        else if (current->isShape())
            leaves.append(current);
    }
    return leaves;
}

CSVGElementShape *CSVGUtils::largestLeaf(CSVGElement *element, FlatLeaves flat)
{
    const QList<CSVGElement *> leaves = leafElements(element);
    if (leaves.isEmpty())
        return CSVGElementShape::fromElement(element);
    CSVGElementShape *best = nullptr;
    // The comparison below is strict. A leaf of 10 by 0 has area 0, which does not beat 0.0 but
    // beats -1.0, and a later leaf of equal area does not displace an earlier one.
    double bestArea = flat == FlatLeaves::Excluded ? 0.0 : -1.0;
    for (CSVGElement *leaf : leaves) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(leaf);
        if (!shape)
            continue;
        const CSVGRect box = shape->localBounds();
        const double area = box.width * box.height;
        if (area > bestArea) {
            best = shape;
            bestArea = area;
        }
    }
    return best;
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
    return flattenPath(path, transform, flatteningThreshold());
}

// --- Text ----------------------------------------------------------------------

QString CSVGUtils::replaceAll(QString text, const QString &from, const QString &to)
{
    // Every text contains the empty one, so without this exit the next test would pass and to
    // would be inserted between the characters.
    if (from.isEmpty())
        return text;
    if (to.contains(from))
        return text.replace(from, to); // repeated replacing would never end

    // A new occurrence must overlap the replacement, so the search resumes
    // just before it instead of at the start: same result, linear work.
    int at = text.indexOf(from);
    while (at >= 0) {
        text.replace(at, from.size(), to);
        // With "aabb", "ab" and an empty to, the match at 1 leaves "ab"; resuming at 0 finds the
        // new match, which resuming at 1 would miss.
        at = text.indexOf(from, std::max(0, at - from.size() + 1));
    }
    return text;
}
