// Alignment of the selected pieces to each other and to the corners of a
// rectangle, and the orders the spacing commands sort by. Every command is
// one undo step: the open attribute composite records each "transform".

#include "document/svgdocument.h"

#include "document/transformactionscope.h"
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

bool CSVGDocument::compareByLeftEdge(CSVGElement *first, CSVGElement *second)
{
    return lessByMappedEdge(first, second, false);
}

bool CSVGDocument::compareByTopEdge(CSVGElement *first, CSVGElement *second)
{
    return lessByMappedEdge(first, second, true);
}

bool CSVGDocument::compareRectLeft(const QRectF &first, const QRectF &second)
{
    return first.x() < second.x();
}

bool CSVGDocument::compareRectTop(const QRectF &first, const QRectF &second)
{
    return first.y() < second.y();
}

void CSVGDocument::alignLeft()
{
    if (m_selection.size() < 2)
        return;
    {
        TransformActionScope step(*this);
        const std::vector<ShapeBox> boxes = selectedShapeBoxes(m_selection);
        if (!boxes.empty()) {
            double left = boxes.front().box.left();
            for (const ShapeBox &entry : boxes)
                left = std::min(left, entry.box.left());
            for (const ShapeBox &entry : boxes)
                moveElementBy(*this, entry.element, left - entry.box.left(), 0.0, false);
        }
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignBottom()
{
    if (m_selection.size() < 2)
        return;
    {
        TransformActionScope step(*this);
        const std::vector<ShapeBox> boxes = selectedShapeBoxes(m_selection);
        if (!boxes.empty()) {
            double bottom = boxes.front().box.bottom();
            for (const ShapeBox &entry : boxes)
                bottom = std::max(bottom, entry.box.bottom());
            for (const ShapeBox &entry : boxes)
                moveElementBy(*this, entry.element, 0.0, bottom - entry.box.bottom(), false);
        }
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignHorLine()
{
    if (m_selection.size() < 2)
        return;
    CSVGElementShape *first = CSVGElementShape::fromElement(m_selection.constFirst());
    if (!first)
        return; // no line to align to
    {
        TransformActionScope step(*this);
        const double middle = first->bounds().toQRectF().center().y();
        for (const ShapeBox &entry : selectedShapeBoxes(m_selection))
            moveElementBy(*this, entry.element, 0.0, middle - entry.box.center().y(), false);
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignHorSpace()
{
    const int n = m_selection.size();
    if (n < 3)
        return;
    std::vector<ShapeBox> boxes = selectedShapeBoxes(m_selection);
    if (static_cast<int>(boxes.size()) != n)
        return;
    std::stable_sort(boxes.begin(), boxes.end(), [](const ShapeBox &a, const ShapeBox &b) {
        return compareRectLeft(a.box, b.box);
    });
    m_selection.stableSort(&CSVGDocument::compareByLeftEdge);

    {
        TransformActionScope step(*this);
        double gaps = 0.0;
        for (int k = 1; k < n; ++k)
            gaps += boxes[k].box.left() - boxes[k - 1].box.right();
        const double d = gaps / (n - 1);
        double x = boxes.front().box.right() + d;
        for (int k = 1; k < n; ++k) {
            moveElementBy(*this, boxes[k].element, x - boxes[k].box.left(), 0.0, false);
            x += boxes[k].box.width() + d;
        }
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignLeftTop(const QRectF &rect)
{
    CSVGElement *root = getRootElement();
    if (!root)
        return;
    const RefreshBatch batch(this);
    clearSelection();
    for (CSVGElement *child : root->childElements()) {
        if (child->isShape() && (isInsideCanvas(child) || child->hasTearLine()))
            selectElement(child, Qt::green);
    }
    const std::vector<ShapeBox> boxes = selectedShapeBoxes(m_selection);
    if (boxes.empty())
        return;
    QRectF united = boxes.front().box;
    for (const ShapeBox &entry : boxes)
        united |= entry.box;
    const double dx = rect.left() - united.left() + 1.0;
    const double dy = rect.top() - united.top() + 1.0;
    {
        TransformActionScope step(*this);
        for (const ShapeBox &entry : boxes)
            moveElementBy(*this, entry.element, dx, dy, true);
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignLeftBottom(const QRectF &rect)
{
    if (m_selection.isEmpty())
        return;
    QList<CSVGElement *> pieces = m_selection;
    if (CSVGElement *root = getRootElement(); root && hasTearLine()) {
        for (CSVGElement *child : root->childElements()) {
            if (child->hasTearLine() && !pieces.contains(child))
                pieces.append(child);
        }
    }
    const RefreshBatch batch(this);
    clearSelection();
    for (CSVGElement *piece : qAsConst(pieces)) {
        if (piece->isShape())
            selectElement(piece, Qt::green);
    }
    // Only what could be selected moves: a locked piece stays.
    const std::vector<ShapeBox> boxes = selectedShapeBoxes(m_selection);
    if (boxes.empty())
        return;
    QRectF united = boxes.front().box;
    for (const ShapeBox &entry : boxes)
        united |= entry.box;
    const double dx = rect.left() - united.left() + 1.0;
    const double dy = rect.bottom() - united.bottom() - 1.0;
    {
        TransformActionScope step(*this);
        for (const ShapeBox &entry : boxes)
            moveElementBy(*this, entry.element, dx, dy, true);
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}
