#pragma once

#include "model/svgelementshape.h"

#include <QPointF>
#include <QString>

// Common part of "rect", "circle", "ellipse" and "line": each keeps the
// numbers of its geometry attributes in fields, parsed with
// CSVGConfig::parseLength whenever the attribute is set, and builds its
// painter path from them. The attribute text is stored as well, so that the
// written SVG carries the geometry.
class CSVGElementBasicShape : public CSVGElementShape
{
    Q_OBJECT

public:
    ~CSVGElementBasicShape() override;

    // When dirty, the painter path is rebuilt from the fields; then the shape
    // base's update.
    void updateGeometry() override;

protected:
    CSVGElementBasicShape(CSVGDocument *document, const QString &tagName, quint16 tagId);

    // A geometry name of the class (exact, case-sensitive) goes into its
    // field; an absent attribute reads as 0.
    bool storeField(const QString &name, const QString &value) override;
    // The field fed by the named attribute; null for any other name.
    virtual double *geometryField(const QString &name) = 0;
    // Adds the outline in own coordinates to the empty path.
    virtual void addOutline(QPainterPath &path) const = 0;

    // The point in document coordinates mapped into own coordinates; false
    // when the current matrix cannot be inverted.
    bool toOwnCoordinates(const QPointF &point, QPointF &own) const;
    // The computed "stroke-width" as a length; 0 when absent.
    double pickStrokeWidth();
    // Fills id with the element's id and answers true.
    bool reportHit(QString &id) const;
    // A hit radius that cannot divide by zero: a radius of nearly 0 becomes
    // 0.0001, so such a shape is hit only at its centre.
    static double radiusFloor(double radius);
};
