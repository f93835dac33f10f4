#pragma once

#include "model/svgattributevalues.h"
#include "model/svgmatrix.h"

#include <QHash>
#include <QString>

// An element's attributes by attribute id (CSVGConfig::attributeId), in id
// order, which is the order they are written in.
//
// Three values derived from the attributes are asked for in every per-piece
// step (drawing, dragging, the overlap check, a paste's id renewal) and are
// kept beside the text they come from: the id, the tear-line mark and the
// parsed "transform". Every write goes through this class, so none of them
// can disagree with the stored text.
class CSVGAttributeMap
{
public:
    using Values = CSVGAttributeValues;

    // The stored value; empty text when the attribute is absent.
    QString value(int key) const { return m_values.value(key); }
    // Every stored attribute, for reading and for frozen copies (shared, not copied).
    const Values &values() const { return m_values; }
    Values::const_iterator cbegin() const { return m_values.cbegin(); }
    Values::const_iterator cend() const { return m_values.cend(); }

    void insert(int key, const QString &value);
    // insert() of every value, the array made once.
    void insertAll(const Values &values);
    void remove(int key);
    void clear();
    // Room for more attributes (see CSVGAttributeValues::reserveMore).
    void reserveMore(int more) { m_values.reserveMore(more); }
    // Replaces every attribute.
    void assign(const Values &values);

    // The "id" attribute.
    const QString &id() const { return m_id; }
    // qHash() of the id, kept so that erasing the id from a table need not
    // read its text.
    uint idHash() const { return m_idHash; }
    // Whether "tear_line" is "true".
    bool isTearLineMarked() const { return m_tearLineMarked; }
    // "transform" parsed, the identity when it is absent; parsed at the first
    // ask after it was written.
    CSVGMatrix transform() const;
    // Takes parsed as the parse of the stored "transform" when the stored
    // text is text itself (shared, or both absent or empty): putting back
    // thousands of texts whose parse a record kept does not read them again.
    // parsed must be what CSVGMatrix::parse gives for text; nothing when the
    // text stored is another.
    void adoptTransform(const QString &text, const CSVGMatrix &parsed);

    // The ids of "id", "tear_line" and "transform".
    static int idKey();
    static int tearLineKey();
    static int transformKey();

private:
    // Brings the value derived from key in step with the stored text.
    void derive(int key);
    // Whether the stored "transform" is text itself.
    bool storesTransform(const QString &text) const;

    // The parsed matrix first: an element places its own current matrix just
    // before the map, and updating a group's members reads this and writes
    // that for each of them.
    mutable CSVGMatrix m_transform;
    mutable bool m_transformParsed = false;
    bool m_tearLineMarked = false;
    Values m_values;
    QString m_id;
    uint m_idHash = qHash(QString());
};
