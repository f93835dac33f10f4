// Element ids of a document: the id map, the used ids, new ids, the renewal
// of ids before pasting, and the document-wide lookup of CSS class rules.

#include "document/svgdocument.h"

#include "document/pieceprefetch.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyle.h"
#include "model/svgelementstyleable.h"
#include "model/svgurlrefs.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxCounter = std::numeric_limits<int>::max();

const QString &idName()
{
    static const QString name = QStringLiteral("id");
    return name;
}

const QString &className()
{
    static const QString name = QStringLiteral("class");
    return name;
}

// Sets attributes that only change references. The styleable setter would
// move a property that the "style" text also holds into that text, so the
// values are stored without notification and the element is then marked as a
// notified change would mark it.
void setReferenceAttributes(CSVGElement *element, const QList<QPair<QString, QString>> &values)
{
    if (values.isEmpty())
        return;
    for (const auto &value : values)
        element->setAttribute(value.first, value.second, false);
    element->setNeedsUpdate(true);
    if (element->isStyleable())
        static_cast<CSVGElementStyleable *>(element)->markStyleDirty(true);
    if (CSVGDocument *document = element->document())
        document->setModified(true);
}

// Renames each class name of a class attribute that the map renames; the
// separators (blank, ",", ";") stay where they were.
QString renameClasses(const QString &value, const QMap<QString, QString> &renamedClasses)
{
    static const QString separators = QStringLiteral(" ,;");
    QString result;
    int start = 0;
    for (int i = 0; i <= value.size(); ++i) {
        if (i < value.size() && !separators.contains(value.at(i)))
            continue;
        const QString name = value.mid(start, i - start);
        result += renamedClasses.value(name, name);
        if (i < value.size())
            result += value.at(i);
        start = i + 1;
    }
    return result;
}

// Whether the renewal rewrites the value: a "url(#id)" in any attribute, a
// "#id" in a link. A colour holds a "#" as well and refers to nothing.
bool refersById(const QString &value, bool href)
{
    return value.contains(QLatin1String("url(#")) || (href && value.startsWith(QLatin1Char('#')));
}

// Calls f(name, value, href) for each value of the attributes, the id's
// aside, that the renewal rewrites; true when there was one.
template<class F> bool forEachReferringValue(const CSVGAttributeValues &attributes, int idId, F f)
{
    bool any = false;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (it.key() == idId || !it.holdsHash())
            continue;
        const QString name = CSVGConfig::attributeName(it.key());
        if (name.isEmpty())
            continue;
        const bool href = CSVGUrlRefs::isHrefName(name);
        if (!refersById(it.value(), href))
            continue;
        any = true;
        f(name, it.value(), href);
    }
    return any;
}

// Calls note() with each id the renewal looks up for the value, in place (a
// view valid while the value is): the id of every "url(#id)", as the rewrite
// finds them, and for a link the text after its leading "#".
template<class Note> void forEachLookedUpId(const QString &value, bool href, Note note)
{
    CSVGUrlRefs::forEachUrlRef(value, [&](int idStart, int close) {
        note(QString::fromRawData(value.constData() + idStart, close - idStart));
    });
    if (href && value.startsWith(QLatin1Char('#')))
        note(QString::fromRawData(value.constData() + 1, value.size() - 1));
}

// The new-id counter kept above an id of the form name_number.
int counterAbove(const QString &id, int counter)
{
    const int underscore = id.indexOf(QLatin1Char('_'));
    if (underscore >= 0 && underscore + 1 < id.size()) {
        const int number = CSVGConfig::parseLengthInt(QStringView(id).mid(underscore + 1));
        if (number >= counter)
            return number == kMaxCounter ? kMaxCounter : number + 1;
    }
    return counter;
}

} // namespace

uint CSVGDocument::idMapHash(const CSVGElement *element, const QString &id)
{
    return element && id.isSharedWith(element->id())
        ? CSVGIdTable<CSVGElement *>::fromKeyHash(element->idHash())
        : CSVGIdTable<CSVGElement *>::hashOf(id);
}

