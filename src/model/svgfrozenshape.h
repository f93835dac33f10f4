#pragma once

#include "model/svgmatrix.h"
#include "model/svgrect.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include <optional>

// A shape as the canvas draws it and the cut cuts it, frozen in a moment on
// the elements' thread (CSVGElementShape::freeze) to be read on another
// while the design is edited on. Nothing of the outline is copied or mapped
// when it is taken: the painter path is the element's own, shared, with the
// matrix that places it, and the thread that reads it maps it there as the
// element maps its own. The outline of a shape that draws children is its
// own path followed by its drawn children's (held by the children's frozen
// shapes, see CSVGFrozenGeometry), unless its path holds them already (a
// text's runs). Where a clip path limits the shape or a drawn descendant,
// the limited outline is made as it is frozen.
class CSVGFrozenShape
{
public:
    // A shape no element stands for, which a writer adds at the top of a
    // design (an end mark): its path placed as it is, drawn, its box its
    // outline's.
    static CSVGFrozenShape ofPlacedPath(const QPainterPath &path)
    {
        CSVGFrozenShape shape;
        shape.m_path = path;
        shape.m_localBounds = CSVGRect::fromQRectF(path.boundingRect());
        shape.m_drawn = true;
        shape.m_ownBoxOnly = true;
        return shape;
    }

    // The own painter path mapped by the matrix: the path itself, shared,
    // under the identity.
    QPainterPath placedPath() const { return m_matrix.map(m_path); }
    const QPainterPath &path() const { return m_path; }
    const CSVGMatrix &matrix() const { return m_matrix; }

    // Whether the parent draws it (CSVGElementShape::drawnChild), and whether
    // its style hides it and everything in it (isHidden()).
    bool isDrawn() const { return m_drawn; }
    bool isHidden() const { return m_hidden; }
    // Whether the own path already holds the drawn children's outlines.
    bool pathHoldsChildren() const { return m_pathHoldsChildren; }
    // Whether its box is its outline's alone (the kinds that draw no
    // children) rather than, for a container without a path of its own,
    // the union of its drawn children's boxes.
    bool hasOwnBoxOnly() const { return m_ownBoxOnly; }
    // Whether painting draws its drawn children rather than a path of its
    // own (a container, a text and its runs).
    bool isPaintContainer() const { return m_paintContainer; }
    // The bounds in its own coordinates as they were taken. A plain
    // container (a group, a link, an svg) keeps the ones of its last update:
    // its bounds are its drawn children's, made from their frozen shapes
    // (CSVGFrozenGeometry::placedLocalBounds), which is why freezing it costs
    // no pass over its children.
    const CSVGRect &localBounds() const { return m_localBounds; }
    bool boundsFromChildren() const { return m_boundsFromChildren; }

    // The shown outline (shownOutline()) where a clip path limits the shape
    // or a drawn descendant, made as it was frozen; null where none does and
    // the shown outline is the outline.
    const std::optional<QPainterPath> &clippedOutline() const { return m_clipped; }

    // What painting needs beyond the outline: the tear-line mark, and of a
    // picture its bitmap (null until the canvas has it decoded), the
    // rectangle it is stretched over (own coordinates) and, under a clip,
    // the clip's region in document coordinates.
    bool hasTearLine() const { return m_tearLine; }
    bool isPicture() const { return m_picture; }
    const QImage *bitmap() const { return m_bitmap ? &*m_bitmap : nullptr; }
    const QRectF &picturePlace() const { return m_picturePlace; }
    const std::optional<QPainterPath> &pictureClip() const { return m_pictureClip; }

private:
    friend class CSVGElementShape;

    QPainterPath m_path;
    CSVGMatrix m_matrix;
    CSVGRect m_localBounds;
    std::optional<QPainterPath> m_clipped;
    bool m_drawn = false;
    bool m_hidden = false;
    bool m_pathHoldsChildren = false;
    bool m_ownBoxOnly = false;
    bool m_paintContainer = false;
    bool m_tearLine = false;
    bool m_boundsFromChildren = false;
    bool m_picture = false;
    std::optional<QImage> m_bitmap;
    QRectF m_picturePlace;
    std::optional<QPainterPath> m_pictureClip;
};
