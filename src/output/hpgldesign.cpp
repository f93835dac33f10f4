#include "output/hpgldesign.h"

#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

#include <cmath>

HpglDesign HpglDesign::fromDocument(CSVGDocument &document)
{
    HpglDesign design;
    // An unreadable or absurd height (infinite) turns about 0 instead of
    // making every coordinate infinite.
    const double height = document.documentHeight();
    design.height = std::isfinite(height) ? height : 0.0;
    const CSVGElement *root = document.getRootElement();
    for (CSVGElement *element : document.allElements()) {
        if (element == root || element->tagId() == CSVGElementTag::G || !element->isShape())
            continue;
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
            design.outlines.append(shape->outlinePath());
    }
    return design;
}
