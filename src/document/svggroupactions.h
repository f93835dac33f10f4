#pragma once

#include "document/keptparse.h"
#include "document/svgaction.h"

#include <QList>
#include <QString>
#include <QVector>

#include <vector>

// A new group and the elements the grouping command put into it. Built after
// the command created the group, inserted it, moved the elements into it and
// selected it, with the places the elements left. Undone, the elements stand
// where they stood before (an element whose place is not known, at the end
// of the group's parent) and the group is out of the tree, owned by the
// action.
class CActionGroup : public CActionBase
{
public:
    // Where a member stood: its parent and its index among the parent's
    // children before any member left.
    struct Place
    {
        CSVGElement *member;
        CSVGElement *parent;
        int index;
    };
    CActionGroup(CSVGDocument *document, CSVGElement *group, std::vector<Place> places = {});

    void undo() override;
    void redo() override;

    CSVGElement *group() const { return m_group; }
    CSVGElement *parent() const { return m_parent; }
    // Set while the grouping is undone.
    CSVGElement *detachedGroup() const { return m_detached.get(); }
    // The former members, in order, while the grouping is undone.
    QList<CSVGElement *> children() const { return m_children; }

private:
    CSVGElement *const m_group;
    CSVGElement *const m_parent;
    CActionOwnedElement m_detached;
    QList<CSVGElement *> m_children;
    // By parent, each parent's in ascending index: put back in that order,
    // every member finds its old neighbours in place.
    std::vector<Place> m_places;
};

// A dissolved group. Built before the ungrouping command changes anything:
// it records the group's parent, next sibling and children, and owns the
// group from then on; the command then moves the children out and takes the
// group out of its parent without deleting it.
//
// Shape children carry the group's matrix while the group is dissolved:
// their "transform" is G x M, G the group's own matrix and M theirs, and the
// text of M again when the group is restored.
class CActionUnGroup : public CActionBase
{
public:
    // Where the children's own "transform" texts come from: read by the
    // constructor, or handed over by a command that reads each child's text
    // anyway while it moves it (a second walk over thousands of children
    // would read every one of them out of the cache again).
    enum class Transforms { Read, HandedOver };
    CActionUnGroup(CSVGDocument *document, CSVGElement *group,
                   Transforms transforms = Transforms::Read);
    ~CActionUnGroup() override;

    // The children's texts before the ungrouping, in the children's order,
    // and the parse of each text that is not empty, in the same order;
    // before the command changes any of them.
    void handOverTransforms(QVector<QString> texts, std::vector<KeptParse> parses)
    {
        m_originalTransforms = std::move(texts);
        m_originalParses = std::move(parses);
    }

    void undo() override;
    void redo() override;

    // The transform texts an ungrouping writes for its children's new
    // matrices, in one walk: a child keeps its own text when the new one
    // reads the same (a group without a transform), and children given the
    // same matrix as the child before share one text (pieces without a
    // transform of their own in a moved group). The ungrouping then makes no
    // text block per child, and its undo has none to free.
    class TransformTexts
    {
    public:
        // The text for the child's new matrix; current is its own text.
        QString textFor(const CSVGMatrix &matrix, const QString &current);

    private:
        CSVGMatrix m_lastMatrix;
        QString m_lastText;
    };

    CSVGElement *group() const { return m_group; }
    CSVGElement *parent() const { return m_parent; }
    CSVGElement *nextSibling() const { return m_next; }
    // Set while the ungrouping is in force.
    CSVGElement *detachedGroup() const { return m_detached.get(); }
    QList<CSVGElement *> children() const { return m_children; }

private:
    CSVGElement *const m_group;
    CSVGElement *const m_parent;
    CSVGElement *const m_next;
    CActionOwnedElement m_detached;
    const QList<CSVGElement *> m_children;
    // The children's own "transform" texts before the ungrouping, and for
    // each that is not empty, in the same order, its parse, handed back with it.
    QVector<QString> m_originalTransforms;
    std::vector<KeptParse> m_originalParses;
};
