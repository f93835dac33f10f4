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


    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    QString patternContentUnits() const { return m_patternContentUnits; }

private:
    // "x", "y", "width", "height" (lengths) and "patternContentUnits" (text).
    bool storeField(const QString &name, const QString &value) override;

    double m_x = 0.0;
    double m_y = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    QString m_patternContentUnits;
};
