// Small read-only questions about the document: element lists, content
// bounds and the canvas tests.

#include "document/svgdocument.h"
#include "document/svgoverlapcheck.h"
#include "document/toolnumbers.h"

#include "model/svgconfig.h"
#include "model/svgelementshape.h"

#include <QPainterPath>

std::vector<CSVGElement *> CSVGDocument::allElements() const
{
    std::vector<CSVGElement *> out;
    collectSubtree(m_root, out);
    return out;
}

void CSVGDocument::collectSubtree(CSVGElement *element, std::vector<CSVGElement *> &out)
{
    if (!element)
        return;
    out.push_back(element);
    for (CSVGElement *child : element->childElements())
        collectSubtree(child, out);
}

QRectF CSVGDocument::contentRect() const
{
    QRectF content;
    if (!m_root)
        return content;
    for (CSVGElement *child : m_root->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (!shape)
            continue;
        const QRectF box = shape->bounds().toQRectF();
        if (content.width() < 1e-5 && content.height() < 1e-5)
            content = box;
        else
            content |= box;
    }
    return content;
}

double CSVGDocument::documentWidth() const
{
    return m_root ? CSVGConfig::parseLength(m_root->getAttribute(QStringLiteral("width"))) : 0.0;
}

double CSVGDocument::documentHeight() const
{
    return m_root ? CSVGConfig::parseLength(m_root->getAttribute(QStringLiteral("height"))) : 0.0;
}

CSVGElement *CSVGDocument::visibleElement(CSVGElement *element)
{
    return element && element->isShape() ? element : nullptr;
}

QPainterPath CSVGDocument::subtreePath(CSVGElement *element)
{
    // The outline already holds the outlines of the shape children; adding
    // them again would make every inner outline cancel itself out under the
    // odd-even fill.
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    return shape ? shape->outlinePath() : QPainterPath();
}

CSVGRect CSVGDocument::canvasBox() const
{
    return CSVGRect::fromQRectF(m_canvasRect).transformed(m_canvasMatrix);
}

bool CSVGDocument::crossesCanvasEdge(const QPainterPath &path) const
{
    return crossesCanvasEdge(path.boundingRect());
}

bool CSVGDocument::crossesCanvasEdge(const QRectF &box) const
{
    return CSVGOverlapCheck::crossesEdge(box, canvasBox().toQRectF());
}

bool CSVGDocument::isInsideCanvas(CSVGElement *element) const
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return true;
    return canvasBox().encloses(shape->bounds());
}

bool CSVGDocument::hasTearLine() const
{
    // Asked on every step of a drag and every move: with no element marked
    // there is no walk; otherwise the leaves are visited where they are,
    // without a list of them.
    if (m_tearLineMarks == 0)
        return false;
    std::vector<const CSVGElement *> pending;
    if (getRootElement())
        pending.push_back(getRootElement());
    while (!pending.empty()) {
        const CSVGElement *current = pending.back();
        pending.pop_back();
        const QList<CSVGElement *> &children = current->childElements();
        if (!children.isEmpty())
            pending.insert(pending.end(), children.cbegin(), children.cend());
        else if (current->isShape() && current->hasTearLine())
            return true;
    }
    return false;
}

bool CSVGDocument::isPickTool(int tool)
{
    // 29 and 30 lie between MovePoint and AddNode.
    return (tool >= Tool::CutCurve && tool <= Tool::PartialExpand)
        || (tool >= Tool::MovePoint && tool <= Tool::AddNode);
}
