#include "document/svgcopypaste.h"

#include "document/pieceprefetch.h"
#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svgoverlapcheck.h"
#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyle.h"
#include "model/svgelementtag.h"
#include "model/svgrect.h"
#include "model/svgurlrefs.h"
#include "model/svgxmlcompare.h"
#include "platform/cancellation.h"
#include "platform/largepages.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace {

// Whether the reader would build the element and its subtree from their
// text exactly as the subtree stands: shapes and groups only, no character
// data (text elements, comments and raw markup are read by rules of their
// own).
bool readsBackAsItStands(const CSVGElement *element)
{
    const quint16 tag = element->tagId();
    if ((tag != CSVGElementTag::G && !CSVGElementTag::isBasicShape(tag))
        || !element->text().isEmpty())
        return false;
    const QList<CSVGElement *> &children = element->childElements();
    for (int i = 0; i < children.size(); ++i) {
        ElementPrefetch::ahead(children, i, 1, ElementPrefetch::Reads::Fields);
        if (!readsBackAsItStands(children.at(i)))
            return false;
    }
    return true;
}

// Whether the text holds "<svg" anywhere: a search for the "<" of each tag,
// which a text of thousands of pieces passes quickly, and a look at what
// follows it.
bool holdsSvgTag(const QString &text)
{
    for (int at = text.indexOf(QLatin1Char('<')); at >= 0 && at + 3 < text.size();
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (text.at(at + 1) == QLatin1Char('s') && text.at(at + 2) == QLatin1Char('v')
            && text.at(at + 3) == QLatin1Char('g'))
            return true;
    }
    return false;
}

// The hash a table of ids files the element's id under, from the one the
// element keeps: its text is not read.
uint idHashOf(const CSVGElement *element)
{
    return CSVGIdTable<bool>::fromKeyHash(element->idHash());
}

int classKey()
{
    static const int key = CSVGConfig::attributeId(QStringLiteral("class"));
    return key;
}

// The texts the copy reads of the element's values, each a block of its own:
// its class and those that may refer to a definition (they hold a "#"). Its
// attribute array must have come.
void prefetchReadTexts(const CSVGElement *element)
{
    const CSVGAttributeMap::Values &values = element->attributeValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.holdsHash() || it.key() == classKey())
            ElementPrefetch::text(it.value());
    }
}

// In a walk over list, asks for what the copy reads of the member Far, Near
// and Near / 2 places on: its fields, its attribute array, the texts of its
// values.
void readAhead(const QList<CSVGElement *> &list, int index)
{
    ElementPrefetch::ahead(list, index, 1);
    const int texts = index + ElementPrefetch::Near / 2;
    if (texts < list.size())
        prefetchReadTexts(list.at(texts));
}

} // namespace

CSVGCopyPaste::CSVGCopyPaste(CSVGDocument &document)
    : m_document(document)
{
}

struct CSVGCopyPaste::WrittenIds
{
    CSVGDocument::IdSet ids;
    // The class rules the copy needs, each once, and their text: the copy
    // carries them in one style sheet, however many pieces name them.
    std::unordered_set<const CSVGStyleRule *> rules;
    QString sheet;
    // Values (with their attribute) whose every reference the copy holds,
    // and class texts whose rules it holds or the document lacks: the pieces
    // of a design repeat the same few ("url(#shared0)", "cls-0"), and
    // looking at one again would find nothing more to write.
    QSet<QPair<int, QString>> resolvedValues;
    QSet<QString> resolvedClasses;
    // Every element written, with or without an id.
    std::size_t elements = 0;
    // When the text is written for certain: about how long it will be, from
    // the values met on the walk, so that it is made once at its size (a
    // text of many pieces grown by doubling is copied again and again).
    bool sizesText = false;
    qint64 textSize = 0;
};

namespace {

// The sheet as the copy text carries it; nothing without rules.
QString styleElementText(const QString &sheet)
{
    if (sheet.isEmpty())
        return QString();
    return QLatin1String("<style type=\"text/css\">\n") + sheet + QLatin1String("</style>\n");
}

} // namespace

