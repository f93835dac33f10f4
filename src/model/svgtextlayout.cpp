#include "model/svgtextlayout.h"

#include "model/shapedruns.h"
#include "model/svgelementtext.h"
#include "model/svgelementtextcontent.h"
#include "model/svgelementtextpath.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

template<class ElementClass> ElementClass *as(CSVGElement *element, quint16 tagId)
{
    return element && element->tagId() == tagId ? qobject_cast<ElementClass *>(element) : nullptr;
}

// Whether the child takes a place in the flow ("display:none" takes none);
// hidden tells whether its glyphs are left out ("visibility:hidden" here or
// on a run it lies in).
bool takesPlace(CSVGElement *child, bool invisible, bool &hidden)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(child);
    const auto display = shape ? shape->ownDisplay() : CSVGElementShape::OwnDisplay::Shown;
    hidden = invisible || display == CSVGElementShape::OwnDisplay::Invisible;
    return display != CSVGElementShape::OwnDisplay::Absent;
}

CSVGElementTspan *asTspan(CSVGElement *element)
{
    return element && CSVGElementTag::isTextSpan(element->tagId())
        ? qobject_cast<CSVGElementTspan *>(element)
        : nullptr;
}

// A guide measured once: its straight pieces (curves flattened) with the
// length of the guide up to each, so that every letter is placed by a binary
// search instead of a walk along the whole guide.
class GuideWalker
{
public:
    explicit GuideWalker(const QPainterPath &guide)
    {
        for (const QPolygonF &polygon : guide.toSubpathPolygons()) {
            for (int i = 1; i < polygon.size(); ++i) {
                const QLineF line(polygon.at(i - 1), polygon.at(i));
                const double length = line.length();
                if (!(length > 0.0) || !std::isfinite(length))
                    continue;
                m_lines.push_back(line);
                m_starts.push_back(m_length);
                m_length += length;
            }
        }
    }

    double length() const { return m_length; }

    // The point at distance d along the guide and the direction there, in
    // degrees as QTransform::rotate takes them.
    void at(double d, QPointF &point, double &degrees) const
    {
        const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), d);
        const size_t index = after == m_starts.cbegin() ? 0 : size_t(after - m_starts.cbegin()) - 1;
        const QLineF &line = m_lines.at(index);
        const double t = (d - m_starts.at(index)) / line.length();
        point = line.pointAt(std::clamp(t, 0.0, 1.0));
        degrees = std::atan2(line.dy(), line.dx()) * 180.0 / M_PI;
    }

    bool isEmpty() const { return m_lines.empty(); }

private:
    std::vector<QLineF> m_lines;
    std::vector<double> m_starts;
    double m_length = 0.0;
};

class TextFlow
{
public:
    TextFlow(const QPointF &start, bool topToBottom)
        : m_pen(start)
        , m_topToBottom(topToBottom)
    {
    }

    // placed maps the container's coordinates into the text's (the
    // transforms of the runs between them, which the canvas draws them
    // through); invisible: its glyphs are placed but drawn and cut nowhere.
    void flowChildrenOf(CSVGElement *container, const QTransform &placed, bool invisible)
    {
        for (CSVGElement *child : container->childElements()) {
            bool hidden = false;
            if (!takesPlace(child, invisible, hidden))
                continue;
            const QTransform childPlaced = child->transformMatrix().toQTransform() * placed;
            if (auto *run = CSVGElementTextContent::asRun(child)) {
                placeRun(run, childPlaced, hidden);
            } else if (auto *tspan = asTspan(child)) {
                bool absolute = false;
                const QPointF start = tspan->startFrom(m_pen, absolute);
                if (absolute)
                    closeChunk();
                m_pen = start;
                flowChildrenOf(tspan, childPlaced, hidden);
            } else if (child->tagId() == CSVGElementTag::A) {
                if (auto *link = qobject_cast<CSVGElementStyleable *>(child))
                    link->effectiveStyle(nullptr);
                flowChildrenOf(child, childPlaced, hidden);
            } else if (auto *textPath = as<CSVGElementTextPath>(child, CSVGElementTag::Textpath)) {
                closeChunk();
                layAlong(textPath, childPlaced, hidden);
            }
        }
    }

    QPainterPath finish()
    {
        closeChunk();
        return m_glyphs;
    }

private:
    struct PendingRun
    {
        CSVGElementTextContent *run;
        QPointF at;
        QTransform placed;
        bool hidden;
    };

    void placeRun(CSVGElementTextContent *run, const QTransform &placed, bool hidden)
    {
        run->shape();
        m_chunk.push_back({ run, m_pen, placed, hidden });
        if (m_topToBottom)
            m_pen.ry() += run->shapedBox().height();
        else
            m_pen.rx() += run->advance();
    }

