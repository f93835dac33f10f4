// The overlap check: which pieces overlap another piece, cross the edge of
// the material or are a closed line of zero area. The canvas draws them as
// overlapping and the road to the cutter refuses to go on while one lies on
// the material.

#include "document/svgoverlapcheck.h"

#include "document/overlapoutline.h"
#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "geometry/pathpolygons.h"
#include "geometry/plane.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "platform/userprompt.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcOverlap, "zorbix.document.overlap")

namespace {

// The id of "has_holes", registered once: read for every piece checked. It
// is no presentation attribute, so the stored value is the one that counts.
int hasHolesId()
{
    static const int id = CSVGConfig::attributeId(QStringLiteral("has_holes"));
    return id;
}

bool fuzzyEqual(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// A move and two lines that end where they began: a closed line of zero
// area, which would be cut twice.
bool isDegenerate(const QPointF &first, const QPointF &last)
{
    return fuzzyEqual(first.x(), last.x()) && fuzzyEqual(first.y(), last.y());
}

bool isDegenerate(const QPainterPath &path)
{
    return path.elementCount() == 3 && isDegenerate(path.elementAt(0), path.elementAt(2));
}

// The same test of the path a polygon makes (a move to its first point and
// a line to each other one), without making that path.
bool isDegenerate(const QPolygonF &polygon)
{
    return polygon.size() == 3 && isDegenerate(polygon.at(0), polygon.at(2));
}

struct Piece
{
    QString id;
    CSVGElement *element = nullptr;
    QRectF bounds;
    bool holes = false;
    // Filed on its own and compared with nothing.
    bool flaggedAlone = false;
    // Every subpath of the outline, as the path fills them.
    OverlapOutline outline;
    // The largest polygon of the outline, holes ignored.
    OverlapOutline polygon;
};

// flattening is the tolerance curves are flattened to, read once per check.
Piece gatherPiece(CSVGDocument &document, CSVGElement *element, bool optimized, double flattening)
{
    Piece piece;
    piece.id = element->id();
    piece.element = element;
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    const QPainterPath outline = shape ? shape->outlinePath() : QPainterPath();
    piece.bounds = outline.boundingRect();
    piece.holes = element->storedAttribute(hasHolesId()) == QLatin1String("true");

    const QList<QPolygonF> rings
        = outline.isEmpty() ? QList<QPolygonF>() : flattenPath(outline, QTransform(), flattening);
    // The largest ring by box area, the first one on a tie.
    const QPolygonF *largest = largestPolygon(rings);
    QPolygonF polygon = largest ? *largest : QPolygonF();

    // The optimized variant tests the outline itself; the plain one the path
    // of its largest polygon.
    piece.flaggedAlone = (optimized ? isDegenerate(outline) : isDegenerate(polygon))
        || document.crossesCanvasEdge(outline);
    piece.outline = OverlapOutline(rings, outline.fillRule());
    piece.polygon = OverlapOutline(QList<QPolygonF> { polygon }, Qt::OddEvenFill);
    return piece;
}

bool piecesIntersect(const Piece &a, const Piece &b, bool optimized)
{
    // A piece may lie in a marked hole: only the full outlines decide.
    if (a.holes || b.holes)
        return a.outline.intersects(b.outline);
    if (optimized)
        return a.outline.intersects(b.outline) || a.polygon.intersects(b.polygon);
    return a.polygon.intersects(b.polygon);
}

constexpr double CellSize = CSVGTile::Size;

// The cells a box covers; false for a box too far out or covering too many
// cells, which is then tried against all.
bool cellRange(const QRectF &box, int &x0, int &x1, int &y0, int &y1)
{
    const double limit = 1e9;
    const double left = std::floor(box.left() / CellSize);
    const double right = std::floor(box.right() / CellSize);
    const double top = std::floor(box.top() / CellSize);
    const double bottom = std::floor(box.bottom() / CellSize);
    if (!(std::abs(left) < limit && std::abs(right) < limit && std::abs(top) < limit
          && std::abs(bottom) < limit))
        return false;
    if ((right - left + 1) * (bottom - top + 1) > CSVGDocument::MaxCellsPerElement)
        return false;
    x0 = static_cast<int>(left);
    x1 = static_cast<int>(right);
    y0 = static_cast<int>(top);
    y1 = static_cast<int>(bottom);
    return true;
}

// The pieces whose boxes may meet, found through square cells so that the
// pairs tried grow with the number of neighbours, not with the square of the
// number of pieces. A piece covering too many cells is tried against all.
class PieceGrid
{
public:
    // Indexes the pieces the vector holds now; pieces appended later are
    // not in the grid.
    explicit PieceGrid(const std::vector<Piece> &pieces)
        : m_pieces(pieces)
        , m_count(pieces.size())
        , m_seen(pieces.size(), std::numeric_limits<std::size_t>::max())
    {
        for (std::size_t i = 0; i < m_count; ++i) {
            if (!isCompared(i))
                continue;
            const Piece &piece = pieces[i];
            int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            if (!cellRange(piece.bounds, x0, x1, y0, y1)) {
                m_wide.push_back(i);
                continue;
            }
            for (int x = x0; x <= x1; ++x) {
                for (int y = y0; y <= y1; ++y)
                    m_cells[CSVGTile::keyFor(x, y)].push_back(i);
            }
        }
    }

    // Calls visit(j) once for every piece j other than i whose cells meet
    // those of piece i.
    template<class Visit> void forNeighbours(std::size_t i, Visit visit)
    {
        if (!isCompared(i))
            return;
        const Piece &piece = m_pieces[i];
        m_seen[i] = i;
        const auto offer = [&](std::size_t j) {
            if (m_seen[j] == i)
                return;
            m_seen[j] = i;
            visit(j);
        };
        for (std::size_t j : m_wide)
            offer(j);
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!cellRange(piece.bounds, x0, x1, y0, y1)) {
            for (std::size_t j = 0; j < m_count; ++j) {
                if (isCompared(j))
                    offer(j);
            }
            return;
        }
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const auto found = m_cells.constFind(CSVGTile::keyFor(x, y));
                if (found == m_cells.constEnd())
                    continue;
                for (std::size_t j : *found)
                    offer(j);
            }
        }
    }

    // Whether the box meets the box of a piece in the grid.
    bool meetsAny(const QRectF &box) const
    {
        const auto meets = [&](std::size_t j) { return boxesMeet(box, m_pieces[j].bounds); };
        if (std::any_of(m_wide.cbegin(), m_wide.cend(), meets))
            return true;
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!cellRange(box, x0, x1, y0, y1)) {
            for (std::size_t j = 0; j < m_count; ++j) {
                if (isCompared(j) && meets(j))
                    return true;
            }
            return false;
        }
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const auto found = m_cells.constFind(CSVGTile::keyFor(x, y));
                if (found != m_cells.constEnd()
                    && std::any_of(found->cbegin(), found->cend(), meets))
                    return true;
            }
        }
        return false;
    }

    // Whether no piece in the grid is compared with others.
    bool isEmpty() const { return m_cells.isEmpty() && m_wide.empty(); }

