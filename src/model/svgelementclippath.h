#pragma once

#include "model/svgelementshape.h"

#include <vector>

class ClipRegion;

// "clipPath": the area that limits the elements naming it in "clip-path".
// Not displayed and not a shape to the rest of the program, but it keeps the
// shape geometry: its painter path is the union of the outlines of the
// children that may clip (the basic shapes, texts, and copies of either),
// each through its own "transform", built at the first update and kept from
// then on. A group, a picture or a copy of a group inside it clips nothing.
class CSVGElementClipPath : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementClipPath(CSVGDocument *document);

    bool isShape() const override;
    // Builds the clip outline once; later calls change nothing.
    void updateGeometry() override;

    bool isBuilt() const { return m_built; }

    // The area its children enclose for an element whose own coordinates
    // frame maps into the region's, that element's box (own coordinates)
    // being userBox: through the clip path's own "transform", and with
    // "clipPathUnits" "objectBoundingBox" in units of that box. Each child
    // encloses by its "clip-rule" (an attribute, a style, or inherited from
    // the clip path), limited by the clip path the child names; the whole is
    // limited by the clip path this one names. A child its own style hides
    // encloses nothing, and so does a clip path without children. Curves
    // are flattened to within tolerance (units of the region).
    //
    // False, with region untouched, while the clip path is being resolved:
    // a clip path that names itself, or one that names it, limits nothing
    // there.
    bool regionFor(const CSVGMatrix &frame, const CSVGRect &userBox, double tolerance,
                   ClipRegion &region);

private:
    // One child's outline in the clip path's coordinates, with its rule and
    // the child, whose own clip path limits it.
    struct Part
    {
        QPainterPath outline;
        Qt::FillRule rule;
        CSVGElementShape *child;
    };

    bool m_built = false;
    bool m_resolving = false;
    std::vector<Part> m_parts;
};
