#include "model/svgelement.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"
#include "model/svgelementstyle.h"
#include "platform/prefetch.h"

#include <QGraphicsItem>
#include <QMetaMethod>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>

namespace {

// Shared by every document of the process; elements may be created on a
// worker thread while the GUI thread creates its own.
std::atomic<quint64> g_automaticIdCounter { 0 };

const QString &idName()
{
    static const QString name = QStringLiteral("id");
    return name;
}

// "tagName_number", made in one allocation: every new element gets one.
QString automaticId(const QString &tagName, quint64 number)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number != 0);
    QString id(tagName.size() + 1 + count, Qt::Uninitialized);
    QChar *out = std::copy(tagName.cbegin(), tagName.cend(), id.data());
    *out++ = QLatin1Char('_');
    while (count > 0)
        *out++ = QLatin1Char(digits[--count]);
    return id;
}

} // namespace

const QString &CSVGElement::tearLineName()
{
    static const QString name = QStringLiteral("tear_line");
    return name;
}

const QString &CSVGElement::transformName()
{
    static const QString name = QStringLiteral("transform");
    return name;
}

CSVGElement::CSVGElement(CSVGDocument *document, const QString &tagName, quint16 tagId)
    : m_tagId(tagId)
    , m_document(document)
    , m_tagName(tagName)
{
    if (tagName != QLatin1String("document"))
        assignAutomaticId();
}

CSVGElement::~CSVGElement()
{
    // The document's own destructor clears its pointer before this runs.
    if (m_document) {
        if (m_attributes.isTearLineMarked())
            m_document->noteTearLineMark(false);
        m_document->elementDestroyed(this);
    }
    if (m_parent)
        m_parent->m_children.removeOne(this);
    // A large group's members lie scattered over the heap: each is asked
    // for a few members before it is deleted.
    const QList<CSVGElement *> children = m_children.takeAll();
    const std::size_t count = std::size_t(children.size());
    const std::size_t near = std::size_t(ElementPrefetch::Near);
    Prefetch::walk(
        count, std::size_t(ElementPrefetch::Far),
        [&](std::size_t i) { ElementPrefetch::fields(children.at(int(i))); },
        [&](std::size_t i) {
            if (i + near < count)
                children.at(int(i + near))->prefetchForDeletion();
            CSVGElement *const child = children.at(int(i));
            child->m_parent = nullptr;
            delete child;
        });
}

void CSVGElement::prefetchForDeletion() const
{
    // QObject's private part, a block of its own.
    Prefetch::write(d_ptr.data());
    ElementPrefetch::attributes(this);
    // Qt 5's list is one pointer to its block, which has no accessor.
    static_assert(sizeof(QStringList) == sizeof(void *), "a list is its block's address");
    Prefetch::read(*reinterpret_cast<void *const *>(&m_registeredIds));
    // Its id-map slot only while an entry may be there to erase; the id
    // text's header, whose reference the deletion drops, in any case.
    if (m_document && !m_ownIdUnmapped)
        m_document->prefetchIdEntries(this, false);
    else
        Prefetch::write(const_cast<QString &>(id()).data_ptr());
}

void CSVGElement::assignAutomaticId()
{
    QString candidate;
    do {
        const quint64 number = g_automaticIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        candidate = automaticId(m_tagName, number);
    } while (m_document && m_document->getElementById(candidate));
    m_attributes.insert(CSVGAttributeMap::idKey(), candidate);
    if (m_document)
        m_document->registerId(this, candidate);
}

// --- Virtual operations ------------------------------------------------------

std::unique_ptr<CSVGElement> CSVGElement::clone(bool deep)
{
    std::unique_ptr<CSVGElement> result = m_document->createElement(m_tagName);
    if (!result)
        return nullptr;
    result->setAttributeMap(m_attributes.values());
    result->setAttribute(idName(), QString(), true);
    result->setText(m_text, true);
    if (deep) {
        for (CSVGElement *child : qAsConst(m_children)) {
            std::unique_ptr<CSVGElement> copy = child->clone(true);
            if (copy && result->appendChild(copy.get(), true, true))
                copy.release();
        }
    }
    return result;
}

std::unique_ptr<CSVGElement> CSVGElement::duplicate(bool deep)
{
    std::unique_ptr<CSVGElement> result = m_document->createElement(m_tagName);
    if (!result)
        return nullptr;
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        const QString name = CSVGConfig::attributeName(it.key());
        if (!name.isEmpty())
            result->setAttribute(name, it.value(), false);
    }
    result->setText(m_text, false);
    if (deep) {
        for (CSVGElement *child : qAsConst(m_children)) {
            std::unique_ptr<CSVGElement> copy = child->duplicate(true);
            if (copy && result->appendChild(copy.get(), true, false))
                copy.release();
        }
    }
    return result;
}