QString CSVGCopyPaste::selectionToSvgText()
{
    return selectionCopy(CopyText::Only).text;
}

CSVGCopy CSVGCopyPaste::selectionCopy(CopyText text)
{
    CSVGCopy copy;
    copy.standsAlone = true;
    auto &selection = m_document.m_selection;
    // A selection in drawing order already (a whole design selected) is left
    // as it is: one pass over the pieces, where a sort would read each piece
    // again in every round of merging, out of the cache in a large design.
    const QList<CSVGElement *> &inOrder = selection.items();
    if (!std::is_sorted(inOrder.cbegin(), inOrder.cend(), &CSVGDocument::lessByZNumber))
        selection.stableSort(&CSVGDocument::lessByZNumber);
    // What the copy already holds is remembered rather than searched for per
    // element. The definitions come from each element's own references: the
    // document's set of referenced ids is not read here.
    WrittenIds written;
    written.sizesText = text == CopyText::Only;
    QString definitions;
    std::vector<CSVGElement *> pieces;
    // The selection of a whole design lies scattered: each piece's own lines
    // are asked for a few pieces ahead, here and in the walk below.
    const QList<CSVGElement *> &selected = selection.items();
    const std::size_t count = std::size_t(selected.size());
    // Snapshots share their values with the elements: taking them costs next
    // to nothing. Taken on the same walk, while each piece's lines are at
    // hand, and dropped as soon as a piece does not read back as it stands.
    bool snapshots = text != CopyText::Only;
    if (snapshots)
        copy.elements.reserve(count);
    Prefetch::walk(
        count, PiecePrefetch::Far,
        [&](std::size_t i) { PiecePrefetch::fields(selected.at(int(i))); },
        [&](std::size_t i) {
            // Each piece's id goes into the copy's table of ids, which the
            // copy of a large design no longer keeps in the cache: its slot
            // and the id's text are asked for once the piece's fields have
            // come (they hold the id's hash), with its attribute array; the
            // texts of its values once that has come. Asked for whether or not
            // the piece has an id: finding out would wait for its text.
            if (i + PiecePrefetch::Near < count) {
                const CSVGElement *const ahead = selected.at(int(i + PiecePrefetch::Near));
                written.ids.prefetch(idHashOf(ahead));
                PiecePrefetch::idText(ahead);
                ElementPrefetch::attributes(ahead);
            }
            if (i + PiecePrefetch::Near / 2 < count)
                prefetchReadTexts(selected.at(int(i + PiecePrefetch::Near / 2)));
            CSVGElement *const element = selected.at(int(i));
            if (element->hasTearLine())
                return;
            writeDefsOf(element, element, definitions, written);
            noteIdsOf(element, written);
            pieces.push_back(element);
            copy.standsAlone = copy.standsAlone && readsBackAsItStands(element);
            if (!snapshots)
                return;
            if (!copy.standsAlone) {
                snapshots = false;
                copy.elements = std::vector<CSVGElementSnapshot>();
                return;
            }
            copy.elements.emplace_back(*element);
            // A paste builds its paths from their segments and outlines as
            // they are now, without reading and measuring them again.
            copy.elements.back().keepPathGeometry(*element);
        });
    // One sheet in front of everything, its rules apply wherever they stand;
    // then every definition, each once; then the pieces.
    copy.definitions = styleElementText(written.sheet) + definitions;
    copy.elementCount = written.elements;
    if (text != CopyText::WhenNeeded || !copy.standsAlone) {
        copy.text = copy.definitions;
        // Past what a string can hold the text grows as it goes.
        constexpr qint64 Largest = qint64(1) << 29;
        const qint64 size = written.textSize + copy.definitions.size();
        if (written.sizesText && size < Largest) {
            copy.text.reserve(int(size));
            adviseLargePages(copy.text.data(), std::size_t(size) * sizeof(QChar));
        }
        // The walk above has pushed the first pieces' lines out of the cache
        // of a large design: each piece's attribute array and the texts of
        // its values are asked for again, a few pieces ahead.
        Prefetch::walk(
            pieces.size(), PiecePrefetch::Far,
            [&](std::size_t i) { PiecePrefetch::fields(pieces[i]); },
            [&](std::size_t i) {
                if (i + PiecePrefetch::Near < pieces.size())
                    ElementPrefetch::attributes(pieces[i + PiecePrefetch::Near]);
                if (i + PiecePrefetch::Near / 2 < pieces.size())
                    ElementPrefetch::values(pieces[i + PiecePrefetch::Near / 2]);
                pieces[i]->writeXml(copy.text, 0, CSVGRect());
                copy.text += QLatin1Char('\n');
            });
    }
    // Without snapshots a paste reads the text.
    if (text == CopyText::Only)
        copy.standsAlone = false;
    return copy;
}

