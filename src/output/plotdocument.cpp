#include "output/plotdocument.h"

#include "document/svgcustompositions.h"
#include "document/svgdocument.h"
#include "editing/plotpreparation.h"
#include "editing/plottext.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "model/svgrect.h"

std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design)
{
    return loadPlotDrawing(plotTextUtf8(design, -1, 0, -1, -1, false), design.canvasRect());
}

QByteArray plotSourceUtf8(CSVGDocument &design)
{
    if (!design.confirmNoIntersection())
        return QByteArray();
    // What the plot export does to the design before it writes it.
    design.collectReferencedIds();
    design.prepareNamespaces();
    const PlotPreparation::IdTrackingPause pause(design);
    CSVGElement *root = design.getRootElement();
    if (!root)
        return QByteArray();
    root->setAttribute(QStringLiteral("custom_positions"),
                       CSVGCustomPositions::toAttribute(design.customPositions()), true);
    QByteArray source;
    root->writeXmlUtf8(source, 0, CSVGRect());
    return source;
}

QByteArray plotTextOfSource(const QByteArray &source, const QRectF &canvas)
{
    CSVGDocument design;
    // Read as the plot export reads back what it writes.
    design.loadFromUtf8(source, false, false);
    design.setCanvasRect(canvas);
    return plotTextUtf8(design, -1, 0, -1, -1, false);
}

std::unique_ptr<CSVGDocument> loadPlotDrawing(const QByteArray &plotText, const QRectF &canvas)
{
    auto drawing = std::make_unique<CSVGDocument>();
    drawing->loadFromUtf8(plotText, false, false);
    drawing->setCanvasRect(canvas);
    // Written out in full, never with an exponent: the encoder turns every y
    // about this height, and "1.60717e+06" would move a 1.6 km page's cut by
    // millimetres.
    const QString width = CSVGConfig::millimetreText(canvas.width());
    const QString height = CSVGConfig::millimetreText(canvas.height());
    drawing->setProperties({ QStringLiteral("width"), QStringLiteral("height") }, { width, height },
                           true);
    if (CSVGElement *root = drawing->getRootElement()) {
        root->setAttribute(QStringLiteral("width"), width, false);
        root->setAttribute(QStringLiteral("height"), height, false);
    }
    return drawing;
}

double plotRightEdge(const CSVGDocument &drawing)
{
    const QRectF content = drawing.contentRect();
    return content.left() + content.width();
}
