#include "model/svgpathwriting.h"

#include "model/svgdecimaltext.h"
#include "model/svgpathseg.h"
#include "model/svgrect.h"

namespace {

bool readBack(double value, double &read)
{
    return SvgDecimalText::readFixed2(value, read);
}

// The segments the parser reads from data.pathData(), the numbers read back
// in place. False where the text reads otherwise or the numbers leave the
// plain reading: a later move (the parser closes the subpath before it), a
// closing before the end, segments other than moves, lines and cubics, very
// large numbers; the data is then partly rounded and good for nothing.
bool roundAsRead(CSVGPathData &data)
{
    const int count = data.segmentCount();
    for (int i = 0; i < count; ++i) {
        CSVGPathSeg *segment = data.segment(i);
        switch (segment->type()) {
        case CSVGPathSegType::Moveto:
            if (i > 0)
                return false;
            break;
        case CSVGPathSegType::Lineto:
            break;
        case CSVGPathSegType::CurvetoCubic: {
            auto *cubic = static_cast<CSVGPathSegCurvetoCubic *>(segment);
            if (!readBack(cubic->x1, cubic->x1) || !readBack(cubic->y1, cubic->y1)
                || !readBack(cubic->x2, cubic->x2) || !readBack(cubic->y2, cubic->y2))
                return false;
            break;
        }
        case CSVGPathSegType::ClosePath:
            // Only as the last segment: the writer joins two in a row.
            if (i + 1 < count)
                return false;
            continue;
        default:
            return false;
        }
        if (!readBack(segment->x, segment->x) || !readBack(segment->y, segment->y))
            return false;
    }
    return true;
}

// What writing the path as CSVGPathData::fromPainterPath does and reading
// that text back gives, built straight from the path's numbers: the same
// segments, so the same painter path calls with the same numbers. False where
// roundAsRead would refuse (the caller then takes the long way).
bool readDirectly(const QPainterPath &path, QPainterPath &read)
{
    const int count = path.elementCount();
    read.reserve(count + 1);
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        double x = 0.0;
        double y = 0.0;
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (!first || !readBack(e.x, x) || !readBack(e.y, y))
                return false;
            read.moveTo(x, y);
            break;
        case QPainterPath::LineToElement:
            if (!readBack(e.x, x) || !readBack(e.y, y))
                return false;
            read.lineTo(x, y);
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= count)
                continue; // dropped, as the writer drops it
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
            if (!readBack(e.x, x1) || !readBack(e.y, y1) || !readBack(c2.x, x2)
                || !readBack(c2.y, y2) || !readBack(end.x, x) || !readBack(end.y, y))
                return false;
            read.cubicTo(x1, y1, x2, y2, x, y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            continue; // consumed by its curve-to
        }
        first = false;
    }
    // The writer closes a path that ends where it starts.
    if (count > 1 && QPointF(path.elementAt(0)) == QPointF(path.elementAt(count - 1)))
        read.closeSubpath();
    return true;
}

} // namespace

std::shared_ptr<const CSVGElementPath::FrozenGeometry> writtenPathGeometry(const QPainterPath &path)
{
    auto geometry = std::make_shared<CSVGElementPath::FrozenGeometry>();
    CSVGPathData data = CSVGPathData::fromPainterPath(path);
    geometry->text = data.pathData();
    if (roundAsRead(data))
        geometry->data = std::move(data);
    else
        geometry->data.parsePathData(geometry->text);
    geometry->path = geometry->data.buildPainterPath();
    geometry->outlineBox = CSVGRect::fromQRectF(geometry->data.outlinePolygonBounds());
    return geometry;
}

QPainterPath writtenPath(const QPainterPath &path)
{
    QPainterPath direct;
    if (readDirectly(path, direct))
        return direct;
    const CSVGPathData data = CSVGPathData::fromPainterPath(path);
    CSVGPathData read;
    read.parsePathData(data.pathData());
    return read.buildPainterPath();
}
