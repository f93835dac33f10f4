// The cut of a design made from its frozen elements: the steps of
// PlotPreparation (what is cut, piece order, cut order, end marks, frames)
// taken on the frozen design instead of on a copy read back from its text.

#include "editing/plotcut.h"

#include "document/svgdocument.h"
#include "document/svgoverlapcheck.h"
#include "document/svgutils.h"
#include "editing/cutorder.h"
#include "editing/pieceorder.h"
#include "editing/plaintextsnapshot.h"
#include "editing/plotpreparation.h"
#include "geometry/boxunion.h"
#include "geometry/pathpolygons.h"
#include "model/svgconfig.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementshape.h"
#include "model/svgelementsnapshot.h"
#include "model/svgelementstyle.h"
#include "model/svgelementtag.h"
#include "model/svgfrozengeometry.h"
#include "model/svgpathdata.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>

using Node = CSVGElementSnapshot;

// Nodes of the elements the cut adds, taken from elements a fresh document
// makes, so that they are written as those elements would be: the "defs" of
// what is set aside, the "g" of frames, an end mark's path and a strip's
// polyline with the style a new shape gets (without their data).
struct PlotCut::AddedNodes
{
    CSVGElementSnapshot defs;
    CSVGElementSnapshot group;
    CSVGElementSnapshot mark;
    CSVGElementSnapshot polyline;
};

namespace {

CSVGElementSnapshot nodeOf(CSVGElement &element)
{
    return CSVGElementSnapshot(element);
}

} // namespace

// Made once, on the thread of the first design frozen (the window's): no
// element is made where the cut is done.
std::shared_ptr<const PlotCut::AddedNodes> PlotCut::addedNodes()
{
    static const std::shared_ptr<const PlotCut::AddedNodes> nodes = [] {
        CSVGDocument factory;
        const std::unique_ptr<CSVGElement> defs = factory.createElement(QStringLiteral("defs"));
        const std::unique_ptr<CSVGElement> group = factory.createElement(QStringLiteral("g"));
        const std::unique_ptr<CSVGElement> mark = factory.createPathElement(QPainterPath());
        mark->removeAttribute(QStringLiteral("d"));
        const std::unique_ptr<CSVGElement> polyline
            = PlotPreparation::createStripPolyline(factory, QPolygonF());
        polyline->removeAttribute(QStringLiteral("points"));
        return std::make_shared<const PlotCut::AddedNodes>(PlotCut::AddedNodes {
            nodeOf(*defs), nodeOf(*group), nodeOf(*mark), nodeOf(*polyline) });
    }();
    return nodes;
}

class PlotCut::Source
{
public:
    CSVGElementUse::CopyLimit copyLimit = CSVGElementUse::CopyLimit::None;
    // Null without a root.
    std::unique_ptr<CSVGPlainTextSnapshot> text;
    QStringList ruleReferences;
    CSVGOverlapCheck::CutRefusal refusal;
    std::shared_ptr<const AddedNodes> nodes;
};

struct PlotCut::Freezer::State
{
    std::shared_ptr<Source> source;
    // The root taken so far; null once all is taken, or without a root.
    std::unique_ptr<CSVGElementSnapshot::InParts> parts;
    QJsonArray positions;
    // The design's revision when the last part was taken.
    quint64 revision = 0;
    int restarts = 0;
    bool done = false;
};

namespace {
// A design changed this often while it was taken is taken in one part.
constexpr int kRestartsBeforeWhole = 3;
// Elements taken between two looks at the clock.
constexpr int kElementsBetweenLooks = 32;
} // namespace

PlotCut::Freezer::Freezer(CSVGDocument &design)
    : m_design(design)
    , m_state(std::make_unique<State>())
{
    begin();
}

PlotCut::Freezer::~Freezer() = default;

void PlotCut::Freezer::begin()
{
    State &state = *m_state;
    state.source = std::make_shared<Source>();
    // Made here, on the window's thread, the first time: no element is made
    // where the cut is done.
    state.source->nodes = addedNodes();
    state.parts.reset();
    CSVGElement *root = m_design.getRootElement();
    if (!root)
        return;
    Source &source = *state.source;
    source.refusal = m_design.overlapCheck().cutRefusal();
    state.positions = m_design.customPositions();
    // The rules are few; what the elements refer to is read from the
    // frozen design on the cut's thread.
    for (const CSVGElementStyle *style : m_design.styleElements()) {
        for (const CSVGStyleRule *rule : style->rules())
            source.ruleReferences += rule->urlRefs();
    }
    state.parts = std::make_unique<CSVGElementSnapshot::InParts>(*root);
    state.revision = m_design.geometryRevision();
}

