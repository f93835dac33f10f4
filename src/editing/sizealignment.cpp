// Right-edge alignment and same height, size or width of the selection. Each
// changes only "transform" attributes inside one transform action, so each
// command is one undo step.

#include "editing/sizealignment.h"
#include "document/svgdocument.h"
#include "document/transformactionscope.h"
#include "model/svgelementshape.h"

#include <algorithm>

namespace {

enum class SizeAxes { Height, Size, Width };

// Writes the matrix as the element's own transform and marks it again.
void applyTransform(CSVGDocument &document, CSVGElement *element, const CSVGMatrix &matrix)
{
    element->setAttribute(QStringLiteral("transform"), matrix.toString(), true);
    element->updateCTM(nullptr, false);
    document.markerSet().mark(element, Qt::green);
}

bool hasExtent(const CSVGRect &box, SizeAxes axes)
{
    const bool width = box.width > 0;
    const bool height = box.height > 0;
    switch (axes) {
    case SizeAxes::Height:
        return height;
    case SizeAxes::Width:
        return width;
    case SizeAxes::Size:
        break;
    }
    return width && height;
}

void alignSame(CSVGDocument &document, SizeAxes axes)
{
    const QList<CSVGElement *> selection = document.getSelection();
    if (selection.size() < 2)
        return;
    CSVGElementShape *first = CSVGElementShape::fromElement(selection.constFirst());
    const CSVGRect reference = first ? first->bounds() : CSVGRect();
    if (!hasExtent(reference, axes))
        return;

    {
        TransformActionScope scope(document);
        for (int i = 1; i < selection.size(); ++i) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(selection.at(i));
            if (!shape)
                continue;
            const CSVGRect box = shape->bounds();
            if (!hasExtent(box, axes))
                continue;
            const double sx = axes == SizeAxes::Height ? 1.0 : reference.width / box.width;
            const double sy = axes == SizeAxes::Width ? 1.0 : reference.height / box.height;
            // Scaled about the top-left corner of its bounds, after its own transform.
            CSVGMatrix matrix = shape->transformMatrix();
            matrix.preTranslate(-box.x, -box.y);
            matrix.preScale(sx, sy);
            matrix.preTranslate(box.x, box.y);
            applyTransform(document, shape, matrix);
        }
    }
    document.setMarkerRefresh(true);
    document.setContentChanged(true, false);
}

} // namespace

void SizeAlignment::alignRight(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    double right = -1e10;
    for (CSVGElement *element : doc.selectedElements()) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element)) {
            const CSVGRect box = shape->bounds();
            right = std::max(right, box.x + box.width);
        }
    }

    {
        TransformActionScope scope(doc);
        const QList<CSVGElement *> selection = doc.getSelection();
        for (CSVGElement *element : selection) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(element);
            if (!shape)
                continue;
            const CSVGRect box = shape->bounds();
            CSVGMatrix matrix = shape->transformMatrix();
            matrix.preTranslate(right - (box.x + box.width), 0);
            applyTransform(doc, shape, matrix);
        }
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void SizeAlignment::alignSameHeight(CSVGDocument &doc)
{
    alignSame(doc, SizeAxes::Height);
}

void SizeAlignment::alignSameSize(CSVGDocument &doc)
{
    alignSame(doc, SizeAxes::Size);
}

void SizeAlignment::alignSameWidth(CSVGDocument &doc)
{
    alignSame(doc, SizeAxes::Width);
}