void CSVGCopyPaste::noteIdsOf(const CSVGElement *element, WrittenIds &written)
{
    ++written.elements;
    const QString &id = element->id();
    if (!id.isEmpty())
        written.ids.insert(id, idHashOf(element));
    const QList<CSVGElement *> &children = element->childElements();
    for (int i = 0; i < children.size(); ++i) {
        ElementPrefetch::ahead(children, i, 1, ElementPrefetch::Reads::Fields);
        noteIdsOf(children.at(i), written);
    }
}

void CSVGCopyPaste::writeDefsOf(CSVGElement *top, CSVGElement *current, QString &out,
                                WrittenIds &written)
{
    // Whatever the element's own text refers to: paint servers, clip paths,
    // masks, filters and markers by "url(#id)" in any attribute (the style
    // text included), the target of a link. Pasted alone, the text would
    // otherwise refer to ids the other design does not have.
    const CSVGAttributeMap::Values &attributes = current->attributeValues();
    if (written.sizesText) {
        // The tags, the indent and each attribute's name, '=' and quotes as
        // a generous allowance: the values are most of the text.
        constexpr int PerElement = 24;
        constexpr int PerAttribute = 16;
        written.textSize += PerElement;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            written.textSize += PerAttribute + it.value().size();
    }
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!it.holdsHash())
            continue;
        QPair<int, QString> value(it.key(), it.value());
        if (written.resolvedValues.contains(value))
            continue;
        const QStringList ids
            = CSVGUrlRefs::referencedIds(CSVGConfig::attributeName(it.key()), it.value());
        for (const QString &id : ids)
            writeDefinition(top, id, out, written);
        // Written ids stay written, and writeDefinition asks that first.
        if (std::all_of(ids.cbegin(), ids.cend(),
                        [&written](const QString &id) { return written.ids.count(id) > 0; }))
            written.resolvedValues.insert(std::move(value));
    }

    // The class as the element is written: ungrouping folds a member's rule
    // into its style and leaves the style's class empty, but the attribute,
    // and so the copy's text, keeps it, and it needs its rule.
    const QString classText = current->storedAttribute(classKey());
    // The sheets do not change during a copy: a class text looked at once
    // has had every rule it names taken.
    if (!classText.isEmpty() && !written.resolvedClasses.contains(classText)) {
        written.resolvedClasses.insert(classText);
        // A copy of the list: writing definitions never adds sheets, but the
        // list belongs to the document.
        const QList<CSVGElementStyle *> styles = m_document.styleElements();
        // Every name of the attribute, as the element's style reads them.
        QString names = classText;
        names.replace(QLatin1Char(' '), QLatin1Char(',')).replace(QLatin1Char(';'), QLatin1Char(','));
        for (const QString &className : CSVGConfig::split(names, QStringLiteral(","))) {
            for (const CSVGElementStyle *style : styles) {
                const CSVGStyleRule *rule = style->findRule(className);
                if (!rule || !written.rules.insert(rule).second)
                    continue;
                written.sheet += QLatin1Char('.') + className + QLatin1Char('{') + rule->text()
                    + QLatin1String("}\n");
                // Whatever any of its declarations refers to.
                for (auto it = rule->properties().cbegin(); it != rule->properties().cend(); ++it) {
                    for (const QString &id : CSVGUrlRefs::referencedIds(it.key(), it.value()))
                        writeDefinition(top, id, out, written);
                }
            }
        }
    }

    // The members of a large group lie scattered: the ones a few on are
    // asked for while this one is looked at, here and in the other walks
    // over a piece's members.
    const QList<CSVGElement *> &children = current->childElements();
    for (int i = 0; i < children.size(); ++i) {
        readAhead(children, i);
        writeDefsOf(top, children.at(i), out, written);
    }
}

