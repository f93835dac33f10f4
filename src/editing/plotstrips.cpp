// Plot strips: a design longer than the cutter takes at once is cut in strips
// of a fixed length along x. Every piece of a strip is an open polyline.

#include "editing/plotstrips.h"
#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "editing/cutorder.h"
#include "editing/geometryroutines.h"
#include "editing/plotpreparation.h"
#include "editing/plottext.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"

#include <QLoggingCategory>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcPlotStrips, "zorbix.editing.strips")

bool isFinitePolygon(const QPolygonF &polygon)
{
    return std::all_of(polygon.cbegin(), polygon.cend(), [](const QPointF &p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
}

// What an outline leaves in a strip it only touches: one point, nothing to
// cut. Cut, it would prick the film, and with the knife offset on it leaves
// the knife without a direction, so the whole job would be refused.
bool isSinglePoint(const QPolygonF &piece)
{
    return std::all_of(piece.cbegin(), piece.cend(),
                       [&piece](const QPointF &p) { return p == piece.first(); });
}

// The strips a polygon's pieces fall into, filled one segment at a time: each
// segment goes to the few strips its x range reaches, so a long outline
// crossing many strips is cut in one pass over its points.
class StripSorter
{
public:
    StripSorter(const QRectF &strip, double overlap, int count)
        : m_strip(strip)
        , m_overlap(overlap)
        , m_entries(size_t(count))
        , m_open(size_t(count))
    {
    }

    void addPolygon(const QPolygonF &polygon)
    {
        const double origin = m_strip.left();
        const double width = m_strip.width();
        const int last = int(m_entries.size()) - 1;
        for (int i = 0; i + 1 < polygon.size(); ++i) {
            const QPointF &a = polygon.at(i);
            const QPointF &b = polygon.at(i + 1);
            const double low = std::min(a.x(), b.x());
            const double high = std::max(a.x(), b.x());
            // Strip n takes x from origin + n * width to the next border plus
            // the overlap; one strip more on each side against rounding, the
            // clipping itself decides.
            const int first
                = int(std::max(0.0, std::floor((low - origin - m_overlap) / width) - 1.0));
            const int end = int(std::min(double(last), std::floor((high - origin) / width) + 1.0));
            for (int n = first; n <= end; ++n)
                addSegment(n, a, b);
        }
        // Each polygon's pieces end with it, as clipping it alone would give.
        for (int n : m_touched)
            closePiece(n);
        m_touched.clear();
    }

    QList<QList<QPolygonF>> entries()
    {
        // Up to the last strip the outline reaches.
        while (!m_entries.empty() && m_entries.back().isEmpty())
            m_entries.pop_back();
        return QList<QList<QPolygonF>>(m_entries.cbegin(), m_entries.cend());
    }

private:
    void addSegment(int n, QPointF a, QPointF b)
    {
        const QRectF rect(m_strip.left() + n * m_strip.width(), m_strip.top(), m_strip.width(),
                          m_strip.height());
        if (!clipSegmentToRect(a, b, rect, m_overlap))
            return;
        QPolygonF &open = m_open[size_t(n)];
        if (!open.isEmpty() && open.last() == a) {
            open.append(b);
            return;
        }
        if (open.isEmpty())
            m_touched.push_back(n);
        else
            keep(n, open);
        open = QPolygonF();
        open << a << b;
    }

    void closePiece(int n)
    {
        QPolygonF &open = m_open[size_t(n)];
        if (open.isEmpty())
            return;
        keep(n, open);
        open = QPolygonF();
    }

    void keep(int n, const QPolygonF &piece)
    {
        if (!isSinglePoint(piece))
            m_entries[size_t(n)].append(piece);
    }

    const QRectF m_strip;
    const double m_overlap;
    std::vector<QList<QPolygonF>> m_entries;
    std::vector<QPolygonF> m_open;
    std::vector<int> m_touched;
};

} // namespace

QList<QList<QPolygonF>> PlotPreparation::clipToStrips(QList<QPolygonF> polygons,
                                                      const QRectF &strip, double overlap,
                                                      const QString &name)
{
    QList<QList<QPolygonF>> strips;
    // A strip without a positive finite width would never move on.
    if (!(strip.width() > 0.0) || !std::isfinite(strip.width()) || !std::isfinite(strip.left())
        || !(overlap >= 0.0) || !std::isfinite(overlap))
        return strips;
    // A point without a place (NaN, infinity) lies in no strip: such an
    // outline is not cut.
    const auto dropped = std::remove_if(polygons.begin(), polygons.end(),
                                        [](const QPolygonF &p) { return !isFinitePolygon(p); });
    if (dropped != polygons.end()) {
        qCWarning(lcPlotStrips) << "outline of" << name
                                << "has points that are not finite numbers; it is not cut";
        polygons.erase(dropped, polygons.end());
    }
    if (polygons.isEmpty())
        return strips;

    // The last strip is the one holding the outline's right edge, however
    // far right that is.
    double right = -std::numeric_limits<double>::infinity();
    for (const QPolygonF &polygon : qAsConst(polygons)) {
        for (const QPointF &p : polygon)
            right = std::max(right, p.x());
    }
    if (right < strip.left())
        return strips;
    const double count = stripCount(right - strip.left(), strip.width());
    if (!(count <= CSVGDocument::MaxPlotStrips)) {
        qCWarning(lcPlotStrips) << "outline of" << name << "would take more than"
                                << CSVGDocument::MaxPlotStrips << "strips; not cut";
        return strips;
    }

    StripSorter sorter(strip, overlap, int(count));
    for (const QPolygonF &polygon : qAsConst(polygons))
        sorter.addPolygon(polygon);
    return sorter.entries();
}

QList<QList<QPolygonF>> PlotStripping::clipToStrip(CSVGDocument &, CSVGElement *element,
                                                   const QRectF &strip, double overlap)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return {};
    return PlotPreparation::clipToStrips(
        CSVGUtils::pathToPolygons(shape->shownOutline(), QTransform()), strip, overlap,
        element->getAttribute(QStringLiteral("id")));
}