bool PlotCut::Freezer::step(int budgetMs)
{
    State &state = *m_state;
    if (state.done)
        return true;
    if (state.parts && m_design.geometryRevision() != state.revision) {
        // What was taken may be gone: the design is taken again.
        ++state.restarts;
        begin();
    }
    if (!state.parts) {
        state.done = true;
        state.source.reset();
        return true;
    }
    const bool whole = state.restarts >= kRestartsBeforeWhole;
    QElapsedTimer clock;
    clock.start();
    Source &source = *state.source;
    int taken = 0;
    while (CSVGElement *next = state.parts->next()) {
        if (!whole && taken > 0 && taken % kElementsBetweenLooks == 0
            && clock.elapsed() >= budgetMs) {
            // Changes the part made itself (caches brought up to date) count
            // as taken.
            state.revision = m_design.geometryRevision();
            return false;
        }
        // Each copy is brought up to date before it is frozen, as the canvas
        // showing it has, until one meets a limit (which refuses the cut): a
        // copy of copies made for the first time may meet it only because
        // the copies inside it were not made yet, and its first making made
        // them.
        if (source.copyLimit == CSVGElementUse::CopyLimit::None
            && PlotPreparation::copyLimitOf(*next) != CSVGElementUse::CopyLimit::None)
            source.copyLimit = PlotPreparation::copyLimitOf(*next);
        state.parts->takeNext();
        ++taken;
    }
    source.text = std::make_unique<CSVGPlainTextSnapshot>(state.parts->take(), state.positions);
    state.parts.reset();
    state.done = true;
    return true;
}

std::shared_ptr<PlotCut::Source> PlotCut::Freezer::take()
{
    return m_state->done ? std::move(m_state->source) : nullptr;
}

// What the cut measures of a frozen shape, each once: the box of its
// outline (CSVGElementShape::outlineBox), its bounds, and the box of the
// largest polygon of its outline (all the cut order reads of it). The
// flattened outline itself is not kept: it is flattened again where it is
// cut or summed, one shape at a time, so that the cut never holds every
// piece's points at once (flattening gives the same points every time).
struct PlotCut::Measure
{
    bool hasBox = false;
    QRectF box;
    CSVGRect bounds;
    // Whether the outline has a polygon, and the box of its largest one
    // (largestPolygon's choice: the largest box, the first of equals).
    bool hasLargest = false;
    QRectF largestBox;
    // Whether the shape's own outline is cut, not just its children's.
    bool flattened = false;
};

// The measures, by frozen shape: they stay with their shape wherever the
// preparation moves its node.
class PlotCut::Measures
{
public:
    Measures()
        : m_tolerance(CSVGUtils::flatteningThreshold())
    {
    }

    const Measure &of(const Node &node)
    {
        const CSVGFrozenShape *shape = node.shape();
        const auto found = m_measures.find(shape);
        if (found != m_measures.end())
            return found->second;
        // Cancelled work measures nothing more and keeps nothing it measured
        // in part: the measures outlive it with the dialog's drawing.
        static const Measure none;
        if (Cancellation::requested())
            return none;
        Measure measure = measured(node);
        if (Cancellation::requested())
            return none;
        return m_measures.emplace(shape, std::move(measure)).first->second;
    }

    // The polygons node's outline (shown: as it is cut) flattens into.
    QList<QPolygonF> polygons(const Node &node, bool shown)
    {
        QList<QPolygonF> joined;
        visit(node, shown, [&joined](QList<QPolygonF> polygons) {
            joined += polygons;
            return true;
        });
        return joined;
    }

    // The same polygons handed to take a shape's outline at a time, each
    // flattened as it comes; false when take refuses one or the work was
    // cancelled.
    bool visit(const Node &node, bool shown, const std::function<bool(QList<QPolygonF>)> &take)
    {
        const Measure &measure = of(node);
        if (measure.flattened) {
            const auto &clipped = node.shape()->clippedOutline();
            return take(shown && clipped ? flatten(*clipped)
                                         : flatten(CSVGFrozenGeometry::outline(node)));
        }
        // Just its children's outlines, one after the other.
        if (shown && node.tagId() != CSVGElementTag::G)
            return take(flatten(CSVGFrozenGeometry::shownOutline(node)));
        for (const Node &child : node.children()) {
            if (Cancellation::requested())
                return false;
            if (child.shape() && child.shape()->isDrawn() && !visit(child, shown, take))
                return false;
        }
        return true;
    }

    QList<QPolygonF> flatten(const QPainterPath &path) const
    {
        // As CSVGUtils::pathToPolygons gives them.
        return path.isEmpty() ? QList<QPolygonF>() : flattenPath(path, QTransform(), m_tolerance);
    }

private:
    Measure measured(const Node &node)
    {
        Measure measure;
        if (CSVGFrozenGeometry::isUnion(node)) {
            // A container: the union of its children's boxes, and the first
            // largest of their polygons, as the elements join them.
            BoxUnion joined;
            double largestArea = 0.0;
            for (const Node &child : node.children()) {
                if (Cancellation::requested())
                    break;
                if (!child.shape() || !child.shape()->isDrawn())
                    continue;
                const Measure &inner = of(child);
                if (inner.hasLargest) {
                    const double area = inner.largestBox.width() * inner.largestBox.height();
                    if (!measure.hasLargest || area > largestArea) {
                        measure.hasLargest = true;
                        measure.largestBox = inner.largestBox;
                        largestArea = area;
                    }
                }
                if (inner.hasBox)
                    joined.add(inner.box);
            }
            measure.box = joined.box();
            measure.hasBox = !joined.isEmpty();
        } else {
            // Mapped once: its box and its polygons come from the same outline.
            const QPainterPath outline = CSVGFrozenGeometry::outline(node);
            if (!outline.isEmpty()) {
                measure.box = outline.boundingRect();
                measure.hasBox = true;
            }
            measure.flattened = true;
            const QList<QPolygonF> polygons = flatten(outline);
            if (const QPolygonF *largest = largestPolygon(polygons)) {
                if (!largest->isEmpty()) {
                    measure.hasLargest = true;
                    measure.largestBox = largest->boundingRect();
                }
            }
        }
        measure.bounds = measure.hasBox ? CSVGRect::fromQRectF(measure.box)
                                        : CSVGFrozenGeometry::placedLocalBounds(node);
        return measure;
    }

