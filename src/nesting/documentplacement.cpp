#include "nesting/documentplacement.h"

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "geometry/clippergrid.h"
#include "geometry/outlineregion.h"
#include "geometry/pathpolygons.h"
#include "model/svgelementshape.h"

#include <QSet>
#include <QSettings>

#include <cmath>

using namespace Orvix::Placement;

namespace {

// The least flattening tolerance used, whatever the setting says: 0 would flatten a curve to
// its chord between end points.
constexpr double kLeastTolerance = 0.001;

// Whether element is an ancestor of one of the elements.
bool holdsAnyOf(const CSVGElement *element, const QSet<CSVGElement *> &elements)
{
    for (CSVGElement *e : elements)
        for (const CSVGElement *up = e->parent(); up; up = up->parent())
            if (up == element)
                return true;
    return false;
}

bool hasCurves(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return true;
    return false;
}

// The outline grown by delta millimetres on every side, round corners; the first polygon of
// the result, empty when there is none or the outline does not fit the grid.
QPolygonF grown(const QPolygonF &outline, double delta)
{
    // The round corners are drawn with chords at most 0.5 µm inside the true arc: finer ones
    // cost the engine points and time, and no knife keeps to a micrometre.
    constexpr double kArcTolerance = 0.0005 * ClipperGrid::Scale;
    ClipperLib::Paths solution;
    if (!ClipperGrid::offset(outline, delta, 2.0, kArcTolerance, ClipperLib::jtRound,
                             ClipperLib::etClosedPolygon, solution)
        || solution.empty())
        return QPolygonF();
    QPolygonF out = ClipperGrid::toClosedPolygon(solution.front());
    if (!out.isEmpty())
        out.removeLast(); // the engine closes the outline by its last edge
    return out;
}

} // namespace

double placementTolerance()
{
    return std::max(kLeastTolerance, CSVGUtils::flatteningThreshold());
}

QVector<QPolygonF> pieceOutlines(const QPainterPath &path, double tolerance)
{
    // Each subpath filled whatever its direction or the fill rule: a hole is film the piece
    // takes as well, and an island in it lies inside the outline around both.
    ClipperLib::Paths subpaths;
    for (const QPolygonF &polygon : flattenPath(path, QTransform(), tolerance)) {
        ClipperLib::Path grid = ClipperGrid::toPath(polygon);
        if (grid.size() < 3)
            continue;
        if (!ClipperLib::Orientation(grid))
            ClipperLib::ReversePath(grid);
        subpaths.push_back(std::move(grid));
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subpaths, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    QVector<QPolygonF> outlines;
    for (const ClipperLib::Path &ring : united) {
        if (ring.size() < 3 || !ClipperLib::Orientation(ring))
            continue; // a hole of the union
        QPolygonF outline = ClipperGrid::toClosedPolygon(ring);
        outline.removeLast(); // closed by its last edge
        outlines.append(outline);
    }
    return outlines;
}

DocumentPlacement::DocumentPlacement() = default;

bool DocumentPlacement::preparePlacement(CSVGDocument *document)
{
    if (!takePieces(document))
        return false;
    buildPieces();
    return true;
}

bool DocumentPlacement::takePieces(CSVGDocument *document)
{
    m_document = document;
    QSettings settings;
    settings.beginGroup(PlacementSettings::group);
    const double time
        = settings.value(PlacementSettings::time, PlacementSettings::defaultTime).toDouble();
    m_spacing = settings.value(PlacementSettings::spacing, 0.0).toDouble();
    m_rotation = settings.value(PlacementSettings::rotation, 0).toDouble();
    const double width = settings.value(PlacementSettings::width, 0.0).toDouble();
    settings.endGroup();
    m_tolerance = placementTolerance();

    if (!setPlacementConfiguration(Automatic, width, time, 0, 0, 0))
        return false;
    if (!document)
        return true;

    const QList<CSVGElement *> selection = document->getSelection();
    QList<CSVGElement *> pieces;
    QList<int> indices;
    CSVGElement *root = document->getRootElement();
    if (selection.size() >= 2) {
        int index = 0;
        for (CSVGElement *element : selection) {
            if (!element->isShape())
                continue;
            pieces.append(element);
            indices.append(index++);
        }
    } else if (root) {
        const QList<CSVGElement *> &children = root->childElements();
        for (int i = 0; i < children.size(); ++i) {
            if (!children.at(i)->isShape())
                continue;
            pieces.append(children.at(i));
            indices.append(i);
        }
    }

    // Only outlines are taken here, on the window's thread; what is made of them is made by
    // buildPieces, on any thread.
    for (int i = 0; i < pieces.size(); ++i) {
        CSVGElement *element = pieces.at(i);
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        if (!shape)
            continue;
        m_taken.push_back({ element, indices.at(i), shape->outlinePath() });
        m_savedTransforms[element] = element->getAttribute(CSVGElement::transformName());
    }

    // A selection is laid out among the pieces that are not selected: they stay where they
    // are, and the layout keeps clear of them.
    if (selection.size() >= 2 && root) {
        const QSet<CSVGElement *> placed(pieces.begin(), pieces.end());
        QTransform toSheet;
        bool invertible = false;
        if (m_document)
            toSheet = m_document->canvasMatrix().toQTransform().inverted(&invertible);
        if (!invertible)
            toSheet = QTransform();
        for (CSVGElement *child : root->childElements()) {
            if (!child->isShape() || placed.contains(child) || holdsAnyOf(child, placed))
                continue;
            CSVGElementShape *shape = CSVGElementShape::fromElement(child);
            const QPainterPath outline = shape ? shape->outlinePath() : QPainterPath();
            if (!outline.isEmpty())
                m_obstaclePaths.push_back(toSheet.map(outline));
        }
    }
    return true;
}

void DocumentPlacement::buildPieces()
{
    for (const TakenPiece &piece : m_taken) {
        std::unique_ptr<PlacementCompositePolygon> composite
            = compositeFrom(piece.element, piece.index, piece.outline);
        if (composite)
            addCompositePolygonToPlace(composite.release(), m_rotation, false, false);
    }
    m_taken.clear();
    for (const QPainterPath &path : m_obstaclePaths) {
        const double growth = m_spacing * 0.5 + (hasCurves(path) ? m_tolerance : 0.0);
        for (QPolygonF outline : pieceOutlines(path, m_tolerance)) {
            if (growth > 0)
                outline = grown(outline, growth);
            addObstacle(outline);
        }
    }
    m_obstaclePaths.clear();
}

std::unique_ptr<PlacementCompositePolygon>
DocumentPlacement::buildCompositePolygon(CSVGElement *element, int index)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return nullptr;
    if (m_tolerance <= 0)
        m_tolerance = placementTolerance();
    std::unique_ptr<PlacementCompositePolygon> composite
        = compositeFrom(element, index, shape->outlinePath());
    if (composite)
        m_savedTransforms[element] = element->getAttribute(CSVGElement::transformName());
    return composite;
}

