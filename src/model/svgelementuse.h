#pragma once

#include "model/svgelementshape.h"

#include <QString>

// "use": shows the element its "xlink:href" names, moved by (x, y). The
// referenced element is placed and styled as if the use element were its
// parent whenever the use element is updated, so it carries the placement of
// the use element updated last.
//
// Use elements may name each other in a ring, or name a group holding
// themselves; every visit of a referenced element (geometry update, painting)
// goes through a CSVGUseExpansion, which refuses to enter a use element that
// is already being expanded and bounds the nesting of expansions.
class CSVGElementUse : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementUse(CSVGDocument *document);


    // The referenced element's local bounds grown by the computed
    // "stroke-width" contain the point mapped into own coordinates; id
    // receives this element's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // Places and styles the referenced element under this one, then the
    // bounds. Does nothing while this element is being expanded already.
    void updateGeometry() override;
    // The referenced element's local bounds (empty without one) moved by (x, y).
    void buildPath() override;

    // The element href names, when it exists, is a shape, and is neither
    // this element nor one of its ancestors; null otherwise.
    CSVGElementShape *referencedShape() const;

    double x() const { return m_x; }
    double y() const { return m_y; }
    QString href() const { return m_href; }

private:
    friend class CSVGUseExpansion;

    // "x", "y" (lengths) and "xlink:href" (text).
    bool storeField(const QString &name, const QString &value) override;

    double m_x = 0.0;
    double m_y = 0.0;
    QString m_href;
    bool m_expanding = false;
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

private:
    CSVGElementUse *m_use;
    bool m_allowed = false;
};
