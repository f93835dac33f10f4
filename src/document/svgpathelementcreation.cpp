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
    // The style of new shapes, in the order it is set.
    const auto setStyle = [this, withFill](const auto &set) {
        set(QStringLiteral("stroke"), defaultStroke());
        set(QStringLiteral("stroke-width"), defaultStrokeWidth());
        set(QStringLiteral("stroke-opacity"), QStringLiteral("1"));
        set(QStringLiteral("stroke-dasharray"), defaultDashArray());
        if (withFill) {
            set(QStringLiteral("fill"), defaultFill());
            set(QStringLiteral("fill-opacity"), defaultFillOpacity());
        }
    };
    if (element->tagId() != CSVGElementTag::Path) {
        setStyle([element](const QString &name, const QString &value) {
            element->setAttribute(name, value, true);
        });
        return;
    }
    // The paths a step makes by the thousand share one style map. (A path
    // sets its attributes as every styleable element does.)
    std::shared_ptr<const CSVGElementStyleable::SharedStyle> &style = m_newShapeStyles[withFill];
    if (!style) {
        auto made = std::make_shared<CSVGElementStyleable::SharedStyle>();
        setStyle([&made](const QString &name, const QString &value) { made->add(name, value); });
        style = std::move(made);
    }
    static_cast<CSVGElementStyleable *>(element)->setSharedStyle(*style);
}

void CSVGDocument::forgetNewShapeStyle()
{
    m_newShapeStyles[0].reset();
    m_newShapeStyles[1].reset();
}