private:
    // Pieces flagged on their own or without an outline meet nothing.
    bool isCompared(std::size_t i) const
    {
        return !m_pieces[i].flaggedAlone && !m_pieces[i].outline.isEmpty();
    }

    const std::vector<Piece> &m_pieces;
    const std::size_t m_count;
    QHash<qint64, std::vector<std::size_t>> m_cells;
    std::vector<std::size_t> m_wide;
    // The piece whose neighbours last offered each piece.
    std::vector<std::size_t> m_seen;
};

} // namespace

struct CSVGOverlapCheck::KnownPieces
{
    KnownPieces(double flattening, bool optimized)
        : flattening(flattening)
        , optimized(optimized)
    {
    }
    // What the pieces were gathered with: another tolerance or variant
    // makes other outlines.
    const double flattening;
    const bool optimized;
    std::vector<Piece> pieces;
    QHash<const CSVGElement *, std::size_t> index;

    // Keeps the pieces not known yet.
    void add(std::vector<Piece> &&gathered)
    {
        for (Piece &piece : gathered) {
            if (index.contains(piece.element))
                continue;
            index.insert(piece.element, pieces.size());
            pieces.push_back(std::move(piece));
        }
    }
    const Piece *find(const CSVGElement *element) const
    {
        const auto found = index.constFind(element);
        return found == index.constEnd() ? nullptr : &pieces[*found];
    }
};

