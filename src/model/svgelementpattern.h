#pragma once

#include "model/svgelementstyleable.h"

// "pattern": a tile definition that fills refer to as "url(#id)". Not
// displayed itself; it keeps its placement and content units as typed copies
// of the attributes, which are written back as stored.
class CSVGElementPattern : public CSVGElementStyleable
{
    Q_OBJECT

public:
    explicit CSVGElementPattern(CSVGDocument *document);

    // The styleable clone with the fields read again from the copied attributes.
    std::unique_ptr<CSVGElement> clone(bool deep) override;
    // "x", "y", "width", "height" (lengths) and "patternContentUnits" (text)
    // go into their fields (with notify, the geometry is marked dirty up to
    // the root) and are stored as attributes; any other name is the styleable
    // element's.
    void setAttribute(const QString &name, const QString &value, bool notify) override;
    bool removeAttribute(const QString &name) override;
    bool removeAllAttributes() override;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    QString patternContentUnits() const { return m_patternContentUnits; }

private:
    // Copies the value into the field fed by the named attribute; false when
    // the name has no field.
    bool storeField(const QString &name, const QString &value);
    void clearFields();

    double m_x = 0.0;
    double m_y = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    QString m_patternContentUnits;
};
