// Copy and paste of elements as SVG text: the copy text carries the
// definitions each element needs, and every paste gives the pasted elements
// fresh ids, so one text can be pasted any number of times into any document.

#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgrect.h"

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

QString CSVGDocument::selectionToSvgText()
{
    return selectionCopy().text;
}

CSVGCopy CSVGDocument::selectionCopy(CopyText text)
{
    CSVGCopy copy;
    copy.standsAlone = true;
    QString &out = copy.text;
    m_selection.stableSort(&CSVGDocument::lessByZNumber);
    // The referenced ids once for the whole copy, and what the text already
    // holds remembered rather than searched for per element.
    collectReferencedIds();
    IdSet written;
    for (CSVGElement *element : qAsConst(m_selection)) {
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

CActionComposite *CSVGDocument::pasteSvgText(const QString &text)
{
    const PasteOverlapNote note(this);
    // While a text is being edited the clipboard text goes in at the caret.
    if (m_textCaretIndex >= 0 && m_selection.size() == 1) {
        CSVGElement *target = singleSelection(true);
        if (target && target->tagId() == CSVGElementTag::Text) {
            CActionComposite *composite
                = m_undoStack.push(std::make_unique<CActionComposite>(this));
            CActionValue *value = composite->add(std::make_unique<CActionValue>(this, target));
            QString content = target->text();
            const int at = std::min(m_textCaretIndex, content.size());
            content.insert(at, text);
            target->setText(content, true);
            value->refresh();
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(target))
                shape->updateGeometry();
            m_textCaretIndex = at + text.size();
            m_markers.update(target, m_textCaretIndex);
            m_markerRefresh = true;
            m_contentChanged = true;
            // A piece that was there changed: the overlaps it had go, so the
            // next check looks at every pair again.
            m_overlapRevision = 0;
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

CActionComposite *CSVGDocument::pasteCopy(const CSVGCopy &copy)
{
    const PasteOverlapNote note(this);
    if (!copy.standsAlone || isEditingText())
        return pasteSvgText(copy.text);
    CSVGDocument incoming;
    // Shapes and groups that refer to nothing: no id is looked up before the
    // pieces get fresh ids, and the target registers those as they move in.
    // The temporary document keeps no id map of its own.
    incoming.setIdTracking(false);
    incoming.loadFromSnapshots(copy.elements);
    return pasteIncoming(incoming);
}

CActionComposite *CSVGDocument::pasteIncoming(CSVGDocument &incoming)
{
    const RefreshBatch batch(this);
    clearSelection();
    CActionComposite *composite = m_undoStack.push(std::make_unique<CActionComposite>(this));

    CSVGElement *incomingRoot = incoming.getRootElement();
    if (!m_root)
        createRoot();
    if (incomingRoot && m_root) {
        incoming.setNextId(m_nextId);
        incoming.renewIds(m_usedIds);
        const QList<CSVGElement *> children = incomingRoot->childElements();
        for (CSVGElement *child : children) {
            incomingRoot->removeChild(child, false);
            // Registering the moved subtree alone: the rest of the root is
            // registered already.
            m_root->appendChild(child, false, true);
            child->registerIds();
            child->updateCTM(nullptr, true);
            composite->add(std::make_unique<CActionAdd>(this, m_root, child));
            selectElement(child, Qt::green);
        }
    }

    numberAll();
    m_markerRefresh = true;
    m_contentChanged = true;
    return composite;
}

void CSVGDocument::pasteSvgTextAt(const QString &text, const QPointF &point)
{
    const PasteOverlapNote note(this);
    const RefreshBatch batch(this);
    pasteSvgText(text);
    centreSelectionOn(point);
}

void CSVGDocument::pasteCopyAt(const CSVGCopy &copy, const QPointF &point)
{
    const PasteOverlapNote note(this);
    const RefreshBatch batch(this);
    pasteCopy(copy);
    centreSelectionOn(point);
}

void CSVGDocument::centreSelectionOn(const QPointF &point)
{
    bool anyShape = false;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (CSVGElement *element : qAsConst(m_selection)) {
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

    beginTransformAction();
    const double dx = point.x() - (minX + maxX) / 2.0;
    const double dy = point.y() - (minY + maxY) / 2.0;
    const QList<CSVGElement *> selection = m_selection;
    for (CSVGElement *element : selection) {
        const CSVGMatrix before = element->ctm();
        CSVGMatrix matrix = element->transformMatrix();
        matrix.preTranslate(dx, dy);
        element->setAttribute(QStringLiteral("transform"), matrix.toString(), true);
        element->updateCTM(nullptr, true);
        // The handles the paste marked move along instead of being measured again.
        remarkMoved(element, before);
    }
    endTransformAction();
    m_selectionRect = QRectF();
    m_markerRefresh = true;
    m_contentChanged = true;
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