CSVGOverlapCheck::CSVGOverlapCheck(CSVGDocument &document)
    : m_document(document)
{
}

CSVGOverlapCheck::~CSVGOverlapCheck() = default;

void CSVGOverlapCheck::noteChangedPiece()
{
    m_revision = 0;
    m_known.reset();
}

void CSVGOverlapCheck::checkQueued(bool optimized)
{
    if (!m_document.getRootElement())
        return;
    CSVGDocument *document = &m_document;
    QMetaObject::invokeMethod(
        document,
        [document, optimized]() {
            // The drawing may have been cleared since the request.
            if (document->getRootElement())
                document->overlapCheck().checkNow(optimized);
        },
        Qt::QueuedConnection);
}

namespace {

// Flags every piece that overlaps another: found holds the pieces known to
// overlap already, and with pasted given, only pairs holding a pasted piece
// are tried. The ids of the pieces newly found go into findings.
void sweepPieces(const std::vector<Piece> &pieces, bool optimized, std::vector<char> &found,
                 const std::vector<char> *pasted, QSet<QString> &findings)
{
    // The optimized variant visits the pieces from left to right.
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (optimized) {
        std::sort(order.begin(), order.end(), [&pieces](std::size_t a, std::size_t b) {
            return pieces[a].bounds.left() < pieces[b].bounds.left();
        });
    }
    // What counts is which pieces overlap some other piece, not every pair:
    // a piece already found overlapping is not swept itself (a piece not
    // found yet still tries it on its own turn), and a piece swept while not
    // found has tried each of its pairs, so its neighbours skip it. A stack
    // of pieces on one spot then costs one sweep, not one per pair.
    std::vector<char> swept(pieces.size(), 0);
    PieceGrid grid(pieces);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t a = order[k];
        const Piece &pieceA = pieces[a];
        if (pieceA.flaggedAlone) {
            findings.insert(pieceA.id);
            continue;
        }
        if (found[a])
            continue;
        grid.forNeighbours(a, [&](std::size_t b) {
            if (swept[b])
                return;
            if (pasted && !(*pasted)[a] && !(*pasted)[b])
                return;
            // Two pieces known to overlap have nothing more to tell.
            if (found[a] && found[b])
                return;
            const Piece &pieceB = pieces[b];
            if (!boxesMeet(pieceA.bounds, pieceB.bounds))
                return;
            if (piecesIntersect(pieceA, pieceB, optimized)) {
                // A piece known to overlap is among the findings already.
                for (const std::size_t i : { a, b }) {
                    if (!found[i]) {
                        found[i] = 1;
                        findings.insert(pieces[i].id);
                    }
                }
            }
        });
        swept[a] = 1;
    }
}

} // namespace

