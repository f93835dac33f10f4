#pragma once

#include "model/svgelementstyleable.h"

// "stop": one colour stop of a gradient. "stop-color" and "stop-opacity" live
// in the style map, whether written as attributes or inside "style"; the
// offset is kept as written.
class CSVGElementStop : public CSVGElementStyleable
{
    Q_OBJECT

public:
    explicit CSVGElementStop(CSVGDocument *document);

    // The styleable clone with the offset of the copied attributes.
    std::unique_ptr<CSVGElement> clone(bool deep) override;
    // "offset" goes into the field (with notify, the geometry is marked dirty
    // up to the root) and is stored as an attribute; any other name is the
    // styleable element's.
    void setAttribute(const QString &name, const QString &value, bool notify) override;
    // "offset" answers the field.
    QString getAttribute(const QString &name) const override;
    bool removeAttribute(const QString &name) override;
    bool removeAllAttributes() override;

    QString offset() const { return m_offset; }

private:
    QString m_offset;
};
