// Alignment of the selected pieces to each other and to the corners of a
// rectangle, and the orders the spacing commands sort by. Every command is
// one undo step: the open attribute composite records each "transform".

#include "document/svgdocument.h"

#include "document/transformactionscope.h"
#include "editing/selectionalign.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Moves the element by (dx, dy) in document coordinates, after whatever
// transformation it carries. The corner commands start from the CTM, which
// for a top-level piece is its own matrix with the root's in front.
void moveElementBy(CSVGDocument &document, CSVGElement *element, double dx, double dy,
                   bool fromCtm)
{
    CSVGMatrix matrix = fromCtm ? element->ctm() : element->transformMatrix();
    matrix.preTranslate(dx, dy);
    element->setAttribute(CSVGElement::transformName(), matrix.toString(), true);
    element->updateCTM(nullptr, true);
    document.markerSet().mark(element, Qt::green);
}

struct ShapeBox
{
    CSVGElement *element;
    QRectF box;
};

std::vector<ShapeBox> selectedShapeBoxes(const QList<CSVGElement *> &selection)
{
    std::vector<ShapeBox> boxes;
    for (CSVGElement *element : selection) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
            boxes.push_back({ element, shape->bounds().toQRectF() });
    }
    return boxes;
}

// The left (or top) edge of the local bounds mapped through the CTM; false
// for a non-shape.
bool mappedEdge(CSVGElement *element, bool top, double &edge)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return false;
    const CSVGRect box = shape->localBounds().transformed(shape->ctm());
    edge = top ? box.y : box.x;
    return true;
}

bool lessByMappedEdge(CSVGElement *first, CSVGElement *second, bool top)
{
    double a = 0.0;
    double b = 0.0;
    if (!mappedEdge(first, top, a) || !mappedEdge(second, top, b))
        return false;
    return a < b;
}

} // namespace

bool SelectionAlign::compareByLeftEdge(CSVGElement *first, CSVGElement *second)
{
    return lessByMappedEdge(first, second, false);
}

bool SelectionAlign::compareByTopEdge(CSVGElement *first, CSVGElement *second)
{
    return lessByMappedEdge(first, second, true);
}

bool SelectionAlign::compareRectLeft(const QRectF &first, const QRectF &second)
{
    return first.x() < second.x();
}

bool SelectionAlign::compareRectTop(const QRectF &first, const QRectF &second)
{
    return first.y() < second.y();
}

void SelectionAlign::alignLeft(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    {
        TransformActionScope step(doc);
        const std::vector<ShapeBox> boxes = selectedShapeBoxes(doc.getSelection());
        if (!boxes.empty()) {
            double left = boxes.front().box.left();
            for (const ShapeBox &entry : boxes)
                left = std::min(left, entry.box.left());
            for (const ShapeBox &entry : boxes)
                moveElementBy(doc, entry.element, left - entry.box.left(), 0.0, false);
        }
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void SelectionAlign::alignBottom(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    {
        TransformActionScope step(doc);
        const std::vector<ShapeBox> boxes = selectedShapeBoxes(doc.getSelection());
        if (!boxes.empty()) {
            double bottom = boxes.front().box.bottom();
            for (const ShapeBox &entry : boxes)
                bottom = std::max(bottom, entry.box.bottom());
            for (const ShapeBox &entry : boxes)
                moveElementBy(doc, entry.element, 0.0, bottom - entry.box.bottom(), false);
        }
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void SelectionAlign::alignHorLine(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    CSVGElementShape *first = CSVGElementShape::fromElement(doc.getSelection().constFirst());
    if (!first)
        return; // no line to align to
    {
        TransformActionScope step(doc);
        const double middle = first->bounds().toQRectF().center().y();
        for (const ShapeBox &entry : selectedShapeBoxes(doc.getSelection()))
            moveElementBy(doc, entry.element, 0.0, middle - entry.box.center().y(), false);
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void SelectionAlign::alignHorSpace(CSVGDocument &doc)
{
    const int n = doc.getSelection().size();
    if (n < 3)
        return;
    std::vector<ShapeBox> boxes = selectedShapeBoxes(doc.getSelection());
    if (static_cast<int>(boxes.size()) != n)
        return;
    std::stable_sort(boxes.begin(), boxes.end(), [](const ShapeBox &a, const ShapeBox &b) {
        return compareRectLeft(a.box, b.box);
    });
    doc.sortSelection(&SelectionAlign::compareByLeftEdge);

    {
        TransformActionScope step(doc);
        double gaps = 0.0;
        for (int k = 1; k < n; ++k)
            gaps += boxes[k].box.left() - boxes[k - 1].box.right();
        const double d = gaps / (n - 1);
        double x = boxes.front().box.right() + d;
        for (int k = 1; k < n; ++k) {
            moveElementBy(doc, boxes[k].element, x - boxes[k].box.left(), 0.0, false);
            x += boxes[k].box.width() + d;
        }
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void SelectionAlign::alignLeftTop(CSVGDocument &doc, const QRectF &rect)
{
    CSVGElement *root = doc.getRootElement();
    if (!root)
        return;
    const CSVGDocument::RefreshBatch batch(&doc);
    doc.clearSelection();
    for (CSVGElement *child : root->childElements()) {
        if (child->isShape() && (doc.isInsideCanvas(child) || child->hasTearLine()))
            doc.selectElement(child, Qt::green);
    }
    const std::vector<ShapeBox> boxes = selectedShapeBoxes(doc.getSelection());
    if (boxes.empty())
        return;
    QRectF united = boxes.front().box;
    for (const ShapeBox &entry : boxes)
        united |= entry.box;
    const double dx = rect.left() - united.left() + 1.0;
    const double dy = rect.top() - united.top() + 1.0;
    {
        TransformActionScope step(doc);
        for (const ShapeBox &entry : boxes)
            moveElementBy(doc, entry.element, dx, dy, true);
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void SelectionAlign::alignLeftBottom(CSVGDocument &doc, const QRectF &rect)
{
    if (doc.getSelection().isEmpty())
        return;
    QList<CSVGElement *> pieces = doc.getSelection();
    if (CSVGElement *root = doc.getRootElement(); root && doc.hasTearLine()) {
        for (CSVGElement *child : root->childElements()) {
            if (child->hasTearLine() && !pieces.contains(child))
                pieces.append(child);
        }
    }
    const CSVGDocument::RefreshBatch batch(&doc);
    doc.clearSelection();
    for (CSVGElement *piece : qAsConst(pieces)) {
        if (piece->isShape())
            doc.selectElement(piece, Qt::green);
    }
    // Only what could be selected moves: a locked piece stays.
    const std::vector<ShapeBox> boxes = selectedShapeBoxes(doc.getSelection());
    if (boxes.empty())
        return;
    QRectF united = boxes.front().box;
    for (const ShapeBox &entry : boxes)
        united |= entry.box;
    const double dx = rect.left() - united.left() + 1.0;
    const double dy = rect.bottom() - united.bottom() - 1.0;
    {
        TransformActionScope step(doc);
        for (const ShapeBox &entry : boxes)
            moveElementBy(doc, entry.element, dx, dy, true);
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}
