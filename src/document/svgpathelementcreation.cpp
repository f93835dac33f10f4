// Path elements made from painter paths: the outlines that merge, offset,
// repair and the Boolean operations put back into a design.

#include "document/writtenpathelements.h"

#include "document/piecethreads.h"
#include "document/svgdocument.h"

#include "model/svgelementpath.h"
#include "model/svgpathwriting.h"

#include <QPainterPath>

#include <algorithm>

std::unique_ptr<CSVGElement> CSVGDocument::createPathElement(const QPainterPath &path)
{
    return createWrittenPathElement(*this, writtenPathGeometry(path));
}

std::unique_ptr<CSVGElement> createWrittenPathElement(CSVGDocument &document,
                                                      WrittenGeometry geometry)
{
    std::unique_ptr<CSVGElement> element = document.createElement(QStringLiteral("path"));
    if (!element)
        return nullptr;
    document.applyNewShapeStyle(element.get(), false);

    // The segments come with the text: the element does not read it back.
    const QString text = geometry->text;
    auto *pathElement = qobject_cast<CSVGElementPath *>(element.get());
    if (pathElement)
        pathElement->expectGeometry(std::move(geometry));
    element->setAttribute(QStringLiteral("d"), text, true);

    element->updateCTM(nullptr, true);
    element->invalidateGeometryUpward();
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(element.get()))
        shape->updateGeometry();
    return element;
}

std::vector<WrittenGeometry>
writtenGeometries(int count, const std::function<QPainterPath(int)> &outline)
{
    std::vector<WrittenGeometry> geometries(std::size_t(std::max(count, 0)));
    PieceThreads::forEach(count, [&](int i) {
        geometries[std::size_t(i)] = writtenPathGeometry(outline(i));
    });
    return geometries;
}

void CSVGDocument::applyNewShapeStyle(CSVGElement *element, bool withFill) const
{
    std::shared_ptr<const CSVGElementStyleable::SharedStyle> &style = m_newShapeStyles[withFill];
    if (!style) {
        auto made = std::make_shared<CSVGElementStyleable::SharedStyle>();
        made->add(QStringLiteral("stroke"), defaultStroke());
        made->add(QStringLiteral("stroke-width"), defaultStrokeWidth());
        made->add(QStringLiteral("stroke-opacity"), QStringLiteral("1"));
        made->add(QStringLiteral("stroke-dasharray"), defaultDashArray());
        if (withFill) {
            made->add(QStringLiteral("fill"), defaultFill());
            made->add(QStringLiteral("fill-opacity"), defaultFillOpacity());
        }
        style = std::move(made);
    }
    if (element->tagId() == CSVGElementTag::Path) {
        // The paths a step makes by the thousand share one style map. (A
        // path sets its attributes as every styleable element does.)
        static_cast<CSVGElementStyleable *>(element)->setSharedStyle(*style);
        return;
    }
    element->setAttribute(QStringLiteral("stroke"), defaultStroke(), true);
    element->setAttribute(QStringLiteral("stroke-width"), defaultStrokeWidth(), true);
    element->setAttribute(QStringLiteral("stroke-opacity"), QStringLiteral("1"), true);
    element->setAttribute(QStringLiteral("stroke-dasharray"), defaultDashArray(), true);
    if (withFill) {
        element->setAttribute(QStringLiteral("fill"), defaultFill(), true);
        element->setAttribute(QStringLiteral("fill-opacity"), defaultFillOpacity(), true);
    }
}

void CSVGDocument::forgetNewShapeStyle()
{
    m_newShapeStyles[0].reset();
    m_newShapeStyles[1].reset();
}