    const double m_tolerance;
    std::unordered_map<const CSVGFrozenShape *, Measure> m_measures;
};

namespace {

const QByteArray kXmlDeclaration
    = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");

// Whether the element's children are pieces to put in order: those of a
// group, not the runs of a text.
bool holdsPieces(const Node &node)
{
    return node.shape() && !node.children().empty() && node.tagId() != CSVGElementTag::Text;
}

// The ids the design refers to, as CSVGDocument::collectReferencedIds
// gathers them from the elements: what each shape's style paints with or
// clips by, the links of either form, and the style sheet's references.
CSVGNameSet referencedIds(const Node &root, const QStringList &ruleReferences)
{
    CSVGNameSet ids;
    for (const QString &id : ruleReferences) {
        if (!id.isEmpty())
            ids.insert(id);
    }
    const int links[] = { CSVGConfig::attributeId(QStringLiteral("xlink:href")),
                          CSVGConfig::attributeId(QStringLiteral("href")) };
    std::vector<const Node *> pending { &root };
    while (!pending.empty()) {
        const Node &node = *pending.back();
        pending.pop_back();
        for (const QString &id : node.paintValues().references())
            ids.insert(id);
        for (const int name : links) {
            const QString link = node.attributes().value(name);
            if (link.isEmpty())
                continue;
            const QString id = CSVGConfig::urlRefId(link);
            if (!id.isEmpty())
                ids.insert(id);
        }
        for (const Node &child : node.children())
            pending.push_back(&child);
    }
    return ids;
}

// Whether the element or one below it carries an id something refers to,
// or is a style sheet, whose rules count wherever it stands.
bool holdsDefinition(const Node &node, const CSVGNameSet &referenced)
{
    if (node.tagId() == CSVGElementTag::Style)
        return true;
    const QString id = node.attribute(QStringLiteral("id"));
    if (!id.isEmpty() && referenced.count(id) > 0)
        return true;
    return std::any_of(
        node.children().cbegin(), node.children().cend(),
        [&referenced](const Node &child) { return holdsDefinition(child, referenced); });
}

// Takes every hidden piece out from below parent, and keeps aside those
// something refers into. The runs of a text are not pieces: a text is drawn
// and cut whole.
void dropHiddenPieces(Node &parent, const CSVGNameSet &referenced, std::vector<Node> &setAside)
{
    std::vector<Node> &children = parent.children();
    std::vector<bool> hidden(children.size(), false);
    for (size_t i = 0; i < children.size(); ++i) {
        Node &child = children[i];
        if (!child.shape())
            continue;
        if (child.shape()->isHidden())
            hidden[i] = true;
        else if (child.tagId() != CSVGElementTag::Text && !child.children().empty())
            dropHiddenPieces(child, referenced, setAside);
    }
    std::vector<Node> kept;
    kept.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        if (!hidden[i])
            kept.push_back(std::move(children[i]));
        else if (holdsDefinition(children[i], referenced))
            setAside.push_back(std::move(children[i]));
    }
    children = std::move(kept);
}

// The children in the order of the list of positions (each once, every
// position taken).
void reorder(std::vector<Node> &children, const QVector<int> &order)
{
    std::vector<Node> ordered;
    ordered.reserve(children.size());
    for (int index : order)
        ordered.push_back(std::move(children[size_t(index)]));
    children = std::move(ordered);
}

// A node of an element the cut adds at the top level, numbered as a document
// numbers what it makes: above every number the design's ids carry.
Node addedNode(const Node &made, qint64 &nextId)
{
    Node node = made;
    node.setAttribute(QStringLiteral("id"),
                      made.tagName() + QLatin1Char('_') + QString::number(nextId++));
    return node;
}

// A strip's points as its text will hold them.
QPolygonF asWritten(const QPolygonF &piece)
{
    QPolygonF written;
    written.reserve(piece.size());
    for (const QPointF &p : piece)
        written.append(
            QPointF(CSVGConfig::writtenNumber(p.x()), CSVGConfig::writtenNumber(p.y())));
    return written;
}

// The box a polyline through the points has, united into content as
// CSVGDocument::contentRect unites the boxes of the top-level shapes.
void uniteContent(QRectF &content, const QRectF &box)
{
    if (content.width() < 1e-5 && content.height() < 1e-5)
        content = box;
    else
        content |= box;
}