void CSVGCopyPaste::writeDefinition(CSVGElement *top, const QString &id, QString &out,
                                    WrittenIds &written)
{
    if (id.isEmpty() || written.ids.count(id))
        return;
    CSVGElement *definition = m_document.getElementById(id);
    if (!definition)
        return;
    // Holding the copied element, it would carry that twice.
    for (const CSVGElement *e = top; e; e = e->parent()) {
        if (e == definition)
            return;
    }
    // Inside the element or another piece of the copy: written with it.
    const CSVGElement *const root = m_document.getRootElement();
    const CSVGElement *piece = definition;
    while (piece->parent() && piece->parent() != root)
        piece = piece->parent();
    if (piece == top || (m_document.isSelected(piece) && !piece->hasTearLine()))
        return;
    // Noted before what it refers to is written: a ring of references ends.
    written.ids.insert(id);
    writeDefsOf(definition, definition, out, written);
    // A shape (the target of a "use") must not become a piece of its own.
    const bool wrapped = definition->isShape();
    if (wrapped)
        out += QLatin1String("<defs>");
    definition->writeXml(out, 0, CSVGRect());
    if (wrapped)
        out += QLatin1String("</defs>\n");
    noteIdsOf(definition, written);
}

CActionComposite *CSVGCopyPaste::pasteSvgText(const QString &text)
{
    return pasteText(text).step;
}

CSVGCopyPaste::Pasted CSVGCopyPaste::pasteText(const QString &text)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    // While a text is being edited the clipboard text goes in at the caret.
    if (m_document.m_textCaretIndex >= 0 && m_document.m_selection.size() == 1) {
        CSVGElement *target = m_document.singleSelection(true);
        if (target && target->tagId() == CSVGElementTag::Text) {
            CActionComposite *composite
                = m_document.m_undoStack.push(std::make_unique<CActionComposite>(&m_document));
            CActionValue *value
                = composite->add(std::make_unique<CActionValue>(&m_document, target));
            QString content = target->text();
            const int at = std::min(m_document.m_textCaretIndex, content.size());
            content.insert(at, text);
            target->setText(content, true);
            value->refresh();
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(target))
                shape->updateGeometry();
            m_document.m_textCaretIndex = at + text.size();
            m_document.m_markers.update(target, m_document.m_textCaretIndex);
            m_document.m_markerRefresh = true;
            m_document.m_contentChanged = true;
            // A piece that was there changed: the overlaps it had go, so the
            // next check looks at every pair again.
            m_document.overlapCheck().noteChangedPiece();
            return { composite, false };
        }
    }

    CSVGDocument incoming;
    readText(incoming, text);
    return pasteIncoming(incoming);
}

void CSVGCopyPaste::readText(CSVGDocument &incoming, const QString &text)
{
    if (text.size() > 3 && holdsSvgTag(text)) {
        incoming.loadFromText(text, false);
        return;
    }
    // One copy of a text that may hold thousands of pieces.
    QString source;
    source.reserve(text.size() + 11);
    source += QLatin1String("<svg>");
    source += text;
    source += QLatin1String("</svg>");
    incoming.loadFromText(source, false);
}

void CSVGCopyPaste::readCopy(CSVGDocument &incoming, const CSVGCopy &copy)
{
    if (!copy.standsAlone) {
        readText(incoming, copy.writtenText());
        return;
    }
    if (copy.definitions.isEmpty()) {
        // Shapes and groups that refer to nothing: no id is looked up before
        // the pieces get fresh ids, and the target registers those as they
        // move in. The temporary document keeps no id map of its own.
        incoming.setIdTracking(false);
        incoming.loadFromSnapshots(copy.elements);
    } else {
        // The definitions and the sheet read from their text, the pieces
        // built after them as their text would read.
        incoming.loadFromSnapshots(copy.elements, copy.definitions);
    }
}

