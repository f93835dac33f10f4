/*
 * Keeps one marker for each marked element and works out, from the element's geometry, the handles
 * and helper lines that belong to it. The markers stand by value in one array and each element
 * remembers its slot there, so a lookup needs no search. Marking or updating only flags a marker
 * as out of date. The first request for its handles or arms takes a place in the set's geometry
 * pool and fills it in built(). Picked handles are copies held by the set, so code that moves or
 * rebuilds a marker has to bring them along.
 */
#include "document/svgmarkers.h"

#include "model/svgelement.h"
#include "model/svgelementprefetch.h"
#include "model/svgelementpath.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgpathseg.h"
#include "model/svgrect.h"
#include "platform/prefetch.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

// The hit area is a square with its edges included, not a circle: with tolerance 3 a handle at
// (10, 10) is hit from (13, 13), about 4.2 away.
bool isHit(const CSVGHandle &handle, const QPointF &point, double tolerance)
{
    return std::abs(point.x() - handle.position.x()) <= tolerance
        && std::abs(point.y() - handle.position.y()) <= tolerance;
}

} // namespace

// --- CSVGMarker -----------------------------------------------------------------------

static_assert(std::is_trivially_destructible<CSVGMarker>::value,
              "clearing the markers of a design must read none of them");

CSVGMarker::CSVGMarker(CSVGMarkerSet *set, CSVGElement *element, const QColor &color)
    : m_element(element)
    , m_set(set)
    , m_color(color)
{
}

// Takes a position in the element's own coordinates and stores it mapped through the element's
// matrix, so callers must not map it first.
void CSVGMarker::addHandle(Geometry &out, const QPointF &position, int index, int sub) const
{
    CSVGHandle handle;
    handle.position = m_element->ctm().map(position);
    handle.color = m_color;
    handle.index = index;
    handle.sub = sub;
    handle.element = m_element;
    out.handles.append(handle);
}

void CSVGMarker::addFrame(Geometry &out, double x, double y, double w, double h) const
{
    const QPointF points[]
        = { { x, y },         { x + w / 2, y },     { x + w, y }, { x + w, y + h / 2 },
            { x + w, y + h }, { x + w / 2, y + h }, { x, y + h }, { x, y + h / 2 } };
    // The points alternate corner and edge middle, starting at (x, y), and their numbers run on
    // from FrameTopLeft. For x 10, y 20, w 40, h 10 they are (10,20), (30,20), (50,20), (50,25),
    // (50,30), (30,30), (10,30), (10,25). Reordering the points would change which number each one
    // carries.
    int index = CSVGHandle::FrameTopLeft;
    for (const QPointF &point : points)
        addHandle(out, point, index++, -1);
}

// Gives each segment a handle at its end point with sub -1. A cubic segment at the caret also gets
// its second control point (sub 0), the mirror image of that point (sub 1) and a line joining the
// two.
void CSVGMarker::addPathHandles(Geometry &out, int caret) const
{
    const auto *path = qobject_cast<const CSVGElementPath *>(m_element);
    if (!path)
        return;
    const CSVGMatrix m = m_element->ctm();
    // One handle per segment (two more at the caret): grown once, not by
    // doubling, for each of thousands of marked pieces.
    out.handles.reserve(out.handles.size() + path->segmentCount() + 2);
    for (int k = 0; k < path->segmentCount(); ++k) {
        const CSVGPathSeg *segment = path->segment(k);
        // A missing segment is skipped but still counted, so a handle's index stays the segment's
        // number in the path.
        if (!segment)
            continue;
        const QPointF end(segment->x, segment->y);
        if (k == caret && segment->type() == CSVGPathSegType::CurvetoCubic) {
            const auto *cubic = static_cast<const CSVGPathSegCurvetoCubic *>(segment);
            const QPointF control(cubic->x2, cubic->y2);
            // Mirrors the control point through the end point: end (10, 10) and control (7, 6)
            // give (13, 14).
            const QPointF reflected = 2 * end - control;
            // Both control handles go in before the end point, so the last segment's end stays
            // last in the list, the one handleAt() tries first.
            addHandle(out, reflected, k, 1);
            addHandle(out, control, k, 0);
            out.arms.append({ QLineF(m.map(reflected), m.map(control)), QColor(Qt::blue) });
        }
        addHandle(out, end, k, -1);
    }
}

