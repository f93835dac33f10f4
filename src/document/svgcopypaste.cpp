#include "document/svgcopypaste.h"

#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svgoverlapcheck.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyle.h"
#include "model/svgelementtag.h"
#include "model/svgrect.h"
#include "model/svgurlrefs.h"

#include <algorithm>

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
    for (const CSVGElement *child : element->childElements()) {
        if (!readsBackAsItStands(child))
            return false;
    }
    return true;
}

} // namespace

CSVGCopyPaste::CSVGCopyPaste(CSVGDocument &document)
    : m_document(document)
{
}

struct CSVGCopyPaste::WrittenIds
{
    CSVGDocument::IdSet ids;
};

QString CSVGCopyPaste::selectionToSvgText()
{
    return selectionCopy().text;
}

CSVGCopy CSVGCopyPaste::selectionCopy(CopyText text)
{
    CSVGCopy copy;
    copy.standsAlone = true;
    QString &out = copy.text;
    auto &selection = m_document.m_selection;
    selection.stableSort(&CSVGDocument::lessByZNumber);
    // The referenced ids once for the whole copy, and what the text already
    // holds remembered rather than searched for per element.
    m_document.collectReferencedIds();
    WrittenIds written;
    for (CSVGElement *element : qAsConst(selection)) {
        if (element->hasTearLine())
            continue;
        const int before = out.size();
        writeDefsOf(element, element, out, written);
        if (out.size() != before || !readsBackAsItStands(element))
            copy.standsAlone = false;
        // Without the elements' text the definitions still tell whether they
        // stand alone: an element standing alone refers to nothing, and
        // neither text holds a definition then.
        if (text == CopyText::WhenNeeded) {
            if (!copy.standsAlone)
                return selectionCopy(CopyText::Written);
            copy.elements.emplace_back(*element);
            continue;
        }
        // Snapshots share their values with the elements: taking them costs
        // next to nothing, and they are dropped as soon as one does not do.
        if (copy.standsAlone) {
            copy.elements.emplace_back(*element);
            // A paste builds its paths from their segments and outlines as
            // they are now, without reading and measuring them again.
            copy.elements.back().keepPathGeometry(*element);
        }
        const int from = out.size();
        element->writeXml(out, 0, CSVGRect());
        noteWrittenIds(out, from, written);
        out += QLatin1Char('\n');
    }
    if (!copy.standsAlone)
        copy.elements.clear();
    return copy;
}

void CSVGCopyPaste::noteWrittenIds(const QString &out, int from, WrittenIds &written)
{
    // Every value of an attribute whose name ends in "id", as a search of the
    // text for id="..." would find it.
    static const QString marker = QStringLiteral("id=\"");
    for (int at = out.indexOf(marker, from); at >= 0; at = out.indexOf(marker, at + 1)) {
        const int start = at + marker.size();
        const int end = out.indexOf(QLatin1Char('"'), start);
        if (end < 0)
            break;
        written.ids.insert(out.mid(start, end - start));
    }
}

void CSVGCopyPaste::writeReferencedDefs(CSVGElement *top, CSVGElement *current, QString &out)
{
    if (!current)
        return;
    m_document.collectReferencedIds();
    WrittenIds written;
    noteWrittenIds(out, 0, written);
    writeDefsOf(top, current, out, written);
}

