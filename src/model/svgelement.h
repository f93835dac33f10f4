#pragma once

#include "model/slottedlist.h"
#include "model/svgattributemap.h"
#include "model/svgelementtag.h"
#include "model/svgmatrix.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <utility>

class CSVGDocument;
class CSVGElementShape;
class CSVGRect;
class CSVGXmlOutput;
class QIODevice;
class CSVGSetAsideValues;
class QGraphicsItem;

// Names ordered by ordinal comparison (ids, attribute names, tag names).
using CSVGNameSet = std::set<QString>;

// One node of a design held in memory: the document itself, the root "svg",
// groups, shapes, text runs, definitions, comments and every element whose
// name has no class of its own.
//
// Ownership follows the element tree, not Qt's object tree: an element owns
// its children and deletes them with itself. A child taken out of the tree
// (removeChild, takeChild, detach) belongs to the caller until it is inserted
// again or deleted. Deleting an element that is still in a tree takes it out
// of its parent's list first, and the document forgets it (id map, selection).
// An element never outlives the document it belongs to.
//
// Attributes are stored by attribute id, and the id order is the order in
// which they are written.
class CSVGElement : public QObject
{
    Q_OBJECT

public:
    CSVGElement(CSVGDocument *document, const QString &tagName, quint16 tagId);
    ~CSVGElement() override;

    // --- Virtual operations (subclasses override these) --------------------
    // A copy made through the document's factory; the copy's id is empty.
    virtual std::unique_ptr<CSVGElement> clone(bool deep);
    // A copy made through the document's factory that keeps the source's id.
    virtual std::unique_ptr<CSVGElement> duplicate(bool deep);
    // Drops cached drawing data (shapes).
    virtual void releaseGraphics();
    virtual void setAttribute(const QString &name, const QString &value, bool notify);
    // Room for the attributes a reader is about to set one by one (name and
    // value as written): each array an element keeps them in is made once at
    // its size. Grown one attribute at a time, it would leave the smaller
    // blocks it outgrew free between the pieces, and later small allocations
    // (a command's undo records) would fall into them, one a piece, scattered
    // over the whole design. Room only: what is stored does not change.
    virtual void reserveAttributes(const std::pair<QString, QString> *attributes, int count);
    // Asks for what deleting the element reads beyond its own fields, which
    // must have come (see ElementPrefetch): the blocks it frees and its
    // entries in the document's id map. A walk deleting thousands of
    // scattered pieces calls it a few pieces ahead.
    virtual void prefetchForDeletion() const;
    // The stored value; empty text when the attribute is absent.
    virtual QString getAttribute(const QString &name) const;
    // The value stored under the registered id (CSVGConfig::attributeId),
    // without looking the name up: for attributes that no style holds,
    // read for every piece of a design.
    QString storedAttribute(int attributeId) const { return m_attributes.value(attributeId); }
    // Every stored value by attribute id, to read only: a write goes through
    // setAttribute or removeAttribute, which keep the derived values in step.
    const CSVGAttributeMap::Values &attributeValues() const { return m_attributes.values(); }
    virtual bool removeAttribute(const QString &name);
    virtual bool removeAllAttributes();
    virtual QString text() const;
    virtual void setText(const QString &text, bool notify);
    // The element itself or its nearest "svg" ancestor; null when there is none.
    virtual CSVGElement *rootSvg();
    // Appends the element as SVG text. With a non-empty clip, only the direct
    // children that are shapes lying inside it are written. Not virtual: the
    // text comes from the element's tag, attributes and character data
    // alone, so that a snapshot of it (CSVGElementSnapshot) writes the same.
    bool writeXml(QString &out, int indent, const CSVGRect &clip);
    // The same text as UTF-8 bytes, without it ever existing in UTF-16;
    // with restore, the values set aside there stand where their stand-ins
    // stand.
    bool writeXmlUtf8(QByteArray &out, int indent, const CSVGRect &clip,
                      const CSVGSetAsideValues *restore = nullptr);
    // The same, without a clip, written to the device as it is made, a
    // megabyte at a time; false when the device took not all of it.
    bool writeXmlUtf8(QIODevice &device, int indent, const CSVGSetAsideValues *restore);
    virtual bool isShape() const;
    virtual bool isGroup() const;
    virtual bool isStyleable() const;
    // Names of the attributes present (empty names skipped), with the names
    // of properties subclasses hold elsewhere (see addAttributeNames).
    CSVGNameSet attributeNames() const;
    // Current matrix := matrix of parentElement (or of the parent) × its
    // childrenMatrix() × own "transform", then the children in order; emits
    // changed() last when asked.
    virtual void updateCTM(const CSVGElement *parentElement, bool emitSignal);
    // Rewrites "transform" as one "matrix(" text, here and in every descendant.
    virtual void normalizeTransform();
    virtual bool hasTearLine() const;
    // This element as a shape; null when it is none. Cheaper than a cast,
    // and asked for every piece in every pass over a design.
    virtual CSVGElementShape *asShape() { return nullptr; }
    virtual const CSVGElementShape *asShape() const { return nullptr; }
    // A canvas item for the element, owned by the caller; null for non-shapes.
    virtual std::unique_ptr<QGraphicsItem> createGraphicsItem();
    virtual void emitChanged();
    // Called by the reader after it has set the element's text.
    virtual void textChanged();
    // Whether the element's bounds lie inside the clip rectangle, edges
    // included. Only shapes have bounds; every other element is left out.
    virtual bool liesInsideClip(const CSVGRect &clip);

