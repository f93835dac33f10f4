#include "output/hpgldesign.h"

#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "platform/cancellation.h"

#include <cmath>
#include <vector>

HpglDesign HpglDesign::fromDocument(CSVGDocument &document)
{
    HpglDesign design;
    // An unreadable or absurd height (infinite) turns about 0 instead of
    // making every coordinate infinite.
    const double height = document.documentHeight();
    design.height = std::isfinite(height) ? height : 0.0;
    CSVGElement *root = document.getRootElement();
    if (!root)
        return design;

    // Pre-order, children in document order. A shape's outline already holds
    // its children's (the glyphs of a text, the pieces inside an "a", a
    // "switch" or a nested "svg"), so its subtree is not visited again: each
    // drawn outline is cut once. Only "g" is opened, so that the pieces of a
    // layer are cut one by one. What lies below an element that is not a
    // shape ("defs", a clip path, an unknown element) is not drawn and not
    // cut; a "use" brings its copy of such content itself.
    std::vector<CSVGElement *> pending(root->childElements().crbegin(),
                                       root->childElements().crend());
    while (!pending.empty()) {
        // For work that has been cancelled: the outlines are never cut.
        if (Cancellation::requested())
            break;
        CSVGElement *element = pending.back();
        pending.pop_back();
        if (!element->isShape())
            continue;
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        // What is not drawn is not cut.
        if (!shape || shape->isHidden())
            continue;
        if (element->tagId() == CSVGElementTag::G) {
            const QList<CSVGElement *> &children = element->childElements();
            pending.insert(pending.end(), children.crbegin(), children.crend());
            continue;
        }
        design.outlines.append(shape->outlinePath());
    }
    return design;
}