// Writes what collects in the buffer to out once it is large enough, and
// at the end. The buffer keeps its room from part to part: it is taken once,
// small, and written again rather than grown anew for every part.
class PartWriter
{
public:
    explicit PartWriter(QIODevice &out)
        : m_out(out)
    {
        m_buffer.reserve(kRoom);
    }
    QByteArray &buffer() { return m_buffer; }
    // Appends node as CSVGElementSnapshot::writeXmlUtf8 writes it, a group
    // child by child, so that a layer of thousands of pieces is written in
    // parts too; false when out refuses a part or the work was cancelled.
    bool write(const Node &node, int indent)
    {
        if (node.tagId() != CSVGElementTag::G || node.children().empty()) {
            node.writeXmlUtf8(m_buffer, indent);
            return flush(false);
        }
        bool followsText = node.writeOpeningUtf8(m_buffer, indent);
        for (const Node &child : node.children()) {
            if (!write(child, followsText ? 0 : indent + 1))
                return false;
            followsText = false;
        }
        node.writeClosingUtf8(m_buffer, indent, true);
        return flush(false);
    }
    bool flush(bool always)
    {
        if (!always && m_buffer.size() < kPart)
            return true;
        if (Cancellation::requested())
            return false;
        const bool written = m_out.write(m_buffer) == m_buffer.size();
        // Emptied, not freed: the room it reserved stays, unless one long
        // element grew it.
        m_buffer.resize(0);
        if (m_buffer.capacity() > kRoom) {
            m_buffer = QByteArray();
            m_buffer.reserve(kRoom);
        }
        return written;
    }

private:
    // A part is written to the file at once: a megabyte held for it would
    // cost the small design's dialog as much as the rest of its Plot.
    static constexpr int kPart = 1 << 16;
    // A part and the element that ends it, most often.
    static constexpr int kRoom = kPart + kPart / 4;
    QIODevice &m_out;
    QByteArray m_buffer;
};

} // namespace

PlotCut::PlotCut()
    : m_measures(std::make_unique<Measures>())
{
}

PlotCut::~PlotCut() = default;

std::shared_ptr<PlotCut::Source> PlotCut::freeze(CSVGDocument &design)
{
    Freezer freezer(design);
    // One part: no time limit.
    freezer.step(std::numeric_limits<int>::max());
    return freezer.take();
}

namespace {

// The box of a frozen shape's outline as the cut measures it (a container's
// the union of its drawn children's), without flattening the outline.
std::optional<QRectF> outlineBox(const Node &node)
{
    if (CSVGFrozenGeometry::isUnion(node)) {
        BoxUnion joined;
        for (const Node &child : node.children()) {
            if (!child.shape() || !child.shape()->isDrawn())
                continue;
            if (const std::optional<QRectF> box = outlineBox(child))
                joined.add(*box);
        }
        return joined.isEmpty() ? std::nullopt : std::optional<QRectF>(joined.box());
    }
    const QPainterPath outline = CSVGFrozenGeometry::outline(node);
    return outline.isEmpty() ? std::nullopt : std::optional<QRectF>(outline.boundingRect());
}

} // namespace

int PlotCut::countPieces(CSVGDocument &design, const QRectF &canvas)
{
    const std::shared_ptr<Source> source = freeze(design);
    const std::unique_ptr<Node> root = source && source->text ? source->text->takeRoot() : nullptr;
    if (!root)
        return -1;
    // What prepare() keeps: no hidden piece, only the pieces on the canvas.
    std::vector<Node> setAside;
    dropHiddenPieces(*root, referencedIds(*root, source->ruleReferences), setAside);
    const CSVGRect clip = CSVGRect::fromQRectF(canvas).transformed(CSVGMatrix());
    int pieces = 0;
    for (const Node &top : root->children()) {
        if (!top.shape())
            continue;
        if (clip.isEmpty()) {
            ++pieces;
            continue;
        }
        const std::optional<QRectF> box = outlineBox(top);
        if (clip.contains(box ? CSVGRect::fromQRectF(*box)
                              : CSVGFrozenGeometry::placedLocalBounds(top)))
            ++pieces;
    }
    return pieces;
}

