#pragma once

#include "document/svgregion.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>

#include <memory>
#include <vector>

class CActionComposite;
class CSVGDocument;
class CSVGElement;

// One open outline while open outlines are being joined: its end points
// scaled by the join precision and rounded to whole numbers, so that ends
// meet exactly when they agree to that precision.
struct RepairSegment
{
    QPointF start;
    QPointF end;
    // Not owned.
    CSVGRegion *region = nullptr;

    // Swaps start and end.
    void reverse();
};

// Segments each meeting the next one end to start.
using RepairChain = std::vector<RepairSegment>;

// Joins the segments into chains: each segment in turn goes to the first
// chain that one of its ends meets (put in front or appended, reversed when
// needed), otherwise it starts a chain; then chains whose ends meet are
// merged, pair by pair, until no two meet.
std::vector<RepairChain> chainSegments(const std::vector<RepairSegment> &segments);

// Rebuilds shapes into cuttable outlines: splits them into single outlines,
// joins open outlines whose ends meet, and lets the region grouping put each
// outer outline with the outlines inside it into one group. The result takes
// the place of the shapes it was made from, recorded as one undo step.
//
// Made for one run and dropped afterwards; it owns no element of the tree.
class CSVGDataRepair : public QObject
{
    Q_OBJECT

public:
    // Works on the given elements that are shapes, in order; when none of
    // them is a shape, on every shape child of the root.
    CSVGDataRepair(CSVGDocument *document, const QList<CSVGElement *> &elements,
                   QObject *parent = nullptr);
    ~CSVGDataRepair() override;

    // Whether joined outlines are closed (true unless cleared).
    bool closePaths() const { return m_closePaths; }
    void setClosePaths(bool close) { m_closePaths = close; }

    // Whether the closed outlines of each element that overlap one another
    // are united first (false unless set): joined letters of a text overlap,
    // and a knife must not cut through the joins.
    bool uniteOverlaps() const { return m_uniteOverlaps; }
    void setUniteOverlaps(bool unite) { m_uniteOverlaps = unite; }

    // The run, with end points compared at 1/precision millimetres. The tree
    // is already changed on return: the shapes worked on are out of it, the
    // new elements at the end of the root. The returned step records the
    // removals first, then the additions; the caller pushes it or moves its
    // actions into an open step. Empty when there was no shape to work on.
    std::unique_ptr<CActionComposite> repair(int precision);
    // The outlines the run puts back (the closed ones, then the joined open
    // ones), without changing the tree: the elements they come from are
    // listed in removedElements(). The sources of joined outlines live as long
    // as this object.
    CSVGRegionList outlines(int precision);

    // Joins open outlines whose ends meet at the scale into longer outlines
    // (one per chain, in chain order), each carrying the first non-empty
    // "position_id" of its pieces. An outline without points is dropped.
    CSVGRegionList joinOpenPaths(CSVGRegionList &open, int scale);

    // Groups every outer outline of the root's non-group shapes with the
    // outlines inside it, and lone outlines become paths. The result replaces
    // those shapes (so no outline exists twice), recorded like a repair;
    // addedElements() lists what was made. Empty when there was nothing.
    std::unique_ptr<CActionComposite> autoGroup();

    // Whether the last repair() met an open outline among the shapes: a run
    // over closed outlines only joins nothing.
    bool metOpenOutlines() const { return m_metOpenOutlines; }

    const std::vector<CSVGElement *> &elements() const { return m_elements; }
    const std::vector<CSVGElement *> &removedElements() const { return m_removedElements; }
    const std::vector<CSVGElement *> &addedElements() const { return m_addedElements; }

private:
    bool hasListedAncestor(const CSVGElement *element) const;
    // Turns the regions into elements and swaps them in for the removed ones.
    std::unique_ptr<CActionComposite> replaceWith(CSVGRegionList &regions);

    CSVGDocument *m_document;
    std::vector<CSVGElement *> m_removedElements;
    std::vector<CSVGElement *> m_addedElements;
    std::vector<CSVGElement *> m_elements;
    // The members of m_elements, for look-ups without a search.
    QSet<const CSVGElement *> m_listed;
    bool m_closePaths = true;
    bool m_uniteOverlaps = false;
    bool m_metOpenOutlines = false;
    // The paths that carry a joined outline's "position_id" into the
    // grouping; they never enter the tree.
    std::vector<std::unique_ptr<CSVGElement>> m_joinedCarriers;
};
