#pragma once

#include "model/svgattributevalues.h"
#include "model/svgelement.h"
#include "model/svgelementpath.h"
#include "model/svgfrozenshape.h"
#include "model/svgpaintvalues.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

class CSVGSetAsideValues;
// An element's subtree as its SVG text needs it, frozen: tag, attributes,
// character data and children. Every value is shared with the elements it
// was taken from (Qt's implicit sharing), so taking one costs a few pointer
// copies per element and copies no text; the elements may change and go
// while the snapshot is written on another thread. Taken on the elements'
// thread; used afterwards on one thread at a time.
class CSVGElementSnapshot
{
public:
    explicit CSVGElementSnapshot(const CSVGElement &element);
    // The same with the geometry of every shape that may be drawn or cut
    // (CSVGElementShape::freeze): the element and the shapes below it whose
    // parents are shapes (not what a "defs" or a clip path holds).
    enum class WithGeometry { Shapes };
    CSVGElementSnapshot(CSVGElement &element, WithGeometry);

    // The stored value; empty when absent.
    QString attribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);
    // Adds the tag name and every attribute name of the subtree, as
    // CSVGElement::collectNames gives the names that carry a prefix.
    void collectNames(CSVGNameSet &names) const;
    // Appends the subtree as CSVGElement::writeXmlUtf8 (without a clip)
    // wrote the elements when the snapshot was taken.
    void writeXmlUtf8(QByteArray &out, int indent) const;
    // The same in parts, for a writer that puts children of its own in the
    // element: its start tag and character data (true when a first child
    // follows that text and is written without indent), then, after the
    // children (each at indent + 1), its end tag. Not for raw markup.
    bool writeOpeningUtf8(QByteArray &out, int indent) const;
    void writeClosingUtf8(QByteArray &out, int indent, bool hasChildren) const;

    // Sets the data of the subtree's pictures aside (an image's reference
    // of CSVGSetAsideValues::LongValue characters or more), leaving their
    // stand-ins in its place.
    void setAsideLongValues(CSVGSetAsideValues &values);

    // For a copy that is built into elements again: keeps the frozen
    // geometry of each path of the element's subtree, of which this is the
    // snapshot. Those paths then need no reading and measuring again.
    void keepPathGeometry(CSVGElement &element);
    const std::shared_ptr<const CSVGElementPath::FrozenGeometry> &pathGeometry() const
    {
        return m_pathGeometry;
    }

    quint16 tagId() const { return m_tagId; }
    const QString &tagName() const { return m_tagName; }
    const CSVGAttributeValues &attributes() const { return m_attributes; }
    const QString &text() const { return m_text; }
    const std::vector<CSVGElementSnapshot> &children() const { return m_children; }
    std::vector<CSVGElementSnapshot> &children() { return m_children; }
    // The frozen shape; null for an element that is no shape, or taken
    // without geometry.
    const CSVGFrozenShape *shape() const { return m_shape.get(); }
    // For a node that stands for an element a writer adds, made from a
    // node of such an element without its geometry.
    void setShape(std::shared_ptr<const CSVGFrozenShape> shape) { m_shape = std::move(shape); }
    // Of a shape taken with geometry, what its painting refers to other
    // elements by (CSVGElementShape::paintValues), as it was taken.
    const CSVGPaintValues &paintValues() const { return m_paintValues; }

    // The snapshot with geometry taken a few elements at a time (InParts).
    class InParts;

private:
    friend class CSVGXmlNodes;

    CSVGElementSnapshot(CSVGElement &element, bool freezeShape);
    // What the element adds as a shape (its frozen geometry when freezeShape,
    // what its painting refers to), and room for its children.
    void takeShapeOf(CSVGElement &element, bool freezeShape);
    // The element's own values, without children: what both kinds share.
    struct OwnValues
    {
    };
    CSVGElementSnapshot(const CSVGElement &element, OwnValues);

    quint16 m_tagId;
    bool m_holdsTextRuns;
    bool m_parentHoldsTextRuns;
    QString m_tagName;
    CSVGAttributeValues m_attributes;
    QString m_text;
    std::vector<CSVGElementSnapshot> m_children;
    std::shared_ptr<const CSVGElementPath::FrozenGeometry> m_pathGeometry;
    std::shared_ptr<const CSVGFrozenShape> m_shape;
    CSVGPaintValues m_paintValues;
};

// The snapshot with geometry of an element's subtree (WithGeometry), taken a
// part at a time in the order the constructor takes it, so that the elements'
// thread can take a large design between its other work. The elements must
// not change between the parts: whoever takes them watches the document and
// starts again when it changes.
class CSVGElementSnapshot::InParts
{
public:
    explicit InParts(CSVGElement &root);
    ~InParts();
    InParts(const InParts &) = delete;
    InParts &operator=(const InParts &) = delete;

    // The element to be taken next, before it is taken; null once all are.
    CSVGElement *next() const;
    // Takes the next element; false once all are taken.
    bool takeNext();
    // The snapshot once every element is taken; null before, or taken already.
    std::unique_ptr<CSVGElementSnapshot> take();

private:
    struct Level
    {
        CSVGElement *element;
        CSVGElementSnapshot *node;
        int nextChild;
    };
    // Drops the levels whose children are all taken.
    void settle();

    std::unique_ptr<CSVGElementSnapshot> m_root;
    CSVGElement *m_rootElement;
    bool m_rootTaken = false;
    std::vector<Level> m_levels;
};