// Text gets lines only and no handles, so handleAt() cannot hit a text marker.
void CSVGMarker::addTextFrame(Geometry &out) const
{
    auto *shape = CSVGElementShape::fromElement(m_element);
    if (!shape)
        return;
    const CSVGRect b = shape->localBounds();
    const CSVGMatrix m = m_element->ctm();
    // The margin of 5 is added before mapping and so scales with the element, while the blue
    // outline's extra 1 is added after mapping and does not. At scale 2, a corner at 0 puts the
    // white line at -10 and the blue one at -11.
    const QPointF tl = m.map(QPointF(b.x - 5, b.y - 5));
    const QPointF tr = m.map(QPointF(b.x + b.width + 5, b.y - 5));
    const QPointF br = m.map(QPointF(b.x + b.width + 5, b.y + b.height + 5));
    const QPointF bl = m.map(QPointF(b.x - 5, b.y + b.height + 5));
    const QColor white(Qt::white);
    out.arms.append({ QLineF(tl, tr), white });
    out.arms.append({ QLineF(tr, br), white });
    out.arms.append({ QLineF(br, bl), white });
    out.arms.append({ QLineF(tl, bl), white });
    const QPointF otl(tl.x() - 1, tl.y() - 1), otr(tr.x() + 1, tr.y() - 1);
    const QPointF obr(br.x() + 1, br.y() + 1), obl(bl.x() - 1, bl.y() + 1);
    const QColor blue(Qt::blue);
    out.arms.append({ QLineF(otl, otr), blue });
    out.arms.append({ QLineF(otr, obr), blue });
    out.arms.append({ QLineF(obr, obl), blue });
    out.arms.append({ QLineF(otl, obl), blue });
}

// A null element is what identifies an erased place to erase() and compact(). The pool index is
// reset as the geometry is handed back, so a second call cannot release the same place twice.
void CSVGMarker::retire()
{
    m_element = nullptr;
    if (m_geometry >= 0)
        m_set->releaseGeometry(std::exchange(m_geometry, -1));
}

// Computes nothing: it stores the caret for the next built() and keeps the pool place for reuse.
void CSVGMarker::rebuild(int caret)
{
    m_caret = caret;
    if (m_geometry >= 0)
        m_set->m_geometries[std::size_t(m_geometry)].current = false;
}

// Returned by value: the list shares its data until one side changes, so a caller's copy outlives
// a rebuild or a growing pool.
QVector<CSVGHandle> CSVGMarker::handles() const
{
    return built().handles;
}

QVector<CSVGMarkerArm> CSVGMarker::arms() const
{
    return built().arms;
}

// Fills the geometry on first use and after each rebuild(). The reference points into the pool's
// vector and holds only until another marker takes a place there. The marker must still have its
// element, so erased places must not be asked.
const CSVGMarker::Geometry &CSVGMarker::built() const
{
    if (m_geometry < 0)
        m_geometry = m_set->takeGeometry();
    Geometry &out = m_set->m_geometries[std::size_t(m_geometry)];
    if (out.current)
        return out;
    out.current = true;
    const int caret = m_caret;
    out.handles.clear();
    out.arms.clear();
    const auto number = [this](const char *name) {
        return m_element->numberAttribute(QString::fromLatin1(name));
    };
    switch (m_element->tagId()) {
    case CSVGElementTag::Line:
        addHandle(out, QPointF(number("x1"), number("y1")), 0, -1);
        addHandle(out, QPointF(number("x2"), number("y2")), 1, -1);
        break;
    case CSVGElementTag::Rect:
    case CSVGElementTag::Image:
        addFrame(out, number("x"), number("y"), number("width"), number("height"));
        break;
    case CSVGElementTag::Circle:
    case CSVGElementTag::Ellipse: {
        // A circle uses r for both radii, so cx 50 and r 10 give a frame from 40 to 60.
        const bool circle = m_element->tagId() == CSVGElementTag::Circle;
        const double rx = circle ? number("r") : number("rx");
        const double ry = circle ? rx : number("ry");
        const double x = number("cx") - rx;
        const double y = number("cy") - ry;
        addFrame(out, x, y, 2 * rx, 2 * ry);
        // The corners are mapped one by one, so the box turns and skews with the element.
        const CSVGMatrix m = m_element->ctm();
        const QPointF tl = m.map(QPointF(x, y));
        const QPointF tr = m.map(QPointF(x + 2 * rx, y));
        const QPointF br = m.map(QPointF(x + 2 * rx, y + 2 * ry));
        const QPointF bl = m.map(QPointF(x, y + 2 * ry));
        const QColor blue(Qt::blue);
        out.arms.append({ QLineF(tl, tr), blue });
        out.arms.append({ QLineF(tr, br), blue });
        out.arms.append({ QLineF(br, bl), blue });
        out.arms.append({ QLineF(tl, bl), blue });
        break;
    }
    case CSVGElementTag::Polygon:
    case CSVGElementTag::Polyline:
        if (const auto *poly = qobject_cast<const CSVGElementPolyline *>(m_element)) {
            int index = 0;
            for (const QPointF &point : poly->points())
                addHandle(out, point, index++, -1);
        }
        break;
    case CSVGElementTag::Path:
        addPathHandles(out, caret);
        break;
    case CSVGElementTag::Text:
        addTextFrame(out);
        break;
    // Other elements, such as groups, keep a marker with no handles or arms.
    default:
        break;
    }
    return out;
}

