#include "model/svgfrozengeometry.h"

#include "model/svgelementsnapshot.h"
#include "model/svgelementtag.h"
#include "model/svgmatrix.h"

namespace CSVGFrozenGeometry {

namespace {

// Adds the placed paths of the node and of its drawn descendants, in the
// order outlinePath() joins them (one addPath after another gives what
// joining each child's joined outline gives).
void appendOutline(const CSVGElementSnapshot &node, QPainterPath &out, bool &first)
{
    const CSVGFrozenShape *shape = node.shape();
    if (!shape)
        return;
    if (first) {
        out = shape->placedPath();
        first = false;
    } else {
        out.addPath(shape->placedPath());
    }
    if (shape->pathHoldsChildren())
        return;
    for (const CSVGElementSnapshot &child : node.children()) {
        const CSVGFrozenShape *childShape = child.shape();
        if (childShape && childShape->isDrawn())
            appendOutline(child, out, first);
    }
}

} // namespace

QPainterPath outline(const CSVGElementSnapshot &node)
{
    QPainterPath out;
    bool first = true;
    appendOutline(node, out, first);
    return out;
}

QPainterPath shownOutline(const CSVGElementSnapshot &node)
{
    const CSVGFrozenShape *shape = node.shape();
    if (!shape)
        return QPainterPath();
    if (shape->clippedOutline())
        return *shape->clippedOutline();
    if (node.tagId() != CSVGElementTag::G)
        return outline(node);
    QPainterPath out;
    for (const CSVGElementSnapshot &child : node.children()) {
        const CSVGFrozenShape *childShape = child.shape();
        if (childShape && childShape->isDrawn())
            out.addPath(shownOutline(child));
    }
    return out;
}

namespace {

// CSVGElementShape::buildPath of a container: its drawn children's bounds
// in its own coordinates; under a singular matrix, or without children, the
// bounds it kept.
CSVGRect localBounds(const CSVGElementSnapshot &node)
{
    const CSVGFrozenShape &shape = *node.shape();
    if (!shape.boundsFromChildren() || node.children().empty())
        return shape.localBounds();
    CSVGMatrix toOwn = shape.matrix();
    if (!toOwn.invert())
        return shape.localBounds();
    CSVGRect bounds;
    for (const CSVGElementSnapshot &child : node.children()) {
        const CSVGFrozenShape *childShape = child.shape();
        if (!childShape || !childShape->isDrawn())
            continue;
        CSVGRect box = localBounds(child);
        // A horizontal or vertical line adds nothing.
        if (box.isEmpty())
            continue;
        CSVGMatrix childToOwn = toOwn;
        childToOwn.multiply(childShape->matrix());
        box = box.transformed(childToOwn);
        bounds = bounds.isEmpty() ? box : bounds.united(box);
    }
    return bounds;
}

} // namespace

CSVGRect placedLocalBounds(const CSVGElementSnapshot &node)
{
    const CSVGFrozenShape *shape = node.shape();
    return shape ? localBounds(node).transformed(shape->matrix()) : CSVGRect();
}

bool isUnion(const CSVGElementSnapshot &node)
{
    const CSVGFrozenShape *shape = node.shape();
    if (!shape || shape->pathHoldsChildren() || !shape->path().isEmpty())
        return false;
    for (const CSVGElementSnapshot &child : node.children()) {
        if (child.shape() && child.shape()->isDrawn())
            return true;
    }
    return false;
}

} // namespace CSVGFrozenGeometry
