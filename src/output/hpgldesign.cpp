#include "output/hpgldesign.h"

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "editing/plotpreparation.h"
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

    CSVGElementShape *top = CSVGElementShape::fromElement(root);
    if (!top || top->isHidden())
        return design;

    // Pre-order, children in document order, each piece as the canvas draws
    // it (CSVGElementShape::drawnChild, shownOutline). A piece's outline
    // already holds its drawn children's (the glyphs of a text, the pieces
    // inside an "a", a "switch" or a nested "svg"), so its subtree is not
    // visited again: each drawn outline is cut once. Only "g" is opened, so
    // that the pieces of a layer are cut one by one.
    std::vector<CSVGElementShape *> pending;
    const auto pushChildrenOf = [&pending](CSVGElementShape *parent) {
        const QList<CSVGElement *> &children = parent->childElements();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (CSVGElementShape *child = parent->drawnChild(*it))
                pending.push_back(child);
        }
    };
    pushChildrenOf(top);
    while (!pending.empty()) {
        // For work that has been cancelled: the outlines are never cut.
        if (Cancellation::requested())
            break;
        CSVGElementShape *shape = pending.back();
        pending.pop_back();
        if (shape->tagId() == CSVGElementTag::G) {
            pushChildrenOf(shape);
            continue;
        }
        PlotPreparation::appendCutPolygons(
            CSVGUtils::pathToPolygons(shape->shownOutline(), QTransform()), design.polygons);
    }
    return design;
}
