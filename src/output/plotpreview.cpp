#include "output/plotpreview.h"

#include "document/svgdocument.h"
#include "document/svgrendering.h"
#include "editing/plotpreparation.h"
#include "model/svgelement.h"
#include "model/svgelementshape.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"

#include <QPainter>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The end marks the cut would add, in a document of their own: the
// drawing stays as it is for the Plot that may prepare it in place.
std::unique_ptr<CSVGDocument> endMarksOf(CSVGDocument &drawing, double canvasHeight)
{
    auto marks = std::make_unique<CSVGDocument>();
    marks->createRoot();
    CSVGElement *root = marks->getRootElement();
    for (const QPainterPath &line :
         PlotPreparation::endMarkLines(drawing.contentRect().right(), canvasHeight)) {
        std::unique_ptr<CSVGElement> mark = marks->createPathElement(line);
        if (mark && root && root->appendChild(mark.get(), false, false))
            mark.release();
    }
    return marks;
}

void appendTopLevelShapes(CSVGDocument &document, std::vector<CSVGElementShape *> &shapes)
{
    if (CSVGElement *root = document.getRootElement()) {
        for (CSVGElement *child : root->childElements()) {
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(child))
                shapes.push_back(shape);
        }
    }
}

} // namespace

QImage paintPlotPreview(CSVGDocument &drawing, const PlotPreviewOptions &options)
{
    const QRectF &canvas = options.canvas;
    return renderPreviewPage(
        options.size.width(), options.size.height(), canvas, options.marks, options.frames,
        options.frameLength, QRectF(0, 0, canvas.width(), canvas.height()), QSizeF(),
        [&](QPainter &painter, const CSVGMatrix &placing) {
            drawing.updatePendingGeometry(drawing.getRootElement());
            std::unique_ptr<CSVGDocument> marks;
            std::vector<CSVGElementShape *> shapes;
            appendTopLevelShapes(drawing, shapes);
            if (options.endMarks) {
                marks = endMarksOf(drawing, canvas.height());
                appendTopLevelShapes(*marks, shapes);
            }
            // As one group of all of them paints its children: the largest
            // box first (ties in cut order), the rest as inner pieces.
            std::vector<std::pair<double, CSVGElementShape *>> ordered;
            ordered.reserve(shapes.size());
            for (CSVGElementShape *shape : shapes) {
                const CSVGRect box = shape->bounds();
                ordered.emplace_back(box.width * box.height, shape);
            }
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const auto &l, const auto &r) { return l.first > r.first; });
            painter.resetTransform();
            bool first = true;
            for (const auto &entry : ordered) {
                if (Cancellation::requested())
                    return false;
                entry.second->paint(painter, placing, false, false, false, !first);
                first = false;
            }
            return !Cancellation::requested();
        });
}
