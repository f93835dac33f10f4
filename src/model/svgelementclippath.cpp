#include "model/svgelementclippath.h"

CSVGElementClipPath::CSVGElementClipPath(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("clipPath"), CSVGElementTag::ClipPath)
{
    setDisplayed(false);
}

bool CSVGElementClipPath::isShape() const
{
    return false;
}

void CSVGElementClipPath::updateGeometry()
{
    if (m_built)
        return;
    m_built = true;
    QPainterPath &outline = cachedPath();
    outline = QPainterPath();
    for (CSVGElement *child : childElements()) {
        if (CSVGElementShape *shape = fromElement(child))
            outline.addPath(shape->path());
    }
    CSVGElementShape::updateGeometry();
}