void CSVGElement::releaseGraphics() { }

void CSVGElement::setAttribute(const QString &name, const QString &value, bool notify)
{
    const int id = CSVGConfig::attributeId(name);
    const bool wasMarked = m_attributes.isTearLineMarked();
    m_attributes.insert(id, value);
    noteTearLineMark(wasMarked);
    noteChange();
    if (id == CSVGAttributeMap::idKey())
        noteIdChange();
    if (storeField(name, value))
        fieldChanged(notify);
    if (name == idName() && m_document)
        m_document->registerId(this, value);
    if (notify) {
        markDocumentModified();
        setNeedsUpdate(true);
    }
}

void CSVGElement::reserveAttributes(const std::pair<QString, QString> *, int count)
{
    // One place more than read: a move or an ungroup gives thousands of pieces a transform
    // they were read without, and a full array would be moved, piece by piece, to a new block.
    m_attributes.reserveMore(count + 1);
}

QString CSVGElement::getAttribute(const QString &name) const
{
    return m_attributes.value(CSVGConfig::attributeId(name));
}

bool CSVGElement::removeAttribute(const QString &name)
{
    const int id = CSVGConfig::attributeId(name);
    const bool wasMarked = m_attributes.isTearLineMarked();
    m_attributes.remove(id);
    noteTearLineMark(wasMarked);
    noteChange();
    if (id == CSVGAttributeMap::idKey())
        noteIdChange();
    if (storeField(name, QString()))
        fieldChanged(true);
    return true;
}

bool CSVGElement::removeAllAttributes()
{
    // Fields only differ from their empty state while their attribute is present.
    bool anyField = false;
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it)
        anyField = storeField(CSVGConfig::attributeName(it.key()), QString()) || anyField;
    const bool wasMarked = m_attributes.isTearLineMarked();
    m_attributes.clear();
    noteTearLineMark(wasMarked);
    noteChange();
    noteIdChange();
    if (anyField)
        fieldChanged(true);
    return true;
}

QString CSVGElement::text() const
{
    return m_text;
}

void CSVGElement::setText(const QString &text, bool notify)
{
    m_text = text;
    noteChange();
    setNeedsUpdate(true);
    if (notify)
        markDocumentModified();
}

CSVGElement *CSVGElement::rootSvg()
{
    for (CSVGElement *element = this; element; element = element->m_parent) {
        if (element->m_tagId == CSVGElementTag::Svg)
            return element;
    }
    return nullptr;
}

bool CSVGElement::isShape() const
{
    return false;
}

bool CSVGElement::isGroup() const
{
    return false;
}

bool CSVGElement::isStyleable() const
{
    return false;
}

CSVGNameSet CSVGElement::attributeNames() const
{
    CSVGNameSet names;
    addAttributeNames(names);
    return names;
}

void CSVGElement::addAttributeNames(CSVGNameSet &names) const
{
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        const QString name = CSVGConfig::attributeName(it.key());
        if (!name.isEmpty())
            names.insert(name);
    }
}

void CSVGElement::updateCTM(const CSVGElement *parentElement, bool emitSignal)
{
    const CSVGElement *source = parentElement ? parentElement : m_parent;
    m_ctm = source ? source->m_ctm : CSVGMatrix();
    if (source)
        m_ctm.multiply(source->childrenMatrix());
    m_ctm.multiply(transformMatrix());
    // A group of thousands of members: each member's first three lines (its
    // flags, matrix and parsed transform) asked for a few members ahead.
    const QList<CSVGElement *> &children = m_children.items();
    Prefetch::walk(
        std::size_t(children.size()), std::size_t(ElementPrefetch::Far),
        [&](std::size_t i) {
            const char *const start = reinterpret_cast<const char *>(children.at(int(i)));
            Prefetch::write(start);
            Prefetch::write(start + 64);
            Prefetch::write(start + 128);
        },
        [&](std::size_t i) { children.at(int(i))->updateCTM(this, emitSignal); });
    if (emitSignal)
        emitChanged();
}

void CSVGElement::normalizeTransform()
{
    const QString transform = getAttribute(transformName());
    if (!transform.isEmpty()) {
        CSVGMatrix matrix;
        matrix.parse(transform);
        setAttribute(transformName(), matrix.toString(), true);
    }
    for (int i = m_children.size() - 1; i >= 0; --i)
        m_children.at(i)->normalizeTransform();
}

