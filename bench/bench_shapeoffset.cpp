// Cost of the outline work that cutting and nesting repeat for every piece:
// the outline in millimetres, its largest flattened polygon and its offset on
// Clipper's grid. Prints the median of several runs.

#include "document/svgdocument.h"
#include "model/svgelementshape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A piece whose painter path is given: a rippled circle of radius 100 mm
// made of cubics.
class WavyPiece : public CSVGElementShape
{
public:
    WavyPiece(CSVGDocument *document, int lobes)
        : CSVGElementShape(document, QStringLiteral("path"), quint16(CSVGElementTag::Path))
    {
        const double step = 2 * M_PI / lobes;
        m_source.moveTo(100, 0);
        for (int i = 0; i < lobes; ++i) {
            const double a0 = i * step;
            const double a1 = a0 + step;
            // Ripples about as deep as a third of their length, as traced
            // outlines have.
            const double ripple = 100 * step / 3;
            const double r = (i % 2) ? 100 - ripple : 100 + ripple;
            m_source.cubicTo(r * std::cos(a0 + step / 3), r * std::sin(a0 + step / 3),
                             r * std::cos(a0 + 2 * step / 3), r * std::sin(a0 + 2 * step / 3),
                             100 * std::cos(a1), 100 * std::sin(a1));
        }
        m_source.closeSubpath();
    }

    void updateGeometry() override
    {
        if (isGeometryDirty())
            cachedPath() = m_source;
        CSVGElementShape::updateGeometry();
    }
    void buildPath() override { setLocalBounds(CSVGRect::fromQRectF(cachedPath().boundingRect())); }

private:
    QPainterPath m_source;
};

double medianMilliseconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    CSVGDocument document;
    const int runs = 7;
    for (int lobes : { 64, 1024, 8192 }) {
        WavyPiece piece(&document, lobes);
        piece.setAttribute(QStringLiteral("transform"), QStringLiteral("translate(500,300)"),
                           false);
        piece.updateCTM(nullptr, false);

        int points = 0;
        const double flattenMs
            = medianMilliseconds(runs, [&] { points = pathToPolygon(piece.outlinePath()).size(); });
        int resultPoints = 0;
        const double offsetMs = medianMilliseconds(runs, [&] {
            resultPoints = 0;
            for (const QPolygonF &polygon :
                 piece.offsetPolygons(3.0, 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon))
                resultPoints += polygon.size();
        });
        out << lobes << " cubics: outline + pathToPolygon " << flattenMs << " ms (" << points
            << " points), offsetPolygons +3 mm round " << offsetMs << " ms (" << resultPoints
            << " points)" << Qt::endl;
    }
    return 0;
}
