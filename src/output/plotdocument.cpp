#include "output/plotdocument.h"

#include "document/svgdocument.h"

std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design)
{
    QString text;
    design.exportPlotSvg(text, -1, 0, -1, -1, false);
    auto drawing = std::make_unique<CSVGDocument>();
    drawing->loadFromText(text, false, false);
    const QRectF canvas = design.canvasRect();
    drawing->setCanvasRect(canvas);
    const QString width = QString::number(canvas.width(), 'g', 6);
    const QString height = QString::number(canvas.height(), 'g', 6);
    drawing->setProperties({ QStringLiteral("width"), QStringLiteral("height") }, { width, height },
                           true);
    if (CSVGElement *root = drawing->getRootElement()) {
        root->setAttribute(QStringLiteral("width"), width + QLatin1String("mm"), false);
        root->setAttribute(QStringLiteral("height"), height + QLatin1String("mm"), false);
    }
    return drawing;
}

double plotRightEdge(const CSVGDocument &drawing)
{
    const QRectF content = drawing.contentRect();
    return content.left() + content.width();
}
