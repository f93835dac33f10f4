// Geometry of CSVGPathData: the painter path, the coarse outline polygon and
// the conversion of elliptical arcs to cubic pieces.

#include "model/svgpathdata.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

constexpr double DegreesToRadians = 0.017453292222222222;
constexpr double FullTurn = 6.2831852;
constexpr double QuarterTurn = 1.5707963;

QPointF reflect(const QPointF &control, const QPointF &end)
{
    return 2.0 * end - control;
}

// The control points SVG gives a smooth curve: the last control point of the
// segment before reflected about the current point when that segment is a
// curve of the same kind (cubic for "S", quadratic for "T"), else the current
// point itself.
struct SmoothControls
{
    QPointF cubic;
    QPointF quadratic;
    bool cubicKept = false;
    bool quadraticKept = false;

    void forget() { cubicKept = quadraticKept = false; }
    QPointF cubicAfter(const QPointF &current) const
    {
        return cubicKept ? reflect(cubic, current) : current;
    }
    QPointF quadraticAfter(const QPointF &current) const
    {
        return quadraticKept ? reflect(quadratic, current) : current;
    }
    void keepCubic(const QPointF &control)
    {
        cubic = control;
        cubicKept = true;
        quadraticKept = false;
    }
    void keepQuadratic(const QPointF &control)
    {
        quadratic = control;
        quadraticKept = true;
        cubicKept = false;
    }
};

// The cubic that draws the quadratic from start through control to end.
std::pair<QPointF, QPointF> quadraticAsCubic(const QPointF &start, const QPointF &control,
                                             const QPointF &end)
{
    return { start + (control - start) * (2.0 / 3.0), end + (control - end) * (2.0 / 3.0) };
}

bool isFinite(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

} // namespace

QVector<CSVGCubicPiece> CSVGPathData::arcToCubics(const QPointF &start, double r1, double r2,
                                                  double angle, bool largeArc, bool sweep,
                                                  const QPointF &end)
{
    QVector<CSVGCubicPiece> pieces;
    double rx = std::fabs(r1);
    double ry = std::fabs(r2);
    // Equal ends leave the arc out (the centre would be undefined); a zero
    // radius draws nothing.
    if (rx == 0.0 || ry == 0.0 || start == end)
        return pieces;
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(angle) || !isFinite(start)
        || !isFinite(end))
        return pieces;

    const double x0 = start.x(), y0 = start.y();
    const double x = end.x(), y = end.y();
    const double phi = angle * DegreesToRadians;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);

    // End points in the frame of the ellipse's axes, relative to the chord's middle.
    const double x1p = cosPhi * (x0 - x) / 2.0 + sinPhi * (y0 - y) / 2.0;
    const double y1p = cosPhi * (y0 - y) / 2.0 - sinPhi * (x0 - x) / 2.0;

    const double rx2 = rx * rx, ry2 = ry * ry;
    const double a = rx2 * ry2;
    const double b = rx2 * y1p * y1p + ry2 * x1p * x1p;
    const double e = a - b;
    double factor = 0.0;
    if (e < 0.0) {
        // Radii too small to reach: grow them until the ends lie on the ellipse.
        const double scale = std::sqrt(b / a);
        rx *= scale;
        ry *= scale;
    } else {
        factor = std::sqrt(e / b);
        if (largeArc == sweep)
            factor = -factor;
    }

    const double cxp = factor * rx * y1p / ry;
    const double cyp = -factor * ry * x1p / rx;
    const double centreX = cosPhi * cxp - sinPhi * cyp + (x0 + x) / 2.0;
    const double centreY = sinPhi * cxp + cosPhi * cyp + (y0 + y) / 2.0;

    const double theta1 = std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx);
    const double theta2 = std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx);
    double delta = theta2 >= theta1 ? theta2 - theta1 : FullTurn - (theta1 - theta2);
    if (!sweep && delta > 0.0)
        delta -= FullTurn;
    const double startAngle = theta1 < 0.0 ? theta1 + FullTurn : theta1;

    if (!std::isfinite(centreX) || !std::isfinite(centreY) || !std::isfinite(delta)
        || !std::isfinite(rx) || !std::isfinite(ry))
        return pieces;

    const int count = int(std::ceil(std::fabs(delta / QuarterTurn)));
    if (count == 0)
        return pieces;
    const double step = delta / count;
    const double quarter = std::sin(step / 4.0);
    const double h = quarter * 2.6666666666666665 * quarter / std::sin(step / 2.0);

    pieces.reserve(count);
    QPointF pieceStart = start;
    double t1 = startAngle;
    for (int i = 0; i < count; ++i) {
        const double t2 = t1 + step;
        const double cos1 = std::cos(t1), sin1 = std::sin(t1);
        const double cos2 = std::cos(t2), sin2 = std::sin(t2);
        const QPointF pieceEnd(rx * cosPhi * cos2 - ry * sinPhi * sin2 + centreX,
                               rx * sinPhi * cos2 + ry * cosPhi * sin2 + centreY);
        const QPointF c1 = pieceStart
            + h
                * QPointF(-rx * cosPhi * sin1 - ry * sinPhi * cos1,
                          -rx * sinPhi * sin1 + ry * cosPhi * cos1);
        const QPointF c2 = pieceEnd
            + h
                * QPointF(rx * cosPhi * sin2 + ry * sinPhi * cos2,
                          rx * sinPhi * sin2 - ry * cosPhi * cos2);
        pieces.append({ pieceStart, c1, c2, pieceEnd });
        pieceStart = pieceEnd;
        t1 = t2;
    }
    return pieces;
}

