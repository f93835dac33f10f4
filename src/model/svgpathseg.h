#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The kind of a path segment, with the codes the editing tools compare.
enum class CSVGPathSegType : quint16 {
    Moveto = 0,
    Lineto = 2,
    CurvetoCubic = 4,
    CurvetoQuadratic = 6,
    Arc = 8,
    CurvetoCubicSmooth = 14,
    CurvetoQuadraticSmooth = 16,
    ClosePath = 18,
};

// One segment of path data in the path's own coordinates (millimetres): a
// small record of fixed size, kept by value in its path's array, so a path of
// many segments is one block of memory. The editing tools change the
// coordinates in place and then write the path data back, so the coordinates
// are plain public fields; which of them a segment uses follows its type.
class CSVGPathSeg final
{
public:
    // Every segment's text fits: seven numbers of at most 320 chars each.
    static constexpr int MaxTextLength = 2400;
    using TextBuffer = std::array<char, MaxTextLength>;
    // A ClosePath has no point of its own; x and y hold this marker value.
    static constexpr double NoPoint = -100000.0;

    static CSVGPathSeg moveto(double x, double y);
    static CSVGPathSeg lineto(double x, double y);
    static CSVGPathSeg curvetoCubic(double x1, double y1, double x2, double y2, double x,
                                    double y);
    static CSVGPathSeg curvetoQuadratic(double x1, double y1, double x, double y);
    // Its first control point is the reflection of the previous curve's
    // second one, found while drawing.
    static CSVGPathSeg curvetoCubicSmooth(double x2, double y2, double x, double y);
    // Its control point is the reflection of the previous curve's, found
    // while drawing.
    static CSVGPathSeg curvetoQuadraticSmooth(double x, double y);
    static CSVGPathSeg arc(double r1, double r2, double angle, bool largeArc, bool sweep,
                           double x, double y);
    static CSVGPathSeg closePath();

    CSVGPathSegType type() const { return m_type; }

    // Writes this segment as absolute path data with two decimals ("L1.00
    // 2.00") and returns the number of chars written.
    int writeText(TextBuffer &buffer) const;
    // The same text as a string.
    QString text() const;

    // An arc's numbers; the record keeps them in the control point fields.
    double r1() const { return x1; } // x radius
    double r2() const { return y1; } // y radius
    double angle() const { return x2; } // x-axis rotation in degrees
    bool largeArc() const { return m_largeArc != 0; }
    bool sweep() const { return m_sweep != 0; }

    // End point.
    double x = 0.0;
    double y = 0.0;
    // First control point: cubic and quadratic curves.
    double x1 = 0.0;
    double y1 = 0.0;
    // Second control point: cubic and smooth cubic curves.
    double x2 = 0.0;
    double y2 = 0.0;

private:
    CSVGPathSeg(CSVGPathSegType type, double x, double y);

    CSVGPathSegType m_type;
    quint8 m_largeArc = 0; // 0 or 1
    quint8 m_sweep = 0; // 0 or 1
};

// The kinds share the one record; the names say which kind a pointer holds
// once its type() has been checked.
using CSVGPathSegMoveto = CSVGPathSeg;
using CSVGPathSegLineto = CSVGPathSeg;
using CSVGPathSegCurvetoCubic = CSVGPathSeg;
using CSVGPathSegCurvetoQuadratic = CSVGPathSeg;
using CSVGPathSegCurvetoCubicSmooth = CSVGPathSeg;
using CSVGPathSegCurvetoQuadraticSmooth = CSVGPathSeg;
using CSVGPathSegArc = CSVGPathSeg;
using CSVGPathSegClosePath = CSVGPathSeg;