bool CSVGElement::hasTearLine() const
{
    // Asked of every piece on every drag step and in every overlap check:
    // the mark is kept beside the attribute. It is no presentation
    // attribute, so the styleable lookup would find the same.
    if (m_tagId == CSVGElementTag::G) {
        for (const CSVGElement *child : m_children) {
            if (child->m_attributes.isTearLineMarked())
                return true;
        }
    }
    return m_attributes.isTearLineMarked();
}

std::unique_ptr<QGraphicsItem> CSVGElement::createGraphicsItem()
{
    return nullptr;
}

void CSVGElement::emitChanged()
{
    if (m_document && m_document != this)
        m_document->elementChanged(this);
    if (m_changedHeard)
        emit changed();
}

void CSVGElement::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&CSVGElement::changed))
        m_changedHeard = true;
    QObject::connectNotify(signal);
}

void CSVGElement::textChanged() { }

bool CSVGElement::liesInsideClip(const CSVGRect &)
{
    return false;
}

// --- Fields and children -----------------------------------------------------------

CSVGElement *CSVGElement::child(unsigned index) const
{
    return index < static_cast<unsigned>(m_children.size()) ? m_children.at(static_cast<int>(index))
                                                            : nullptr;
}

CSVGElement *CSVGElement::nextSibling() const
{
    if (!m_parent)
        return nullptr;
    const int index = m_parent->indexOfChild(this);
    return index >= 0 && index + 1 < m_parent->m_children.size()
        ? m_parent->m_children.at(index + 1)
        : nullptr;
}

CSVGElement *CSVGElement::previousSibling() const
{
    if (!m_parent)
        return nullptr;
    const int index = m_parent->indexOfChild(this);
    return index > 0 ? m_parent->m_children.at(index - 1) : nullptr;
}

void CSVGElement::collectDescendants(QList<CSVGElement *> &list, bool includeSelf) const
{
    if (includeSelf)
        list.append(const_cast<CSVGElement *>(this));
    for (const CSVGElement *child : m_children)
        child->collectDescendants(list, true);
}

void CSVGElement::collectNames(CSVGNameSet &names) const
{
    names.insert(m_tagName);
    addAttributeNames(names);
    for (const CSVGElement *child : m_children)
        child->collectNames(names);
}

// --- Attribute helpers ---------------------------------------------------------------

double CSVGElement::numberAttribute(const QString &name) const
{
    const QString value = getAttribute(name);
    return value.isEmpty() ? 0.0 : CSVGConfig::parseLength(value);
}

void CSVGElement::setNumberAttribute(const QString &name, double value, bool notify)
{
    if (!name.isEmpty())
        setAttribute(name, CSVGConfig::numberText(value), notify);
}

bool CSVGElement::isStyleAttribute(const QString &name)
{
    return CSVGConfig::isPresentationAttribute(CSVGConfig::attributeId(name));
}

void CSVGElement::setAttributeMap(const CSVGAttributeMap::Values &attributes)
{
    const bool wasMarked = m_attributes.isTearLineMarked();
    m_attributes.assign(attributes);
    noteTearLineMark(wasMarked);
    noteChange();
    noteIdChange();
    bool anyField = false;
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it)
        anyField = storeField(CSVGConfig::attributeName(it.key()), it.value()) || anyField;
    if (anyField)
        fieldChanged(false);
}

void CSVGElement::storeAttributes(const CSVGAttributeMap::Values &values, const QStringList &names,
                                  bool notify)
{
    const bool wasMarked = m_attributes.isTearLineMarked();
    m_attributes.insertAll(values);
    noteTearLineMark(wasMarked);
    noteChange();
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        const bool isId = it.key() == CSVGAttributeMap::idKey();
        if (isId)
            noteIdChange();
        if (storeField(names.at(i), it.value()))
            fieldChanged(notify);
        if (isId && m_document)
            m_document->registerId(this, it.value());
    }
    if (notify) {
        markDocumentModified();
        setNeedsUpdate(true);
    }
}

// --- Matrices ------------------------------------------------------------------------

CSVGMatrix CSVGElement::transformMatrix() const
{
    // "transform" is no presentation attribute: it lives in the attribute
    // map of every element, which keeps it parsed.
    return m_attributes.transform();
}

