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
    // Setting "points" replaces the point list by that of the text (entity
    // texts removed); the value is stored unchanged. Without it there are none.
    bool storeField(const QString &name, const QString &value) override;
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