    // --- Fields ------------------------------------------------------------
    quint16 tagId() const { return m_tagId; }
    QString tagName() const { return m_tagName; }
    CSVGDocument *document() const { return m_document; }
    CSVGElement *parent() const { return m_parent; }
    // The "id" attribute, kept beside the attributes: asked for in every
    // per-piece step (drawing, the overlap check, a paste's id renewal).
    const QString &id() const { return m_attributes.id(); }
    uint idHash() const { return m_attributes.idHash(); }

    // --- Children ------------------------------------------------------------
    // The child at index; null when index is not below childCount().
    CSVGElement *child(unsigned index) const;
    int childCount() const { return m_children.size(); }
    const QList<CSVGElement *> &childElements() const { return m_children.items(); }
    // The child's position among the children; -1 when it is not one.
    int indexOfChild(const CSVGElement *child) const { return m_children.indexOf(child); }
    CSVGElement *nextSibling() const;
    CSVGElement *previousSibling() const;
    // Appends the element (when asked) and then all descendants, depth first,
    // parents before children.
    void collectDescendants(QList<CSVGElement *> &list, bool includeSelf) const;
    // Whether character data inside the element is text that is laid out and
    // drawn, kept as runs of their own: a "text", "tspan" or "textPath", or a
    // link ("a") inside one of them.
    static bool holdsTextRuns(const CSVGElement *element);
    // Adds the tag name and every attribute name of the element and all descendants.
    void collectNames(CSVGNameSet &names) const;

    // --- Attribute helpers ---------------------------------------------------
    // The value read as a length; 0 when empty.
    double numberAttribute(const QString &name) const;
    void setNumberAttribute(const QString &name, double value, bool notify);
    static bool isStyleAttribute(const QString &name);
    // "transform", the attribute that carries the element's own matrix.
    static const QString &transformName();
    // "tear_line", "true" on the leaves of a tear line.
    static const QString &tearLineName();

    // --- Matrices ------------------------------------------------------------
    // The own "transform" parsed; identity when empty. The matrix is kept
    // until an attribute is written: every move and every CTM update asks
    // for it.
    CSVGMatrix transformMatrix() const;
    // Hands back the parse of text after text was written again (see
    // CSVGAttributeMap::adoptTransform): undo records keep both, so that
    // putting back thousands of transforms does not parse each text anew.
    void adoptTransform(const QString &text, const CSVGMatrix &parsed)
    {
        m_attributes.adoptTransform(text, parsed);
    }
    CSVGMatrix ctm() const { return m_ctm; }
    // parentMatrix × own "transform".
    CSVGMatrix combinedMatrix(const CSVGMatrix &parentMatrix) const;
    // What the element puts between its own coordinates and its children's
    // (a nested viewport's placement); the identity for every other.
    virtual CSVGMatrix childrenMatrix() const { return CSVGMatrix(); }