void CSVGDocument::registerId(CSVGElement *element, const QString &id)
{
    if (!m_idTracking)
        return;
    m_nextId = counterAbove(id, m_nextId);
    const uint hash = idMapHash(element, id);
    m_idMap.insert(id, hash, element);
    m_usedIds.insert(id, hash);
    noteGeometryChange();
    // An undone deletion that finds the order revision unchanged leaves the
    // id entries of what it puts back as they are.
    noteOrderChange();
    if (!element)
        return;
    element->m_ownIdUnmapped = false;
    QStringList &ids = element->m_registeredIds;
    // An element just moved in holds no ids yet: its empty list is not
    // copied for a search that finds nothing.
    if (ids.isEmpty()) {
        ids.append(id);
        return;
    }
    if (ids.contains(id))
        return;
    // Ids the map gives to other elements by now need no erasing later; the
    // list stays as short as the ids that still point here.
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [this, element](const QString &old) {
                                 CSVGElement *const *const entry = m_idMap.find(old);
                                 return !entry || *entry != element;
                             }),
              ids.end());
    ids.append(id);
}

void CSVGDocument::unregisterElement(CSVGElement *element)
{
    if (!element)
        return;
    const QString &id = element->id();
    const uint hash = CSVGIdTable<CSVGElement *>::fromKeyHash(element->idHash());
    CSVGElement *const *const entry = m_idMap.find(id, hash);
    if (!entry) {
        element->m_ownIdUnmapped = true;
        return;
    }
    // The entry may point to another element that took the id over. Erased
    // before the signal, so that a slot may change the map.
    CSVGElementShape *const shape = CSVGElementShape::fromElement(*entry);
    m_idMap.erase(id, hash);
    element->m_ownIdUnmapped = true;
    noteGeometryChange();
    noteOrderChange();
    if (shape)
        emit elementRemoved(shape);
}

void CSVGDocument::prefetchIdEntries(const CSVGElement *element, bool registering) const
{
    const uint hash = CSVGIdTable<CSVGElement *>::fromKeyHash(element->idHash());
    m_idMap.prefetch(hash);
    // The text's header: erasing or registering the id counts its references.
    Prefetch::write(const_cast<QString &>(element->id()).data_ptr());
    if (!registering)
        return;
    m_usedIds.prefetch(hash);
    // Qt 5's list is one pointer to its block, which has no accessor.
    static_assert(sizeof(QStringList) == sizeof(void *), "a list is its block's address");
    Prefetch::read(*reinterpret_cast<void *const *>(&element->m_registeredIds));
}

CSVGElement *CSVGDocument::getElementById(const QString &id) const
{
    if (id.isEmpty())
        return nullptr;
    CSVGElement *const *const entry = m_idMap.find(id);
    return entry ? *entry : nullptr;
}

QString CSVGDocument::newId(const QString &prefix)
{
    // Counted in 64 bits so that a counter raised to the limit by a file's
    // ids still finds a free number.
    qint64 number = m_nextId;
    // The number goes after the stem in the one text: a paste asks for an
    // id for every piece.
    QString candidate = prefix;
    candidate += QLatin1Char('_');
    const int stem = candidate.size();
    const auto numbered = [&] {
        candidate.resize(stem);
        // The decimal digits of the number (the counter never goes below 0).
        char digits[24];
        char *end = digits + sizeof digits;
        char *begin = end;
        quint64 rest = quint64(number);
        do {
            *--begin = char('0' + rest % 10u);
            rest /= 10u;
        } while (rest != 0);
        candidate += QLatin1String(begin, int(end - begin));
    };
    numbered();
    while (m_usedIds.count(candidate) || (m_outsideUsedIds && m_outsideUsedIds->count(candidate))) {
        ++number;
        numbered();
    }
    m_nextId = static_cast<int>(qMin<qint64>(number, kMaxCounter));
    m_usedIds.insert(candidate);
    return candidate;
}

