// Plot strips: a design longer than the cutter takes at once is cut in strips
// of a fixed length along x. Every piece of a strip is an open polyline.

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "editing/cutorder.h"
#include "editing/geometryroutines.h"
#include "editing/plotpreparation.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"

#include <QLoggingCategory>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcPlotStrips, "zorbix.editing.strips")

bool isFinitePolygon(const QPolygonF &polygon)
{
    return std::all_of(polygon.cbegin(), polygon.cend(), [](const QPointF &p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
}

// Width of the rectangle that gathers what lies right of the current strip.
constexpr double kRestWidth = 999999.0;

} // namespace

QList<QList<QPolygonF>> CSVGDocument::clipToStrip(CSVGElement *element, const QRectF &strip,
                                                  double overlap)
{
    QList<QList<QPolygonF>> strips;
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    // A strip without a positive finite width would never move on.
    if (!shape || !(strip.width() > 0.0) || !std::isfinite(strip.width()))
        return strips;
    QList<QPolygonF> pending = CSVGUtils::pathToPolygons(shape->outlinePath(), QTransform());
    // A point without a place (NaN, infinity) lies in no strip and in every
    // rest: the pieces beyond would never run out. Such an outline is not cut.
    const auto dropped = std::remove_if(pending.begin(), pending.end(),
                                        [](const QPolygonF &p) { return !isFinitePolygon(p); });
    if (dropped != pending.end()) {
        qCWarning(lcPlotStrips) << "outline of" << element->getAttribute(QStringLiteral("id"))
                                << "has points that are not finite numbers; it is not cut";
        pending.erase(dropped, pending.end());
    }

    QRectF current = strip;
    while (!pending.isEmpty()) {
        const QRectF rest(current.x() + current.width(), current.y(), kRestWidth, current.height());
        QList<QPolygonF> entry;
        QList<QPolygonF> beyond;
        for (const QPolygonF &polygon : qAsConst(pending)) {
            entry += clipPolylineToRect(polygon, current, overlap);
            beyond += clipPolylineToRect(polygon, rest, overlap);
        }
        strips.append(entry);
        current.translate(current.width(), 0.0);
        pending = beyond;
    }
    return strips;
}

void CSVGDocument::splitIntoStrips(const QRectF &strip, double overlap, int firstStrip,
                                   int lastStrip)
{
    if (!m_root)
        return;
    QList<QList<QPolygonF>> combined;
    while (m_root->childCount() > 0) {
        CSVGElement *first = m_root->child(0);
        combined += clipToStrip(first, strip, overlap);
        m_root->deleteChild(first);
    }

    // In double: the strip numbers may be anything an int holds.
    const double lo = strip.width() * double(firstStrip);
    const double hi = strip.width() * (double(lastStrip) + 1.0);
    for (const QList<QPolygonF> &entry : qAsConst(combined)) {
        for (const QPolygonF &piece : entry) {
            const QRectF box = piece.boundingRect();
            if (!(box.right() > lo && box.left() < hi))
                continue;
            std::unique_ptr<CSVGElement> polyline
                = PlotPreparation::createStripPolyline(*this, piece);
            if (polyline && m_root->appendChild(polyline.get(), false, false))
                polyline.release();
        }
    }
}

QStringList CSVGDocument::exportPlotStrips(double stripLength, bool endMarks)
{
    using namespace PlotPreparation;

    QStringList texts;
    if (!(stripLength > 0.0) || !std::isfinite(stripLength))
        return texts;
    collectReferencedIds();
    prepareNamespaces();
    const IdTrackingPause pause(*this);
    if (!m_root)
        return texts;

    const std::unique_ptr<CSVGDocument> plot = readBackRoot(*this, CSVGRect());
    refreshTopLevel(*plot);
    applyCutOrder(*plot, cutSegmentLength());
    if (endMarks)
        appendEndMarks(*plot, m_canvasRect.height());
    plot->clearSelection();
    groupTopLevelShapes(*plot);
    if (!(plot->contentRect().right() > stripLength))
        return texts;

    // After the grouping the root holds one element, so entry n is strip n.
    CSVGElement *plotRoot = plot->getRootElement();
    const QRectF strip = stripRect(stripLength);
    QList<QList<QPolygonF>> combined;
    while (plotRoot->childCount() > 0) {
        CSVGElement *first = plotRoot->child(0);
        combined += plot->clipToStrip(first, strip, 0.0);
        plotRoot->deleteChild(first);
    }

    for (int n = 0; n < combined.size(); ++n) {
        CSVGDocument stripDocument;
        CSVGElement *stripRoot = stripDocument.getRootElement();
        // The strip is a page of the design's size, not of the canvas
        // setting: the cutter's y is measured from the page's bottom edge.
        for (const QString &name :
             { QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("viewBox") }) {
            const QString value = m_root->getAttribute(name);
            if (!value.isEmpty())
                stripRoot->setAttribute(name, value, false);
        }
        const double shift = -double(n) * stripLength;
        for (const QPolygonF &piece : combined.at(n)) {
            std::unique_ptr<CSVGElement> polyline
                = createStripPolyline(stripDocument, piece.translated(shift, 0.0));
            if (polyline && stripRoot->appendChild(polyline.get(), false, false))
                polyline.release();
        }
        QString text;
        stripDocument.exportPlotSvg(text, -1, 0.0, -1, -1, false);
        texts.append(text);
    }
    return texts;
}
