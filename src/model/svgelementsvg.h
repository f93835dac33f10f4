#pragma once

#include "model/svgelementshape.h"

#include <QString>

// The root "svg" element. A new root is sized to the canvas ("width" and
// "height" in millimetres, no "viewBox" attribute); a loaded one keeps the
// namespace, size and viewBox attributes it was read with. Its bounds are a
// container's; it never hits a pick itself (the document asks its children).
//
// The numeric fields are typed copies of the attributes, which are stored and
// written as given.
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
