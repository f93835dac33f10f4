#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QVector>

#include <QHash>

#include <list>
#include <memory>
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

// The handles and guide lines of one marked element. Data only: recomputed
// after rebuild(), read by the painters as copies.
//
// They are computed when first read after a rebuild, not by the rebuild
// itself: a command that selects every piece of a large design, or an undo
// that selects what it puts back and then clears the selection, marks
// thousands of elements whose handles nobody reads before they change again.
class CSVGMarker
{
public:
    CSVGMarker(CSVGElement *element, const QColor &color);

    CSVGElement *element() const { return m_element; }
    QColor color() const { return m_color; }
    // The handles and arms follow the element's attributes and current
    // matrix again, from their next reading on; caret is the path segment
    // whose control points show (-1 for none).
    void rebuild(int caret);
    // Moves every handle and arm by the offset: what rebuild() gives after
    // the element's matrix changed by that translation only.
    void translate(const QPointF &offset);
    QVector<CSVGHandle> handles() const;
    QVector<CSVGMarkerArm> arms() const;

private:
    // Computes the handles and arms when a rebuild is pending.
    void build() const;
    void addHandle(const QPointF &position, int index, int sub) const;
    void addFrame(double x, double y, double width, double height) const;
    void addPathHandles(int caret) const;
    void addTextFrame() const;

    CSVGElement *m_element;
    QColor m_color;
    int m_caret = -1;
    mutable bool m_built = false;
    mutable QVector<CSVGHandle> m_handles;
    mutable QVector<CSVGMarkerArm> m_arms;
};

// The markers of every marked element (at most one each, in the order they
// were made) and the handles picked for node editing. Owned by the document.
class CSVGMarkerSet
{
public:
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
    // The first handle within tolerance in x and in y: markers in order, and
    // within a marker its last handle before all others; else an empty handle.
    CSVGHandle handleAt(const QPointF &point, double tolerance) const;
    // Appends every handle inside the rectangle (edges included) to the
    // picked handles; picking twice picks twice.
    void pickHandlesInRect(const CSVGRect &rect);
    QVector<CSVGHandle> pickedHandles() const { return m_picked; }
    void clearPickedHandles() { m_picked.clear(); }

    CSVGMarker *markerOf(const CSVGElement *element) const;
    using MarkerList = std::list<std::unique_ptr<CSVGMarker>>;
    const MarkerList &markers() const { return m_markers; }
    // Drops the element's own marker and its picked handles; compares
    // pointers only, so it is safe while the element is being destroyed.
    void forget(const CSVGElement *element);

private:
    void movePickedHandles(const CSVGMarker &marker);
    // The element's marker and those of its shape children, depth first;
    // false when one of them has none.
    bool collectMarkers(const CSVGElement *element, std::vector<CSVGMarker *> &out) const;
    CSVGMarker *append(CSVGElement *element, const QColor &color);
    // Erases the element's own marker; false when it has none.
    bool erase(const CSVGElement *element);

    // In the order made; the index finds an element's marker without a
    // search, so marking a whole large design stays linear.
    MarkerList m_markers;
    QHash<const CSVGElement *, MarkerList::iterator> m_index;
    QVector<CSVGHandle> m_picked;
};
