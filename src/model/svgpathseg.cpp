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

CSVGPathSeg CSVGPathSeg::moveto(double x, double y)
{
    return CSVGPathSeg(CSVGPathSegType::Moveto, x, y);
}

CSVGPathSeg CSVGPathSeg::lineto(double x, double y)
{
    return CSVGPathSeg(CSVGPathSegType::Lineto, x, y);
}

CSVGPathSeg CSVGPathSeg::curvetoCubic(double x1, double y1, double x2, double y2, double x,
                                      double y)
{
    CSVGPathSeg segment(CSVGPathSegType::CurvetoCubic, x, y);
    segment.x1 = x1;
    segment.y1 = y1;
    segment.x2 = x2;
    segment.y2 = y2;
    return segment;
}

CSVGPathSeg CSVGPathSeg::curvetoQuadratic(double x1, double y1, double x, double y)
{
    CSVGPathSeg segment(CSVGPathSegType::CurvetoQuadratic, x, y);
    segment.x1 = x1;
    segment.y1 = y1;
    return segment;
}

CSVGPathSeg CSVGPathSeg::curvetoCubicSmooth(double x2, double y2, double x, double y)
{
    CSVGPathSeg segment(CSVGPathSegType::CurvetoCubicSmooth, x, y);
    segment.x2 = x2;
    segment.y2 = y2;
    return segment;
}

CSVGPathSeg CSVGPathSeg::curvetoQuadraticSmooth(double x, double y)
{
    return CSVGPathSeg(CSVGPathSegType::CurvetoQuadraticSmooth, x, y);
}

CSVGPathSeg CSVGPathSeg::arc(double r1, double r2, double angle, bool largeArc, bool sweep,
                             double x, double y)
{
    CSVGPathSeg segment(CSVGPathSegType::Arc, x, y);
    segment.x1 = r1;
    segment.y1 = r2;
    segment.x2 = angle;
    segment.m_largeArc = largeArc ? 1 : 0;
    segment.m_sweep = sweep ? 1 : 0;
    return segment;
}

CSVGPathSeg CSVGPathSeg::closePath()
{
    return CSVGPathSeg(CSVGPathSegType::ClosePath, NoPoint, NoPoint);
}

QString CSVGPathSeg::text() const
{
    TextBuffer buffer;
    const int length = writeText(buffer);
    return QString(QLatin1String(buffer.data(), length));
}

int CSVGPathSeg::writeText(TextBuffer &buffer) const
{
    switch (m_type) {
    case CSVGPathSegType::Moveto:
        return SegmentTextWriter(buffer, 'M').number(x).number(y).length();
    case CSVGPathSegType::Lineto:
        return SegmentTextWriter(buffer, 'L').number(x).number(y).length();
    case CSVGPathSegType::CurvetoCubic:
        return SegmentTextWriter(buffer, 'C')
            .number(x1)
            .number(y1)
            .number(x2)
            .number(y2)
            .number(x)
            .number(y)
            .length();
    case CSVGPathSegType::CurvetoQuadratic:
        return SegmentTextWriter(buffer, 'Q').number(x1).number(y1).number(x).number(y).length();
    case CSVGPathSegType::CurvetoCubicSmooth:
        return SegmentTextWriter(buffer, 'S').number(x2).number(y2).number(x).number(y).length();
    case CSVGPathSegType::CurvetoQuadraticSmooth:
        // Written like every other segment, so rewriting a path keeps it.
        return SegmentTextWriter(buffer, 'T').number(x).number(y).length();
    case CSVGPathSegType::Arc:
        return SegmentTextWriter(buffer, 'A')
            .number(r1())
            .number(r2())
            .number(angle())
            .flag(m_largeArc)
            .flag(m_sweep)
            .number(x)
            .number(y)
            .length();
    case CSVGPathSegType::ClosePath:
        break;
    }
    buffer[0] = 'Z';
    return 1;
}