void CSVGDocument::renewIds(const IdSet &usedIds, const KeptNames &kept, RenewedIds registration)
{
    if (!m_root)
        return;
    // The target's ids are consulted where they are: a copy of a large
    // design's set would cost more than the renewal of a few pieces.
    m_usedIds.clear();
    noteOrderChange();
    m_outsideUsedIds = &usedIds;
    const auto outsideIdsDropped = qScopeGuard([this] { m_outsideUsedIds = nullptr; });
    // The root keeps its id; no renewed element may take it.
    if (!m_root->id().isEmpty())
        m_usedIds.insert(m_root->id());
    m_idMap.clear();

    QList<CSVGElement *> elements;
    m_root->collectDescendants(elements, false);
    // Every element takes a fresh id: the set grows once, not at every doubling.
    m_usedIds.reserve(m_usedIds.size() + std::size_t(elements.size()));

    // The ids kept are taken first, so that no fresh id takes one of them.
    std::vector<bool> keeps(std::size_t(elements.size()), false);
    if (!kept.ids.empty()) {
        for (int i = 0; i < elements.size(); ++i) {
            const QString id = elements.at(i)->id();
            if (id.isEmpty() || !kept.ids.count(id) || usedIds.count(id) || m_usedIds.count(id))
                continue;
            m_usedIds.insert(id);
            keeps[std::size_t(i)] = true;
        }
    }

    // Fresh ids, old -> new, with the hash the element kept for its old id.
    struct Renaming
    {
        QString old;
        QString fresh;
        uint oldHash;
    };
    std::vector<Renaming> renamings;
    renamings.reserve(std::size_t(elements.size()));
    // References: every "url(#id)" in any attribute and every "#id" href,
    // noted on the same walk. Only the renamings they name go into the map
    // the rewriting consults: a map of every pasted element's id would be
    // made, hashed and freed for a few definitions (none, when the pasted
    // definitions are this design's own), its entries scattered over memory
    // the cache no longer holds.
    const int idId = CSVGConfig::attributeId(idName());
    IdSet referenced;
    std::vector<CSVGElement *> referring;
    // A link whose value also holds "url(#" is looked up after that rewrite:
    // the ids it will look up are not known beforehand.
    bool everyRenaming = false;
    const auto noteReferences = [&](CSVGElement *element) {
        const bool refers = forEachReferringValue(
            element->m_attributes.values(), idId,
            [&](const QString &, const QString &value, bool href) {
                if (href && value.contains(QLatin1String("url(#")))
                    everyRenaming = true;
                // The pieces of a design name the same few: an id is copied
                // into the set only the first time.
                forEachLookedUpId(value, href, [&referenced](const QString &id) {
                    if (!referenced.count(id))
                        referenced.insert(QString(id.constData(), id.size()));
                });
            });
        if (refers)
            referring.push_back(element);
    };
    // A pasted design's elements lie scattered: each one's own lines are
    // asked for a few elements ahead, its id text once they have come.
    const std::size_t count = std::size_t(elements.size());
    Prefetch::walk(
        count, PiecePrefetch::Far,
        [&](std::size_t i) { PiecePrefetch::fields(elements.at(int(i))); },
        [&](std::size_t i) {
            if (i + PiecePrefetch::Near < count) {
                const CSVGElement *const ahead = elements.at(int(i + PiecePrefetch::Near));
                PiecePrefetch::idText(ahead);
                // Where the fresh id is stored.
                ElementPrefetch::attributes(ahead);
            }
            CSVGElement *element = elements.at(int(i));
            // The map was emptied: no entry points here under any id the
            // element was registered with. Its block stays for the next.
            QStringList &registered = element->m_registeredIds;
            if (!registered.isEmpty())
                registered.erase(registered.begin(), registered.end());
            noteReferences(element);
            if (keeps[i])
                return;
            const QString fresh = newId(element->tagName());
            const QString old = element->id();
            if (!old.isEmpty())
                renamings.push_back({ old, fresh, element->idHash() });
            // Registered with every other element at the end: newId() holds
            // it as used already, and the counter goes on as registering it
            // would move it.
            const bool tracking = std::exchange(m_idTracking, false);
            element->setAttribute(idName(), fresh, true);
            m_idTracking = tracking;
            if (tracking)
                m_nextId = counterAbove(fresh, m_nextId);
        });

    // The style sheets' references follow the same renaming; their text is
    // read by rules of its own, so every renaming is at hand for them.
    everyRenaming = everyRenaming || !m_styleElements.isEmpty();
    CSVGUrlRefs::RenamedIds renamedIds;
    for (const Renaming &renaming : renamings) {
        if (everyRenaming
            || referenced.contains(renaming.old,
                                   CSVGIdTable<bool>::fromKeyHash(renaming.oldHash)))
            renamedIds.insert(renaming.old, renaming.fresh);
    }
    // Each value is rewritten once from its old text, so a new id that
    // equals another element's old id is never renamed again.
    if (!renamedIds.isEmpty()) {
        for (CSVGElement *const element : referring) {
            QList<QPair<QString, QString>> changes;
            const CSVGAttributeValues attributes = element->m_attributes.values();
            forEachReferringValue(
                attributes, idId, [&](const QString &name, const QString &old, bool href) {
                    QString value = CSVGUrlRefs::rewriteUrlRefs(old, renamedIds);
                    if (href)
                        value = CSVGUrlRefs::rewriteHref(value, renamedIds);
                    if (value != old)
                        changes.append({ name, value });
                });
            setReferenceAttributes(element, changes);
        }
    }

    // Fresh class names for every rule, and the references in the rules.
    QMap<QString, QString> renamedClasses;
    for (CSVGElementStyle *style : qAsConst(m_styleElements)) {
        for (CSVGStyleRule *rule : style->rules()) {
            if (!kept.classes.count(rule->name()))
                rule->rename(renamedClasses);
            const QString text = CSVGUrlRefs::rewriteUrlRefs(rule->text(), renamedIds);
            if (text != rule->text())
                rule->parseDeclarations(text);
        }
        style->reindexRules();
    }
    // The sheets' own text follows, so that saving keeps the new names.
    if (!renamedClasses.isEmpty() || !renamedIds.isEmpty()) {
        for (CSVGElementStyle *style : qAsConst(m_styleElements))
            style->rewriteSheetText(renamedClasses, renamedIds);
    }

    // Class attributes of the root and every descendant.
    if (!renamedClasses.isEmpty()) {
        elements.prepend(m_root);
        for (CSVGElement *element : qAsConst(elements)) {
            // The stored attribute, which is what is written.
            const QString value = element->m_attributes.value(CSVGConfig::attributeId(className()));
            if (value.isEmpty())
                continue;
            const QString renamed = renameClasses(value, renamedClasses);
            if (renamed != value)
                setReferenceAttributes(element, { { className(), renamed } });
        }
    }

    if (registration == RenewedIds::Registered)
        registerIds();
}

CSVGStyleRule *CSVGDocument::findStyleRule(const QString &className) const
{
    for (const CSVGElementStyle *style : m_styleElements) {
        if (CSVGStyleRule *rule = style->findRule(className))
            return rule;
    }
    return nullptr;
}

void CSVGDocument::addStyleElement(CSVGElementStyle *style)
{
    if (style && !m_styleElements.contains(style))
        m_styleElements.append(style);
}

bool CSVGDocument::removeStyleElement(CSVGElementStyle *style)
{
    noteOrderChange();
    return m_styleElements.removeOne(style);
}

void CSVGDocument::forgetStyleElement(CSVGElement *element)
{
    // Asked for every element that leaves; most designs hold no sheet.
    if (m_styleElements.isEmpty())
        return;
    if (auto *style = dynamic_cast<CSVGElementStyle *>(element)) {
        if (m_styleElements.removeAll(style) > 0)
            noteOrderChange();
    }
}