QList<QList<QPolygonF>> PlotStripping::clipTopLevelToStrips(CSVGDocument &doc, const QRectF &strip,
                                                            double overlap)
{
    QList<QList<QPolygonF>> combined;
    if (!doc.getRootElement())
        return combined;
    // Each shape goes once it is cut, so that a long design is never held
    // twice; what is no shape (the definitions the shapes' outlines may
    // depend on) stays until the end.
    const QList<CSVGElement *> top = doc.getRootElement()->childElements();
    for (CSVGElement *element : top) {
        if (!element->isShape())
            continue;
        combined += clipToStrip(doc, element, strip, overlap);
        doc.getRootElement()->deleteChild(element);
    }
    return combined;
}

void PlotStripping::splitIntoStrips(CSVGDocument &doc, const QRectF &strip, double overlap,
                                    int firstStrip, int lastStrip)
{
    if (!doc.getRootElement())
        return;
    const QList<QList<QPolygonF>> combined = clipTopLevelToStrips(doc, strip, overlap);

    // In double: the strip numbers may be anything an int holds.
    const double lo = strip.width() * double(firstStrip);
    const double hi = strip.width() * (double(lastStrip) + 1.0);
    for (const QList<QPolygonF> &entry : qAsConst(combined)) {
        for (const QPolygonF &piece : entry) {
            const QRectF box = piece.boundingRect();
            if (!(box.right() > lo && box.left() < hi))
                continue;
            std::unique_ptr<CSVGElement> polyline
                = PlotPreparation::createStripPolyline(doc, piece);
            if (polyline && doc.getRootElement()->appendChild(polyline.get(), false, false))
                polyline.release();
        }
    }
}

QStringList PlotStripping::takePlotStrips(CSVGDocument &doc, double stripLength, bool endMarks)
{
    using namespace PlotPreparation;

    QStringList texts;
    if (!(stripLength > 0.0) || !std::isfinite(stripLength))
        return texts;
    doc.collectReferencedIds();
    doc.prepareNamespaces();
    if (!doc.getRootElement())
        return texts;

    // The strip is a page of the design's size, not of the canvas setting:
    // the cutter's y is measured from the page's bottom edge.
    QVector<QPair<QString, QString>> page;
    for (const QString &name :
         { QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("viewBox") }) {
        const QString value = doc.getRootElement()->getAttribute(name);
        if (!value.isEmpty())
            page.append({ name, value });
    }
    const double canvasHeight = doc.canvasRect().height();

    if (!keepWhatIsCut(doc, CSVGRect()))
        return texts;
    refreshTopLevel(doc);
    applyCutOrder(doc, cutSegmentLength());
    if (endMarks)
        appendEndMarks(doc, canvasHeight);
    doc.clearSelection();
    groupTopLevelShapes(doc);
    const QRectF content = doc.contentRect();
    if (!(content.right() > stripLength))
        return texts;
    if (!stripCountAllowed(content.right(), stripLength))
        return texts;

    // After the grouping the root holds one shape (besides the definitions
    // its letters may need), so entry n is strip n.
    const QRectF strip = stripRect(stripLength, content);
    QList<QList<QPolygonF>> combined = clipTopLevelToStrips(doc, strip, 0.0);

    for (int n = 0; n < combined.size(); ++n) {
        // For work that has been cancelled: the strips are never cut.
        if (Cancellation::requested())
            return texts;
        CSVGDocument stripDocument;
        CSVGElement *stripRoot = stripDocument.getRootElement();
        for (const auto &attribute : qAsConst(page))
            stripRoot->setAttribute(attribute.first, attribute.second, false);
        const double shift = -double(n) * stripLength;
        for (const QPolygonF &piece : combined.at(n)) {
            std::unique_ptr<CSVGElement> polyline
                = createStripPolyline(stripDocument, piece.translated(shift, 0.0));
            if (polyline && stripRoot->appendChild(polyline.get(), false, false))
                polyline.release();
        }
        // The strip document is made for this text alone: it is prepared in
        // place, as a copy read back from its own text would be. A refused
        // overlap check leaves the text empty, a refused preparation the
        // declaration alone.
        if (!stripDocument.confirmNoIntersection()) {
            texts.append(QString());
            continue;
        }
        const bool prepared = preparePlotInPlace(stripDocument, -1, 0.0, -1, -1, false);
        texts.append(QString::fromUtf8(plotTextOfDocument(prepared ? &stripDocument : nullptr)));
    }
    return texts;
}