// The offset is in mapped coordinates, as the stored positions are, and the element itself must
// have moved by the same amount. Shifting saves reading the element again.
void CSVGMarker::translate(const QPointF &offset)
{
    // Handles still to be computed are computed from the moved element.
    if (m_geometry < 0)
        return;
    Geometry &geometry = m_set->m_geometries[std::size_t(m_geometry)];
    if (!geometry.current)
        return;
    for (CSVGHandle &handle : geometry.handles)
        handle.position += offset;
    for (CSVGMarkerArm &arm : geometry.arms)
        arm.line.translate(offset);
}

// --- CSVGMarkerSet ----------------------------------------------------------------------

CSVGMarkerSet::CSVGMarkerSet() = default;
CSVGMarkerSet::~CSVGMarkerSet() = default;

std::size_t CSVGMarkerSet::slotOf(const CSVGElement *element) const
{
    if (!element)
        return NoSlot;
    // Stale when the element's marker went or it was never marked here: the
    // marker standing there tells.
    const int slot = element->m_slotInMarkers;
    // Removing a marker leaves the old number in the element, so the range is tested before the
    // place is read: slot 7 with five markers left gives NoSlot.
    if (slot < 0 || std::size_t(slot) >= m_markers.size()
        || m_markers[std::size_t(slot)].element() != element)
        return NoSlot;
    return std::size_t(slot);
}

// The pointer holds only until a marker is added or removed or room is reserved, since each of
// these can move or drop places.
CSVGMarker *CSVGMarkerSet::markerOf(const CSVGElement *element) const
{
    const std::size_t at = slotOf(element);
    return at == NoSlot ? nullptr : &m_markers[at];
}

// The element must not have a marker yet; callers ask markerOf() first. A second one would take
// over the slot number and leave the first out of reach.
CSVGMarker *CSVGMarkerSet::append(CSVGElement *element, const QColor &color)
{
    m_markers.emplace_back(this, element, color);
    element->m_slotInMarkers = int(m_markers.size() - 1);
    ++m_live;
    // Uses up one place promised by reserveMore(). The test keeps the unsigned count from wrapping
    // when nothing was promised.
    if (m_promised > 0)
        --m_promised;
    return &m_markers.back();
}

// Removes this element's marker alone, not those of its children or its picked handles. A marker
// in the middle leaves an erased place so that the other slots stay right; the array's size is
// always m_live + m_erased.
bool CSVGMarkerSet::erase(const CSVGElement *element)
{
    const std::size_t at = slotOf(element);
    if (at == NoSlot)
        return false;
    --m_live;
    m_markers[at].retire();
    // With A, B, C stored, erasing B leaves a hole; erasing C then drops C here and B's place in
    // the loop below.
    if (at + 1 == m_markers.size())
        m_markers.pop_back();
    else
        ++m_erased;
    // Erased places at the end go at once: unmarking in the reverse order of
    // marking (an undo taking back what a step marked) leaves none behind.
    while (m_erased > 0 && !m_markers.back().element()) {
        m_markers.pop_back();
        --m_erased;
    }
    if (m_live == 0) {
        // Nothing marked is left: erased places go at once.
        m_markers.clear();
        m_geometries.clear();
        m_freeGeometries.clear();
        m_erased = 0;
    } else if (m_erased > 64 && m_erased > m_live) {
        // Reached with at least 65 erased places that also outnumber the live ones, so the cost of
        // a full pass is spread over many removals.
        compact();
    }
    return true;
}

