// Point picking of the node tools on shapes.

#include "model/svgelementshape.h"

#include <vector>

void CSVGElementShape::releaseGraphics()
{
    // A piece that never picked, or a group none of whose shapes did, has
    // nothing to drop: its picks, or its members, stay unread.
    if (!picksMayBeHeld())
        return;
    if (tagId() == CSVGElementTag::G) {
        for (CSVGElement *child : childElements()) {
            if (child->isShape())
                child->releaseGraphics();
        }
        setPicksMayBeHeld(false);
        return;
    }
    m_pickedPoints.clear();
    m_pickRegion = QPainterPath();
    setPicksMayBeHeld(false);
}

QPainterPath CSVGElementShape::pickPointsInRect(const CSVGRect &rect)
{
    if (tagId() == CSVGElementTag::G) {
        for (CSVGElement *child : childElements()) {
            if (CSVGElementShape *shape = fromElement(child))
                shape->pickPointsInRect(rect);
        }
        emitChanged();
        return QPainterPath();
    }

    QPolygonF outline = pathToPolygon(outlinePath());
    if (outline.isEmpty())
        return QPainterPath();

    QPainterPath band;
    band.addRect(rect.toQRectF());
    setPicksMayBeHeld(true);
    m_pickRegion = m_pickRegion.united(band);

    if (outline.size() > 1 && outline.last() == outline.first())
        outline.removeLast();

    // Marks instead of a search of the list per point: picking a whole large
    // outline stays linear.
    const int count = outline.size();
    std::vector<bool> picked(static_cast<std::size_t>(count), false);
    for (int index : qAsConst(m_pickedPoints)) {
        if (index >= 0 && index < count)
            picked[static_cast<std::size_t>(index)] = true;
    }
    for (int i = 0; i < count; ++i) {
        if (!picked[static_cast<std::size_t>(i)] && rect.containsPoint(outline.at(i))) {
            m_pickedPoints.append(i);
            picked[static_cast<std::size_t>(i)] = true;
        }
    }
    emitChanged();
    return QPainterPath();
}

QPainterPath CSVGElementShape::fullPickRegion() const
{
    QPainterPath region = m_pickRegion;
    QList<CSVGElement *> descendants;
    collectDescendants(descendants, false);
    for (const CSVGElement *element : qAsConst(descendants)) {
        if (const CSVGElementShape *shape = fromElement(element))
            region.addPath(shape->m_pickRegion);
    }
    return region;
}
