#include "output/plotdocument.h"

#include "document/svgdocument.h"
#include "editing/plottext.h"
#include "editing/propertychanges.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"

namespace {

// The canvas, and its size as the drawing's own width and height.
void setPlotCanvas(CSVGDocument &drawing, const QRectF &canvas)
{
    drawing.setCanvasRect(canvas);
    // Written out in full, never with an exponent: the encoder turns every y
    // about this height, and "1.60717e+06" would move a 1.6 km page's cut by
    // millimetres.
    const QString width = CSVGConfig::millimetreText(canvas.width());
    const QString height = CSVGConfig::millimetreText(canvas.height());
    PropertyChanges::setProperties(drawing, { QStringLiteral("width"), QStringLiteral("height") },
                                   { width, height }, true);
    if (CSVGElement *root = drawing.getRootElement()) {
        root->setAttribute(QStringLiteral("width"), width, false);
        root->setAttribute(QStringLiteral("height"), height, false);
    }
}

} // namespace

std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design)
{
    return loadPlotDrawing(plotTextUtf8(design, -1, 0, -1, -1, false), design.canvasRect());
}

std::unique_ptr<CSVGDocument> loadPlotDrawing(const QByteArray &plotText, const QRectF &canvas)
{
    auto drawing = std::make_unique<CSVGDocument>();
    drawing->loadFromUtf8(plotText, false, false);
    setPlotCanvas(*drawing, canvas);
    return drawing;
}
