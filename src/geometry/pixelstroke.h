#pragma once

#include "geometry/bezierflattener.h"

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QRectF>

#include <vector>

class QPainter;
class QPainterPath;
class QTransform;

// Strokes polylines given in device pixels by marking, pixel by pixel, how
// much of each pixel a line of the width covers, in a picture of the area
// they lie in, then lays that picture on the painter at once.
//
// The painter sets every segment up on its own, which for a heavily curved
// outline seen small (thousands of segments within a few hundred pixels)
// costs many times what the covered pixels do; here a segment costs the
// pixels it crosses. Where two lines cross, a pixel takes the larger
// coverage, as one stroke of the pen would.
//
// One stroker keeps the memory of its largest picture for the next use:
// make one per thread.
class PixelStroker
{
public:
    // Whether stroking segments (in total) within the device box is cheaper
    // here than by the painter: many segments over few pixels.
    static bool pays(const QRectF &deviceBox, int segments);

    // Starts a picture of the device area for lines of the colour and width
    // (pixels); smooth gives edge pixels their coverage, otherwise a pixel
    // is set when the line covers at least half of it. False, and nothing
    // drawn by end(), for an empty area, a width below one pixel, or when the
    // memory for the picture is not there: the painter strokes then.
    bool begin(const QRect &area, const QColor &colour, double width, bool smooth);
    // Adds the segments between consecutive points; what lies outside the
    // area is left out.
    void addPolyline(const QPolygonF &points);
    // Adds the outline mapped into device pixels, its curves flattened to
    // within a fraction of a pixel.
    void addPath(const QPainterPath &path, const QTransform &toDevice);
    // Lays the picture on the painter in device pixels (its clip, opacity
    // and composition apply) and makes the stroker ready for the next use.
    void end(QPainter &painter);

private:
    void addSegment(double ax, double ay, double bx, double by);

    BezierFlattener m_flattener;
    QPolygonF m_curve;
    // How much of each pixel of the area the lines cover (0 to 255), a row
    // after another; all 0 between uses.
    std::vector<quint8> m_coverage;
    // The pixels, kept for the next use, and the picture of the area over them.
    QImage m_store;
    QImage m_picture;
    QRect m_area;
    double m_halfWidth = 0.0;
    bool m_smooth = true;
    bool m_active = false;
    // The premultiplied colour for each coverage from 0 to 255, for the
    // colour last begun with.
    quint32 m_shades[256] = {};
    QRgb m_shadesOf = 0;
    bool m_shadesValid = false;
};
