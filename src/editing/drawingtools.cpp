// The drawing tools of the state machine: a press makes a line, rectangle,
// circle, ellipse, polyline or polygon in the default style of new shapes,
// moves reshape it, and leaving the tool tidies the figure and removes a
// shape that stayed too small to keep.

#include "document/svgdocument.h"
#include "document/toolnumbers.h"

#include "document/svgelementactions.h"
#include "editing/drawingtools.h"
#include "editing/geometryroutines.h"
#include "editing/handleediting.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementpath.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementtag.h"

#include <QLineF>

#include <cmath>

namespace {

const QString kPoints = QStringLiteral("points");

CSVGElementPolyline *asFigure(CSVGElement *element, quint16 tag)
{
    if (!element || element->tagId() != tag)
        return nullptr;
    return qobject_cast<CSVGElementPolyline *>(element);
}

quint16 figureTag(int tool)
{
    return tool == Tool::Polyline || tool == Tool::PolylineDrawing ? CSVGElementTag::Polyline
                                                                   : CSVGElementTag::Polygon;
}

// The table of shapes too small to keep after their gesture.
bool isDegenerate(const CSVGElement *element)
{
    const auto size = [element](const char *name) {
        return std::fabs(element->numberAttribute(QLatin1String(name)));
    };
    switch (element->tagId()) {
    case CSVGElementTag::Line:
        return std::fabs(element->numberAttribute(QStringLiteral("x1"))
                         - element->numberAttribute(QStringLiteral("x2")))
            <= 2.0
            && std::fabs(element->numberAttribute(QStringLiteral("y1"))
                         - element->numberAttribute(QStringLiteral("y2")))
            <= 2.0;
    case CSVGElementTag::Rect:
        return size("width") <= 1.0 && size("height") <= 1.0;
    case CSVGElementTag::Circle:
        return size("r") <= 1.0;
    case CSVGElementTag::Ellipse:
        return size("rx") <= 1.0 || size("ry") <= 1.0;
    case CSVGElementTag::Polyline:
        if (const auto *poly = qobject_cast<const CSVGElementPolyline *>(element))
            return poly->points().size() < 2;
        return false;
    case CSVGElementTag::Polygon:
        if (const auto *poly = qobject_cast<const CSVGElementPolyline *>(element))
            return poly->points().size() <= 2;
        return false;
    case CSVGElementTag::Path:
        if (const auto *path = qobject_cast<const CSVGElementPath *>(element))
            return path->segmentCount() == 1;
        return false;
    case CSVGElementTag::Text:
        return element->text().isEmpty();
    default:
        return false;
    }
}

} // namespace

// --- Press ---------------------------------------------------------------------------------

void DrawingTools::pressDrawingTool(CSVGDocument &doc, const QPointF &point, bool alt)
{
    if (!doc.getRootElement())
        return;
    const int tool = doc.currentTool();

    if (tool == Tool::PolylineDrawing || tool == Tool::PolygonDrawing) {
        // The next vertex: the trailing vertex stays where it is and a new
        // one starts at the same place.
        CSVGElementPolyline *figure = asFigure(doc.firstSelected(), figureTag(tool));
        if (!figure)
            return;
        CSVGMatrix inverse = figure->ctm();
        if (!inverse.invert())
            return; // a flattened figure has no place for the vertex
        QVector<QPointF> points = figure->points();
        points.append(inverse.map(point));
        if (alt)
            points = GeometryRoutines::regularPolygon(points);
        figure->setAttribute(kPoints, CSVGElementPolyline::pointsText(points), true);
        doc.clearSelection();
        doc.selectElement(figure, Qt::green);
        doc.setContentChanged(true, true);
        return;
    }

    // By tool, from Line to Polygon.
    static const char *const tags[] = { "line", "rect", "circle", "ellipse", "polyline",
                                        nullptr, "polygon" };
    const char *tag = tags[tool - Tool::Line];
    if (!tag)
        return;
    doc.setContentChanged(true, false);
    std::unique_ptr<CSVGElement> created = doc.createElement(QLatin1String(tag));
    if (!created)
        return;
    CSVGElement *element = created.get();
    doc.applyNewShapeStyle(element, tool != Tool::Line);
    const auto set = [element](const char *name, double value) {
        element->setNumberAttribute(QLatin1String(name), value, true);
    };
    switch (tool) {
    case Tool::Line:
        set("x1", point.x());
        set("y1", point.y());
        set("x2", point.x());
        set("y2", point.y());
        break;
    case Tool::Rectangle:
        set("x", point.x());
        set("y", point.y());
        set("width", 0.0);
        set("height", 0.0);
        break;
    case Tool::Circle:
        set("cx", point.x());
        set("cy", point.y());
        set("r", 0.0);
        break;
    case Tool::Ellipse:
        set("cx", point.x());
        set("cy", point.y());
        set("rx", 0.0);
        set("ry", 0.0);
        break;
    default:
        // The second copy is the trailing vertex that follows the pointer.
        element->setAttribute(kPoints, CSVGElementPolyline::pointsText({ point, point }), true);
        break;
    }
    if (!doc.getRootElement()->appendChild(element, true, true))
        return;
    created.release(); // the root owns it now
    element->updateCTM(doc.getRootElement(), false);

    const CActionBase *addition = nullptr;
    if (tool == Tool::Line) {
        addition = doc.undoStack().push(
            std::make_unique<CActionAdd>(&doc, doc.getRootElement(), element));
        doc.clearSelection();
        doc.selectElement(element, Qt::green);
    } else if (tool <= Tool::Ellipse) {
        doc.clearSelection();
        doc.selectElement(element, Qt::green);
        addition = doc.undoStack().push(
            std::make_unique<CActionAdd>(&doc, doc.getRootElement(), element));
        doc.emitChanged();
    } else {
        doc.clearSelection();
        doc.selectElement(element, Qt::green);
        addition = doc.undoStack().push(
            std::make_unique<CActionAdd>(&doc, doc.getRootElement(), element));
        ToolStateMachine::setTool(
            doc, tool == Tool::Polyline ? Tool::PolylineDrawing : Tool::PolygonDrawing);
    }
    doc.setGestureElement(element, addition);
}

