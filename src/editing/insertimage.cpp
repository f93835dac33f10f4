// The picture command: a new "image" holding a picture file's bytes, sized in
// millimetres from the picture's own resolution.

#include "document/svgdocument.h"

#include "document/svgelementactions.h"
#include "model/svgconfig.h"
#include "model/svgelementimage.h"
#include "model/svgelementshape.h"

#include <QImage>

namespace {

// Pictures without a usable resolution (below 1000 dots per metre, where the
// whole number of dots per millimetre is 0) are taken at 96 dots per inch.
constexpr int FallbackDotsPerMetre = 3780;

int sizeInMillimetres(int pixels, int dotsPerMetre)
{
    if (dotsPerMetre < 1000)
        dotsPerMetre = FallbackDotsPerMetre;
    const int dotsPerMillimetre = dotsPerMetre / 1000;
    return static_cast<int>(static_cast<double>(pixels) / dotsPerMillimetre);
}

} // namespace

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

    int width = 0;
    int height = 0;
    if (!base64.isEmpty()) {
        const QImage picture = decodeBase64Image(base64);
        if (!picture.isNull()) {
            width = sizeInMillimetres(picture.width(), picture.dotsPerMeterX());
            height = sizeInMillimetres(picture.height(), picture.dotsPerMeterY());
        }
    }
    image->setAttribute(QStringLiteral("width"), CSVGConfig::intText(width), true);
    image->setAttribute(QStringLiteral("height"), CSVGConfig::intText(height), true);
    image->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("data:image/png;base64,") + base64,
                        true);
    image->updateCTM(nullptr, false);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(image))
        shape->updateGeometry();
    clearSelection();
    selectElement(image, Qt::green);
    m_markerRefresh = true;
    emitChanged();
    m_contentChanged = true;
}