// Closes the holes while keeping the order, and gives each moved element its new slot: A, hole,
// hole, D becomes A, D, with D's slot going from 3 to 1. Pool indices travel with the markers, so
// the geometries stay where they are.
void CSVGMarkerSet::compact()
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        if (!m_markers[i].element())
            continue;
        if (kept != i) {
            m_markers[kept] = std::move(m_markers[i]);
            m_markers[kept].element()->m_slotInMarkers = int(kept);
        }
        ++kept;
    }
    m_markers.erase(m_markers.begin() + std::ptrdiff_t(kept), m_markers.end());
    m_erased = 0;
}

void CSVGMarkerSet::movePickedHandles(const CSVGMarker &marker)
{
    // Leaving here also keeps the marker's handles uncomputed until someone asks for them.
    if (m_picked.isEmpty())
        return;
    const QVector<CSVGHandle> handles = marker.handles();
    for (CSVGHandle &picked : m_picked) {
        if (picked.element != marker.element())
            continue;
        // Matched by number, not by position. A picked handle that is gone after the rebuild, such
        // as a control point once the caret is reset to -1, keeps its old position.
        const auto same = std::find_if(handles.cbegin(), handles.cend(), [&](const CSVGHandle &h) {
            return h.index == picked.index && h.sub == picked.sub;
        });
        if (same != handles.cend())
            picked.position = same->position;
    }
}

// Marks the element and, recursively, its child shapes. One that is already marked keeps its
// colour and only has its caret reset and its geometry flagged.
CSVGMarker *CSVGMarkerSet::mark(CSVGElement *element, const QColor &color)
{
    if (!element)
        return nullptr;
    CSVGMarker *marker = markerOf(element);
    const QList<CSVGElement *> &children = element->childElements();
    const bool made = !marker;
    if (made) {
        marker = append(element, color);
        marker->rebuild(-1);
    } else {
        marker->rebuild(-1);
        movePickedHandles(*marker);
    }
    // Taken after append() has used its own place. With 5 promised and a new group of 4 children,
    // 3 of them shapes, the count goes to 9, falls to 6 as they are marked, and is cut back to 5.
    const std::size_t promisedBefore = m_promised;
    // A new group's shapes come next (a layer of thousands of pieces).
    if (made)
        reserveMore(std::size_t(children.size()));
    // A layer's thousands of shapes lie scattered: each one's fields are
    // asked for a few shapes before it is marked.
    Prefetch::walk(
        std::size_t(children.size()), std::size_t(ElementPrefetch::Far),
        [&](std::size_t i) { ElementPrefetch::fields(children.at(int(i))); },
        [&](std::size_t i) {
            CSVGElement *const child = children.at(int(i));
            if (child->isShape())
                mark(child, color);
        });
    // Room asked for children that are no shapes is not carried over.
    m_promised = std::min(m_promised, promisedBefore);
    // The children's markers may have moved the storage.
    return markerOf(element);
}

// Unlike mark(), this leaves the children alone when the element already has a marker; only a new
// marker leads on to the child shapes.
CSVGMarker *CSVGMarkerSet::update(CSVGElement *element, int caret)
{
    if (!element)
        return nullptr;
    if (CSVGMarker *marker = markerOf(element)) {
        marker->rebuild(caret);
        movePickedHandles(*marker);
        return marker;
    }
    append(element, QColor(Qt::green))->rebuild(caret);
    for (CSVGElement *child : element->childElements()) {
        if (child->isShape())
            update(child, caret);
    }
    // The children's markers may have moved the storage.
    return markerOf(element);
}

// Lists the element before its children and stops at the first shape without a marker. The list is
// then incomplete and must not be used.
bool CSVGMarkerSet::collectMarkers(const CSVGElement *element, std::vector<CSVGMarker *> &out) const
{
    CSVGMarker *marker = markerOf(element);
    if (!marker)
        return false;
    out.push_back(marker);
    for (const CSVGElement *child : element->childElements()) {
        if (child->isShape() && !collectMarkers(child, out))
            return false;
    }
    return true;
}

