#pragma once

#include <QPolygonF>
#include <QVector>

namespace Orvix::Placement {

// The one outline the engine places for a piece made of several outlines (a path of several
// parts, a text, a group kept whole): their union with holes filled, and parts that lie apart
// joined by narrow bridges, so that nothing of the piece lies outside it. A single usable
// outline comes back as it is; empty when no outline has three points. Millimetres in and out.
QPolygonF wholePieceOutline(const QVector<QPolygonF> &outlines);

} // namespace Orvix::Placement