std::unique_ptr<PlotCut> PlotCut::prepare(Source &source, const QRectF &canvas)
{
    std::unique_ptr<Node> root = source.text ? source.text->takeRoot() : nullptr;
    if (!root)
        return nullptr;
    std::unique_ptr<PlotCut> cut(new PlotCut);
    Measures &measures = *cut->m_measures;

    // Refused as the design's own check refuses it, from its frozen pieces:
    // a layer is measured here, not on the design's thread.
    for (const Node &top : root->children()) {
        if (Cancellation::requested())
            return nullptr;
        if (!top.shape())
            continue;
        const Measure &measure = measures.of(top);
        if (source.refusal.refuses(top.attributes().value(CSVGAttributeMap::idKey()),
                                   measure.hasBox ? &measure.box : nullptr,
                                   [&measure] { return measure.bounds; })) {
            if (!Cancellation::requested())
                CSVGOverlapCheck::CutRefusal::warn();
            return nullptr;
        }
    }
    cut->m_canvas = canvas;
    // The page the plot text gives, as a length reads back, with the
    // viewBox of that size in plain numbers.
    const QString width = CSVGConfig::millimetreText(canvas.width());
    const QString height = CSVGConfig::millimetreText(canvas.height());
    cut->m_height = CSVGConfig::parseLength(height);
    root->setAttribute(QStringLiteral("width"), width);
    root->setAttribute(QStringLiteral("height"), height);
    root->setAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 ")
                           + CSVGConfig::numberText(CSVGConfig::parseLength(width))
                           + QLatin1Char(' ') + CSVGConfig::numberText(cut->m_height));

    // Ids of the form name_number keep the numbers of added elements above them.
    std::vector<const Node *> pending { root.get() };
    while (!pending.empty()) {
        const Node *node = pending.back();
        pending.pop_back();
        const QString id = node->attribute(QStringLiteral("id"));
        const int underscore = id.indexOf(QLatin1Char('_'));
        if (underscore >= 0 && underscore + 1 < id.size())
            cut->m_nextId = std::max<qint64>(
                cut->m_nextId, qint64(CSVGConfig::parseLengthInt(id.mid(underscore + 1))) + 1);
        for (const Node &child : node->children())
            pending.push_back(&child);
    }

    // What is cut: no hidden piece, only the pieces on the canvas; what they
    // refer to stays in front of them, the rest is left out.
    const CSVGNameSet referenced = referencedIds(*root, source.ruleReferences);
    std::vector<Node> setAside;
    dropHiddenPieces(*root, referenced, setAside);
    const CSVGRect clip = CSVGRect::fromQRectF(canvas).transformed(CSVGMatrix());
    const bool clipping = !clip.isEmpty();
    std::vector<Node> definitions;
    std::vector<Node> pieces;
    for (Node &top : root->children()) {
        if (Cancellation::requested())
            return nullptr;
        if (top.shape()) {
            if (!clipping || clip.contains(measures.of(top).bounds))
                pieces.push_back(std::move(top));
            else if (holdsDefinition(top, referenced))
                setAside.push_back(std::move(top));
        } else if (holdsDefinition(top, referenced)) {
            definitions.push_back(std::move(top));
        }
    }
    cut->m_nodes = source.nodes;
    if (!setAside.empty()) {
        Node defs = addedNode(cut->m_nodes->defs, cut->m_nextId);
        defs.children() = std::move(setAside);
        definitions.push_back(std::move(defs));
    }
    root->children() = std::move(definitions);
    for (Node &piece : pieces)
        root->children().push_back(std::move(piece));
    if (Cancellation::requested() || PlotPreparation::refuseCopyLimit(source.copyLimit))
        return nullptr;

    if (clipping) {
        const auto byPieceOrder = [&measures](std::vector<Node> &children) {
            QVector<int> order(int(children.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const Node &first = children[size_t(a)];
                const Node &second = children[size_t(b)];
                return lessByLeftEdgeBounds(first.shape() ? &measures.of(first).bounds : nullptr,
                                            second.shape() ? &measures.of(second).bounds : nullptr);
            });
            reorder(children, order);
        };
        for (Node &top : root->children()) {
            if (Cancellation::requested())
                return nullptr;
            if (holdsPieces(top))
                byPieceOrder(top.children());
        }
        byPieceOrder(root->children());
        if (!cut->applyCutOrder(*root))
            return nullptr;
    }
    cut->m_root = std::move(root);

    // The pieces end where the drawing's content does.
    QRectF content;
    for (const Node &top : cut->m_root->children()) {
        if (!top.shape())
            continue;
        const QRectF box = measures.of(top).bounds.toQRectF();
        if (content.width() < 1e-5 && content.height() < 1e-5)
            content = box;
        else
            content |= box;
    }
    cut->m_rightEdge = content.left() + content.width();
    cut->m_clipping = clipping;
    if (!cut->m_root->shape() || !cut->m_root->shape()->isHidden())
        cut->walk(*cut->m_root, cut->m_leaves, true);
    if (Cancellation::requested())
        return nullptr;
    return cut;
}

