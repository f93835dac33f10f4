#include "document/svgtransformsaction.h"

#include "document/pieceprefetch.h"
#include "document/svgdocument.h"
#include "model/svgelementprefetch.h"

namespace {

using PiecePrefetch::Far;
using PiecePrefetch::Near;

// A text about to be stored: its header (its count changes) and the line
// after it, which the check for a "#" and the parse of the matrix read.
void askForText(const QString &text)
{
    const char *const header
        = reinterpret_cast<const char *>(const_cast<QString &>(text).data_ptr());
    Prefetch::write(header);
    Prefetch::read(header + 64);
}

// The stored transform: no presentation attribute, so no element keeps it
// elsewhere, and no lookup of its name is needed.
QString transformOf(const CSVGElement *element)
{
    return element->attributeValues().value(CSVGAttributeMap::transformKey());
}

} // namespace

CActionTransforms::CActionTransforms(CSVGDocument *document, const QList<CSVGElement *> &elements)
    : CActionBase(TransformsKind, document)
{
    recordEach(elements);
}

CActionTransforms::CActionTransforms(CSVGDocument *document)
    : CActionBase(TransformsKind, document)
{
}

void CActionTransforms::recordEach(const QList<CSVGElement *> &elements,
                                   const std::function<void(CSVGElement *)> &change)
{
    const std::size_t n = std::size_t(elements.size());
    m_entries.reserve(m_entries.size() + n);
    // A few pieces ahead: the selection of a whole design lies scattered.
    Prefetch::walk(
        n, Far, [&](std::size_t i) { PiecePrefetch::fields(elements.at(int(i))); },
        [&](std::size_t i) {
            if (i + Near < n)
                ElementPrefetch::attributes(elements.at(int(i + Near)));
            CSVGElement *const element = elements.at(int(i));
            append(element);
            if (change) {
                change(element);
                m_entries.back().newValue = transformOf(element);
            }
        });
}

void CActionTransforms::append(CSVGElement *element)
{
    QString value = transformOf(element);
    m_entries.push_back({ element, value, value });
}

void CActionTransforms::undo()
{
    apply(true);
}

void CActionTransforms::redo()
{
    apply(false);
}

void CActionTransforms::refresh()
{
    const std::size_t n = m_entries.size();
    Prefetch::walk(
        n, Far, [&](std::size_t i) { PiecePrefetch::fields(m_entries[i].element); },
        [&](std::size_t i) {
            if (i + Near < n)
                ElementPrefetch::attributes(m_entries[i + Near].element);
            Entry &entry = m_entries[i];
            entry.newValue = transformOf(entry.element);
        });
}

void CActionTransforms::apply(bool undoing)
{
    // The renumbering and marker rebuild run once, at the end.
    const CSVGDocument::RefreshBatch batch(document());
    const QString &name = CSVGElement::transformName();
    const std::size_t n = m_entries.size();
    // Undo runs last first, as the composite of one record a piece did.
    const auto at
        = [&](std::size_t k) -> const Entry & { return m_entries[undoing ? n - 1 - k : k]; };
    // The element's lines the write and the matrix update read and write,
    // and the header of the text that goes in, Far pieces ahead; its
    // attribute array once they have come, Near ahead; the text the write
    // lets go once that has come, half as far.
    const int key = CSVGAttributeMap::transformKey();
    Prefetch::walk(
        n, Far,
        [&](std::size_t k) {
            const Entry &entry = at(k);
            PiecePrefetch::element(entry.element);
            Prefetch::write(reinterpret_cast<const char *>(entry.element) + 128);
            askForText(undoing ? entry.oldValue : entry.newValue);
        },
        [&](std::size_t k) {
            if (k + Near < n)
                ElementPrefetch::attributes(at(k + Near).element);
            if (k + Near / 2 < n)
                ElementPrefetch::storedText(at(k + Near / 2).element, key);
            const Entry &entry = at(k);
            // An attribute that was absent is set to empty text, which is not written.
            entry.element->setAttribute(name, undoing ? entry.oldValue : entry.newValue, true);
            entry.element->updateCTM(nullptr, true);
            selectInDocument(entry.element);
        });
    if (n > 0) {
        refreshDocumentMarkers();
        markDocumentChanged();
    }
}