    // --- State flags ---------------------------------------------------------
    // Whether the element's geometry waits for the next painting pass: its
    // own mark, or one an ancestor holds for all of its descendants.
    bool needsUpdate() const;
    // Setting true marks every descendant as well.
    void setNeedsUpdate(bool value);
    void markDescendantsForUpdate();
    bool isGeometryDirty() const { return m_geometryDirty; }
    // Only the flag: a lazily rebuilt cache sets it too, so it is no change
    // of the design (invalidateGeometryUpward is).
    void setGeometryDirty(bool value) { m_geometryDirty = value; }
    // Marks the element and every ancestor geometry dirty.
    void invalidateGeometryUpward();
    bool isDisplayed() const { return m_displayed; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    // Depth-first position in the document; 0 until the document numbers it.
    int zNumber() const { return m_zNumber; }
    void setZNumber(int zNumber) { m_zNumber = zNumber; }

    // --- Ids -----------------------------------------------------------------
    // Registers the element's id and every descendant's id with the document,
    // handing the document pointer down to the descendants.
    void registerIds();

    // --- Writing -------------------------------------------------------------
    // "<" + tag name + the non-empty attributes in id order, without ">".
    QString startTag() const;
    // The same, appended to out.
    void appendStartTag(QString &out) const;
    static void writeIndent(QString &out, int count);
    // Escapes & < > " and carriage returns for character content.
    static QString escapeXml(const QString &text);
    // escapeXml, with tabs and line breaks as character references too.
    static QString escapeAttribute(const QString &text);

    // --- Tree operations (this element is the parent) -------------------------
    // withIds: registerIds() on this element afterwards; markModified: the
    // document is marked modified.
    // Insertion refuses a null child, a child that is this element or one of
    // its ancestors, and a reference that is not a child of this element.
    bool appendChild(CSVGElement *child, bool withIds, bool markModified);
    bool prependChild(CSVGElement *child, bool withIds, bool markModified);
    // Appends the child, taking it from its old parent first.
    bool adoptChild(CSVGElement *child, bool markModified);
    // Before reference; a null reference inserts at the front.
    bool insertBefore(CSVGElement *child, CSVGElement *reference, bool withIds, bool markModified);
    // After reference; a null reference (or the last child) appends.
    bool insertAfter(CSVGElement *child, CSVGElement *reference, bool withIds);
    // Unregisters the child and leaves it to the caller.
    bool removeChild(CSVGElement *child, bool markModified);
    // Like removeChild, but keeps the child's id registration.
    bool takeChild(CSVGElement *child);
    void detach(bool markModified);
    bool deleteChild(CSVGElement *child);
    // Unregisters and deletes every child; returns how many there were.
    int deleteChildren();

signals:
    void changed();

protected:
    // Notes a listener of changed(), see m_changedHeard.
    void connectNotify(const QMetaMethod &signal) override;

    // Adds the names of the attributes present (empty names skipped) to
    // names; subclasses add the names of properties they hold elsewhere.
    // Added in place: collectNames walks whole designs.
    virtual void addAttributeNames(CSVGNameSet &names) const;

    void setDisplayed(bool displayed) { m_displayed = displayed; }
    void setCtm(const CSVGMatrix &matrix) { m_ctm = matrix; }
    // Whether a shape, or a shape below this group, may hold point picks
    // (see m_picksMayBeHeld). Held: its ancestors say so too.
    bool picksMayBeHeld() const { return m_picksMayBeHeld; }
    void setPicksMayBeHeld(bool held)
    {
        m_picksMayBeHeld = held;
        if (held)
            notePicksHeldBelow(m_parent);
    }
    // Replaces the map past the setters; the fields are read again from it.
    void setAttributeMap(const CSVGAttributeMap::Values &attributes);
    // Stores each value as this class's setAttribute(names[i], value, notify)
    // stores it, names[i] naming the i-th value's key, into one array made
    // at once.
    void storeAttributes(const CSVGAttributeMap::Values &values, const QStringList &names,
                         bool notify);

    // Some classes also keep attributes parsed in fields of their own, next to
    // the stored text. storeField parses value into the field that name
    // names (an empty value gives the field's state without the attribute)
    // and answers whether there is one; the base keeps no fields. Setting,
    // removing, cloning and clearing attributes all go through it, so a field
    // never disagrees with the stored text.
    virtual bool storeField(const QString &name, const QString &value);
    // After a field changed: with notify the geometry is marked dirty up to
    // the root.
    virtual void fieldChanged(bool notify);

private:
    friend class CSVGDocument;
    friend class CSVGElementSnapshot;
    friend class CSVGMarkerSet;
    friend class CSVGXmlNodes;

    void writeStartTag(CSVGXmlOutput &out) const;

    void assignAutomaticId();
    // Parent and document pointers, update-pending flags.
    void attach(CSVGElement *child);
    // Whether an ancestor's mark covers this element (see m_descendantsNeedUpdate).
    bool inheritsUpdate() const;
    // Before the element leaves its parent: the marks its ancestors held for
    // it become its own.
    void keepInheritedUpdate();
    // Hands the ancestors' marks for their descendants down to their children
    // along the path to this element, so that this one can be cleared alone.
    void passInheritedUpdateDown();
    void setDocumentRecursive(CSVGDocument *document);
    // Leaving a document erases the id-map entries there that point to this element.
    void moveToDocument(CSVGDocument *document);
    bool canTakeAsChild(const CSVGElement *child) const;
    void detachFromOldParent(CSVGElement *child);
    void markDocumentModified();
    // Tells the document that the design changed (its geometry revision).
    void noteChange();
    // A change of the children: the order revision grows as well.
    void noteTreeChange();
    // An id that may have become empty changes what numbering gives.
    void noteIdChange();
    // After a write of the attributes: the document counts its elements that
    // carry the tear-line mark.
    void noteTearLineMark(bool wasMarked);
    void appendAttached(CSVGElement *child);
    // The element and its ancestors may have shapes below them that hold
    // point picks.
    static void notePicksHeldBelow(CSVGElement *element);

    // The fields in the order a pass over a group's members reads them (the
    // children, the flags, the tree and marker places, the current matrix,
    // then the attributes beginning with the parsed "transform"), so that
    // updating a member of a large group, or putting back or taking out
    // thousands of pieces, touches two or three cache lines of each rather
    // than four or five.
    // Where the element stood among its parent's children, and in its
    // document's selection, when last seen (see SlottedList).
    int m_slotInParent = -1;
    int m_slotInSelection = -1;
    SlottedList<CSVGElement, &CSVGElement::m_slotInParent> m_children;
    const quint16 m_tagId;
    bool m_displayed = true;
    bool m_needsUpdate = true;
    // Every descendant needs an update: one flag here instead of a write to
    // each of them, so that moving a group of thousands of pieces does not
    // touch every piece. Read by needsUpdate() of the descendants, handed down
    // a level when one of them is cleared, and made their own when one leaves.
    bool m_descendantsNeedUpdate = false;
    bool m_geometryDirty = true;
    bool m_locked = false;
    // Whether the element is in its document's selection (set and cleared by
    // the document only): every piece a selection, a deletion or an undo
    // touches is asked, and the answer comes with the piece's own line
    // instead of a slot of a table as large as the selection.
    bool m_selected = false;
    // Whether anything ever connected to changed() (never reset: a stale
    // true costs an emission, nothing more). Most elements are heard by
    // nobody (a group's members, a design read apart or copied); for those
    // emitChanged() skips the emission, which reads the object's private
    // part, a separate block, for every piece a step changes.
    bool m_changedHeard = false;
    // Set by a shape whenever its point picks may be written, and on its
    // ancestors, then and whenever it (or a group holding it) is put into a
    // group; cleared when they are dropped. Kept here, beside the flags every
    // per-piece step touches, so that dropping the picks of thousands of
    // pieces that hold none (every undo that puts pieces back, a layer group
    // of thousands put back) reads no further line of each.
    bool m_picksMayBeHeld = false;
    // The id map holds no entry for this element under its current id: set
    // where the document erases it (the element left the tree), cleared by
    // any registration and any change of the id. Deleting thousands of
    // removed pieces then skips looking for entries that are gone.
    bool m_ownIdUnmapped = false;
    CSVGDocument *m_document;
    CSVGElement *m_parent = nullptr;
    // Where its marker stood in its document's marker set when last marked
    // (see CSVGMarkerSet).
    int m_slotInMarkers = -1;
    int m_zNumber = 0;
    CSVGMatrix m_ctm;
    CSVGAttributeMap m_attributes;
    const QString m_tagName;
    QString m_text;
    // Every id this element was registered under, so that its destructor can
    // erase the id-map entries that still point to it.
    QStringList m_registeredIds;
};
