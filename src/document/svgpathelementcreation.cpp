// Path elements made from painter paths: the outlines that merge, offset,
// repair and the Boolean operations put back into a design.

#include "document/svgdocument.h"

#include "model/svgelementshape.h"
#include "model/svgpathdata.h"

#include <QPainterPath>

std::unique_ptr<CSVGElement> CSVGDocument::createPathElement(const QPainterPath &path)
{
    std::unique_ptr<CSVGElement> element = createElement(QStringLiteral("path"));
    if (!element)
        return nullptr;
    applyNewShapeStyle(element.get(), false);

    CSVGPathData data;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            data.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                data.curveTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed by its curve-to
        }
    }
    // The path's points at 0 and 100 per cent are its first and last
    // elements. A lone move is not closed.
    if (count > 1) {
        const QPointF start = path.elementAt(0);
        const QPointF end = path.elementAt(count - 1);
        if (start == end)
            data.closePath();
    }
    element->setAttribute(QStringLiteral("d"), data.pathData(), true);

    element->updateCTM(nullptr, true);
    element->invalidateGeometryUpward();
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(element.get()))
        shape->updateGeometry();
    return element;
}

void CSVGDocument::applyNewShapeStyle(CSVGElement *element, bool withFill) const
{
    element->setAttribute(QStringLiteral("stroke"), defaultStroke(), true);
    element->setAttribute(QStringLiteral("stroke-width"), defaultStrokeWidth(), true);
    element->setAttribute(QStringLiteral("stroke-opacity"), QStringLiteral("1"), true);
    element->setAttribute(QStringLiteral("stroke-dasharray"), defaultDashArray(), true);
    if (withFill) {
        element->setAttribute(QStringLiteral("fill"), defaultFill(), true);
        element->setAttribute(QStringLiteral("fill-opacity"), defaultFillOpacity(), true);
    }
}
