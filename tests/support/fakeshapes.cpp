/*
 * Provides shapes with a ready-made painter path, and helpers that hang them or "g" containers
 * into a tree. A new path set on a shape only marks its geometry dirty; the next updateGeometry
 * copies it into the cached path, from which buildPath takes the bounds.
 */
#include "support/fakeshapes.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"

namespace ZorbixTest {

FakeShape::FakeShape(CSVGDocument *document, const QPainterPath &source, const QString &tagName)
    : CSVGElementShape(document, tagName, quint16(CSVGConfig::elementTagId(tagName)))
    , m_source(source)
{
}

void FakeShape::setSource(const QPainterPath &source)
{
    m_source = source;
    invalidateGeometryUpward();
}

void FakeShape::updateGeometry()
{
    // The source must be in the cached path before the base class runs. Calls that find the
    // geometry clean are not counted as rebuilds.
    if (isGeometryDirty()) {
        cachedPath() = m_source;
        ++m_rebuilds;
    }
    CSVGElementShape::updateGeometry();
}

void FakeShape::buildPath()
{
    setLocalBounds(CSVGRect::fromQRectF(cachedPath().boundingRect()));
}

QPainterPath rectPath(double x, double y, double width, double height)
{
    // rectPath(10, 20, 30, 5) visits (10,20), (40,20), (40,25) and (10,25), then closes back to
    // the start.
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + width, y);
    path.lineTo(x + width, y + height);
    path.lineTo(x, y + height);
    path.closeSubpath();
    return path;
}

namespace {

template<class T>
T *appendTo(CSVGElement *parent, std::unique_ptr<T> element, const QString &transform)
{
    T *raw = element.get();
    if (!transform.isEmpty())
        raw->setAttribute(QStringLiteral("transform"), transform, false);
    // Once the append succeeds the parent owns the element, so the unique_ptr must let go of it.
    if (parent->appendChild(raw, true, false))
        element.release();
    raw->updateCTM(nullptr, false);
    return raw;
}

} // namespace

FakeShape *addFakeShape(CSVGElement *parent, const QPainterPath &source, const QString &transform)
{
    return appendTo(parent, std::make_unique<FakeShape>(parent->document(), source), transform);
}

CSVGElementShape *addShapeGroup(CSVGElement *parent, const QString &transform)
{
    return appendTo(parent,
                    std::make_unique<CSVGElementShape>(parent->document(), QStringLiteral("g"),
                                                       quint16(CSVGElementTag::G)),
                    transform);
}

} // namespace ZorbixTest
