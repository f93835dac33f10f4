// The picture command: a new "image" placed as its caller measured it.

#include "document/svgdocument.h"

#include "document/svgelementactions.h"
#include "editing/insertimage.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"

CSVGElement *InsertImage::insertImage(CSVGDocument &doc, const QString &href,
                                      const QRectF &placement)
{
    if (!doc.getRootElement())
        doc.createRoot();
    CSVGElement *root = doc.getRootElement();
    if (!root)
        return nullptr;
    std::unique_ptr<CSVGElement> made = doc.createElement(QStringLiteral("image"));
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
    doc.undoStack().push(std::make_unique<CActionAdd>(&doc, root, image));
    doc.clearSelection();
    doc.selectElement(image, Qt::green);
    doc.requestRenumber();
    doc.setMarkerRefresh(true);
    doc.emitChanged();
    doc.setContentChanged(true, false);
    return image;
}