QVector<CSVGCubicPiece> CSVGPathData::arcToCubics(const QPointF &start, const CSVGPathSegArc &arc)
{
    return arcToCubics(start, arc.r1(), arc.r2(), arc.angle(), arc.largeArc(), arc.sweep(),
                       QPointF(arc.x, arc.y));
}

namespace {

// Where the coarse outline's points go: a polygon, a count, or a box.
struct PolygonSink
{
    QPolygonF &polygon;
    void add(const QPointF &point) { polygon.append(point); }
};

struct CountSink
{
    int count = 0;
    void add(const QPointF &) { ++count; }
};

// The box QPolygonF::boundingRect() gives for the same points, compared the
// same way.
struct BoxSink
{
    bool empty = true;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    void add(const QPointF &point)
    {
        if (empty) {
            minX = maxX = point.x();
            minY = maxY = point.y();
            empty = false;
            return;
        }
        if (point.x() < minX)
            minX = point.x();
        else if (point.x() > maxX)
            maxX = point.x();
        if (point.y() < minY)
            minY = point.y();
        else if (point.y() > maxY)
            maxY = point.y();
    }
    QRectF box() const
    {
        return empty ? QRectF(0, 0, 0, 0) : QRectF(minX, minY, maxX - minX, maxY - minY);
    }
    // Whether the four points lie inside the box, clear of its edges by far
    // more than the rounding of a sample: a cubic's samples are weighted
    // means of its points, and add nothing to the box then.
    bool holds(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3) const
    {
        if (empty)
            return false;
        const double margin = 1e-9
            * std::max({ 1.0, std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY) });
        for (const QPointF *p : { &p0, &p1, &p2, &p3 }) {
            if (!(p->x() > minX + margin && p->x() < maxX - margin && p->y() > minY + margin
                  && p->y() < maxY - margin))
                return false;
        }
        return true;
    }
};

// The points every walk adds whatever its curves' samples: the ends of
// lines and closings, and the start of each curve.
struct AnchorBoxSink : BoxSink
{
};

// The Bernstein weights of the 21 sample parameters t = i * 0.05, computed
// once with the same products the evaluation would form, so the samples are
// the same numbers to the last bit.
struct CubicWeights
{
    double w0[21], w1[21], w2[21], w3[21];
    CubicWeights()
    {
        for (int i = 0; i <= 20; ++i) {
            const double t = i * 0.05;
            const double s = 1.0 - t;
            w0[i] = s * s * s;
            w1[i] = 3.0 * t * s * s;
            w2[i] = 3.0 * t * t * s;
            w3[i] = t * t * t;
        }
    }
};

template<typename Sink>
void sampleCubicInto(Sink &sink, const QPointF &p0, const QPointF &p1, const QPointF &p2,
                     const QPointF &p3)
{
    static const CubicWeights weights;
    if constexpr (std::is_same_v<Sink, AnchorBoxSink>) {
        sink.add(p0);
        return;
    }
    if constexpr (std::is_same_v<Sink, BoxSink>) {
        if (sink.holds(p0, p1, p2, p3))
            return;
    }
    sink.add(p0);
    QPointF last = p0;
    for (int i = 0; i <= 20; ++i) {
        const QPointF point
            = weights.w0[i] * p0 + weights.w1[i] * p1 + weights.w2[i] * p2 + weights.w3[i] * p3;
        if (std::fabs(point.x() - last.x()) >= 1.0 || std::fabs(point.y() - last.y()) >= 1.0) {
            sink.add(point);
            last = point;
        }
    }
}

} // namespace

void CSVGPathData::sampleCubic(QPolygonF &outline, const QPointF &p0, const QPointF &p1,
                               const QPointF &p2, const QPointF &p3)
{
    PolygonSink sink { outline };
    sampleCubicInto(sink, p0, p1, p2, p3);
}

