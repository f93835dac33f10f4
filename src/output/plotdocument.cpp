#include "output/plotdocument.h"

#include "document/svgdocument.h"
#include "document/svgxmlreader.h"
#include "editing/plaintextsnapshot.h"
#include "editing/plottext.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "model/svgelementsnapshot.h"
#include "model/svgelementtag.h"
#include "model/svgrect.h"

namespace {

// Shapes and groups whose geometry comes from their attributes alone, and
// what holds no geometry of its own.
bool isPlainTag(quint16 tagId)
{
    switch (tagId) {
    case CSVGElementTag::Svg:
    case CSVGElementTag::G:
    case CSVGElementTag::Defs:
    case CSVGElementTag::Title:
    case CSVGElementTag::Desc:
        return true;
    default:
        return CSVGElementTag::isBasicShape(tagId);
    }
}

// Whether CSVGDocument::loadFromRootSnapshot builds what reading the
// element's text builds: plain elements without character data, none deeper
// than the reader opens.
bool buildsAsRead(const CSVGElementSnapshot &element, int depth)
{
    if (depth > CSVGXmlReader::MaxDepth || !isPlainTag(element.tagId())
        || !element.text().isEmpty())
        return false;
    for (const CSVGElementSnapshot &child : element.children()) {
        if (!buildsAsRead(child, depth + 1))
            return false;
    }
    return true;
}

// The design loaded from its source, prepared in place with its plot text.
PlotDrawing preparedDrawing(std::unique_ptr<CSVGDocument> design, const QRectF &canvas)
{
    PlotDrawing made;
    design->setCanvasRect(canvas);
    if (!preparePlotInPlace(*design, -1, 0, -1, -1, false))
        return made;
    made.plotText = plotTextOfDocument(design.get());
    // The prepared design is what its text reads back as.
    setPlotCanvas(*design, canvas);
    made.drawing = std::move(design);
    return made;
}

} // namespace

std::unique_ptr<CSVGDocument> makePlotDrawing(CSVGDocument &design)
{
    return loadPlotDrawing(plotTextUtf8(design, -1, 0, -1, -1, false), design.canvasRect());
}

std::shared_ptr<CSVGPlainTextSnapshot> plotSourceSnapshot(CSVGDocument &design)
{
    if (!design.confirmNoIntersection() || !design.getRootElement())
        return nullptr;
    return std::make_shared<CSVGPlainTextSnapshot>(design);
}

QByteArray plotTextOfSource(const QByteArray &source, const QRectF &canvas)
{
    return plotDrawingOfSource(source, canvas).plotText;
}

PlotDrawing plotDrawingOfSource(const QByteArray &source, const QRectF &canvas)
{
    auto design = std::make_unique<CSVGDocument>();
    // Read as the plot export reads back what it writes, and prepared in
    // place: no second copy of the design is read back from text.
    design->loadFromUtf8(source, false, false);
    return preparedDrawing(std::move(design), canvas);
}

PlotDrawing plotDrawingOfSnapshot(CSVGPlainTextSnapshot &source, const QRectF &canvas)
{
    const std::unique_ptr<CSVGElementSnapshot> root = source.takeRoot();
    if (!root || !buildsAsRead(*root, 1)) {
        QByteArray written;
        if (root)
            root->writeXmlUtf8(written, 0);
        return plotDrawingOfSource(written, canvas);
    }
    auto design = std::make_unique<CSVGDocument>();
    design->loadFromRootSnapshot(*root);
    return preparedDrawing(std::move(design), canvas);
}

std::unique_ptr<CSVGDocument> loadPlotDrawing(const QByteArray &plotText, const QRectF &canvas)
{
    auto drawing = std::make_unique<CSVGDocument>();
    drawing->loadFromUtf8(plotText, false, false);
    setPlotCanvas(*drawing, canvas);
    return drawing;
}

void setPlotCanvas(CSVGDocument &drawing, const QRectF &canvas)
{
    drawing.setCanvasRect(canvas);
    // Written out in full, never with an exponent: the encoder turns every y
    // about this height, and "1.60717e+06" would move a 1.6 km page's cut by
    // millimetres.
    const QString width = CSVGConfig::millimetreText(canvas.width());
    const QString height = CSVGConfig::millimetreText(canvas.height());
    drawing.setProperties({ QStringLiteral("width"), QStringLiteral("height") }, { width, height },
                          true);
    if (CSVGElement *root = drawing.getRootElement()) {
        root->setAttribute(QStringLiteral("width"), width, false);
        root->setAttribute(QStringLiteral("height"), height, false);
    }
}

double plotRightEdge(const CSVGDocument &drawing)
{
    const QRectF content = drawing.contentRect();
    return content.left() + content.width();
}

bool preparesAsItsText(const CSVGDocument &drawing)
{
    for (const CSVGElement *element : drawing.allElements()) {
        if (!isPlainTag(element->tagId()))
            return false;
    }
    return true;
}