std::unique_ptr<CSVGDocument> CSVGCopyPaste::readApart(const CSVGCopy &copy, QThread *owner)
{
    auto incoming = std::make_unique<CSVGDocument>();
    readCopy(*incoming, copy);
    return handedOver(std::move(incoming), owner);
}

std::unique_ptr<CSVGDocument> CSVGCopyPaste::readTextApart(const QString &text, QThread *owner)
{
    auto incoming = std::make_unique<CSVGDocument>();
    readText(*incoming, text);
    return handedOver(std::move(incoming), owner);
}

std::unique_ptr<CSVGDocument> CSVGCopyPaste::handedOver(std::unique_ptr<CSVGDocument> incoming,
                                                        QThread *owner)
{
    // Half built for a paste nobody waits for any more: dropped here.
    if (Cancellation::requested())
        return nullptr;
    incoming->handTo(owner);
    return incoming;
}

namespace {

// While the numbering is current: the number of the tree's last element depth
// first, after which an element appended to the root is numbered; -1
// otherwise.
int numberingEnd(const CSVGDocument &document)
{
    const CSVGElement *last = document.getRootElement();
    if (!last || !document.isNumberingCurrent())
        return -1;
    while (!last->childElements().isEmpty())
        last = last->childElements().constLast();
    return last->zNumber();
}

// Elements appended to the root, in order, since numberingEnd() gave end:
// numbered from end + 1 on, as numberAll() would number them, and the
// numbering current again. A paste into a large design reads only what it
// brought.
void numberAppended(CSVGDocument &document, const QList<CSVGElement *> &appended, int end)
{
    int counter = end;
    for (CSVGElement *element : appended)
        document.numberElements(element, counter);
    document.keepRestoredNumbering();
}

} // namespace

CActionComposite *CSVGCopyPaste::pasteRead(CSVGDocument &incoming, Ids ids, Selects selects)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    return pasteIncoming(incoming, ids, selects).step;
}

bool CSVGCopyPaste::holdsOnlyFreeIds(const CSVGDocument &incoming) const
{
    const CSVGElement *const root = incoming.getRootElement();
    if (!root)
        return false;
    std::vector<const CSVGElement *> pending(root->childElements().cbegin(),
                                             root->childElements().cend());
    while (!pending.empty()) {
        const CSVGElement *element = pending.back();
        pending.pop_back();
        const QString id = element->id();
        if (id.isEmpty() || m_document.m_usedIds.count(id))
            return false;
        for (const CSVGElement *child : element->childElements())
            pending.push_back(child);
    }
    return true;
}

void CSVGCopyPaste::pasteReadAt(CSVGDocument &incoming, const QPointF &point)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    const CSVGDocument::RefreshBatch batch(&m_document);
    centreSelectionOn(point, pasteIncoming(incoming));
}

CActionComposite *CSVGCopyPaste::pasteCopy(const CSVGCopy &copy)
{
    return pasteCopied(copy).step;
}

CSVGCopyPaste::Pasted CSVGCopyPaste::pasteCopied(const CSVGCopy &copy)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    if (!copy.standsAlone || m_document.isEditingText())
        return pasteText(copy.writtenText());
    CSVGDocument incoming;
    readCopy(incoming, copy);
    return pasteIncoming(incoming);
}

