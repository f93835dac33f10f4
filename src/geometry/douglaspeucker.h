#pragma once

#include <QObject>
#include <QPolygonF>

// Removes redundant vertices from closed outlines (Douglas-Peucker). The
// tolerance is relative to the larger side of the outline's bounding box, so
// one value suits outlines of any size: 1e-6 drops the collinear points that
// offsetting and tracing leave behind.
//
// Holds no state between calls; callers make one where they need it.
class DouglasPeuckerSimplify : public QObject
{
    Q_OBJECT

public:
    DouglasPeuckerSimplify();

    // The simplified polygon, closed and starting at the input's first point,
    // made of input vertices in input order. An input that is not closed (fewer
    // than two points, or the last differing from the first) comes back as it
    // is. A negative or NaN tolerance counts as 0.
    QPolygonF simplify(const QPolygonF &polygon, double tolerance) const;
};
