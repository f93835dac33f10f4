// The group command: the selected groups are dissolved and everything
// selected goes into one new group, as one undo step.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svggroupactions.h"
#include "editing/grouping.h"
#include "editing/newgroup.h"
#include "model/svgelementshape.h"

#include <QSet>

#include <algorithm>

void Grouping::groupSelection(CSVGDocument &doc)
{
    if (doc.getSelection().size() < 2)
        return;
    CActionComposite *composite = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    const QList<CSVGElement *> selection = doc.getSelection();
    doc.clearSelection();

    QList<CSVGElement *> members;
    QSet<const CSVGElement *> listed;
    for (int i = selection.size() - 1; i >= 0; --i) {
        CSVGElement *element = selection.at(i);
        if (element->tagId() == CSVGElementTag::G && element->parent()) {
            QList<CSVGElement *> moved;
            doc.dissolveGroup(composite, element, &moved);
            members.append(moved);
            for (const CSVGElement *member : qAsConst(moved))
                listed.insert(member);
        } else if (!listed.contains(element)) {
            members.append(element);
            listed.insert(element);
        }
    }
    doc.emitChanged();
    doc.setContentChanged(true, false);

    CSVGElement *root = doc.getRootElement();
    if (members.size() < 2 || !root)
        return; // the dissolved groups' shapes stay selected

    std::vector<CActionGroup::Place> places;
    CSVGElement *group = appendGroupOf(doc, members, &places);
    if (!group)
        return;

    doc.clearSelection();
    composite->add(std::make_unique<CActionGroup>(&doc, group, std::move(places)));
    doc.emitChanged();
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}

CSVGElement *appendGroupOf(CSVGDocument &document, QList<CSVGElement *> members,
                           std::vector<CActionGroup::Place> *places)
{
    CSVGElement *root = document.getRootElement();
    if (!root)
        return nullptr;
    // Drawing order is the z numbers' order only once they are current: a
    // design just read has none yet, and the members would keep the order
    // they were listed in, which undoing the group then leaves behind.
    document.numberAll();
    std::stable_sort(members.begin(), members.end(), &CSVGDocument::lessByZNumber);
    std::unique_ptr<CSVGElement> made = document.createElement(QStringLiteral("g"));
    CSVGElement *group = made.get();
    if (!group || !root->appendChild(group, false, true))
        return nullptr;
    made.release();
    if (places) {
        // Every place before any member leaves, so that putting them back
        // in ascending order finds each one's neighbours.
        places->reserve(places->size() + std::size_t(members.size()));
        for (CSVGElement *member : qAsConst(members)) {
            if (CSVGElement *parent = member->parent())
                places->push_back({ member, parent, parent->indexOfChild(member) });
        }
    }
    for (CSVGElement *member : qAsConst(members)) {
        if (CSVGElement *parent = member->parent())
            parent->takeChild(member);
        group->appendChild(member, false, true);
    }
    group->updateCTM(nullptr, true);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(group))
        shape->updateGeometry();
    document.markHoles(group);
    return group;
}