bool PlotCut::applyCutOrder(Node &root)
{
    Measures &measures = *m_measures;
    const double segmentLength = cutSegmentLength();
    // The definitions first, in their order, then the pieces in cut order.
    // The order reads only the box of each piece's largest polygon.
    const auto cutOrder = [&](std::vector<Node> &children, const QVector<int> &candidates) {
        CutOrderItems items;
        items.reserve(candidates.size());
        for (int index : candidates) {
            // Cancelled work orders only part: it is never applied.
            if (Cancellation::requested())
                break;
            Node &child = children[size_t(index)];
            items.append(CutOrderItem { &child, QPolygonF(), measures.of(child).largestBox });
        }
        return orderForCutting(items, segmentLength);
    };
    const auto positions = [](std::vector<Node> &children, const QVector<void *> &keys) {
        QVector<int> order;
        order.reserve(keys.size());
        for (void *key : keys)
            order.append(int(static_cast<Node *>(key) - children.data()));
        return order;
    };

    std::vector<Node> &top = root.children();
    QVector<int> definitions;
    QVector<int> shapes;
    for (int i = 0; i < int(top.size()); ++i)
        (top[size_t(i)].shape() ? shapes : definitions).append(i);
    const QVector<int> pieces = positions(top, cutOrder(top, shapes));
    // Cancelled work orders only part: it is never cut.
    if (Cancellation::requested())
        return false;
    reorder(top, definitions + pieces);

    for (Node &piece : top) {
        if (!holdsPieces(piece))
            continue;
        // What is no shape first, then the smaller shapes in cut order, the
        // largest last.
        std::vector<Node> &children = piece.children();
        QVector<int> order;
        QVector<QPair<double, int>> byArea;
        for (int i = 0; i < int(children.size()); ++i) {
            const Node &child = children[size_t(i)];
            if (!child.shape()) {
                order.append(i);
                continue;
            }
            const CSVGRect &box = measures.of(child).bounds;
            const double area = box.width * box.height;
            byArea.append({ std::isnan(area) ? -1.0 : area, i });
        }
        if (!byArea.isEmpty()) {
            std::stable_sort(byArea.begin(), byArea.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            QVector<int> inner;
            for (int i = 0; i + 1 < byArea.size(); ++i)
                inner.append(byArea.at(i).second);
            order += positions(children, cutOrder(children, inner));
            order.append(byArea.constLast().second);
        }
        if (Cancellation::requested())
            return false;
        reorder(children, order);
    }
    return true;
}

void PlotCut::walk(const Node &node, std::vector<const Node *> &leaves, bool top) const
{
    // Groups are opened, so that the pieces of a layer are cut one by one;
    // any other shape is cut whole, its drawn children in its outline.
    if (!top && node.tagId() != CSVGElementTag::G) {
        leaves.push_back(&node);
        return;
    }
    for (const Node &child : node.children()) {
        if (child.shape() && child.shape()->isDrawn())
            walk(child, leaves, false);
    }
}

CSVGRect PlotCut::contentBox() const
{
    BoxUnion joined;
    for (const Node &top : m_root->children()) {
        if (!top.shape() || !top.shape()->isDrawn())
            continue;
        const Measure &measure = m_measures->of(top);
        if (measure.hasBox)
            joined.add(measure.box);
    }
    return joined.isEmpty() ? CSVGRect() : CSVGRect::fromQRectF(joined.box());
}

bool PlotCut::forEachPieceShape(const std::function<bool(int, QList<QPolygonF>)> &take) const
{
    int piece = 0;
    for (const Node &top : m_root->children()) {
        if (Cancellation::requested())
            return false;
        if (!top.shape())
            continue;
        const auto takeShape = [&take, piece](QList<QPolygonF> polygons) {
            return take(piece, std::move(polygons));
        };
        if (!m_measures->visit(top, false, takeShape))
            return false;
        ++piece;
    }
    return !Cancellation::requested();
}

CSVGElementSnapshot PlotCut::endMark(const QPainterPath &line, qint64 &nextId) const
{
    const QString d = CSVGPathData::fromPainterPath(line).pathData();
    Node mark = addedNode(m_nodes->mark, nextId);
    mark.setAttribute(QStringLiteral("d"), d);
    // As a path reads its data: the line's ends in hundredths.
    CSVGPathData read;
    read.parsePathData(d);
    mark.setShape(std::make_shared<const CSVGFrozenShape>(
        CSVGFrozenShape::ofPlacedPath(read.buildPainterPath())));
    return mark;
}

std::unique_ptr<PlotCut::Run> PlotCut::run(const Frames &frames) const
{
    std::unique_ptr<Run> run(new Run(*this));
    qint64 nextId = m_nextId;
    // What the run adds is measured apart: it goes with the run.
    run->m_addedMeasures = std::make_unique<Measures>();
    const auto measuresOf = [&run](const Node &node) -> Measures & { return run->measuresOf(node); };
    // The top-level shapes, as the plot drawing holds them once it is prepared.
    std::vector<const Node *> members;
    for (const Node &top : m_root->children()) {
        if (top.shape())
            members.push_back(&top);
    }
    if (m_clipping && frames.endMarks) {
        for (const QPainterPath &line :
             PlotPreparation::endMarkLines(m_rightEdge, m_canvas.height()))
            run->m_added.push_back(endMark(line, nextId));
        for (const Node &mark : run->m_added)
            members.push_back(&mark);
    }
    // The shapes the job cuts, one after another.
    std::vector<const Node *> leaves = m_leaves;
    for (const Node &mark : run->m_added)
        leaves.push_back(&mark);
    // Cut whole: the shapes' polygons are made as they are asked for (part()).
    const auto whole = [&]() -> std::unique_ptr<Run> {
        run->m_leaves = std::move(leaves);
        return Cancellation::requested() ? nullptr : std::move(run);
    };
    // The drawing's content: its top-level shapes one by one.
    const auto membersContent = [&] {
        QRectF content;
        for (const Node *member : members)
            uniteContent(content, measuresOf(*member).of(*member).bounds.toQRectF());
        return content;
    };

    if (!m_clipping || frames.stripLength <= 0) {
        run->m_content = membersContent();
        return whole();
    }

    // Frames: every top-level shape in one group, cut into strips when the
    // design reaches beyond the first frame.
    QRectF content;
    if (members.size() >= 2) {
        run->m_group = std::make_unique<Node>(addedNode(m_nodes->group, nextId));
        // The group's box: the union of its drawn members' boxes.
        BoxUnion joined;
        for (const Node *member : members) {
            if (!member->shape()->isDrawn())
                continue;
            const Measure &measure = measuresOf(*member).of(*member);
            if (measure.hasBox)
                joined.add(measure.box);
        }
        content = joined.box();
    } else if (!members.empty()) {
        content = measuresOf(*members.front()).of(*members.front()).bounds.toQRectF();
    }
    if (!(content.right() > frames.stripLength)) {
        // Written whole: the group is the drawing's one top-level shape.
        run->m_content = run->m_group ? content : membersContent();
        return whole();
    }
    if (!PlotPreparation::stripCountAllowed(content.right(), frames.stripLength))
        return nullptr;

    QList<QPolygonF> outline;
    for (const Node *leaf : leaves)
        outline += measuresOf(*leaf).polygons(*leaf, true);
    const QRectF strip = PlotPreparation::stripRect(frames.stripLength, content);
    const QList<QList<QPolygonF>> combined = PlotPreparation::clipToStrips(
        std::move(outline), strip, frames.overlap,
        run->m_group ? run->m_group->attribute(QStringLiteral("id"))
                     : members.front()->attribute(QStringLiteral("id")));
    run->m_group.reset();
    run->m_added.clear();
    run->m_strips = true;

    // In double: the strip numbers may be anything an int holds.
    const double lo = strip.width() * double(frames.firstStrip);
    const double hi = strip.width() * (double(frames.lastStrip) + 1.0);
    // Each piece a polyline, cut as what the points of its text hold.
    for (const QList<QPolygonF> &entry : combined) {
        for (const QPolygonF &piece : entry) {
            if (Cancellation::requested())
                return nullptr;
            const QRectF box = piece.boundingRect();
            if (!(box.right() > lo && box.left() < hi))
                continue;
            run->m_stripPieces.push_back({ piece, nextId++ });
            const QPolygonF cut = asWritten(piece);
            uniteContent(run->m_content, cut.boundingRect());
            PlotPreparation::appendCutPolygons({ cut }, run->m_polygons);
        }
    }
    return run;
}

std::vector<PlotCut::Strip> PlotCut::strips(double frameLength, bool endMarks) const
{
    std::vector<Strip> strips;
    // The drawing as the cut of a Plot without frames leaves it, its end
    // marks after every shape, all of them in one group.
    qint64 nextId = m_nextId;
    std::vector<Node> marks;
    if (endMarks) {
        for (const QPainterPath &line :
             PlotPreparation::endMarkLines(m_rightEdge, m_canvas.height()))
            marks.push_back(endMark(line, nextId));
    }
    Measures measuresOfMarks;
    std::vector<std::pair<const Node *, Measures *>> members;
    for (const Node &top : m_root->children()) {
        if (top.shape())
            members.emplace_back(&top, m_measures.get());
    }
    for (const Node &mark : marks)
        members.emplace_back(&mark, &measuresOfMarks);
    QRectF content;
    if (members.size() >= 2) {
        BoxUnion joined;
        for (const auto &member : members) {
            if (!member.first->shape()->isDrawn())
                continue;
            const Measure &measure = member.second->of(*member.first);
            if (measure.hasBox)
                joined.add(measure.box);
        }
        content = joined.box();
    } else if (!members.empty()) {
        content = members.front().second->of(*members.front().first).bounds.toQRectF();
    }
    if (!(content.right() > frameLength)
        || !PlotPreparation::stripCountAllowed(content.right(), frameLength))
        return strips;

    QList<QPolygonF> outline;
    for (const Node *leaf : m_leaves)
        outline += m_measures->polygons(*leaf, true);
    for (const Node &mark : marks)
        outline += measuresOfMarks.polygons(mark, true);
    const QRectF strip = PlotPreparation::stripRect(frameLength, content);
    const QList<QList<QPolygonF>> entries = PlotPreparation::clipToStrips(
        std::move(outline), strip, 0.0,
        members.size() >= 2 ? QStringLiteral("g")
                            : members.front().first->attribute(QStringLiteral("id")));
    strips.resize(size_t(entries.size()));
    for (int n = 0; n < entries.size(); ++n) {
        if (Cancellation::requested())
            return {};
        // Each strip from its own start, its pieces cut as what the points
        // of their text hold.
        const double shift = -double(n) * frameLength;
        Strip &made = strips[size_t(n)];
        for (const QPolygonF &piece : entries.at(n)) {
            const QPolygonF cut = asWritten(piece.translated(shift, 0.0));
            uniteContent(made.content, cut.boundingRect());
            PlotPreparation::appendCutPolygons({ cut }, made.polygons);
        }
    }
    return strips;
}

PlotCut::Run::Run(const PlotCut &cut)
    : m_cut(cut)
{
}

PlotCut::Run::~Run() = default;

int PlotCut::Run::parts() const
{
    return m_strips ? 1 : int(m_leaves.size());
}

QVector<QPolygonF> PlotCut::Run::part(int k) const
{
    if (m_strips)
        return m_polygons;
    const Node &leaf = *m_leaves.at(size_t(k));
    QVector<QPolygonF> polygons;
    PlotPreparation::appendCutPolygons(measuresOf(leaf).polygons(leaf, true), polygons);
    return polygons;
}

PlotCut::Measures &PlotCut::Run::measuresOf(const Node &node) const
{
    const Node *first = m_added.data();
    const bool isAdded = &node >= first && &node < first + m_added.size();
    return isAdded ? *m_addedMeasures : *m_cut.m_measures;
}

QVector<QPolygonF> PlotCut::Run::polygons() const
{
    if (m_strips)
        return m_polygons;
    QVector<QPolygonF> all;
    for (int k = 0; k < parts(); ++k)
        all += part(k);
    return all;
}

QVector<QPolygonF> PlotCut::Run::takePolygons()
{
    return m_strips ? std::move(m_polygons) : polygons();
}

bool PlotCut::Run::writePlotText(QIODevice &out) const
{
    PartWriter writer(out);
    QByteArray &text = writer.buffer();
    text += kXmlDeclaration;
    const Node &root = *m_cut.m_root;
    std::vector<const Node *> children;
    for (const Node &child : root.children()) {
        // The strips take the place of the pieces.
        if (!m_strips || !child.shape())
            children.push_back(&child);
    }
    if (children.empty() && m_added.empty() && m_stripPieces.empty() && !m_group) {
        root.writeXmlUtf8(text, 0);
        return writer.flush(true);
    }
    const bool followsText = root.writeOpeningUtf8(text, 0);
    bool first = true;
    const auto writeChild = [&](const Node &child, int indent) {
        const bool written = writer.write(child, first && followsText ? 0 : indent);
        first = false;
        return written;
    };
    if (m_group) {
        // The definitions, then the group of every top-level shape.
        for (const Node *child : children) {
            if (!child->shape() && !writeChild(*child, 1))
                return false;
        }
        m_group->writeOpeningUtf8(text, first && followsText ? 0 : 1);
        first = false;
        for (const Node *child : children) {
            if (child->shape() && !writeChild(*child, 2))
                return false;
        }
        for (const Node &mark : m_added) {
            if (!writeChild(mark, 2))
                return false;
        }
        m_group->writeClosingUtf8(text, 1, true);
    } else {
        for (const Node *child : children) {
            if (!writeChild(*child, 1))
                return false;
        }
        for (const Node &added : m_added) {
            if (!writeChild(added, 1))
                return false;
        }
        // Each strip's piece a polyline through its points, made as it is
        // written: their text is never held all at once.
        const Node &polyline = m_cut.m_nodes->polyline;
        for (const StripPiece &piece : m_stripPieces) {
            Node node = polyline;
            node.setAttribute(QStringLiteral("points"),
                              CSVGElementPolyline::pointsText(piece.points));
            node.setAttribute(QStringLiteral("id"),
                              polyline.tagName() + QLatin1Char('_') + QString::number(piece.id));
            if (!writeChild(node, 1))
                return false;
        }
    }
    root.writeClosingUtf8(text, 0, true);
    return writer.flush(true);
}

bool PlotCut::paint(QPainter &painter, const CSVGMatrix &placing, bool endMarks) const
{
    // As one group of all of them paints its children: the largest box
    // first (ties in cut order).
    std::vector<const Node *> shapes;
    for (const Node &top : m_root->children()) {
        if (top.shape())
            shapes.push_back(&top);
    }
    std::vector<Node> marks;
    // The marks are measured apart: they go with the picture.
    Measures measuresOfMarks;
    if (endMarks) {
        qint64 nextId = m_nextId;
        for (const QPainterPath &line :
             PlotPreparation::endMarkLines(m_rightEdge, m_canvas.height()))
            marks.push_back(endMark(line, nextId));
        for (const Node &mark : marks)
            shapes.push_back(&mark);
    }
    painter.resetTransform();
    return paintInOrder(painter, placing, shapes, [&](const Node &node) -> Measures & {
        const bool isMark
            = !marks.empty() && &node >= marks.data() && &node < marks.data() + marks.size();
        return isMark ? measuresOfMarks : *m_measures;
    });
}

bool PlotCut::paintInOrder(QPainter &painter, const CSVGMatrix &placing,
                           std::vector<const Node *> shapes,
                           const std::function<Measures &(const Node &)> &measuresOf) const
{
    std::vector<std::pair<double, const Node *>> ordered;
    ordered.reserve(shapes.size());
    for (const Node *shape : shapes) {
        const CSVGRect &box = measuresOf(*shape).of(*shape).bounds;
        ordered.emplace_back(box.width * box.height, shape);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &l, const auto &r) { return l.first > r.first; });
    for (const auto &entry : ordered) {
        if (Cancellation::requested())
            return false;
        const Node &node = *entry.second;
        const CSVGFrozenShape &shape = *node.shape();
        if (shape.isHidden() || !shape.isDrawn())
            continue;
        if (!shape.isPaintContainer()) {
            CSVGElementShape::paintFrozen(painter, shape, placing);
            continue;
        }
        std::vector<const Node *> children;
        for (const Node &child : node.children()) {
            if (child.shape() && child.shape()->isDrawn())
                children.push_back(&child);
        }
        if (!paintInOrder(painter, placing, std::move(children), measuresOf))
            return false;
    }
    return true;
}
