#pragma once

#include "common/placement/placementautomatic.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CSVGDocument;
class CSVGElement;

// The settings group "vavozaraz" shared by the placement dialog and the run.
namespace PlacementSettings {
inline const QString group = QStringLiteral("vavozaraz");
inline const QString time = QStringLiteral("nesting_time"); // whole seconds
inline const QString spacing = QStringLiteral("nesting_spacing"); // millimetres
inline const QString width = QStringLiteral("nesting_width"); // millimetres across the film
inline const QString rotation = QStringLiteral("nesting_rotation"); // turn step: 0, 90 or 180
constexpr int defaultTime = 180;
constexpr int defaultWidth = 1500;
} // namespace PlacementSettings

// One local placement run over a document: hands every outline of each piece to the placement
// engine and writes the engine's layouts back into the pieces' "transform" attributes.
class DocumentPlacement : public Orvix::Placement::PlacementAutomatic
{
public:
    DocumentPlacement();

    // Configures the engine from the settings group "vavozaraz" and hands it the pieces: the
    // selection when it holds two or more elements, else every child of the root. A selection
    // is laid out among the pieces not selected, which stay where they are. False when the
    // engine refuses the configuration. takePieces, then buildPieces.
    bool preparePlacement(CSVGDocument *document);
    // The part of preparePlacement that reads the document, on the window's thread: the
    // settings, the configuration, and the outlines of the pieces and of the pieces they must
    // keep clear of. Cheap: nothing is flattened or grown yet.
    bool takePieces(CSVGDocument *document);
    // The rest, on any thread while nothing else uses the object: builds the outlines taken
    // and hands them to the engine.
    void buildPieces();

    // The piece's outlines as the engine places them (box at (0, 0), curves flattened as the
    // cut flattens them, each grown by half the spacing on every side, and by the flattening
    // tolerance when the piece has curves), registered under the composite's id; null for a piece
    // without a usable outline. index and the running sequence number go into the piece
    // information; the piece's own "transform" is kept as the state every layout starts from.
    std::unique_ptr<Orvix::Placement::PlacementCompositePolygon>
    buildCompositePolygon(CSVGElement *element, int index);

    // Moves every registered piece that result names where the engine placed its outline: each
    // piece starts again from the transform it had when it was handed over, then turns and
    // moves in document coordinates as its outline did. The document emits changed() once at
    // the end; no undo step is recorded.
    void applyPlacement(const std::map<int, Orvix::Placement::Matrix4x4> &result);

    double spacing() const { return m_spacing; }
    double rotation() const { return m_rotation; }
    // Composite id to (piece, composite), for the composites built so far.
    const std::map<int, std::pair<CSVGElement *, Orvix::Placement::PlacementCompositePolygon *>> &
    placedPieces() const
    {
        return m_placedPieces;
    }

private:
    struct TakenPiece
    {
        CSVGElement *element;
        int index;
        QPainterPath outline; // in document coordinates
    };
    std::unique_ptr<Orvix::Placement::PlacementCompositePolygon>
    compositeFrom(CSVGElement *element, int index, QPainterPath path);

    CSVGDocument *m_document = nullptr;
    double m_tolerance = 0; // of the flattening, millimetres
    std::vector<TakenPiece> m_taken;
    std::vector<QPainterPath> m_obstaclePaths; // on the sheet
    double m_spacing = 0;
    double m_rotation = 0;
    // Each piece's own "transform" text when it was handed over.
    std::map<CSVGElement *, QString> m_savedTransforms;
    // Per composite id: the corner of the piece's outline box, in document coordinates, that
    // was moved to (0, 0) when it was handed over.
    std::map<int, QPointF> m_origins;
    std::map<int, std::pair<CSVGElement *, Orvix::Placement::PlacementCompositePolygon *>>
        m_placedPieces;
    int m_pieceSequence = 0;
};

// The outlines of a piece as the film sees them: the outer rings of the union of every subpath
// of path, curves flattened to within tolerance millimetres, each filled (holes are film the
// piece takes too), running so that their signed area is positive, each closed by its last
// edge. Empty for a path without area.
QVector<QPolygonF> pieceOutlines(const QPainterPath &path, double tolerance);

// The tolerance the cut flattens curves with ("BezierFlatteningThreshold"), in millimetres;
// never below a thousandth of a millimetre.
double placementTolerance();
