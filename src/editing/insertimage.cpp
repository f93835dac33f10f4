// The picture command: a new "image" holding a picture file's bytes, sized in
// millimetres from the picture's own resolution.

#include "document/svgdocument.h"

#include "document/svgelementactions.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "platform/picturereader.h"

#include <QBuffer>

void CSVGDocument::insertImage(const QString &base64)
{
    CSVGElement *root = getRootElement();
    if (!root)
        return;
    std::unique_ptr<CSVGElement> made = createElement(QStringLiteral("image"));
    CSVGElement *image = made.get();
    if (!image || !root->appendChild(image, true, true))
        return;
    made.release();
    image->setAttribute(QStringLiteral("x"), QStringLiteral("0"), true);
    image->setAttribute(QStringLiteral("y"), QStringLiteral("0"), true);
    m_undoStack.push(std::make_unique<CActionAdd>(this, root, image));

    // As large as the picture measures at the resolution it states (96 dpi
    // when none), read from its header alone: never from the screen's.
    QSizeF size(0, 0);
    if (!base64.isEmpty()) {
        QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
        QBuffer buffer(&bytes);
        if (buffer.open(QIODevice::ReadOnly)) {
            const Pictures::Header header = Pictures::readHeader(&buffer);
            if (header.isValid())
                size = header.millimetres();
        }
    }
    image->setAttribute(QStringLiteral("width"), CSVGConfig::numberText(size.width()), true);
    image->setAttribute(QStringLiteral("height"), CSVGConfig::numberText(size.height()), true);
    image->setAttribute(QStringLiteral("xlink:href"),
                        QStringLiteral("data:image/png;base64,") + base64, true);
    image->updateCTM(nullptr, false);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(image))
        shape->updateGeometry();
    clearSelection();
    selectElement(image, Qt::green);
    m_markerRefresh = true;
    emitChanged();
    m_contentChanged = true;
}
