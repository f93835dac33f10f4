#include "nesting/documentplacement.h"

#include "document/svgdocument.h"
#include "geometry/clippergrid.h"
#include "geometry/outlineregion.h"
#include "model/svgelementshape.h"

#include <QSettings>

#include <cmath>

using namespace Orvix::Placement;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The outline grown by delta millimetres on every side, round corners; the first polygon of
// the result, empty when there is none or the outline does not fit the grid.
QPolygonF grown(const QPolygonF &outline, double delta)
{
    ClipperLib::Paths solution;
    if (!ClipperGrid::offset(outline, delta, 2.0, 0.25, ClipperLib::jtRound,
                             ClipperLib::etClosedPolygon, solution)
        || solution.empty())
        return QPolygonF();
    QPolygonF out = ClipperGrid::toClosedPolygon(solution.front());
    if (!out.isEmpty())
        out.removeLast(); // the engine closes the outline by its last edge
    return out;
}

} // namespace

QVector<QPolygonF> pieceOutlines(const QPainterPath &path)
{
    // Each subpath filled whatever its direction or the fill rule: a hole is film the piece
    // takes as well, and an island in it lies inside the outline around both.
    ClipperLib::Paths subpaths;
    for (const QPolygonF &polygon : path.toSubpathPolygons(QTransform())) {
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
    m_document = document;
    QSettings settings;
    settings.beginGroup(PlacementSettings::group);
    const double time
        = settings.value(PlacementSettings::time, PlacementSettings::defaultTime).toDouble();
    m_spacing = settings.value(PlacementSettings::spacing, 0.0).toDouble();
    m_rotation = settings.value(PlacementSettings::rotation, 0).toDouble();
    const double width = settings.value(PlacementSettings::width, 0.0).toDouble();
    settings.endGroup();

    if (!setPlacementConfiguration(Automatic, width, time, 0, 0, 0))
        return false;
    if (!document)
        return true;

    const QList<CSVGElement *> selection = document->getSelection();
    QList<CSVGElement *> pieces;
    QList<int> indices;
    if (selection.size() >= 2) {
        int index = 0;
        for (CSVGElement *element : selection) {
            if (!element->isShape())
                continue;
            pieces.append(element);
            indices.append(index++);
        }
    } else if (CSVGElement *root = document->getRootElement()) {
        const QList<CSVGElement *> &children = root->childElements();
        for (int i = 0; i < children.size(); ++i) {
            if (!children.at(i)->isShape())
                continue;
            pieces.append(children.at(i));
            indices.append(i);
        }
    }

    for (int i = 0; i < pieces.size(); ++i) {
        CSVGElement *element = pieces.at(i);
        std::unique_ptr<PlacementCompositePolygon> composite
            = buildCompositePolygon(element, indices.at(i));
        if (!composite)
            continue;
        addCompositePolygonToPlace(composite.release(), m_rotation, false, false);
    }
    return true;
}

std::unique_ptr<PlacementCompositePolygon>
DocumentPlacement::buildCompositePolygon(CSVGElement *element, int index)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return nullptr;
    QPainterPath path = shape->outlinePath();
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
    // several parts, the letters of a text, the pieces of a group that stays whole.
    auto composite = std::make_unique<PlacementCompositePolygon>();
    for (QPolygonF outline : pieceOutlines(path)) {
        const double area = std::abs(signedArea(outline));
        if (m_spacing > 0)
            outline = grown(outline, m_spacing * 0.5);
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
    m_savedTransforms[element] = element->getAttribute(CSVGElement::transformName());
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
        if (!shape)
            continue;

        std::unique_ptr<Geometry> geometry = entry.second.second->geometry();
        geometry->transform(placed->second);
        const double left = geometry->left();
        const double bottom = geometry->bottom();

        // Every layout is relative to the piece as it was handed over.
        const auto saved = m_savedTransforms.find(element);
        element->setAttribute(transformName,
                              saved == m_savedTransforms.end() ? QString() : saved->second, true);
        element->updateCTM(nullptr, false);
        const QPainterPath outline = shape->outlinePath();

        // The engine turned the outline as it appears in the document, so the turn is made in
        // document coordinates, in front of the piece's whole matrix: made in the piece's own
        // coordinates it would turn a mirrored piece the other way.
        double degrees = placed->second.rotation().z * kDegreesPerRadian;
        if (degrees < 0)
            degrees += 360;
        CSVGMatrix turn;
        if (degrees > 0) {
            const QPointF centre = outline.boundingRect().center();
            turn.translate(centre.x(), centre.y());
            turn.rotate(degrees);
            turn.translate(-centre.x(), -centre.y());
        }
        const QRectF turnedBox = turn.toQTransform().map(outline).boundingRect();

        CSVGMatrix placedCtm = m_document ? m_document->canvasMatrix() : CSVGMatrix();
        placedCtm.translate(left - turnedBox.x() + m_spacing / 2,
                            bottom - turnedBox.y() + m_spacing / 2);
        placedCtm.multiply(turn);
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