CSVGCopyPaste::Pasted CSVGCopyPaste::pasteIncoming(CSVGDocument &incoming, Ids ids,
                                                   Selects selects)
{
    const CSVGDocument::RefreshBatch batch(&m_document);
    // Pieces appended to a numbered design take the numbers after its last.
    // Asked before the push: the steps it drops free what they held outside
    // the tree, which moves the order revision but no number.
    const int numberedEnd = numberingEnd(m_document);
    m_document.clearSelection();
    CActionComposite *composite
        = m_document.m_undoStack.push(std::make_unique<CActionComposite>(&m_document));

    CSVGElement *incomingRoot = incoming.getRootElement();
    if (!m_document.m_root)
        m_document.createRoot();
    CSVGElement *const root = m_document.m_root;
    QList<CSVGElement *> appended;
    CActionAdds *additions = nullptr;
    if (incomingRoot && root) {
        reuseDefinitions(incoming);
        if (ids == Ids::KeptWhereFree && holdsOnlyFreeIds(incoming)) {
            // Made from this document's counter: no id to renew, and the
            // counter goes on after them.
            m_document.m_nextId = std::max(m_document.m_nextId, incoming.m_nextId);
        } else {
            incoming.setNextId(m_document.m_nextId);
            // Every piece registers here as it moves in, below.
            incoming.renewIds(m_document.m_usedIds, namesToKeep(incoming),
                              CSVGDocument::RenewedIds::MovedOut);
        }
        // Thousands of pieces register their ids one by one: the tables grow
        // once, not at every doubling.
        const std::size_t incomingIds = incoming.m_usedIds.size();
        m_document.m_usedIds.reserve(m_document.m_usedIds.size() + incomingIds);
        m_document.m_idMap.reserve(m_document.m_idMap.size() + incomingIds);
        const QList<CSVGElement *> children = incomingRoot->childElements();
        appended = children;
        if (!children.isEmpty())
            additions = composite->add(std::make_unique<CActionAdds>(&m_document, root));
        if (additions)
            additions->reserve(children.size());
        // The pasted pieces become the selection: its list and markers grow
        // once instead of at every doubling.
        if (selects == Selects::Pieces)
            m_document.reserveSelection(children.size());
        Prefetch::walk(
            std::size_t(children.size()), PiecePrefetch::Far,
            [&](std::size_t i) { PiecePrefetch::fields(children.at(int(i))); },
            [&](std::size_t i) {
                CSVGElement *const child = children.at(int(i));
                if (i + PiecePrefetch::Near < std::size_t(children.size())) {
                    // Its slots in this design's id tables, scattered over
                    // tables too large for the cache.
                    m_document.prefetchIdEntries(children.at(int(i + PiecePrefetch::Near)), true);
                }
                incomingRoot->removeChild(child, false);
                // Registering the moved subtree alone: the rest of the root is
                // registered already.
                root->appendChild(child, false, true);
                child->registerIds();
                child->updateCTM(nullptr, true);
                additions->append(child);
                // The pieces become the selection; the definitions, sheets and
                // comments they brought stay where they are, whatever is done
                // to the pieces (a move of a clip path would move the clip of
                // its piece a second time).
                if (child->isShape() && selects == Selects::Pieces)
                    m_document.selectElement(child, Qt::green);
            });
    }

    if (numberedEnd >= 0)
        numberAppended(m_document, appended, numberedEnd);
    else
        m_document.numberAll();
    if (additions)
        additions->noteNumbered();
    m_document.m_markerRefresh = true;
    m_document.m_contentChanged = true;
    return { composite, true };
}

namespace {

// The ids the element and its descendants refer to: "url(#id)" in any
// attribute (the style text included), the "#id" of a link.
void collectReferences(const CSVGElement *element, QSet<QString> &out)
{
    const CSVGAttributeMap::Values &attributes = element->attributeValues();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!it.holdsHash())
            continue;
        for (const QString &id :
             CSVGUrlRefs::referencedIds(CSVGConfig::attributeName(it.key()), it.value()))
            out.insert(id);
    }
    for (const CSVGElement *child : element->childElements())
        collectReferences(child, out);
}

QSet<QString> referencesOf(const CSVGStyleRule &rule)
{
    QSet<QString> out;
    for (auto it = rule.properties().cbegin(); it != rule.properties().cend(); ++it) {
        for (const QString &id : CSVGUrlRefs::referencedIds(it.key(), it.value()))
            out.insert(id);
    }
    return out;
}

QString xmlOf(CSVGElement *element)
{
    QString text;
    element->writeXml(text, 0, CSVGRect());
    return text;
}

} // namespace

