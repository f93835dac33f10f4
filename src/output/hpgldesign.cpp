#include "output/hpgldesign.h"

#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"

HpglDesign HpglDesign::fromDocument(CSVGDocument &document)
{
    HpglDesign design;
    design.height = document.documentHeight();
    const CSVGElement *root = document.getRootElement();
    for (CSVGElement *element : document.allElements()) {
        if (element == root || element->tagId() == CSVGElementTag::G || !element->isShape())
            continue;
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
            design.outlines.append(shape->outlinePath());
    }
    return design;
}