void CSVGCopyPaste::writeDefsOf(CSVGElement *top, CSVGElement *current, QString &out,
                                WrittenIds &written)
{
    // Whatever the element's own text refers to: paint servers, clip paths,
    // masks, filters and markers by "url(#id)" in any attribute (the style
    // text included), the target of a link. Pasted alone, the text would
    // otherwise refer to ids the other design does not have.
    const CSVGAttributeMap::Values &attributes = current->attributeValues();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!it.value().contains(QLatin1Char('#')))
            continue;
        for (const QString &id :
             CSVGUrlRefs::referencedIds(CSVGConfig::attributeName(it.key()), it.value()))
            writeDefinition(top, id, out, written);
    }

    const QString className = current->getAttribute(QStringLiteral("class"));
    if (!className.isEmpty()) {
        // A copy of the list: writing definitions never adds sheets, but the
        // list belongs to the document.
        const QList<CSVGElementStyle *> styles = m_document.styleElements();
        for (const CSVGElementStyle *style : styles) {
            const CSVGStyleRule *rule = style->findRule(className);
            if (!rule)
                continue;
            out += QLatin1String("<style type=\"text/css\">\n.") + className + QLatin1Char('{')
                + rule->text() + QLatin1String("}\n</style>\n");
            for (const QString &id : rule->urlRefs())
                writeDefinition(top, id, out, written);
        }
    }

    for (CSVGElement *child : current->childElements())
        writeDefsOf(top, child, out, written);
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
    if (piece == top || (m_document.m_selectedSet.contains(piece) && !piece->hasTearLine()))
        return;
    // Noted before what it refers to is written: a ring of references ends.
    written.ids.insert(id);
    writeDefsOf(definition, definition, out, written);
    const int from = out.size();
    // A shape (the target of a "use") must not become a piece of its own.
    const bool wrapped = definition->isShape();
    if (wrapped)
        out += QLatin1String("<defs>");
    definition->writeXml(out, 0, CSVGRect());
    if (wrapped)
        out += QLatin1String("</defs>\n");
    noteWrittenIds(out, from, written);
}

CActionComposite *CSVGCopyPaste::pasteSvgText(const QString &text)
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
            return composite;
        }
    }

    QString source;
    if (text.size() > 3 && text.contains(QLatin1String("<svg"))) {
        source = text;
    } else {
        // One copy of a text that may hold thousands of pieces.
        source.reserve(text.size() + 11);
        source += QLatin1String("<svg>");
        source += text;
        source += QLatin1String("</svg>");
    }
    CSVGDocument incoming;
    incoming.loadFromText(source, false);
    return pasteIncoming(incoming);
}

CActionComposite *CSVGCopyPaste::pasteCopy(const CSVGCopy &copy)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    if (!copy.standsAlone || m_document.isEditingText())
        return pasteSvgText(copy.text);
    CSVGDocument incoming;
    // Shapes and groups that refer to nothing: no id is looked up before the
    // pieces get fresh ids, and the target registers those as they move in.
    // The temporary document keeps no id map of its own.
    incoming.setIdTracking(false);
    incoming.loadFromSnapshots(copy.elements);
    return pasteIncoming(incoming);
}

CActionComposite *CSVGCopyPaste::pasteIncoming(CSVGDocument &incoming)
{
    const CSVGDocument::RefreshBatch batch(&m_document);
    m_document.clearSelection();
    CActionComposite *composite
        = m_document.m_undoStack.push(std::make_unique<CActionComposite>(&m_document));

    CSVGElement *incomingRoot = incoming.getRootElement();
    if (!m_document.m_root)
        m_document.createRoot();
    CSVGElement *const root = m_document.m_root;
    if (incomingRoot && root) {
        incoming.setNextId(m_document.m_nextId);
        incoming.renewIds(m_document.m_usedIds);
        const QList<CSVGElement *> children = incomingRoot->childElements();
        for (CSVGElement *child : children) {
            incomingRoot->removeChild(child, false);
            // Registering the moved subtree alone: the rest of the root is
            // registered already.
            root->appendChild(child, false, true);
            child->registerIds();
            child->updateCTM(nullptr, true);
            composite->add(std::make_unique<CActionAdd>(&m_document, root, child));
            m_document.selectElement(child, Qt::green);
        }
    }

    m_document.numberAll();
    m_document.m_markerRefresh = true;
    m_document.m_contentChanged = true;
    return composite;
}

void CSVGCopyPaste::pasteSvgTextAt(const QString &text, const QPointF &point)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    const CSVGDocument::RefreshBatch batch(&m_document);
    pasteSvgText(text);
    centreSelectionOn(point);
}

void CSVGCopyPaste::pasteCopyAt(const CSVGCopy &copy, const QPointF &point)
{
    const CSVGOverlapCheck::PasteNote note(m_document.overlapCheck());
    const CSVGDocument::RefreshBatch batch(&m_document);
    pasteCopy(copy);
    centreSelectionOn(point);
}

void CSVGCopyPaste::centreSelectionOn(const QPointF &point)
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

    m_document.beginTransformAction();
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