void CSVGCopyPaste::reuseDefinitions(CSVGDocument &incoming)
{
    CSVGElement *const incomingRoot = incoming.getRootElement();
    // A definition: a top-level element that is no piece, with an id this
    // document gives an element of the same text that is no piece either.
    struct Reused
    {
        CSVGElement *element;
        QSet<QString> ids; // its own and its descendants'
        QSet<QString> references;
    };
    std::vector<Reused> definitions;
    for (CSVGElement *child : incomingRoot->childElements()) {
        if (child->isShape() || child->tagId() == CSVGElementTag::Style || child->id().isEmpty())
            continue;
        CSVGElement *own = m_document.getElementById(child->id());
        // Written only when what they are made of differs: thousands of
        // definitions pasted back into their own design are alike.
        if (!own || own->isShape() || own->tagId() != child->tagId()
            || !(CSVGXmlCompare::writtenAlike(*own, *child) || xmlOf(own) == xmlOf(child)))
            continue;
        Reused reused { child, {}, {} };
        QList<CSVGElement *> subtree;
        child->collectDescendants(subtree, true);
        for (const CSVGElement *element : qAsConst(subtree))
            reused.ids.insert(element->id());
        collectReferences(child, reused.references);
        definitions.push_back(std::move(reused));
    }
    // A class rule: one of the same name and text here.
    struct ReusedRule
    {
        QString name;
        QSet<QString> references;
    };
    std::vector<ReusedRule> rules;
    for (const CSVGElementStyle *style : incoming.styleElements()) {
        for (const CSVGStyleRule *rule : style->rules()) {
            const CSVGStyleRule *own = m_document.findStyleRule(rule->name());
            if (own && own->text() == rule->text())
                rules.push_back({ rule->name(), referencesOf(*rule) });
        }
    }
    if (definitions.empty() && rules.empty())
        return;

    // What a reused one refers to must be reused as well: the pasted copy of
    // a definition it names may differ from this design's.
    QSet<QString> reusedIds;
    for (const Reused &reused : definitions)
        reusedIds.unite(reused.ids);
    const auto resolvesHere = [&](const QSet<QString> &references) {
        for (const QString &id : references) {
            if (incoming.getElementById(id) && !reusedIds.contains(id))
                return false;
        }
        return true;
    };
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (auto it = definitions.begin(); it != definitions.end();) {
            if (resolvesHere(it->references)) {
                ++it;
                continue;
            }
            reusedIds.subtract(it->ids);
            it = definitions.erase(it);
            dropped = true;
        }
    }
    QSet<QString> reusedRules;
    for (const ReusedRule &rule : rules) {
        if (resolvesHere(rule.references))
            reusedRules.insert(rule.name);
    }

    for (const Reused &reused : definitions)
        incomingRoot->deleteChild(reused.element);
    if (reusedRules.isEmpty())
        return;
    // The sheets keep the rules that are new here; the pieces' class names
    // of the others find this design's rules.
    const QList<CSVGElementStyle *> styles = incoming.styleElements();
    for (CSVGElementStyle *style : styles) {
        QString kept;
        bool changed = false;
        for (const CSVGStyleRule *rule : style->rules()) {
            if (reusedRules.contains(rule->name())) {
                changed = true;
                continue;
            }
            kept += QLatin1Char('.') + rule->name() + QLatin1Char('{') + rule->text()
                + QLatin1String("}\n");
        }
        CSVGElement *parent = style->parent();
        if (!changed || !parent)
            continue;
        CSVGElement *next = style->nextSibling();
        parent->deleteChild(style);
        if (kept.isEmpty())
            continue;
        std::unique_ptr<CSVGElement> sheet = incoming.createElement(QStringLiteral("style"));
        if (!sheet)
            continue;
        sheet->setAttribute(QStringLiteral("type"), QStringLiteral("text/css"), false);
        const bool placed = next ? parent->insertBefore(sheet.get(), next, true, false)
                                 : parent->appendChild(sheet.get(), true, false);
        if (!placed)
            continue;
        CSVGElement *made = sheet.release();
        made->setText(kept, false);
        made->textChanged();
    }
}

