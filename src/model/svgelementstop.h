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

    QString offset() const { return m_offset; }

private:
    // "offset", kept as written.
    bool storeField(const QString &name, const QString &value) override;

    QString m_offset;
};
