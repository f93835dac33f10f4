// Vertical alignment of the selected pieces and resizing to a typed size.
// Each command records the "transform" of every selected element in the
// document's transform action, so one undo restores all moved pieces.

#include "document/svgdocument.h"

#include "document/transformactionscope.h"
#include "model/svgelementshape.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Moves a shape by (dx, dy) in its parent's coordinates and re-marks it.
void moveShape(CSVGDocument &document, CSVGElement *element, double dx, double dy)
{
    CSVGMatrix matrix = element->transformMatrix();
    matrix.preTranslate(dx, dy);
    element->setAttribute(QStringLiteral("transform"), matrix.toString(), true);
    element->updateCTM(nullptr, true);
    // The containers' bounds depend on this element's matrix.
    element->invalidateGeometryUpward();
    document.markerSet().mark(element, Qt::green);
}

} // namespace

void CSVGDocument::alignTop()
{
    if (m_selection.size() < 2)
        return;
    double top = 1e10;
    for (CSVGElement *element : qAsConst(m_selection)) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
            top = std::min(top, shape->bounds().y);
    }
    {
        TransformActionScope scope(*this);
        for (CSVGElement *element : qAsConst(m_selection)) {
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
                moveShape(*this, element, 0.0, top - shape->bounds().y);
        }
    }
    m_selectionRect = QRectF(); // the pieces moved
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignVerLine()
{
    if (m_selection.size() < 2)
        return;
    double centre = 0.0;
    if (CSVGElementShape *first = CSVGElementShape::fromElement(m_selection.constFirst())) {
        const CSVGRect box = first->bounds();
        centre = box.x + box.width / 2.0;
    }
    {
        TransformActionScope scope(*this);
        for (CSVGElement *element : qAsConst(m_selection)) {
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(element)) {
                const CSVGRect box = shape->bounds();
                moveShape(*this, element, centre - (box.x + box.width / 2.0), 0.0);
            }
        }
    }
    m_selectionRect = QRectF(); // the pieces moved
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::alignVerSpace()
{
    if (m_selection.size() < 3)
        return;
    std::vector<std::pair<CSVGElement *, CSVGRect>> pieces;
    for (CSVGElement *element : qAsConst(m_selection)) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        if (!shape)
            return; // spacing needs the bounds of every selected piece
        pieces.emplace_back(element, shape->bounds());
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto &a, const auto &b) { return a.second.y < b.second.y; });
    QList<CSVGElement *> sorted;
    for (const auto &piece : pieces)
        sorted.append(piece.first);
    // The same members, sorted: the membership set stays as it is.
    m_selection.assign(sorted);

    // Overlapping neighbours give negative gaps, which count as they are.
    const std::size_t n = pieces.size();
    double total = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        const CSVGRect &previous = pieces[k - 1].second;
        total += pieces[k].second.y - (previous.y + previous.height);
    }
    const double gap = total / static_cast<double>(n - 1);

    {
        TransformActionScope scope(*this);
        double next = pieces[0].second.y + pieces[0].second.height + gap;
        for (std::size_t k = 1; k < n; ++k) {
            const CSVGRect &box = pieces[k].second;
            moveShape(*this, pieces[k].first, 0.0, next - box.y);
            next += box.height + gap;
        }
    }
    m_selectionRect = QRectF(); // the pieces moved
    m_markerRefresh = true;
    m_contentChanged = true;
}

void CSVGDocument::zoomSize(int width, int height, bool finish)
{
    if (m_selection.isEmpty())
        return;
    // An action left open by an earlier step of the same resize is extended.
    beginTransformAction();
    for (CSVGElement *element : qAsConst(m_selection)) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element)) {
            shape->resize(width, height);
            m_markers.mark(element, Qt::green);
        }
    }
    m_selectionRect = QRectF(); // the pieces moved
    m_markerRefresh = true;
    m_contentChanged = true;
    if (finish)
        endTransformAction();
}
