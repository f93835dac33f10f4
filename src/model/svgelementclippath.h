#pragma once

#include "model/svgelementshape.h"

// "clipPath": the outline that clips the elements naming it in "clip-path".
// Not displayed and not a shape to the rest of the program, but it keeps the
// shape geometry: its painter path is the union of its shape children's
// painter paths (each in its own coordinates), built at the first update and
// kept from then on.
class CSVGElementClipPath : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementClipPath(CSVGDocument *document);

    bool isShape() const override;
    // Builds the clip outline once; later calls change nothing.
    void updateGeometry() override;

    bool isBuilt() const { return m_built; }

private:
    bool m_built = false;
};