template<typename Drawing> void CSVGPathData::walkAsCubics(Drawing &to) const
{
    QPointF current;
    QPointF subpathStart;
    SmoothControls smooth;
    bool subpathOpen = false;

    for (const auto &segment : m_segments) {
        const QPointF end(segment.x, segment.y);
        switch (segment.type()) {
        case CSVGPathSegType::Moveto:
            to.moveTo(end);
            current = end;
            if (!subpathOpen) {
                subpathStart = end;
                subpathOpen = true;
            }
            smooth.forget();
            break;
        case CSVGPathSegType::Lineto:
            to.lineTo(current, end);
            current = end;
            smooth.forget();
            break;
        case CSVGPathSegType::CurvetoCubic: {
            const CSVGPathSeg &cubic = segment;
            const QPointF c2(cubic.x2, cubic.y2);
            to.cubicTo(current, QPointF(cubic.x1, cubic.y1), c2, end);
            current = end;
            smooth.keepCubic(c2);
            break;
        }
        case CSVGPathSegType::CurvetoQuadratic: {
            const CSVGPathSeg &quadratic = segment;
            const QPointF control(quadratic.x1, quadratic.y1);
            const auto [c1, c2] = quadraticAsCubic(current, control, end);
            to.cubicTo(current, c1, c2, end);
            current = end;
            smooth.keepQuadratic(control);
            break;
        }
        case CSVGPathSegType::Arc:
            for (const CSVGCubicPiece &piece :
                 arcToCubics(current, segment))
                to.cubicTo(piece.start, piece.c1, piece.c2, piece.end);
            current = end;
            smooth.forget();
            break;
        case CSVGPathSegType::CurvetoCubicSmooth: {
            const CSVGPathSeg &cubic = segment;
            const QPointF c2(cubic.x2, cubic.y2);
            to.cubicTo(current, smooth.cubicAfter(current), c2, end);
            current = end;
            smooth.keepCubic(c2);
            break;
        }
        case CSVGPathSegType::CurvetoQuadraticSmooth: {
            const QPointF control = smooth.quadraticAfter(current);
            const auto [c1, c2] = quadraticAsCubic(current, control, end);
            to.cubicTo(current, c1, c2, end);
            current = end;
            smooth.keepQuadratic(control);
            break;
        }
        case CSVGPathSegType::ClosePath:
            to.close(subpathStart, current);
            // What follows starts where the subpath did.
            current = subpathStart;
            subpathOpen = false;
            smooth.forget();
            break;
        }
    }
}

template<typename Sink> void CSVGPathData::walkOutline(Sink &sink) const
{
    // Lines as their two ends, curves sampled, a closing line from its start back.
    struct Sampling
    {
        Sink &sink;
        void moveTo(const QPointF &) {}
        void lineTo(const QPointF &from, const QPointF &end)
        {
            sink.add(from);
            sink.add(end);
        }
        void cubicTo(const QPointF &from, const QPointF &c1, const QPointF &c2, const QPointF &end)
        {
            sampleCubicInto(sink, from, c1, c2, end);
        }
        void close(const QPointF &start, const QPointF &from)
        {
            sink.add(start);
            sink.add(from);
        }
    } sampling { sink };
    walkAsCubics(sampling);
}

void CSVGPathData::buildOutlinePolygon(QPolygonF &outline) const
{
    // Counted first, so that the polygon is allocated once at its size.
    CountSink counter;
    walkOutline(counter);
    outline.reserve(outline.size() + counter.count);
    PolygonSink sink { outline };
    walkOutline(sink);
}

QRectF CSVGPathData::outlinePolygonBounds() const
{
    // The anchors first: most curves then lie within their box, and only
    // the ones that reach beyond it are sampled. The box is the one the
    // samples of every curve give.
    AnchorBoxSink anchors;
    walkOutline(anchors);
    BoxSink box = anchors;
    walkOutline(box);
    return box.box();
}

QRectF CSVGPathData::outlineBounds(const QPolygonF &outline)
{
    return outline.boundingRect();
}

QPainterPath CSVGPathData::buildPainterPath() const
{
    // Sized once: a path grown by doubling keeps up to half its elements'
    // room unused, and a design holds one per piece. An arc is counted at
    // four cubic pieces; more only grows the path once.
    int elements = 1;
    for (const auto &segment : m_segments) {
        switch (segment.type()) {
        case CSVGPathSegType::Arc:
            elements += 12;
            break;
        case CSVGPathSegType::Moveto:
        case CSVGPathSegType::Lineto:
        case CSVGPathSegType::ClosePath:
            elements += 1;
            break;
        default:
            elements += 3;
            break;
        }
    }
    struct Painting
    {
        QPainterPath path;
        void moveTo(const QPointF &end) { path.moveTo(end); }
        void lineTo(const QPointF &, const QPointF &end) { path.lineTo(end); }
        void cubicTo(const QPointF &, const QPointF &c1, const QPointF &c2, const QPointF &end)
        {
            path.cubicTo(c1, c2, end);
        }
        void close(const QPointF &, const QPointF &) { path.closeSubpath(); }
    } painting;
    painting.path.reserve(elements);
    walkAsCubics(painting);
    return std::move(painting.path);
}
