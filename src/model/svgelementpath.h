#pragma once

#include "model/svgelementshape.h"
#include "model/svgpathdata.h"

#include <QPolygonF>
#include <QString>

// "path": the shape that designs are made of. Its geometry is the segment
// list parsed from "d"; the stored "d" text stays as it was set until a
// caller writes new text.
//
// Editing tools read segments with segment() / segmentFromEnd(), change them
// in place or append and remove segments, and then write pathData() back to
// "d" with notify set. That write parses the text again and replaces every
// segment object, so segment pointers are invalid after a "d" update.
class CSVGElementPath : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementPath(CSVGDocument *document);
    ~CSVGElementPath() override;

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

    int segmentCount() const { return m_data.segmentCount(); }
    // 0 is the first segment; null outside the list.
    CSVGPathSeg *segment(int index) const { return m_data.segment(index); }
    // 0 is the last segment; null outside the list.
    CSVGPathSeg *segmentFromEnd(int index) const { return m_data.segmentFromEnd(index); }
    // Deletes the segment; a pointer that is not in the list changes nothing.
    void removeSegment(const CSVGPathSeg *segment);

    // The segments as absolute path data with two decimals.
    QString pathData() const { return m_data.pathData(); }
    // Replaces the segments by those of the text; a null text leaves none.
    // Neither the geometry nor the stored "d" text changes.
    void parsePathData(const QString &text) { m_data.parsePathData(text); }

    // The coarse flattening of the segments used for picking and bounds, in
    // own coordinates (geometry updated first).
    const QPolygonF &outlinePolygon();

private:
    // Setting "d" replaces the segments by those of the text (entity texts
    // removed); the value is stored unchanged. Without "d" there are none.
    bool storeField(const QString &name, const QString &value) override;

    CSVGPathData m_data;
    // Built on first use after each geometry change.
    QPolygonF m_outlinePolygon;
    bool m_outlinePolygonBuilt = false;
    CSVGRect m_outlineBox;
};
