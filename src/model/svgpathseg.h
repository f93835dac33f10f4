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

// One segment of path data in the path's own coordinates (millimetres). The
// editing tools change the coordinates in place and then write the path data
// back, so the coordinates are plain public fields.
class CSVGPathSeg
{
public:
    // Every segment's text fits: seven numbers of at most 320 chars each.
    static constexpr int MaxTextLength = 2400;
    using TextBuffer = std::array<char, MaxTextLength>;

    virtual ~CSVGPathSeg();
    CSVGPathSeg(const CSVGPathSeg &) = delete;
    CSVGPathSeg &operator=(const CSVGPathSeg &) = delete;

    CSVGPathSegType type() const { return m_type; }

    // Writes this segment as absolute path data with two decimals ("L1.00
    // 2.00") and returns the number of chars written.
    virtual int writeText(TextBuffer &buffer) const = 0;
    // The same text as a string.
    QString text() const;

    // End point.
    double x = 0.0;
    double y = 0.0;

protected:
    CSVGPathSeg(CSVGPathSegType type, double x, double y);

private:
    const CSVGPathSegType m_type;
};

class CSVGPathSegMoveto final : public CSVGPathSeg
{
public:
    CSVGPathSegMoveto(double x, double y);
    int writeText(TextBuffer &buffer) const override;
};

class CSVGPathSegLineto final : public CSVGPathSeg
{
public:
    CSVGPathSegLineto(double x, double y);
    int writeText(TextBuffer &buffer) const override;
};

class CSVGPathSegCurvetoCubic final : public CSVGPathSeg
{
public:
    CSVGPathSegCurvetoCubic(double x1, double y1, double x2, double y2, double x, double y);
    int writeText(TextBuffer &buffer) const override;

    double x1; // first control point
    double y1;
    double x2; // second control point
    double y2;
};

class CSVGPathSegCurvetoQuadratic final : public CSVGPathSeg
{
public:
    CSVGPathSegCurvetoQuadratic(double x1, double y1, double x, double y);
    int writeText(TextBuffer &buffer) const override;

    double x1; // control point
    double y1;
};

// Its first control point is the reflection of the previous curve's second
// one, found while drawing.
class CSVGPathSegCurvetoCubicSmooth final : public CSVGPathSeg
{
public:
    CSVGPathSegCurvetoCubicSmooth(double x2, double y2, double x, double y);
    int writeText(TextBuffer &buffer) const override;

    double x2; // second control point
    double y2;
};

// Its control point is the reflection of the previous curve's, found while
// drawing.
class CSVGPathSegCurvetoQuadraticSmooth final : public CSVGPathSeg
{
public:
    CSVGPathSegCurvetoQuadraticSmooth(double x, double y);
    int writeText(TextBuffer &buffer) const override;
};

class CSVGPathSegArc final : public CSVGPathSeg
{
public:
    CSVGPathSegArc(double r1, double r2, double angle, bool largeArc, bool sweep, double x,
                   double y);
    int writeText(TextBuffer &buffer) const override;

    double r1; // x radius
    double r2; // y radius
    double angle; // x-axis rotation in degrees
    quint8 largeArc; // 0 or 1
    quint8 sweep; // 0 or 1
};

class CSVGPathSegClosePath final : public CSVGPathSeg
{
public:
    // A ClosePath has no point of its own; x and y hold this marker value.
    static constexpr double NoPoint = -100000.0;

    CSVGPathSegClosePath();
    int writeText(TextBuffer &buffer) const override;
};
