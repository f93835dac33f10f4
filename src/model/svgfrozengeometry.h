#pragma once

#include "model/svgrect.h"

#include <QPainterPath>

class CSVGElementSnapshot;

// The outlines of a design frozen with its geometry
// (CSVGElementSnapshot::WithGeometry), answered as its elements answered
// them when it was frozen. Every answer is made on the thread that asks.
namespace CSVGFrozenGeometry {

// CSVGElementShape::outlinePath() of the element the node was taken from:
// its placed path followed by its drawn children's outlines, unless its
// path holds them. Empty for a node without a frozen shape.
QPainterPath outline(const CSVGElementSnapshot &node);
// CSVGElementShape::shownOutline(): the outline limited by the clip paths
// that apply; a group's is its drawn children's, one after the other.
QPainterPath shownOutline(const CSVGElementSnapshot &node);
// Whether the node's outline is just its drawn children's one after the
// other (a container without a path of its own), so that its box is the
// union of theirs (CSVGElementShape::outlineBox).
bool isUnion(const CSVGElementSnapshot &node);
// The box when the outline is empty: the element's local bounds placed by
// its matrix, a plain container's made from its drawn children as
// CSVGElementShape::updateGeometry makes them.
CSVGRect placedLocalBounds(const CSVGElementSnapshot &node);

} // namespace CSVGFrozenGeometry
