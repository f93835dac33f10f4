// Path elements made from painter paths: the outlines that merge, offset,
// repair and the Boolean operations put back into a design.

#include "document/svgdocument.h"

#include "model/svgelementpath.h"
#include "model/svgpathwriting.h"

#include <QPainterPath>

std::unique_ptr<CSVGElement> CSVGDocument::createPathElement(const QPainterPath &path)
{
    std::unique_ptr<CSVGElement> element = createElement(QStringLiteral("path"));
    if (!element)
        return nullptr;
    applyNewShapeStyle(element.get(), false);

    // The segments come with the text: the element does not read it back.
    std::shared_ptr<const CSVGElementPath::FrozenGeometry> geometry = writtenPathGeometry(path);
    auto *pathElement = qobject_cast<CSVGElementPath *>(element.get());
    if (pathElement)
        pathElement->expectGeometry(geometry);
    element->setAttribute(QStringLiteral("d"), geometry->text, true);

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