    // The anchor of a chunk is the first run's; the chunk moves by the width
    // of the box of all its glyphs.
    void closeChunk()
    {
        if (m_chunk.empty())
            return;
        double left = 0.0;
        double right = 0.0;
        bool any = false;
        for (const PendingRun &pending : m_chunk) {
            const QRectF box = pending.run->shapedBox().translated(pending.at);
            if (box.isEmpty())
                continue;
            left = any ? std::min(left, box.left()) : box.left();
            right = any ? std::max(right, box.right()) : box.right();
            any = true;
        }
        const double shift = m_chunk.front().run->anchorShift(any ? right - left : 0.0);
        for (const PendingRun &pending : m_chunk) {
            pending.run->placeAt(pending.at.x() + shift, pending.at.y());
            if (!pending.hidden)
                addGlyphs(pending.run->path(), pending.placed);
        }
        m_chunk.clear();
    }

    void addGlyphs(const QPainterPath &glyphs, const QTransform &placed)
    {
        m_glyphs.addPath(placed.isIdentity() ? glyphs : placed.map(glyphs));
    }

    void layAlong(CSVGElementTextPath *textPath, const QTransform &placed, bool invisible)
    {
        textPath->effectiveStyle(nullptr);
        std::vector<FlowingRun> runs;
        collectRuns(textPath, invisible, runs);
        const GuideWalker guide(textPath->guide());
        QPainterPath glyphs;
        if (runs.empty() || guide.isEmpty()) {
            textPath->setGlyphs(glyphs);
            return;
        }

        // Each run is shaped whole, as a plain run is (letters in their
        // reading direction, joined where the script joins them); then each
        // glyph cluster is placed along the guide by its middle.
        struct ShapedLine
        {
            QVector<ShapedCluster> clusters;
            double start = 0.0;
        };
        std::vector<ShapedLine> lines;
        lines.reserve(runs.size());
        double total = 0.0;
        for (const FlowingRun &flowing : runs) {
            CSVGElementTextContent *run = flowing.run;
            run->shape();
            double advance = 0.0;
            lines.push_back({ shapeClusters(run->font(), run->text(), advance), total });
            total += advance;
        }

        const double offset
            = textPath->startOffset(guide.length()) + runs.front().run->anchorShift(total);
        for (size_t i = 0; i < lines.size(); ++i) {
            // An invisible run keeps its place along the guide.
            if (runs[i].hidden)
                continue;
            for (const ShapedCluster &cluster : lines[i].clusters) {
                const double centre = cluster.left + cluster.advance / 2.0;
                const double middle = offset + lines[i].start + centre;
                // A cluster whose middle is off the guide is not drawn.
                if (middle < 0.0 || middle > guide.length())
                    continue;
                QPointF point;
                double degrees = 0.0;
                guide.at(middle, point, degrees);
                QTransform place;
                place.translate(point.x(), point.y());
                place.rotate(degrees);
                glyphs.addPath(place.map(cluster.path.translated(-centre, 0.0)));
            }
        }
        textPath->setGlyphs(glyphs);
        addGlyphs(glyphs, placed);
        // What follows the text path goes on from where its letters ended.
        double degrees = 0.0;
        guide.at(std::clamp(offset + total, 0.0, guide.length()), m_pen, degrees);
    }

    struct FlowingRun
    {
        CSVGElementTextContent *run;
        bool hidden;
    };

    static void collectRuns(CSVGElement *container, bool invisible, std::vector<FlowingRun> &runs)
    {
        for (CSVGElement *child : container->childElements()) {
            bool hidden = false;
            if (!takesPlace(child, invisible, hidden))
                continue;
            if (auto *run = CSVGElementTextContent::asRun(child))
                runs.push_back({ run, hidden });
            else if (CSVGElementTag::isTextSpan(child->tagId())
                     || child->tagId() == CSVGElementTag::A)
                collectRuns(child, hidden, runs);
        }
    }

    QPointF m_pen;
    const bool m_topToBottom;
    std::vector<PendingRun> m_chunk;
    QPainterPath m_glyphs;
};

// Each tspan's path and bounds follow its children once they are placed,
// the innermost first.
void finishTspans(CSVGElement *container)
{
    for (CSVGElement *child : container->childElements()) {
        const quint16 tag = child->tagId();
        if (CSVGElementTag::isTextSpan(tag) || tag == CSVGElementTag::A)
            finishTspans(child);
        if (auto *tspan = asTspan(child))
            tspan->finishLayout();
    }
}

} // namespace

QPainterPath layOutText(CSVGElement &text, const QPointF &start, bool topToBottom)
{
    TextFlow flow(start, topToBottom);
    flow.flowChildrenOf(&text, QTransform(), false);
    const QPainterPath glyphs = flow.finish();
    finishTspans(&text);
    return glyphs;
}
