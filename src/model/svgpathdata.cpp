#include "model/svgpathdata.h"

#include <QLatin1String>

#include <algorithm>
#include <string>
#include <utility>

CSVGPathData::CSVGPathData() = default;
CSVGPathData::~CSVGPathData() = default;
CSVGPathData::CSVGPathData(CSVGPathData &&other) noexcept = default;
CSVGPathData &CSVGPathData::operator=(CSVGPathData &&other) noexcept = default;

CSVGPathData CSVGPathData::fromPainterPath(const QPainterPath &path)
{
    CSVGPathData data;
    const int count = path.elementCount();
    // One segment for each move and line, one for each curve's three
    // elements, and the closing one: sized once.
    int segments = 1;
    for (int i = 0; i < count; ++i) {
        if (path.elementAt(i).type != QPainterPath::CurveToDataElement)
            ++segments;
    }
    data.m_segments.reserve(std::size_t(segments));
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            data.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                data.curveTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed by its curve-to
        }
    }
    // The path's points at 0 and 100 per cent are its first and last
    // elements. A lone move is not closed.
    if (count > 1) {
        const QPointF start = path.elementAt(0);
        const QPointF end = path.elementAt(count - 1);
        if (start == end)
            data.closePath();
    }
    return data;
}

CSVGPathData CSVGPathData::copy() const
{
    // Whatever a tool left in a segment comes along as well.
    CSVGPathData result;
    result.m_segments = m_segments;
    return result;
}

void CSVGPathData::parsePathData(const QString &text)
{
    parsePathData(text.constData(), text.size());
}

void CSVGPathData::parsePathData(const QChar *text, int length)
{
    // Read into a per-thread array that keeps its room, then copied into
    // this list's own at its exact size: a list grown by doubling takes a
    // block at each step and keeps up to half of the last one unused, and a
    // design holds one list per piece.
    constexpr std::size_t KeptSegments = std::size_t(1) << 16;
    thread_local std::vector<CSVGPathSeg> scratch;
    scratch.clear();
    m_segments.swap(scratch);
    parseInto(text, length);
    // scratch now holds this list's former block, which is taken again
    // when it is large enough.
    scratch.assign(m_segments.begin(), m_segments.end());
    m_segments.swap(scratch);
    scratch.clear();
    if (scratch.capacity() > KeptSegments)
        std::vector<CSVGPathSeg>().swap(scratch);
}

QString CSVGPathData::pathData() const
{
    if (m_segments.empty())
        return QString();

    // The text is formed in a per-thread char buffer and converted once, so
    // the string is allocated once at its final size.
    constexpr std::size_t KeptCapacity = std::size_t(1) << 20;
    thread_local std::string text;
    text.clear();
    if (text.capacity() < m_segments.size() * 32)
        text.reserve(m_segments.size() * 32);
    CSVGPathSeg::TextBuffer buffer;

    bool lastWrittenIsClose = false;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const CSVGPathSeg &segment = m_segments[i];
        const bool isClose = segment.type() == CSVGPathSegType::ClosePath;
        if (i > 0) {
            // The parser closes a subpath before the next one starts, so data
            // that closed it already holds two ClosePaths in a row: write one.
            if (isClose && lastWrittenIsClose)
                continue;
            text += ' ';
            lastWrittenIsClose = isClose;
        }
        text.append(buffer.data(), std::size_t(segment.writeText(buffer)));
    }

    const QString result = QString::fromLatin1(text.data(), int(text.size()));
    if (text.capacity() > KeptCapacity)
        std::string().swap(text);
    return result;
}

CSVGPathSegMoveto *CSVGPathData::moveTo(double x, double y)
{
    return append(CSVGPathSeg::moveto(x, y));
}

CSVGPathSegLineto *CSVGPathData::lineTo(double x, double y)
{
    return append(CSVGPathSeg::lineto(x, y));
}

CSVGPathSegCurvetoCubic *CSVGPathData::curveTo(double x1, double y1, double x2, double y2, double x,
                                               double y)
{
    return append(CSVGPathSeg::curvetoCubic(x1, y1, x2, y2, x, y));
}

CSVGPathSegClosePath *CSVGPathData::closePath()
{
    return append(CSVGPathSeg::closePath());
}

const CSVGPathSeg *CSVGPathData::segment(int index) const
{
    if (index < 0 || index >= segmentCount())
        return nullptr;
    return &m_segments[std::size_t(index)];
}

CSVGPathSeg *CSVGPathData::segment(int index)
{
    return const_cast<CSVGPathSeg *>(std::as_const(*this).segment(index));
}

const CSVGPathSeg *CSVGPathData::segmentFromEnd(int index) const
{
    if (index < 0 || index >= segmentCount())
        return nullptr;
    return &m_segments[m_segments.size() - 1 - std::size_t(index)];
}

CSVGPathSeg *CSVGPathData::segmentFromEnd(int index)
{
    return const_cast<CSVGPathSeg *>(std::as_const(*this).segmentFromEnd(index));
}

bool CSVGPathData::removeSegment(const CSVGPathSeg *segment)
{
    const auto found = std::find_if(
            m_segments.begin(), m_segments.end(),
            [segment](const CSVGPathSeg &candidate) { return &candidate == segment; });
    if (found == m_segments.end())
        return false;
    m_segments.erase(found);
    return true;
}

void CSVGPathData::clear()
{
    m_segments.clear();
}
