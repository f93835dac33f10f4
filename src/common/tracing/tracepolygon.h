#pragma once

#include <QList>
#include <QPainterPath>

namespace Corvane {

// One traced outline with its holes. Holes are outlines too; a shape found
// inside a hole is returned as a separate top-level polygon, not as a child.
struct Polygon
{
    QPainterPath path;
    QList<Polygon> children;
};

} // namespace Corvane
