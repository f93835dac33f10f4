#pragma once

#include "model/svgelementshape.h"

#include <QString>

// "use": shows a copy of the element its "xlink:href" names, placed by its
// own matrix and moved by (x, y); the referenced element itself stays where
// it is. The copy is the referenced element's outline with its descendants'
// (through their own "transform"s), kept as this element's painter path, so
// that it is drawn, measured and cut like any outline. It is made again when
// this element or anything in the document changed since it was made (the
// document's geometry revision).
//
// Use elements may name each other in a ring, or name a group holding
// themselves; every visit of a referenced element goes through a
// CSVGUseExpansion, which refuses to enter a use element that is already
// being expanded and bounds the nesting of expansions. A chain of uses, each
// naming the next, is made from its far end, so a long chain costs one step
// per link. A copy larger than MaxCopyElements path elements is left empty.
class CSVGElementUse : public CSVGElementShape
{
    Q_OBJECT

public:
    static constexpr qint64 MaxCopyElements = 1000000;

    explicit CSVGElementUse(CSVGDocument *document);

    // The local bounds grown by the computed "stroke-width" contain the point
    // mapped into own coordinates; id receives this element's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // Makes the copy again when it is not current. Does nothing while this
    // element is being expanded already.
    void updateGeometry() override;
    // The box of the copy; for a referenced element without an outline (an
    // empty group, a picture) its own box placed as the copy would be; empty
    // at (x, y) without one.
    void buildPath() override;

    // The element href names, when it exists, is a shape, and is neither
    // this element nor one of its ancestors; null otherwise.
    CSVGElementShape *referencedShape() const;

    double x() const { return m_x; }
    double y() const { return m_y; }
    QString href() const { return m_href; }
    // Whether its copy is being made right now (a reference back to it from
    // inside the copy shows nothing).
    bool isExpanding() const { return m_expanding; }
    // The limit that cut the copy last made short, if any. A reference back
    // into itself is no limit: it shows nothing anyway.
    enum class CopyLimit {
        None,
        // Copies inside copies nest deeper than CSVGUseExpansion::MaxDepth.
        Depth,
        // More than CSVGUseExpansion::MaxVisits copies were entered for it.
        Copies,
        // It would hold more than MaxCopyElements path elements.
        Size,
    };
    CopyLimit copyLimit() const { return m_copyLimit; }
    bool isCopyWhole() const { return m_copyLimit == CopyLimit::None; }

private:
    friend class CSVGUseExpansion;

    // "x", "y" (lengths), "xlink:href" and "href" (text; the first wins).
    bool storeField(const QString &name, const QString &value) override;
    // The copy of a "symbol" or an "svg": a viewport of this element's width
    // and height (else the svg's own, else all of the user space around)
    // with the target's viewBox fitted in, clipped to it unless the
    // target's "overflow" shows what lies outside. frame places the target.
    bool appendViewportCopy(CSVGElementShape *target, const CSVGMatrix &frame, QPainterPath &out,
                            qint64 &budget, double tolerance);

    bool copyIsCurrent() const;
    // Brings the uses this one names through a chain of uses up to date,
    // the farthest first.
    void updateChainBeyond();
    void rebuildCopy();

    double m_x = 0.0;
    double m_y = 0.0;
    QString m_href;
    QString m_xlinkHref;
    QString m_plainHref;
    bool m_expanding = false;
    // The document revision the copy was made at, and whether every copy
    // inside it could be entered then.
    quint64 m_copyRevision = 0;
    bool m_copyComplete = false;
    CopyLimit m_copyLimit = CopyLimit::None;
    CSVGRect m_copyBounds;
};

// Scope of one visit of a use element's referenced element. Hold it only
// around the visit (not around the use element's own update or painting):
//
//     CSVGUseExpansion expansion(use);
//     if (expansion.isAllowed())
//         if (CSVGElementShape *shown = use->referencedShape())
//             ...visit shown...
//
// The visit is refused when the use element is being expanded already (a
// reference cycle), when expansions nest deeper than MaxDepth, or when the
// outermost expansion of the thread has already entered MaxVisits use
// elements (a hostile file whose uses fan out to an exponential count).
class CSVGUseExpansion
{
public:
    static constexpr int MaxDepth = 32;
    static constexpr int MaxVisits = 10000;

    explicit CSVGUseExpansion(CSVGElementUse *use);
    ~CSVGUseExpansion();
    CSVGUseExpansion(const CSVGUseExpansion &) = delete;
    CSVGUseExpansion &operator=(const CSVGUseExpansion &) = delete;

    bool isAllowed() const { return m_allowed; }
    // How many visits the thread has refused so far.
    static quint64 refusals();
    // How many of them were refused for the depth limit, and how many for
    // the visit limit (not for a reference back into an element being
    // expanded).
    static quint64 depthRefusals();
    static quint64 visitRefusals();

private:
    CSVGElementUse *m_use;
    bool m_allowed = false;
};
