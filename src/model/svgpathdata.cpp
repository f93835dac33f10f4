#include "model/svgpathdata.h"

#include <QLatin1String>

#include <algorithm>
#include <string>

CSVGPathData::CSVGPathData() = default;
CSVGPathData::~CSVGPathData() = default;
CSVGPathData::CSVGPathData(CSVGPathData &&other) noexcept = default;
CSVGPathData &CSVGPathData::operator=(CSVGPathData &&other) noexcept = default;

CSVGPathData CSVGPathData::fromPainterPath(const QPainterPath &path)
{
    CSVGPathData data;
    const int count = path.elementCount();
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
    CSVGPathData result;
    result.m_segments.reserve(m_segments.size());
    for (const std::unique_ptr<CSVGPathSeg> &owned : m_segments) {
        const CSVGPathSeg &s = *owned;
        CSVGPathSeg *made = nullptr;
        switch (s.type()) {
        case CSVGPathSegType::Moveto:
            made = result.append<CSVGPathSegMoveto>(s.x, s.y);
            break;
        case CSVGPathSegType::Lineto:
            made = result.append<CSVGPathSegLineto>(s.x, s.y);
            break;
        case CSVGPathSegType::CurvetoCubic: {
            const auto &c = static_cast<const CSVGPathSegCurvetoCubic &>(s);
            made = result.append<CSVGPathSegCurvetoCubic>(c.x1, c.y1, c.x2, c.y2, c.x, c.y);
            break;
        }
        case CSVGPathSegType::CurvetoQuadratic: {
            const auto &q = static_cast<const CSVGPathSegCurvetoQuadratic &>(s);
            made = result.append<CSVGPathSegCurvetoQuadratic>(q.x1, q.y1, q.x, q.y);
            break;
        }
        case CSVGPathSegType::Arc: {
            const auto &a = static_cast<const CSVGPathSegArc &>(s);
            made = result.append<CSVGPathSegArc>(a.r1, a.r2, a.angle, a.largeArc != 0, a.sweep != 0,
                                                 a.x, a.y);
            break;
        }
        case CSVGPathSegType::CurvetoCubicSmooth: {
            const auto &c = static_cast<const CSVGPathSegCurvetoCubicSmooth &>(s);
            made = result.append<CSVGPathSegCurvetoCubicSmooth>(c.x2, c.y2, c.x, c.y);
            break;
        }
        case CSVGPathSegType::CurvetoQuadraticSmooth:
            made = result.append<CSVGPathSegCurvetoQuadraticSmooth>(s.x, s.y);
            break;
        case CSVGPathSegType::ClosePath:
            made = result.append<CSVGPathSegClosePath>();
            break;
        }
        // Whatever a tool left in the end point comes along as well.
        if (made) {
            made->x = s.x;
            made->y = s.y;
        }
    }
    return result;
}

void CSVGPathData::parsePathData(const QString &text)
{
    parsePathData(text.constData(), text.size());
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
        const CSVGPathSeg &segment = *m_segments[i];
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
    return append<CSVGPathSegMoveto>(x, y);
}

CSVGPathSegLineto *CSVGPathData::lineTo(double x, double y)
{
    return append<CSVGPathSegLineto>(x, y);
}

CSVGPathSegCurvetoCubic *CSVGPathData::curveTo(double x1, double y1, double x2, double y2, double x,
                                               double y)
{
    return append<CSVGPathSegCurvetoCubic>(x1, y1, x2, y2, x, y);
}

CSVGPathSegClosePath *CSVGPathData::closePath()
{
    return append<CSVGPathSegClosePath>();
}

CSVGPathSeg *CSVGPathData::segment(int index) const
{
    if (index < 0 || index >= segmentCount())
        return nullptr;
    return m_segments[std::size_t(index)].get();
}

CSVGPathSeg *CSVGPathData::segmentFromEnd(int index) const
{
    if (index < 0 || index >= segmentCount())
        return nullptr;
    return m_segments[m_segments.size() - 1 - std::size_t(index)].get();
}

bool CSVGPathData::removeSegment(const CSVGPathSeg *segment)
{
    const auto found = std::find_if(m_segments.begin(), m_segments.end(),
                                    [segment](const std::unique_ptr<CSVGPathSeg> &candidate) {
                                        return candidate.get() == segment;
                                    });
    if (found == m_segments.end())
        return false;
    m_segments.erase(found);
    return true;
}

void CSVGPathData::clear()
{
    m_segments.clear();
}
