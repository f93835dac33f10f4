#include "model/svgpathseg.h"

#include "model/svgdecimaltext.h"

#include <QLatin1String>

namespace {

// Appends a command letter and its numbers ("C1.00 2.00 ..."), separated by
// single blanks.
class SegmentTextWriter
{
public:
    SegmentTextWriter(CSVGPathSeg::TextBuffer &buffer, char command)
        : m_buffer(buffer.data())
    {
        m_buffer[m_length++] = command;
    }

    SegmentTextWriter &number(double value)
    {
        separate();
        m_length += SvgDecimalText::writeFixed2(value, m_buffer + m_length);
        return *this;
    }

    SegmentTextWriter &flag(int value)
    {
        separate();
        m_length += SvgDecimalText::writeInt(value, m_buffer + m_length);
        return *this;
    }

    int length() const { return m_length; }

private:
    void separate()
    {
        if (m_length > 1)
            m_buffer[m_length++] = ' ';
    }

    char *m_buffer;
    int m_length = 0;
};

} // namespace

CSVGPathSeg::CSVGPathSeg(CSVGPathSegType type, double x, double y)
    : x(x)
    , y(y)
    , m_type(type)
{
}

CSVGPathSeg::~CSVGPathSeg() = default;

QString CSVGPathSeg::text() const
{
    TextBuffer buffer;
    const int length = writeText(buffer);
    return QString(QLatin1String(buffer.data(), length));
}

CSVGPathSegMoveto::CSVGPathSegMoveto(double x, double y)
    : CSVGPathSeg(CSVGPathSegType::Moveto, x, y)
{
}

int CSVGPathSegMoveto::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'M').number(x).number(y).length();
}

CSVGPathSegLineto::CSVGPathSegLineto(double x, double y)
    : CSVGPathSeg(CSVGPathSegType::Lineto, x, y)
{
}

int CSVGPathSegLineto::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'L').number(x).number(y).length();
}

CSVGPathSegCurvetoCubic::CSVGPathSegCurvetoCubic(double x1, double y1, double x2, double y2,
                                                 double x, double y)
    : CSVGPathSeg(CSVGPathSegType::CurvetoCubic, x, y)
    , x1(x1)
    , y1(y1)
    , x2(x2)
    , y2(y2)
{
}

int CSVGPathSegCurvetoCubic::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'C')
        .number(x1)
        .number(y1)
        .number(x2)
        .number(y2)
        .number(x)
        .number(y)
        .length();
}

CSVGPathSegCurvetoQuadratic::CSVGPathSegCurvetoQuadratic(double x1, double y1, double x, double y)
    : CSVGPathSeg(CSVGPathSegType::CurvetoQuadratic, x, y)
    , x1(x1)
    , y1(y1)
{
}

int CSVGPathSegCurvetoQuadratic::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'Q').number(x1).number(y1).number(x).number(y).length();
}

CSVGPathSegCurvetoCubicSmooth::CSVGPathSegCurvetoCubicSmooth(double x2, double y2, double x,
                                                             double y)
    : CSVGPathSeg(CSVGPathSegType::CurvetoCubicSmooth, x, y)
    , x2(x2)
    , y2(y2)
{
}

int CSVGPathSegCurvetoCubicSmooth::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'S').number(x2).number(y2).number(x).number(y).length();
}

CSVGPathSegCurvetoQuadraticSmooth::CSVGPathSegCurvetoQuadraticSmooth(double x, double y)
    : CSVGPathSeg(CSVGPathSegType::CurvetoQuadraticSmooth, x, y)
{
}

// Written like every other segment, so rewriting a path keeps it.
int CSVGPathSegCurvetoQuadraticSmooth::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'T').number(x).number(y).length();
}

CSVGPathSegArc::CSVGPathSegArc(double r1, double r2, double angle, bool largeArc, bool sweep,
                               double x, double y)
    : CSVGPathSeg(CSVGPathSegType::Arc, x, y)
    , r1(r1)
    , r2(r2)
    , angle(angle)
    , largeArc(largeArc ? 1 : 0)
    , sweep(sweep ? 1 : 0)
{
}

int CSVGPathSegArc::writeText(TextBuffer &buffer) const
{
    return SegmentTextWriter(buffer, 'A')
        .number(r1)
        .number(r2)
        .number(angle)
        .flag(largeArc)
        .flag(sweep)
        .number(x)
        .number(y)
        .length();
}

CSVGPathSegClosePath::CSVGPathSegClosePath()
    : CSVGPathSeg(CSVGPathSegType::ClosePath, NoPoint, NoPoint)
{
}

int CSVGPathSegClosePath::writeText(TextBuffer &buffer) const
{
    buffer[0] = 'Z';
    return 1;
}
