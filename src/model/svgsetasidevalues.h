#pragma once

#include <QString>

#include <vector>

// Long values taken out of a design's text while the text goes through the
// reader and back, each replaced by a short stand-in: a picture's data is
// hundreds of megabytes that the reader would decode and copy once more,
// for nothing it looks at. The writer puts the values back where it meets
// their stand-ins. A stand-in carries a key drawn for its table, so no text
// of a design can be taken for one.
class CSVGSetAsideValues
{
public:
    CSVGSetAsideValues();

    // Values from this many characters are set aside.
    static constexpr int LongValue = 4096;

    // Keeps the value (shared, not copied) and returns its stand-in.
    QString setAside(const QString &value);
    // The value a stand-in of this table stands for; null for any other text.
    const QString *original(const QString &text) const;
    bool isEmpty() const { return m_values.empty(); }

private:
    QString m_prefix;
    std::vector<QString> m_values;
};