bool CSVGMarkerSet::translateMarks(const CSVGElement *element, const QPointF &offset)
{
    std::vector<CSVGMarker *> moved;
    // All markers are gathered before the first one moves, so a false result means that nothing
    // was shifted.
    if (!element || !collectMarkers(element, moved))
        return false;
    for (CSVGMarker *marker : moved) {
        marker->translate(offset);
        if (m_picked.isEmpty())
            continue;
        // Picked handles are copies and move even when the marker's own geometry is still to be
        // computed.
        for (CSVGHandle &picked : m_picked) {
            if (picked.element == marker->element())
                picked.position += offset;
        }
    }
    return true;
}

void CSVGMarkerSet::unmark(CSVGElement *element)
{
    // An unmarked element ends the descent, so marked shapes below it stay marked.
    if (slotOf(element) == NoSlot)
        return;
    // The reverse of mark()'s order (the element, then its children in
    // order): a group's markers go from the end of the storage, where
    // erase() drops them at once.
    const QList<CSVGElement *> &children = element->childElements();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->isShape())
            unmark(*it);
    }
    erase(element);
}

void CSVGMarkerSet::rebuildAll()
{
    for (CSVGMarker &marker : m_markers)
        marker.rebuild(-1);
}

// No element is read or changed here; the slot numbers left in them are caught by slotOf().
void CSVGMarkerSet::clearAll()
{
    // Storage grown for a whole design is let go: a later small selection
    // keeps no large block.
    Storage().swap(m_markers);
    std::vector<CSVGMarker::Geometry>().swap(m_geometries);
    std::vector<int>().swap(m_freeGeometries);
    m_live = 0;
    m_erased = 0;
    m_promised = 0;
    m_picked.clear();
}

void CSVGMarkerSet::reserveMore(std::size_t count)
{
    // Beyond the room promised before and not yet used: a selection asks for
    // room for its pieces, and a layer group among them then for its shapes.
    m_promised += count;
    // With 60 markers, capacity 100 and 50 more promised, 110 are needed and room for 200 is made.
    // Growing moves the markers, so pointers to them end here.
    const std::size_t needed = m_markers.size() + m_promised;
    // Never less than doubling: many small reservations stay linear.
    if (needed > m_markers.capacity())
        m_markers.reserve(std::max(needed, 2 * m_markers.capacity()));
}

// Reuses the place freed last before growing the pool. Growing moves the geometries, which is why
// markers hold an index and not a pointer.
int CSVGMarkerSet::takeGeometry()
{
    if (!m_freeGeometries.empty()) {
        const int at = m_freeGeometries.back();
        m_freeGeometries.pop_back();
        return at;
    }
    m_geometries.emplace_back();
    return int(m_geometries.size() - 1);
}

// The place stays in the vector, because removing it would shift the indices other markers hold.
void CSVGMarkerSet::releaseGeometry(int at)
{
    // Emptied now: a freed place keeps no handles of an element that may go.
    m_geometries[std::size_t(at)] = CSVGMarker::Geometry();
    m_freeGeometries.push_back(at);
}

// The first marker with a hit decides. On a path that ends where it starts, the last node is
// returned, not the first. Without a hit the result is a default handle.
CSVGHandle CSVGMarkerSet::handleAt(const QPointF &point, double tolerance) const
{
    for (const CSVGMarker *marker : markers()) {
        const QVector<CSVGHandle> handles = marker->handles();
        if (handles.isEmpty())
            continue;
        // The last handle (the newest node while drawing) wins within a marker.
        if (isHit(handles.constLast(), point, tolerance))
            return handles.constLast();
        for (const CSVGHandle &handle : handles) {
            if (isHit(handle, point, tolerance))
                return handle;
        }
    }
    return CSVGHandle();
}

// Adds to the handles already picked and does not clear them first.
void CSVGMarkerSet::pickHandlesInRect(const CSVGRect &rect)
{
    for (const CSVGMarker *marker : markers()) {
        for (const CSVGHandle &handle : marker->handles()) {
            if (rect.containsPoint(handle.position))
                m_picked.append(handle);
        }
    }
}

// The element must still exist, as its slot is read to find the marker. Its picked handles go even
// when it has no marker, since they hold a pointer to it.
void CSVGMarkerSet::forget(const CSVGElement *element)
{
    erase(element);
    if (m_picked.isEmpty())
        return;
    m_picked.erase(std::remove_if(m_picked.begin(), m_picked.end(),
                                  [element](const CSVGHandle &h) { return h.element == element; }),
                   m_picked.end());
}
