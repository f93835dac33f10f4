#pragma once

#include "model/svgpathseg.h"

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <vector>

// One cubic Bézier piece: start, two control points, end.
struct CSVGCubicPiece
{
    QPointF start;
    QPointF c1;
    QPointF c2;
    QPointF end;
};

// The segments of a path's "d" data, owned in order, with the forgiving
// parser, the absolute two-decimal writer and the geometry built from them.
//
// The segments lie by value in one array: a segment pointer holds until the
// list next changes (an append, a removal, a parse or a clear).
class CSVGPathData
{
public:
    CSVGPathData();
    ~CSVGPathData();

    // The segments of a painter path: its moves, lines and cubics, closed
    // where its first and last points are the same (a lone move is not).
    static CSVGPathData fromPainterPath(const QPainterPath &path);
    CSVGPathData(CSVGPathData &&other) noexcept;
    CSVGPathData &operator=(CSVGPathData &&other) noexcept;
    CSVGPathData(const CSVGPathData &) = delete;
    CSVGPathData &operator=(const CSVGPathData &) = delete;
    // A list of new segments equal to these (no text is read).
    CSVGPathData copy() const;

    // --- Text ---------------------------------------------------------------
    // Replaces all segments by those of the text. Never fails: unknown letters
    // are skipped with their numbers, missing numbers read as 0, and a null or
    // empty text leaves no segments. Every later subpath closes the one before.
    void parsePathData(const QString &text);
    void parsePathData(const QChar *text, int length);
    // The same, read into the room the list already holds (grown when short,
    // never given back): for a per-thread list read again and again.
    void parsePathDataInPlace(const QString &text) { parseInto(text.constData(), text.size()); }
    // The segments as absolute path data with two decimals; empty without
    // segments.
    QString pathData() const;

    // --- Segment list -------------------------------------------------------
    // Appending changes nothing else; the caller writes pathData() back.
    CSVGPathSegMoveto *moveTo(double x, double y);
    CSVGPathSegLineto *lineTo(double x, double y);
    CSVGPathSegCurvetoCubic *curveTo(double x1, double y1, double x2, double y2, double x,
                                     double y);
    CSVGPathSegClosePath *closePath();

    int segmentCount() const { return int(m_segments.size()); }
    bool isEmpty() const { return m_segments.empty(); }
    // index 0 is the first segment; null outside the list.
    const CSVGPathSeg *segment(int index) const;
    CSVGPathSeg *segment(int index);
    // index 0 is the last segment; null outside the list.
    const CSVGPathSeg *segmentFromEnd(int index) const;
    CSVGPathSeg *segmentFromEnd(int index);
    // Deletes the segment; false (and nothing changed) when it is not in the list.
    bool removeSegment(const CSVGPathSeg *segment);
    void clear();

    // --- Geometry -----------------------------------------------------------
    // The painter path of the segments (Qt's exact cubics), in own coordinates.
    QPainterPath buildPainterPath() const;
    // A coarse flattening (21 samples per cubic, points under 1 mm apart
    // dropped) used for picking and bounds; points are appended to outline.
    void buildOutlinePolygon(QPolygonF &outline) const;
    // Smallest box around the points; an empty polygon gives (0, 0, 0, 0).
    static QRectF outlineBounds(const QPolygonF &outline);
    // outlineBounds() of the coarse flattening, without making the polygon.
    QRectF outlinePolygonBounds() const;

    // The cubic pieces of an elliptical arc from start to end. Empty when a
    // radius is 0, when end equals start, or when the numbers give no finite
    // ellipse. Negative radii count as positive.
    static QVector<CSVGCubicPiece> arcToCubics(const QPointF &start, double r1, double r2,
                                               double angle, bool largeArc, bool sweep,
                                               const QPointF &end);
    static QVector<CSVGCubicPiece> arcToCubics(const QPointF &start, const CSVGPathSegArc &arc);
    // Appends p0, then those of 21 evenly spaced curve points that lie at
    // least 1 in x or in y from the point appended before them.
    static void sampleCubic(QPolygonF &outline, const QPointF &p0, const QPointF &p1,
                            const QPointF &p2, const QPointF &p3);

private:
    CSVGPathSeg *append(const CSVGPathSeg &segment);
    // Reads the text into m_segments, which holds room to spare.
    void parseInto(const QChar *text, int length);
    // Hands the points of the coarse flattening to sink.add(), in order.
    template<typename Sink> void walkOutline(Sink &sink) const;
    // Walks the segments as SVG draws them, every curve as cubics: to.moveTo(end),
    // to.lineTo(from, end), to.cubicTo(from, c1, c2, end), to.close(start, from).
    template<typename Drawing> void walkAsCubics(Drawing &to) const;

    std::vector<CSVGPathSeg> m_segments;
};

inline CSVGPathSeg *CSVGPathData::append(const CSVGPathSeg &segment)
{
    m_segments.push_back(segment);
    return &m_segments.back();
}
