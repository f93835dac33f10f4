#include "document/svggroupactions.h"

#include "document/svgdocument.h"
#include "model/svgelementprefetch.h"
#include "model/svgmatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using ElementPrefetch::ahead;
using ElementPrefetch::Reads;

} // namespace

// --- CActionGroup --------------------------------------------------------------------

CActionGroup::CActionGroup(CSVGDocument *document, CSVGElement *group, std::vector<Place> places)
    : CActionBase(OtherKind, document)
    , m_group(group)
    , m_parent(group ? group->parent() : nullptr)
    , m_places(std::move(places))
{
    std::stable_sort(m_places.begin(), m_places.end(), [](const Place &a, const Place &b) {
        return a.parent != b.parent ? std::less<CSVGElement *>()(a.parent, b.parent)
                                    : a.index < b.index;
    });
}

void CActionGroup::undo()
{
    if (!m_group || !m_parent || m_detached.isHeld() || m_group->parent() != m_parent)
        return;
    unselectInDocument(m_group);
    if (document())
        document()->clearHighlight();
    m_children = m_group->childElements();
    // A dropped selection only releases each member's picks, in any order:
    // then each member is selected as it is put back, while its lines are
    // at hand, and not in a second walk over thousands of them.
    const bool selectOnTheWay = document() && document()->isSelectionDropped();
    // The members keep their id registrations on the way out. Back to their
    // places first, in ascending order per parent; the rest at the end.
    const auto putBack = [&](CSVGElement *member, CSVGElement *parent, int index) {
        m_group->takeChild(member);
        CSVGElement *const reference = index < parent->childCount() ? parent->child(index) : nullptr;
        const bool placed = reference ? parent->insertBefore(member, reference, false, true)
                                      : parent->appendChild(member, false, true);
        if (!placed)
            m_group->appendChild(member, false, false);
        else if (selectOnTheWay)
            selectInDocument(member);
        return placed;
    };
    const auto placed = [](const Place &place) { return place.member; };
    for (int i = 0; i < int(m_places.size()); ++i) {
        ahead(m_places, i, 1, placed, Reads::Fields);
        const Place &place = m_places[std::size_t(i)];
        // A parent that left the tree (or the group itself) is no place.
        if (place.member->parent() == m_group && place.parent && place.parent != m_group
            && (place.parent == m_parent || place.parent->parent()))
            putBack(place.member, place.parent, place.index);
    }
    bool anyLeft = false;
    // Only when one stayed: every member found its place otherwise, and a
    // walk over thousands of members out of the cache would find none left.
    for (int i = 0; m_group->childCount() > 0 && i < m_children.size(); ++i) {
        ahead(m_children, i, 1, Reads::Fields);
        CSVGElement *member = m_children.at(i);
        if (member->parent() == m_group) {
            putBack(member, m_parent, m_parent->childCount());
            anyLeft = anyLeft || member->parent() == m_group;
        }
    }
    for (int i = 0; !selectOnTheWay && i < m_children.size(); ++i) {
        ahead(m_children, i, 1, Reads::Fields);
        CSVGElement *member = m_children.at(i);
        if (member->parent() == m_group)
            continue;
        selectInDocument(member);
    }
    // Only when one stayed: the list is shared with the group's own, and
    // erasing from it would copy thousands of pointers.
    if (anyLeft) {
        m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                        [this](CSVGElement *member) {
                                            return member->parent() == m_group;
                                        }),
                         m_children.end());
    }
    refreshDocumentMarkers();
    m_detached.hold(m_group);
    m_group->detach(true);
}

void CActionGroup::redo()
{
    if (!m_group || !m_parent || !m_detached.isHeld())
        return;
    for (CSVGElement *member : qAsConst(m_children)) {
        // A member out of the tree belongs to someone else: leave it.
        if (!member->parent())
            continue;
        unselectInDocument(member);
        member->detach(true);
        m_group->adoptChild(member, true);
    }
    m_children.clear();
    if (!m_parent->adoptChild(m_group, true))
        return;
    m_detached.release();
    selectInDocument(m_group);
}

// --- CActionUnGroup ------------------------------------------------------------------

CActionUnGroup::CActionUnGroup(CSVGDocument *document, CSVGElement *group,
                               Transforms transforms)
    : CActionBase(OtherKind, document)
    , m_group(group)
    , m_parent(group ? group->parent() : nullptr)
    , m_next(group ? group->nextSibling() : nullptr)
    , m_children(group ? group->childElements() : QList<CSVGElement *>())
{
    m_detached.hold(group);
    if (transforms == Transforms::HandedOver)
        return;
    // The stored text itself: "transform" is no style property, so this is
    // what getAttribute() gives, without looking the name up per child.
    m_originalTransforms.reserve(m_children.size());
    for (int i = 0; i < m_children.size(); ++i) {
        ahead(m_children, i, 1);
        const CSVGElement *const child = m_children.at(i);
        m_originalTransforms.append(child->storedAttribute(CSVGAttributeMap::transformKey()));
        // The parse of the text just read, made when the child was last
        // placed (the ungrouping asks for it anyway); a child without a
        // transform needs none kept.
        if (!m_originalTransforms.constLast().isEmpty()) {
            const CSVGMatrix parsed = child->transformMatrix();
            m_originalParses.emplace_back(&parsed);
        }
    }
}