void CSVGOverlapCheck::checkNow(bool optimized)
{
    CSVGElement *root = m_document.getRootElement();
    if (!root)
        return;
    // Decided before the holes are marked: marking gives the pasted groups
    // what every other group got at the last check.
    const bool current = isCurrent() && optimized == m_optimized;
    if (current && m_pasted.isEmpty()) {
        // Nothing changed since the last complete check (a second request
        // queued behind the first one, say): its findings stand. That check
        // announced them; a canvas that caught up since has nothing to
        // measure or draw again, and only content changed since calls for it.
        if (m_document.isContentChanged())
            m_document.emitChanged();
        return;
    }
    const bool pastedOnly = current;
    m_document.markAllHoles();

    std::vector<Piece> pieces;
    const double flattening = CSVGUtils::flatteningThreshold();
    if (!pastedOnly) {
        // The outlines known are those of the design as it was.
        m_known.reset();
        for (CSVGElement *child : root->childElements()) {
            if (child->isShape() && !child->hasTearLine())
                pieces.push_back(gatherPiece(m_document, child, optimized, flattening));
        }
        m_flaggedIds.clear();
        if (pieces.empty()) {
            m_pasted.clear();
            m_revision = m_document.geometryRevision();
            m_canvas = m_document.canvasBox().toQRectF();
            m_optimized = optimized;
            m_document.emitChanged();
            return;
        }
    }

    qCDebug(lcOverlap).noquote().nospace()
        << (optimized ? QStringLiteral("begin CheckIntersection (optimized)")
                      : QStringLiteral("begin CheckIntersection "))
        << (pastedOnly ? QStringLiteral(" of the pasted pieces") : QString());
    QElapsedTimer timer;
    timer.start();

    if (pastedOnly) {
        checkPastedPieces(optimized);
    } else {
        std::vector<char> found(pieces.size(), 0);
        sweepPieces(pieces, optimized, found, nullptr, m_flaggedIds);
        m_known = std::make_unique<KnownPieces>(flattening, optimized);
        m_known->add(std::move(pieces));
    }

    m_pasted.clear();
    m_revision = m_document.geometryRevision();
    m_canvas = m_document.canvasBox().toQRectF();
    m_optimized = optimized;
    qCDebug(lcOverlap).noquote().nospace()
        << "CheckIntersection time used: " << QString::number(timer.elapsed());
    m_document.emitChanged();
}

void CSVGOverlapCheck::checkPastedPieces(bool optimized)
{
    const double flattening = CSVGUtils::flatteningThreshold();
    if (m_known && (m_known->flattening != flattening || m_known->optimized != optimized))
        m_known.reset();
    std::vector<Piece> pieces;
    std::vector<char> pasted;
    const QList<CSVGElement *> children = m_document.getRootElement()->childElements();
    // Whether each child was pasted, looked up once.
    std::vector<char> childPasted(static_cast<std::size_t>(children.size()), 0);
    for (int i = 0; i < children.size(); ++i) {
        CSVGElement *child = children.at(i);
        if (!m_pasted.contains(child))
            continue;
        childPasted[static_cast<std::size_t>(i)] = 1;
        if (child->isShape() && !child->hasTearLine()) {
            pieces.push_back(gatherPiece(m_document, child, optimized, flattening));
            pasted.push_back(1);
        }
    }

    // The pasted pieces' boxes in cells, so that each other piece finds the
    // pasted ones near it without trying them all. The other pieces found
    // are appended after the grid is made and stay out of it.
    const PieceGrid pastedGrid(pieces);
    const std::size_t pastedCount = pieces.size();

    // The other pieces whose boxes meet a pasted one's; the kept box of a
    // piece may differ from its outline's in the last digits, hence the margin.
    constexpr double Margin = 1e-3;
    if (!pastedGrid.isEmpty()) {
        for (int i = 0; i < children.size(); ++i) {
            CSVGElement *child = children.at(i);
            if (childPasted[static_cast<std::size_t>(i)] || !child->isShape())
                continue;
            // A piece that was there is as the last check gathered it: the
            // findings being current says no piece but the pasted ones
            // changed since. Its outline's own box stands for the kept one.
            const Piece *known = m_known ? m_known->find(child) : nullptr;
            QRectF box;
            if (known) {
                box = known->bounds;
            } else {
                CSVGElementShape *shape = CSVGElementShape::fromElement(child);
                if (!shape || !shape->outlineBox(box))
                    continue;
            }
            if (!pastedGrid.meetsAny(box.adjusted(-Margin, -Margin, Margin, Margin))
                || child->hasTearLine())
                continue;
            if (known) {
                pieces.push_back(*known);
                // Read again as a fresh gathering would.
                pieces.back().id = child->id();
                pieces.back().holes = child->storedAttribute(hasHolesId()) == QLatin1String("true");
            } else {
                pieces.push_back(gatherPiece(m_document, child, optimized, flattening));
            }
            pasted.push_back(0);
        }
    }

    std::vector<char> found(pieces.size(), 0);
    for (std::size_t i = pastedCount; i < pieces.size(); ++i)
        found[i] = m_flaggedIds.contains(pieces[i].id);
    sweepPieces(pieces, optimized, found, &pasted, m_flaggedIds);

    // The pasted pieces are known from now on, for the next paste.
    if (!m_known)
        m_known = std::make_unique<KnownPieces>(flattening, optimized);
    m_known->add(std::move(pieces));
}

