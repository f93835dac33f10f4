#pragma once

#include "model/svgelementshape.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

// The root "svg" element. A new root is sized to the canvas ("width" and
// "height" in millimetres, no "viewBox" attribute); a loaded one keeps the
// namespace, size and viewBox attributes it was read with. Its bounds are a
// container's; it never hits a pick itself (the document asks its children).
//
// The numeric fields are typed copies of the attributes, which are stored and
// written as given.
//
// The root's user unit is the millimetre, whatever its size and viewBox say.
// An "svg" inside another is a viewport: what it holds is moved to its x and
// y and its viewBox is fitted into its width and height (preserveAspectRatio),
// and it is clipped to that rectangle unless "overflow" lets it show outside.
// A percentage is of the viewport around it (the root's: its viewBox, else
// its width and height); a missing width or height is all of it.
class CSVGElementSVG : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementSVG(CSVGDocument *document);

    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    QString svgNamespace() const { return m_svgNamespace; }
    QString xlinkNamespace() const { return m_xlinkNamespace; }
    QString viewBoxText() const { return m_viewBoxText; }
    double viewBoxX() const { return m_viewBoxX; }
    double viewBoxY() const { return m_viewBoxY; }
    double viewBoxWidth() const { return m_viewBoxWidth; }
    double viewBoxHeight() const { return m_viewBoxHeight; }

    // Whether it lies inside another "svg" (a viewport of its own).
    bool isNested() const;
    // The nested viewport's placement of what it holds; the identity for the root.
    CSVGMatrix childrenMatrix() const override;
    // The rectangle a nested viewport clips what it holds to, in its own
    // coordinates (those of its parent, through its "transform"); false when
    // it clips nothing (the root, "overflow" visible or auto, no area).
    bool viewportClip(QRectF &rect) const;
    // The size of the user space inside: the viewBox, else the viewport's.
    QSizeF innerSize() const;
    // The viewport's rectangle in its own coordinates (its parent's, through
    // its "transform"); a width or height above 0 given here (a copy's)
    // takes the place of its own.
    QRectF viewport(double width = -1.0, double height = -1.0) const;

    static QString standardSvgNamespace();
    static QString standardXlinkNamespace();

private:
    // "width", "height", "x", "y" (lengths, units ignored), "xmlns",
    // "xmlns:xlink" and "viewBox". A viewBox that does not split into exactly
    // four blank-separated parts keeps the numbers.
    bool storeField(const QString &name, const QString &value) override;

    double m_x = 0.0;
    double m_y = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    QString m_svgNamespace;
    QString m_xlinkNamespace;
    QString m_viewBoxText;
    double m_viewBoxX = 0.0;
    double m_viewBoxY = 0.0;
    double m_viewBoxWidth = 0.0;
    double m_viewBoxHeight = 0.0;
};
