// Dissolving groups: the ungroup command and the style push-down it shares
// with grouping.

#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svggroupactions.h"
#include "model/svgelementprefetch.h"
#include "model/svgelementstyleable.h"

#include <QPair>
#include <QVector>

#include <algorithm>

namespace {

// A group's values of the properties its children take over, the empty ones
// left out: read once per group, not once per child.
QVector<QPair<QString, QString>> pushedDownStyle(const CSVGElement *group)
{
    static const QStringList names
        = { QStringLiteral("fill"), QStringLiteral("fill-opacity"), QStringLiteral("stroke"),
            QStringLiteral("stroke-opacity"), QStringLiteral("opacity") };
    QVector<QPair<QString, QString>> values;
    for (const QString &name : names) {
        QString value = group->getAttribute(name);
        if (!value.isEmpty())
            values.append({ name, std::move(value) });
    }
    return values;
}

void pushStyleDown(CSVGDocument *document, CActionComposite *composite,
                   const QVector<QPair<QString, QString>> &style, CSVGElement *child)
{
    for (const auto &property : style) {
        if (!child->getAttribute(property.first).isEmpty())
            continue;
        auto action = std::make_unique<CActionAttr>(document, child, property.first);
        child->setAttribute(property.first, property.second, true);
        action->refresh();
        composite->add(std::move(action));
    }
}

} // namespace

void CSVGDocument::mergeGroupStyle(CActionComposite *composite, CSVGElement *group,
                                   CSVGElement *child)
{
    if (!composite || !group || !child)
        return;
    pushStyleDown(this, composite, pushedDownStyle(group), child);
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
    // From here on the action owns the group. It gets each child's own
    // transform text from the walk below, which reads it there anyway.
    CActionUnGroup *const record = composite->add(
        std::make_unique<CActionUnGroup>(this, group, CActionUnGroup::Transforms::HandedOver));

    const CSVGMatrix groupMatrix = group->transformMatrix();
    const QVector<QPair<QString, QString>> style = pushedDownStyle(group);
    const QList<CSVGElement *> children = group->childElements();
    reserveSelection(children.size());
    QVector<QString> originals(children.size());
    // The parse of each text that is not empty, last child first here.
    std::vector<KeptParse> parses;
    const int transformKey = CSVGAttributeMap::transformKey();
    CActionUnGroup::TransformTexts texts;
    for (int i = children.size() - 1; i >= 0; --i) {
        // Thousands of children out of the cache: the ones a few steps on
        // are asked for while this one is worked on.
        ElementPrefetch::ahead(children, i, -1);
        CSVGElement *child = children.at(i);
        originals[i] = child->storedAttribute(transformKey);
        group->takeChild(child);
        parent->insertAfter(child, group, false);
        const bool withText = !originals.at(i).isEmpty();
        if (!child->isShape()) {
            if (withText)
                parses.emplace_back();
            continue;
        }
        pushStyleDown(this, composite, style, child);
        const CSVGMatrix own = child->transformMatrix();
        if (withText)
            parses.emplace_back(&own);
        CSVGMatrix matrix = groupMatrix;
        matrix.multiply(own);
        child->setAttribute(CSVGElement::transformName(), texts.textFor(matrix, originals.at(i)),
                            true);
        child->updateCTM(nullptr, true);
        selectElement(child, Qt::green);
        if (movedShapes)
            movedShapes->append(child);
    }
    std::reverse(parses.begin(), parses.end());
    record->handOverTransforms(std::move(originals), std::move(parses));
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