bool CSVGOverlapCheck::isCurrent() const
{
    return m_revision == m_document.geometryRevision()
        && m_canvas == m_document.canvasBox().toQRectF();
}

void CSVGOverlapCheck::notePastedPieces(const QList<CSVGElement *> &pieces)
{
    for (const CSVGElement *piece : pieces)
        m_pasted.insert(piece);
    m_revision = m_document.geometryRevision();
}

bool CSVGOverlapCheck::isFlagged(const CSVGElement *element) const
{
    // Asked for every piece drawn: with no findings, as after most checks,
    // the element's id is not even looked up.
    if (!m_document.getRootElement() || !element || m_flaggedIds.isEmpty())
        return false;
    return m_flaggedIds.contains(element->id());
}

void CSVGOverlapCheck::clear()
{
    m_flaggedIds.clear();
    m_revision = 0;
    m_pasted.clear();
    m_known.reset();
}

CSVGOverlapCheck::PasteNote::PasteNote(CSVGOverlapCheck &check)
    : m_check(check)
    , m_current(check.isCurrent())
{
}

CSVGOverlapCheck::PasteNote::~PasteNote()
{
    if (m_current && m_check.m_revision != 0)
        m_check.notePastedPieces(m_check.m_document.getSelection());
}

CSVGOverlapCheck::CutRefusal CSVGOverlapCheck::cutRefusal() const
{
    CutRefusal refusal;
    refusal.m_flagged = m_flaggedIds;
    refusal.m_canvas = m_document.canvasBox();
    return refusal;
}

bool CSVGOverlapCheck::CutRefusal::refuses(const QString &id, const QRectF *outlineBox,
                                           const std::function<CSVGRect()> &bounds) const
{
    // The findings are looked up first: asking a layer whether it lies on
    // the canvas measures all of it.
    const bool flagged = !m_flagged.isEmpty() && m_flagged.contains(id);
    return (flagged && m_canvas.encloses(bounds()))
        || (outlineBox && crossesEdge(*outlineBox, m_canvas.toQRectF()));
}

void CSVGOverlapCheck::CutRefusal::warn()
{
    UserPrompt::current().warning(CSVGDocument::tr("Warning"),
                                  CSVGDocument::tr("Some pieces has intersected!"));
}

bool CSVGOverlapCheck::crossesEdge(const QRectF &box, const QRectF &canvas)
{
    const QRectF inside = box & canvas;
    // QRectF compares fuzzily.
    return !inside.isEmpty() && inside != box;
}

bool CSVGDocument::confirmNoIntersection()
{
    CSVGElement *root = getRootElement();
    if (!root)
        return false;
    const CSVGOverlapCheck::CutRefusal refusal = m_overlapCheck->cutRefusal();
    for (CSVGElement *child : root->childElements()) {
        if (!child->isShape())
            continue;
        // Only the outline's box counts here, and a layer's box comes from
        // its pieces' boxes without joining their outlines.
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        QRectF box;
        const bool hasOutline = shape && shape->outlineBox(box);
        const auto bounds = [&] { return shape ? shape->bounds() : canvasBox(); };
        if (refusal.refuses(child->id(), hasOutline ? &box : nullptr, bounds)) {
            CSVGOverlapCheck::CutRefusal::warn();
            return false;
        }
    }
    return true;
}
