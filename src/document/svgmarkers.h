#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QVector>

#include <cstddef>
#include <vector>

class CSVGElement;
class CSVGRect;

// An editable point of a marked element, in document coordinates. index is
// the frame-point number (10000 top-left, then clockwise to 10007 left
// middle) or the point, end or segment number from 0; sub is -1 for a frame
// point, end, vertex or path node, 0 for the second control point of a path
// node's cubic segment and 1 for its reflection through the node.
struct CSVGHandle
{
    QPointF position;
    QColor color = Qt::green;
    int index = -1;
    int sub = -1;
    CSVGElement *element = nullptr; // not owned

    static constexpr int FrameTopLeft = 10000;
    static constexpr int FrameLeftMiddle = 10007;
};

// A guide line drawn with a marker (control-point line, circle box, text frame).
struct CSVGMarkerArm
{
    QLineF line;
    QColor color;
};

class CSVGMarkerSet;

// The handles and guide lines of one marked element. Data only: recomputed
// after rebuild(), read by the painters as copies.
//
// They are computed when first read after a rebuild, not by the rebuild
// itself: a command that selects every piece of a large design, or an undo
// that selects what it puts back and then clears the selection, marks
// thousands of elements whose handles nobody reads before they change again.
// Computed handles live in their set, not in the marker: a marker is plain
// data, so clearing the markers of a whole design frees one block without
// reading a line of it.
class CSVGMarker
{
public:
    CSVGMarker(CSVGMarkerSet *set, CSVGElement *element, const QColor &color);

    CSVGElement *element() const { return m_element; }
    QColor color() const { return m_color; }
    QVector<CSVGHandle> handles() const;
    QVector<CSVGMarkerArm> arms() const;

private:
    friend class CSVGMarkerSet;
    struct Geometry
    {
        QVector<CSVGHandle> handles;
        QVector<CSVGMarkerArm> arms;
        // False once the marker was rebuilt since they were computed.
        bool current = false;
    };

    // The handles and arms follow the element's attributes and current
    // matrix again, from their next reading on; caret is the path segment
    // whose control points show (-1 for none).
    void rebuild(int caret);
    // Moves every handle and arm by the offset: what rebuild() gives after
    // the element's matrix changed by that translation only.
    void translate(const QPointF &offset);
    // Leaves the marker without element or handles: an erased one awaiting
    // removal from the set's storage.
    void retire();
    // The computed handles and arms, computed first when a rebuild is pending.
    const Geometry &built() const;
    void addHandle(Geometry &out, const QPointF &position, int index, int sub) const;
    void addFrame(Geometry &out, double x, double y, double width, double height) const;
    void addPathHandles(Geometry &out, int caret) const;
    void addTextFrame(Geometry &out) const;

    CSVGElement *m_element;
    CSVGMarkerSet *m_set;
    QColor m_color;
    int m_caret = -1;
    // The place of the computed handles in the set's table; none until
    // first read after a rebuild.
    mutable int m_geometry = -1;
};

// The markers of every marked element (at most one each, in the order they
// were made) and the handles picked for node editing. Owned by the document.
// A marker the set hands out stays valid until the set next marks or unmarks.
class CSVGMarkerSet
{
    using Storage = std::vector<CSVGMarker>;

public:
    // The markers in the order made, read as pointers.
    class Markers
    {
    public:
        class Iterator
        {
        public:
            Iterator(Storage::const_iterator at, Storage::const_iterator end)
                : m_at(at)
                , m_end(end)
            {
                skipErased();
            }
            const CSVGMarker *operator*() const { return &*m_at; }
            Iterator &operator++()
            {
                ++m_at;
                skipErased();
                return *this;
            }
            bool operator==(const Iterator &other) const { return m_at == other.m_at; }
            bool operator!=(const Iterator &other) const { return m_at != other.m_at; }

        private:
            void skipErased()
            {
                while (m_at != m_end && !m_at->element())
                    ++m_at;
            }
            Storage::const_iterator m_at;
            Storage::const_iterator m_end;
        };

