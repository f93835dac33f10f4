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

    // The shape clone with the fields read again from the copied attributes.
    std::unique_ptr<CSVGElement> clone(bool deep) override;
    // "width", "height", "x", "y" (lengths, units ignored), "xmlns",
    // "xmlns:xlink" and "viewBox" go into their fields and are stored as
    // given; any other name is the styleable element's. A viewBox that does
    // not split into exactly four blank-separated parts keeps the numbers.
    void setAttribute(const QString &name, const QString &value, bool notify) override;
    // Removing a field's attribute reads it as empty text.
    bool removeAttribute(const QString &name) override;
    bool removeAllAttributes() override;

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
    // Copies the value into the field fed by the named attribute; false when
    // the name has no field.
    bool storeField(const QString &name, const QString &value);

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
