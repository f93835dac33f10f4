// The picture command: a new "image" placed as its caller measured it.

#include "document/svgdocument.h"

#include "document/svgelementactions.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"

CSVGElement *CSVGDocument::insertImage(const QString &href, const QRectF &placement)
{
    if (!getRootElement())
        createRoot();
    CSVGElement *root = getRootElement();
    if (!root)
        return nullptr;
    std::unique_ptr<CSVGElement> made = createElement(QStringLiteral("image"));
    CSVGElement *image = made.get();
    if (!image || !root->appendChild(image, true, true))
        return nullptr;
    made.release();
    image->setAttribute(QStringLiteral("x"), CSVGConfig::numberText(placement.x()), true);
    image->setAttribute(QStringLiteral("y"), CSVGConfig::numberText(placement.y()), true);
    image->setAttribute(QStringLiteral("width"), CSVGConfig::numberText(placement.width()), true);
    image->setAttribute(QStringLiteral("height"), CSVGConfig::numberText(placement.height()), true);
    image->setAttribute(QStringLiteral("xlink:href"), href, true);
    image->updateCTM(nullptr, false);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(image))
        shape->updateGeometry();
    m_undoStack.push(std::make_unique<CActionAdd>(this, root, image));
    clearSelection();
    selectElement(image, Qt::green);
    requestRenumber();
    m_markerRefresh = true;
    emitChanged();
    m_contentChanged = true;
    return image;
}
