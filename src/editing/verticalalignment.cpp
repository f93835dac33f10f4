// Vertical alignment of the selected pieces and resizing to a typed size.
// Each command records the "transform" of every selected element in the
// document's transform action, so one undo restores all moved pieces.

#include "document/svgdocument.h"

#include "document/transformactionscope.h"
#include "editing/verticalalignment.h"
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

void VerticalAlignment::alignTop(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    double top = 1e10;
    for (CSVGElement *element : doc.selectedElements()) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
            top = std::min(top, shape->bounds().y);
    }
    {
        TransformActionScope scope(doc);
        for (CSVGElement *element : doc.selectedElements()) {
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
                moveShape(doc, element, 0.0, top - shape->bounds().y);
        }
    }
    doc.invalidateSelectionRect(); // the pieces moved
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void VerticalAlignment::alignVerLine(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    double centre = 0.0;
    if (CSVGElementShape *first = CSVGElementShape::fromElement(doc.getSelection().constFirst())) {
        const CSVGRect box = first->bounds();
        centre = box.x + box.width / 2.0;
    }
    {
        TransformActionScope scope(doc);
        for (CSVGElement *element : doc.selectedElements()) {
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(element)) {
                const CSVGRect box = shape->bounds();
                moveShape(doc, element, centre - (box.x + box.width / 2.0), 0.0);
            }
        }
    }
    doc.invalidateSelectionRect(); // the pieces moved
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void VerticalAlignment::alignVerSpace(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 3)
        return;
    std::vector<std::pair<CSVGElement *, CSVGRect>> pieces;
    for (CSVGElement *element : doc.selectedElements()) {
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
    doc.setSelectionOrder(sorted);

    // Overlapping neighbours give negative gaps, which count as they are.
    const std::size_t n = pieces.size();
    double total = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        const CSVGRect &previous = pieces[k - 1].second;
        total += pieces[k].second.y - (previous.y + previous.height);
    }
    const double gap = total / static_cast<double>(n - 1);

    {
        TransformActionScope scope(doc);
        double next = pieces[0].second.y + pieces[0].second.height + gap;
        for (std::size_t k = 1; k < n; ++k) {
            const CSVGRect &box = pieces[k].second;
            moveShape(doc, pieces[k].first, 0.0, next - box.y);
            next += box.height + gap;
        }
    }
    doc.invalidateSelectionRect(); // the pieces moved
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

void VerticalAlignment::zoomSize(CSVGDocument &doc, int width, int height, bool finish)
{
    if (doc.getSelection().isEmpty())
        return;
    // An action left open by an earlier step of the same resize is extended.
    doc.beginTransformAction();
    for (CSVGElement *element : doc.selectedElements()) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(element)) {
            shape->resize(width, height);
            doc.markerSet().mark(element, Qt::green);
        }
    }
    doc.invalidateSelectionRect(); // the pieces moved
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
    if (finish)
        doc.endTransformAction();
}