// --- Moves ------------------------------------------------------------------------------------

void DrawingTools::reshapeDrawnShape(CSVGDocument &doc, const QPointF &point,
                                     const QPointF &received, bool ctrl)
{
    // By tool, from Line to Ellipse.
    static const quint16 tags[] = { CSVGElementTag::Line, CSVGElementTag::Rect,
                                    CSVGElementTag::Circle, CSVGElementTag::Ellipse };
    CSVGElement *element = doc.firstSelected();
    if (!element || element->tagId() != tags[doc.currentTool() - Tool::Line])
        return;
    const auto set = [element](const char *name, double value) {
        element->setNumberAttribute(QLatin1String(name), value, true);
    };
    const double dx = point.x() - doc.pointerGesture().pressPoint.x();
    const double dy = point.y() - doc.pointerGesture().pressPoint.y();
    switch (doc.currentTool()) {
    case Tool::Line: {
        QPointF end = point;
        if (ctrl || doc.isOrientationMode()) {
            const QPointF start(element->numberAttribute(QStringLiteral("x1")),
                                element->numberAttribute(QStringLiteral("y1")));
            end = HandleEditing::constrainDirection(start, point);
        }
        set("x2", end.x());
        set("y2", end.y());
        break;
    }
    case Tool::Rectangle:
        // Negative sizes are kept: the rectangle grows from the press point
        // towards the pointer.
        set("width", dx);
        set("height", ctrl ? dx : dy);
        doc.setContentChanged(true, false);
        break;
    case Tool::Circle:
        set("cx", doc.pointerGesture().pressPoint.x());
        set("cy", doc.pointerGesture().pressPoint.y());
        set("r", QLineF(doc.pointerGesture().pressPoint, received).length());
        doc.setContentChanged(true, false);
        break;
    case Tool::Ellipse:
        set("cx", doc.pointerGesture().pressPoint.x() + dx / 2.0);
        set("cy", doc.pointerGesture().pressPoint.y() + dy / 2.0);
        set("rx", dx / 2.0);
        set("ry", dy / 2.0);
        doc.setContentChanged(true, false);
        break;
    default:
        return;
    }
    element->emitChanged();
    doc.selectElement(element, Qt::green);
}

void DrawingTools::moveTrailingVertex(CSVGDocument &doc, const QPointF &point, bool ctrl, bool alt)
{
    CSVGElementPolyline *figure = asFigure(doc.firstSelected(), figureTag(doc.currentTool()));
    if (!figure)
        return;
    QVector<QPointF> points = figure->points();
    if (!points.isEmpty())
        points.removeLast();
    CSVGMatrix inverse = figure->ctm();
    if (!inverse.invert())
        return;
    QPointF mapped = inverse.map(point);
    if ((ctrl || doc.isOrientationMode() || alt) && !points.isEmpty())
        mapped = HandleEditing::constrainDirection(points.constLast(), mapped);
    points.append(mapped);
    if (alt && points.size() >= 3)
        points = GeometryRoutines::regularPolygon(points);
    figure->setAttribute(kPoints, CSVGElementPolyline::pointsText(points), true);
    figure->emitChanged();
    doc.selectElement(figure, Qt::green);
}

// --- Leaving a drawing tool -------------------------------------------------------------------

void DrawingTools::tidyTrailingVertex(CSVGDocument &doc)
{
    CSVGElement *element = doc.pointerGesture().gestureElement;
    CSVGElementPolyline *figure = asFigure(element, figureTag(doc.currentTool()));
    if (!figure || !figure->parent())
        return;
    QVector<QPointF> points = figure->points();
    if (points.size() >= 2) {
        const QPointF a = points.constLast();
        const QPointF b = points.at(points.size() - 2);
        // The vertex the last press left under the pointer.
        if (std::fabs(a.x() - b.x()) <= 2.0 && std::fabs(a.y() - b.y()) <= 2.0)
            points.removeLast();
    }
    figure->setAttribute(kPoints, CSVGElementPolyline::pointsText(points), true);
    figure->emitChanged();
}

void DrawingTools::removeDegenerateGesture(CSVGDocument &doc)
{
    CSVGElement *element = doc.pointerGesture().gestureElement;
    if (!element || !element->parent() || !isDegenerate(element))
        return;
    // Only while the addition is the newest done step may it be forgotten;
    // below another step it stays a recorded shape.
    const std::size_t done = doc.undoStack().index();
    if (done == 0 || doc.undoStack().action(done - 1) != doc.pointerGesture().gestureAction)
        return;
    const auto *addition = dynamic_cast<const CActionAdd *>(doc.pointerGesture().gestureAction);
    if (!addition || addition->element() != element)
        return;
    doc.clearSelection();
    doc.undoStack().dropLast();
    element->parent()->deleteChild(element);
}
