#pragma once

#include "model/svgelementshape.h"

#include <QPointF>
#include <QString>
#include <QVector>

// "polyline": straight segments through the points of its "points" text.
// Picked inside the polygon through its points when it is filled, else in a
// band along its segments.
//
// Editing callers change points() in place and then write pointsText() of
// that list to "points" with notify set; setting the attribute parses the
// text again, so the geometry is always what the "points" text says.
class CSVGElementPolyline : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementPolyline(CSVGDocument *document);
    ~CSVGElementPolyline() override;

    // The styleable clone; the copy parses its copied "points".
    std::unique_ptr<CSVGElement> clone(bool deep) override;
    // "points" replaces the point list by that of the text (entity texts
    // removed); with notify this element and its ancestors are marked
    // geometry dirty. The value is stored unchanged. Other names are the
    // styleable element's.
    void setAttribute(const QString &name, const QString &value, bool notify) override;
    // Removing "points" leaves no points.
    bool removeAttribute(const QString &name) override;
    bool removeAllAttributes() override;

    // Filled (computed fill-opacity above 0.1): inside the polygon through the
    // points. Otherwise: within stroke-width + 2 of a segment, measured
    // perpendicular to it and not beyond its ends. On a hit id receives this
    // element's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // When dirty: the points as one open painter path; then the shape base's update.
    void updateGeometry() override;
    // Local bounds: the box of the points.
    void buildPath() override;

    // The geometry itself, for callers that move, insert and delete points.
    QVector<QPointF> &points() { return m_points; }
    const QVector<QPointF> &points() const { return m_points; }

    // Pairs of numbers separated by commas and white space; a last number
    // without a partner is dropped, and a text of up to 2 characters gives no
    // points. Numbers are read as lengths (unreadable ones as 0).
    static QVector<QPointF> parsePoints(const QString &text);
    // "x y x y ..." with each number in CSVGConfig::numberText form.
    static QString pointsText(const QVector<QPointF> &points);

protected:
    CSVGElementPolyline(CSVGDocument *document, const QString &tagName, quint16 tagId);

    // The cached painter path := the points as one open polygon.
    void rebuildOpenPath();
    // Whether the document point, in own coordinates, lies inside the polygon
    // through the points.
    bool hitsInside(const QPointF &own) const;

private:
    void reloadPoints();
    bool hitsBand(const QPointF &own, double halfWidth) const;

    QVector<QPointF> m_points;
};

// "polygon": the polyline's points as a closed outline (from three points
// on), picked anywhere inside it.
class CSVGElementPolygon : public CSVGElementPolyline
{
    Q_OBJECT

public:
    explicit CSVGElementPolygon(CSVGDocument *document);
    ~CSVGElementPolygon() override;

    // Inside the polygon through the points, whatever the paint.
    bool hitTest(const QPointF &point, QString &id) override;
    // When dirty: the points as one polygon, closed when there are more than
    // two; then the shape base's update.
    void updateGeometry() override;
};