        Markers(const Storage &storage, std::size_t count)
            : m_storage(storage)
            , m_count(count)
        {
        }
        Iterator begin() const { return Iterator(m_storage.cbegin(), m_storage.cend()); }
        Iterator end() const { return Iterator(m_storage.cend(), m_storage.cend()); }
        std::size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }

    private:
        const Storage &m_storage;
        std::size_t m_count;
    };

    CSVGMarkerSet();
    ~CSVGMarkerSet();
    CSVGMarkerSet(const CSVGMarkerSet &) = delete;
    CSVGMarkerSet &operator=(const CSVGMarkerSet &) = delete;

    // Rebuilds the element's marker (the picked handles follow) or makes a
    // new one in the colour; then marks every shape child the same way.
    CSVGMarker *mark(CSVGElement *element, const QColor &color);
    // What mark() gives for an element whose matrix (and so its children's)
    // moved by the offset only: its marker and those of its shape children
    // move with their picked handles, without measuring the outline again.
    // False, with nothing changed, when one of them has no marker.
    bool translateMarks(const CSVGElement *element, const QPointF &offset);
    // Rebuilds the element's marker with the caret (the picked handles
    // follow), or makes a green one and updates every shape child as well.
    CSVGMarker *update(CSVGElement *element, int caret);
    // Deletes the element's marker and those of its shape children; nothing
    // when the element has none.
    void unmark(CSVGElement *element);
    // Rebuilds every marker with caret -1; the picked handles stay.
    void rebuildAll();
    // Deletes every marker and empties the picked handles.
    void clearAll();
    // Room for that many markers more, beyond those earlier calls asked room
    // for: marking thousands of pieces then allocates the storage once, not
    // once per doubling from a single marker.
    void reserveMore(std::size_t count);
    // The first handle within tolerance in x and in y: markers in order, and
    // within a marker its last handle before all others; else an empty handle.
    CSVGHandle handleAt(const QPointF &point, double tolerance) const;
    // Appends every handle inside the rectangle (edges included) to the
    // picked handles; picking twice picks twice.
    void pickHandlesInRect(const CSVGRect &rect);
    QVector<CSVGHandle> pickedHandles() const { return m_picked; }
    void clearPickedHandles() { m_picked.clear(); }

    // The element's marker, or null; the element must be alive (it reads
    // the place the element keeps).
    CSVGMarker *markerOf(const CSVGElement *element) const;
    Markers markers() const { return Markers(m_markers, m_live); }
    // Drops the element's own marker and its picked handles; reads only the
    // place the element keeps and compares pointers, so it is safe while the
    // element is being destroyed.
    void forget(const CSVGElement *element);

private:
    static constexpr std::size_t NoSlot = std::size_t(-1);

    // Where the element's marker stands in the storage; NoSlot when it has none.
    std::size_t slotOf(const CSVGElement *element) const;
    void movePickedHandles(const CSVGMarker &marker);
    // The element's marker and those of its shape children, depth first;
    // false when one of them has none.
    bool collectMarkers(const CSVGElement *element, std::vector<CSVGMarker *> &out) const;
    CSVGMarker *append(CSVGElement *element, const QColor &color);
    // Erases the element's own marker; false when it has none.
    bool erase(const CSVGElement *element);

    // Drops erased markers from the storage once they outnumber the live
    // ones, keeping the order.
    void compact();

    // In the order made, side by side: marking and clearing thousands of
    // pieces allocates and frees a few blocks, not a few per piece. An
    // erased marker keeps its place (without element) until compact(), or
    // until the markers after it are gone too. Each element keeps its
    // marker's position in a field of its own (m_slotInMarkers), trusted only
    // where the marker there is the element's: a table beside the storage
    // cost a line of memory of its own for every piece marked or unmarked.
    mutable Storage m_markers;
    std::size_t m_live = 0;
    std::size_t m_erased = 0;
    // Markers reserveMore() made room for that are not made yet.
    std::size_t m_promised = 0;
    QVector<CSVGHandle> m_picked;

    friend class CSVGMarker;
    // The computed handles and arms of the markers that were read, by the
    // place each marker keeps; freed places are reused.
    int takeGeometry();
    void releaseGeometry(int at);
    std::vector<CSVGMarker::Geometry> m_geometries;
    std::vector<int> m_freeGeometries;
};