CActionUnGroup::~CActionUnGroup()
{
    // Dropping a large ungrouping from the history frees thousands of texts
    // out of the cache, one after another: ask for the ones a few places on
    // while freeing this one.
    for (int i = 0; i < m_originalTransforms.size(); ++i) {
        if (i + ElementPrefetch::Far < m_originalTransforms.size())
            ElementPrefetch::text(m_originalTransforms.at(i + ElementPrefetch::Far));
        m_originalTransforms[i].clear();
    }
}

void CActionUnGroup::redo()
{
    if (!m_group || !m_parent || m_detached.isHeld() || m_group->parent() != m_parent)
        return;
    const CSVGMatrix groupMatrix = m_group->transformMatrix();
    // Every child leaves the group, as with the ungrouping command; only the
    // shapes take over the group's matrix and are selected.
    CSVGElement *reference = m_group;
    TransformTexts texts;
    for (int i = m_children.size() - 1; i >= 0; --i) {
        ahead(m_children, i, -1);
        CSVGElement *child = m_children.at(i);
        if (child->parent() != m_group)
            continue;
        m_group->takeChild(child);
        if (!m_parent->insertBefore(child, reference, false, true)) {
            m_group->appendChild(child, false, false);
            continue;
        }
        reference = child;
        if (!child->isShape())
            continue;
        child->setAttribute(
            CSVGElement::transformName(),
            texts.textFor(CSVGMatrix::product(groupMatrix, child->transformMatrix()),
                          child->storedAttribute(CSVGAttributeMap::transformKey())),
            true);
        child->updateCTM(nullptr, true);
        selectInDocument(child);
    }
    m_detached.hold(m_group);
    m_group->detach(true);
}

QString CActionUnGroup::TransformTexts::textFor(const CSVGMatrix &matrix, const QString &current)
{
    // The same bits give the same text.
    static_assert(sizeof(CSVGMatrix) == 6 * sizeof(double), "a matrix is its six numbers");
    if (!m_lastText.isNull() && std::memcmp(&matrix, &m_lastMatrix, sizeof(CSVGMatrix)) == 0)
        return m_lastText == current ? current : m_lastText;
    QString text = matrix.toString();
    m_lastMatrix = matrix;
    m_lastText = text == current ? current : text;
    return m_lastText;
}

void CActionUnGroup::undo()
{
    if (!m_group || !m_parent || !m_detached.isHeld())
        return;
    const bool placed = m_next && m_next->parent() == m_parent
        ? m_parent->insertBefore(m_group, m_next, true, true)
        : m_parent->appendChild(m_group, true, true);
    if (!placed)
        return;
    m_detached.release();
    // The kept parses follow the children that have a transform text.
    std::size_t parsed = 0;
    for (int i = 0; i < m_children.size(); ++i) {
        ahead(m_children, i, 1);
        const QString &original = m_originalTransforms.at(i);
        const KeptParse kept = original.isEmpty() ? KeptParse() : m_originalParses[parsed++];
        if (i + ElementPrefetch::Far < m_originalTransforms.size())
            ElementPrefetch::text(m_originalTransforms.at(i + ElementPrefetch::Far));
        // The text the ungrouping wrote, freed when the old one is written back.
        if (i + ElementPrefetch::Near / 2 < m_children.size())
            ElementPrefetch::storedText(m_children.at(i + ElementPrefetch::Near / 2),
                                        CSVGAttributeMap::transformKey());
        CSVGElement *child = m_children.at(i);
        CSVGElement *holder = child->parent();
        // A child out of the tree belongs to someone else: leave it.
        if (!holder || holder == m_group)
            continue;
        // Back inside the group the child is no longer a top-level element.
        unselectInDocument(child);
        // Taken and put back without touching the id table: neither the
        // ungrouping nor its redo unregistered the child, and every later
        // step is undone by now, so its ids still point to it.
        holder->takeChild(child);
        m_group->appendChild(child, false, true);
        if (!child->isShape())
            continue;
        // Every later step is undone by now, so the child holds what the
        // ungrouping gave it: its own text comes back as it was, without the
        // rounding a matrix undone by its inverse would leave in it.
        child->setAttribute(CSVGElement::transformName(), original, true);
        if (kept.isKept())
            child->adoptTransform(original, kept.matrix());
        child->updateCTM(nullptr, true);
    }
    selectInDocument(m_group);
}