CSVGMatrix CSVGElement::combinedMatrix(const CSVGMatrix &parentMatrix) const
{
    CSVGMatrix matrix;
    matrix.multiply(parentMatrix);
    matrix.multiply(transformMatrix());
    return matrix;
}

// --- Flags ---------------------------------------------------------------------------

bool CSVGElement::needsUpdate() const
{
    return m_needsUpdate || inheritsUpdate();
}

bool CSVGElement::inheritsUpdate() const
{
    for (const CSVGElement *element = m_parent; element; element = element->m_parent) {
        if (element->m_descendantsNeedUpdate)
            return true;
    }
    return false;
}

void CSVGElement::setNeedsUpdate(bool value)
{
    if (!value)
        passInheritedUpdateDown();
    m_needsUpdate = value;
    if (value)
        markDescendantsForUpdate();
}

void CSVGElement::markDescendantsForUpdate()
{
    m_descendantsNeedUpdate = true;
}

void CSVGElement::keepInheritedUpdate()
{
    if (!inheritsUpdate())
        return;
    m_needsUpdate = true;
    m_descendantsNeedUpdate = true;
}

void CSVGElement::passInheritedUpdateDown()
{
    // The ancestors from the root down: a mark handed to the children of one
    // reaches the next on the path, which hands it on in turn.
    QVarLengthArray<CSVGElement *, 16> path;
    for (CSVGElement *element = m_parent; element; element = element->m_parent)
        path.append(element);
    for (auto it = path.crbegin(); it != path.crend(); ++it) {
        CSVGElement *ancestor = *it;
        if (!ancestor->m_descendantsNeedUpdate)
            continue;
        ancestor->m_descendantsNeedUpdate = false;
        for (CSVGElement *child : qAsConst(ancestor->m_children)) {
            child->m_needsUpdate = true;
            child->m_descendantsNeedUpdate = true;
        }
    }
}

bool CSVGElement::storeField(const QString &, const QString &)
{
    return false;
}

void CSVGElement::fieldChanged(bool notify)
{
    if (notify)
        invalidateGeometryUpward();
}

void CSVGElement::invalidateGeometryUpward()
{
    noteChange();
    for (CSVGElement *element = this; element; element = element->m_parent)
        element->m_geometryDirty = true;
}

bool CSVGElement::holdsTextRuns(const CSVGElement *element)
{
    // A link is text only inside text; the walk up is as deep as links nest.
    for (; element; element = element->m_parent) {
        switch (element->m_tagId) {
        case CSVGElementTag::Text:
        case CSVGElementTag::Textpath:
            return true;
        case CSVGElementTag::A:
            continue;
        default:
            return CSVGElementTag::isTextSpan(element->m_tagId);
        }
    }
    return false;
}

void CSVGElement::noteTearLineMark(bool wasMarked)
{
    const bool marked = m_attributes.isTearLineMarked();
    if (marked != wasMarked && m_document && m_document != this)
        m_document->noteTearLineMark(marked);
}

void CSVGElement::noteChange()
{
    if (m_document)
        m_document->noteGeometryChange();
}

void CSVGElement::noteTreeChange()
{
    if (!m_document)
        return;
    m_document->noteGeometryChange();
    m_document->noteOrderChange();
}

void CSVGElement::noteIdChange()
{
    m_ownIdUnmapped = false;
    if (m_document && id().isEmpty())
        m_document->noteOrderChange();
}

void CSVGElement::markDocumentModified()
{
    if (m_document)
        m_document->setModified(true);
}

// --- Ids -----------------------------------------------------------------------------

void CSVGElement::registerIds()
{
    const QString ownId = id();
    if (!ownId.isEmpty() && m_document)
        m_document->registerId(this, ownId);
    if (m_tagId == CSVGElementTag::Style && m_document)
        m_document->addStyleElement(dynamic_cast<CSVGElementStyle *>(this));
    // A pasted or loaded layer group holds thousands of members: each one's
    // fields, and then its slots in the document's id tables, are asked for a
    // few members ahead.
    const QList<CSVGElement *> &children = m_children.items();
    const std::size_t count = std::size_t(children.size());
    Prefetch::walk(
        count, std::size_t(ElementPrefetch::Far),
        [&](std::size_t i) { ElementPrefetch::fields(children.at(int(i))); },
        [&](std::size_t i) {
            if (m_document && i + std::size_t(ElementPrefetch::Near) < count)
                m_document->prefetchIdEntries(children.at(int(i) + ElementPrefetch::Near), true);
            CSVGElement *const child = children.at(int(i));
            child->moveToDocument(m_document);
            child->registerIds();
        });
}
