#pragma once

#include "model/svgelementshape.h"
#include "model/svgpathdata.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <memory>

// "path": the shape that designs are made of. Its geometry is the segment
// list parsed from "d"; the stored "d" text stays as it was set until a
// caller writes new text. The segments are read from that text when first
// asked for: the painter path and bounds are built from a passing reading,
// so a design that is only read, drawn, moved and written holds each
// outline as text and painter path, not a third time as segments.
//
// Editing tools read segments with segment() / segmentFromEnd(), change them
// in place or append and remove segments, and then write pathData() back to
// "d" with notify set. That write parses the text again and replaces every
// segment, so segment pointers are invalid after a "d" update, as after an
// append or a removal (the segments lie by value in one array).
class CSVGElementPath : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementPath(CSVGDocument *document);
    ~CSVGElementPath() override;
    void prefetchForDeletion() const override;

    // Whether the point (document coordinates) lies inside the outline
    // polygon; there is no pick band along the outline. On a hit id receives
    // this element's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // When dirty: the painter path and the outline polygon from the segments;
    // then the shape base's update.
    void updateGeometry() override;
    // Local bounds: the box of the outline polygon (kept from the last rebuild).
    void buildPath() override;

    // --- Segments ---------------------------------------------------------------
    // Appending changes neither the geometry nor the stored "d" text.
    CSVGPathSegMoveto *moveTo(double x, double y);
    CSVGPathSegLineto *lineTo(double x, double y);
    CSVGPathSegCurvetoCubic *curveTo(double x1, double y1, double x2, double y2, double x,
                                     double y);
    // Appends a ClosePath, then updates the geometry (rebuilt only when dirty).
    void closePath();

    int segmentCount() const { return data().segmentCount(); }
    // 0 is the first segment; null outside the list.
    const CSVGPathSeg *segment(int index) const { return data().segment(index); }
    // 0 is the last segment; null outside the list.
    const CSVGPathSeg *segmentFromEnd(int index) const { return data().segmentFromEnd(index); }
    // The same, to change in place: until "d" is written again the segments
    // may differ from what it reads as.
    CSVGPathSeg *segment(int index);
    CSVGPathSeg *segmentFromEnd(int index);
    // Deletes the segment; a pointer that is not in the list changes nothing.
    void removeSegment(const CSVGPathSeg *segment);

    // The segments as absolute path data with two decimals.
    QString pathData() const { return data().pathData(); }
    // Replaces the segments by those of the text; a null text leaves none.
    // Neither the geometry nor the stored "d" text changes.
    void parsePathData(const QString &text)
    {
        // The waiting text is replaced, not read.
        m_unreadText = QString();
        m_segmentsUnread = false;
        segmentsChanged();
        m_data.parsePathData(text);
    }

    // The coarse flattening of the segments used for picking and bounds, in
    // own coordinates (geometry updated first).
    const QPolygonF &outlinePolygon();

    // The segments and the painter path and bounds built from them, with
    // the "d" text they were read from, frozen: a copy of the path built
    // from that text elsewhere takes them instead of reading and measuring
    // it again. Null when the segments were changed since "d" was read.
    struct FrozenGeometry
    {
        QString text;
        // Empty without segmentsKept: the segments were not read yet, and a
        // copy reads them from text when it is asked for them.
        CSVGPathData data;
        bool segmentsKept = true;
        QPainterPath path;
        CSVGRect outlineBox;
    };
    std::shared_ptr<const FrozenGeometry> freezeGeometry();
    // The next write of "d" takes copies of the frozen segments and geometry
    // when it writes the frozen text (and reads the text otherwise).
    void expectGeometry(std::shared_ptr<const FrozenGeometry> geometry);

private:
    // The segments no longer are what "d" reads as; from now on they are
    // the element's own (read from the text first when they were not yet).
    void segmentsChanged();
    // The segments: the element's own, or, while none of them changed since
    // "d" was written with a frozen copy's text or since they were frozen,
    // those of the frozen copy. Read from the text at the first ask.
    const CSVGPathData &data() const
    {
        if (m_sharing)
            return m_shared->data;
        if (m_segmentsUnread)
            readSegments();
        return m_data;
    }
    // Reads the waiting text into the element's own segments.
    void readSegments() const;

    // Setting "d" replaces the segments by those of the text (entity texts
    // removed); the value is stored unchanged. Without "d" there are none.
    bool storeField(const QString &name, const QString &value) override;

    // Read at the first ask while m_segmentsUnread: "d" as written, which
    // the attribute map shares.
    mutable CSVGPathData m_data;
    mutable QString m_unreadText;
    mutable bool m_segmentsUnread = false;
    // Whether the painter path and box were built from the unread text: a
    // rebuild would build them again from the same segments.
    bool m_geometryOfUnread = false;
    // The frozen geometry whose segments stand for m_data until one is
    // changed: a pasted path shares them with its copy, and a frozen path
    // with its frozen copy, instead of taking a copy of every segment. Kept
    // after that, so that segments read before stay valid while the element
    // lives.
    std::shared_ptr<const FrozenGeometry> m_shared;
    bool m_sharing = false;
    // Whether the segments are what the stored "d" text reads as.
    bool m_segmentsAsRead = true;
    // Waiting for the next write of "d", then for the next geometry rebuild.
    std::shared_ptr<const FrozenGeometry> m_expected;
    std::shared_ptr<const FrozenGeometry> m_adopted;
    // Built on first use after each geometry change.
    QPolygonF m_outlinePolygon;
    bool m_outlinePolygonBuilt = false;
    CSVGRect m_outlineBox;
};
