#include "support/plotstrips.h"

#include "document/svgdocument.h"
#include "editing/plotpreparation.h"
#include "editing/plotstrips.h"

#include <array>
#include <cmath>
#include <memory>

namespace ZorbixTest {

QStringList plotStripsOfCopy(CSVGDocument &design, double stripLength, bool endMarks)
{
    if (!(stripLength > 0.0) || !std::isfinite(stripLength))
        return {};
    // As before any write of the design: its referenced ids and the
    // declarations of its prefixes brought up to date.
    design.collectReferencedIds();
    design.prepareNamespaces();
    if (!design.getRootElement())
        return {};
    std::unique_ptr<CSVGDocument> copy;
    {
        const PlotPreparation::IdTrackingPause pause(design);
        copy = PlotPreparation::readBackRoot(design);
    }
    CSVGElement *root = copy->getRootElement();
    if (!root)
        return {};
    // The end marks span the design's canvas, and each strip is a page of
    // the design's own size as its root says it: setting the canvas writes
    // a size into the root, so the written one is put back.
    const std::array<QString, 2> size { QStringLiteral("width"), QStringLiteral("height") };
    const std::array<QString, 2> written { root->getAttribute(size[0]),
                                           root->getAttribute(size[1]) };
    copy->setCanvasRect(design.canvasRect());
    for (size_t i = 0; i < size.size(); ++i) {
        if (written[i].isEmpty())
            root->removeAttribute(size[i]);
        else
            root->setAttribute(size[i], written[i], false);
    }
    return PlotStripping::takePlotStrips(*copy, stripLength, endMarks);
}

} // namespace ZorbixTest
