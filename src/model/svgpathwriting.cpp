#include "model/svgpathwriting.h"

#include "model/svgdecimaltext.h"
#include "model/svgpathseg.h"
#include "model/svgrect.h"

namespace {

bool readBack(double value, double &read)
{
    return SvgDecimalText::readFixed2(value, read);
}

// The segments the parser reads from data.pathData(), built from the numbers
// alone. False where the text reads otherwise or the numbers leave the plain
// reading: a later move (the parser closes the subpath before it), a closing
// before the end, segments other than moves, lines and cubics, very large
// numbers.
bool segmentsAsRead(const CSVGPathData &data, CSVGPathData &read)
{
    for (int i = 0; i < data.segmentCount(); ++i) {
        const CSVGPathSeg *segment = data.segment(i);
        double x = 0.0;
        double y = 0.0;
        switch (segment->type()) {
        case CSVGPathSegType::Moveto:
            if (i > 0 || !readBack(segment->x, x) || !readBack(segment->y, y))
                return false;
            read.moveTo(x, y);
            break;
        case CSVGPathSegType::Lineto:
            if (!readBack(segment->x, x) || !readBack(segment->y, y))
                return false;
            read.lineTo(x, y);
            break;
        case CSVGPathSegType::CurvetoCubic: {
            const auto *cubic = static_cast<const CSVGPathSegCurvetoCubic *>(segment);
            double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
            if (!readBack(cubic->x1, x1) || !readBack(cubic->y1, y1) || !readBack(cubic->x2, x2)
                || !readBack(cubic->y2, y2) || !readBack(cubic->x, x) || !readBack(cubic->y, y))
                return false;
            read.curveTo(x1, y1, x2, y2, x, y);
            break;
        }
        case CSVGPathSegType::ClosePath:
            // Only as the last segment: the writer joins two in a row.
            if (i + 1 < data.segmentCount())
                return false;
            read.closePath();
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<const CSVGElementPath::FrozenGeometry> writtenPathGeometry(const QPainterPath &path)
{
    auto geometry = std::make_shared<CSVGElementPath::FrozenGeometry>();
    const CSVGPathData data = CSVGPathData::fromPainterPath(path);
    geometry->text = data.pathData();
    if (!segmentsAsRead(data, geometry->data))
        geometry->data.parsePathData(geometry->text);
    geometry->path = geometry->data.buildPainterPath();
    geometry->outlineBox = CSVGRect::fromQRectF(geometry->data.outlinePolygonBounds());
    return geometry;
}

QPainterPath writtenPath(const QPainterPath &path)
{
    const CSVGPathData data = CSVGPathData::fromPainterPath(path);
    CSVGPathData read;
    if (!segmentsAsRead(data, read))
        read.parsePathData(data.pathData());
    return read.buildPainterPath();
}
