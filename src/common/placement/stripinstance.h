#pragma once

#include "common/placement/placementpolygon.h"

#include <QString>

#include <memory>
#include <vector>

namespace Orvix::Placement {

// A strip-packing instance in the JSON form of the public nesting benchmarks: "strip_height"
// (the film width), "items" with "demand" copies, "allowed_orientations" in degrees and
// "shape"."data" the outline as [x, y] points. Units are taken as millimetres.
struct StripInstance
{
    struct Piece
    {
        std::unique_ptr<PlacementCompositePolygon> composite;
        double rotationStep = 0; // smallest allowed turn above 0, 0 when only 0 is allowed
    };

    QString name;
    double widthMm = 0;
    std::vector<Piece> pieces;

    // False with a reason when the file cannot be read as such an instance.
    bool load(const QString &path, QString *error = nullptr);
    // Every piece repeated copies times, for growth figures.
    bool load(const QString &path, int copies, QString *error);
};

} // namespace Orvix::Placement
