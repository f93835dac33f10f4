#pragma once

#include "document/svgaction.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The transforms of the selected pieces, each piece's old and new text, as one
// attribute step records them (a move, a rotation, a drag): undone and redone
// piece by piece as a CActionAttr of "transform" would be, but kept side by
// side in one record, so that taking back a move of thousands of pieces reads
// no object of its own per piece. Built before the change; refresh() after
// the change reads the new values. Undone last piece first, redone first first.
class CActionTransforms : public CActionBase
{
public:
    CActionTransforms(CSVGDocument *document, const QList<CSVGElement *> &elements);
    // An empty record, for a command that writes the pieces itself and
    // records each as it goes (recordEach), in one pass.
    explicit CActionTransforms(CSVGDocument *document);

    // Each element's transform read before and after change(element), a
    // few pieces asked ahead; without a change both are the present one.
    void recordEach(const QList<CSVGElement *> &elements,
                    const std::function<void(CSVGElement *)> &change = {});

    void undo() override;
    void redo() override;
    void refresh() override;

    int count() const { return int(m_entries.size()); }
    CSVGElement *element(int index) const { return m_entries[std::size_t(index)].element; }
    QString oldValue(int index) const { return m_entries[std::size_t(index)].oldValue; }
    QString newValue(int index) const { return m_entries[std::size_t(index)].newValue; }

private:
    struct Entry
    {
        CSVGElement *element;
        QString oldValue;
        QString newValue;
    };
    void apply(bool undoing);
    void append(CSVGElement *element);

    std::vector<Entry> m_entries;
};