std::unique_ptr<PlacementCompositePolygon>
DocumentPlacement::compositeFrom(CSVGElement *element, int index, QPainterPath path)
{
    if (path.isEmpty())
        return nullptr;
    const QRectF box = path.boundingRect();
    // An outline without a place, or beyond what the engine's integer grid
    // holds, would make the clipping library throw: it is left out like one
    // without an area. A thousand kilometres is far beyond any film.
    constexpr double kLargestPiece = 1e9;
    if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !(box.width() < kLargestPiece)
        || !(box.height() < kLargestPiece))
        return nullptr;
    path.translate(-box.left(), -box.top());

    // Every part of the piece goes to the engine, which keeps clear of all of them: a path of
    // several parts, the letters of a text, the pieces of a group that stays whole. Curves are
    // flattened as the cut flattens them, and the chords, which lie up to that tolerance inside
    // the curve, are moved out by it: two pieces that only touch never cut into each other.
    const double growth = m_spacing * 0.5 + (hasCurves(path) ? m_tolerance : 0.0);
    auto composite = std::make_unique<PlacementCompositePolygon>();
    for (QPolygonF outline : pieceOutlines(path, m_tolerance)) {
        const double area = std::abs(signedArea(outline));
        if (growth > 0)
            outline = grown(outline, growth);
        if (outline.size() < 3)
            continue;
        QList<Point3D> points;
        points.reserve(outline.size());
        for (const QPointF &p : qAsConst(outline))
            points.append(Point3D { p.x(), p.y(), 0 });
        auto polygon = std::make_unique<PlacementPolygon>(points);
        polygon->setArea(area);
        polygon->setPieceInfo(PieceInfo { index, 0, m_pieceSequence });
        composite->addPolygon(polygon.release());
    }
    if (composite->polygons().empty())
        return nullptr;
    ++m_pieceSequence;

    m_placedPieces[composite->id()] = { element, composite.get() };
    m_origins[composite->id()] = box.topLeft();
    return composite;
}

void DocumentPlacement::applyPlacement(const std::map<int, Matrix4x4> &result)
{
    const QString transformName = CSVGElement::transformName();
    for (const auto &entry : m_placedPieces) {
        const auto placed = result.find(entry.first);
        if (placed == result.end())
            continue;
        CSVGElement *element = entry.second.first;
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        const auto origin = m_origins.find(entry.first);
        if (!shape || origin == m_origins.end())
            continue;

        // Every layout is relative to the piece as it was handed over.
        const auto saved = m_savedTransforms.find(element);
        element->setAttribute(transformName,
                              saved == m_savedTransforms.end() ? QString() : saved->second, true);
        element->updateCTM(nullptr, false);

        // The engine placed the outline handed over, which is the piece's outline in document
        // coordinates moved by -origin: the piece goes exactly where its outline went. A turn is
        // made in document coordinates, in front of the piece's whole matrix: made in the
        // piece's own coordinates it would turn a mirrored piece the other way.
        const Matrix4x4 &m = placed->second;
        const QPointF o = origin->second;
        const CSVGMatrix move(m.at(0, 0), m.at(1, 0), m.at(0, 1), m.at(1, 1),
                              m.at(0, 3) - m.at(0, 0) * o.x() - m.at(0, 1) * o.y(),
                              m.at(1, 3) - m.at(1, 0) * o.x() - m.at(1, 1) * o.y());
        CSVGMatrix placedCtm = m_document ? m_document->canvasMatrix() : CSVGMatrix();
        placedCtm.multiply(move);
        placedCtm.multiply(element->ctm());

        // The attribute holds the piece's own matrix: the placed one seen from the parent.
        CSVGMatrix own = element->parent() ? element->parent()->ctm() : CSVGMatrix();
        if (!own.invert())
            continue; // a flattened parent: nothing can place the piece
        own.multiply(placedCtm);
        element->setAttribute(transformName, own.toString(), true);
        element->updateCTM(nullptr, false);
        shape->invalidateGeometryUpward();
    }
    if (m_document)
        m_document->emitChanged();
}