CSVGDocument::KeptNames CSVGCopyPaste::namesToKeep(const CSVGDocument &incoming) const
{
    // A definition keeps its id, and a rule its class name, where this
    // document has none of that name: the next paste of the same copy finds
    // them here as they are, instead of adding them once more.
    CSVGDocument::KeptNames kept;
    for (const CSVGElement *child : incoming.getRootElement()->childElements()) {
        if (child->isShape())
            continue;
        QList<CSVGElement *> subtree;
        child->collectDescendants(subtree, true);
        for (const CSVGElement *element : qAsConst(subtree)) {
            if (!element->id().isEmpty())
                kept.ids.insert(element->id());
        }
    }
    for (const CSVGElementStyle *style : incoming.styleElements()) {
        for (const CSVGStyleRule *rule : style->rules()) {
            if (!m_document.findStyleRule(rule->name()))
                kept.classes.insert(rule->name());
        }
    }
    return kept;
}

void CSVGCopyPaste::pasteSvgTextAt(const QString &text, const QPointF &point)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    const CSVGDocument::RefreshBatch batch(&m_document);
    centreSelectionOn(point, pasteText(text));
}

void CSVGCopyPaste::pasteCopyAt(const CSVGCopy &copy, const QPointF &point)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    const CSVGDocument::RefreshBatch batch(&m_document);
    centreSelectionOn(point, pasteCopied(copy));
}

void CSVGCopyPaste::centreSelectionOn(const QPointF &point, const Pasted &pasted)
{
    bool anyShape = false;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (CSVGElement *element : qAsConst(m_document.m_selection)) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        if (!shape)
            continue;
        const QRectF rect = shape->bounds().toQRectF();
        if (!anyShape) {
            minX = rect.left();
            minY = rect.top();
            maxX = rect.right();
            maxY = rect.bottom();
            anyShape = true;
            continue;
        }
        minX = std::min(minX, rect.left());
        minY = std::min(minY, rect.top());
        maxX = std::max(maxX, rect.right());
        maxY = std::max(maxY, rect.bottom());
    }
    // Without a shape there is no centre to move: the pasted nodes stay.
    if (!anyShape)
        return;

    // Part of the paste's undo step: one undo takes the whole paste away,
    // never leaving the copy on the originals. What the paste added moves
    // with the elements it added; a text being edited records its move.
    if (!pasted.added)
        m_document.beginTransformAction(pasted.step);
    const double dx = point.x() - (minX + maxX) / 2.0;
    const double dy = point.y() - (minY + maxY) / 2.0;
    const QList<CSVGElement *> selection = m_document.m_selection;
    for (CSVGElement *element : selection) {
        const CSVGMatrix before = element->ctm();
        CSVGMatrix matrix = element->transformMatrix();
        matrix.preTranslate(dx, dy);
        element->setAttribute(QStringLiteral("transform"), matrix.toString(), true);
        element->updateCTM(nullptr, true);
        // The handles the paste marked move along instead of being measured again.
        m_document.remarkMoved(element, before);
    }
    if (!pasted.added)
        m_document.endTransformAction();
    m_document.m_selectionRect = QRectF();
    m_document.m_markerRefresh = true;
    m_document.m_contentChanged = true;
}

void CSVGDocument::groupAll()
{
    if (!m_root || m_root->childCount() <= 1)
        return;
    QList<CSVGElement *> children = m_root->childElements();
    for (int i = children.size() - 1; i >= 0; --i)
        m_root->takeChild(children.at(i));

    std::unique_ptr<CSVGElement> group = createElement(QStringLiteral("g"));
    for (CSVGElement *child : qAsConst(children))
        group->appendChild(child, false, false);
    CSVGElement *added = group.release();
    m_root->adoptChild(added, true);

    const QString className = m_root->getAttribute(QStringLiteral("class"));
    if (!className.isEmpty())
        added->setAttribute(QStringLiteral("class"), className, true);
    if (added->isShape())
        markHoles(added);
}
