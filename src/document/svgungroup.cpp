// Dissolving groups: the ungroup command and the style push-down it shares
// with grouping.

#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svggroupactions.h"
#include "model/svgelementstyleable.h"

#include <algorithm>

void CSVGDocument::mergeGroupStyle(CActionComposite *composite, CSVGElement *group,
                                   CSVGElement *child)
{
    if (!composite || !group || !child)
        return;
    static const QStringList names
        = { QStringLiteral("fill"), QStringLiteral("fill-opacity"), QStringLiteral("stroke"),
            QStringLiteral("stroke-opacity"), QStringLiteral("opacity") };
    for (const QString &name : names) {
        const QString value = group->getAttribute(name);
        if (value.isEmpty() || !child->getAttribute(name).isEmpty())
            continue;
        auto action = std::make_unique<CActionAttr>(this, child, name);
        child->setAttribute(name, value, true);
        action->refresh();
        composite->add(std::move(action));
    }
}

void CSVGDocument::dissolveGroup(CActionComposite *composite, CSVGElement *group,
                                 QList<CSVGElement *> *movedShapes)
{
    CSVGElement *parent = group ? group->parent() : nullptr;
    if (!composite || !parent)
        return;
    // The group's own "style" and class rule become attributes first, so that
    // what the children take over is complete.
    if (group->isStyleable())
        static_cast<CSVGElementStyleable *>(group)->expandStyle();
    // From here on the action owns the group.
    composite->add(std::make_unique<CActionUnGroup>(this, group));

    const CSVGMatrix groupMatrix = group->transformMatrix();
    const QList<CSVGElement *> children = group->childElements();
    for (int i = children.size() - 1; i >= 0; --i) {
        CSVGElement *child = children.at(i);
        group->takeChild(child);
        parent->insertAfter(child, group, false);
        if (!child->isShape())
            continue;
        mergeGroupStyle(composite, group, child);
        CSVGMatrix matrix = groupMatrix;
        matrix.multiply(child->transformMatrix());
        child->setAttribute(CSVGElement::transformName(), matrix.toString(), true);
        child->updateCTM(nullptr, true);
        selectElement(child, Qt::green);
        if (movedShapes)
            movedShapes->append(child);
    }
    parent->takeChild(group);
}

void CSVGDocument::ungroupSelection()
{
    const QList<CSVGElement *> selection = m_selection;
    const bool anyGroup
        = std::any_of(selection.cbegin(), selection.cend(),
                      [](const CSVGElement *e) { return e->tagId() == CSVGElementTag::G; });
    if (!anyGroup)
        return;

    CActionComposite *composite = m_undoStack.push(std::make_unique<CActionComposite>(this));
    const RefreshBatch batch(this);
    clearSelection();
    for (int i = selection.size() - 1; i >= 0; --i) {
        CSVGElement *element = selection.at(i);
        if (element->tagId() == CSVGElementTag::G && element->parent())
            dissolveGroup(composite, element);
    }
    emitChanged();
    m_contentChanged = true;
}
