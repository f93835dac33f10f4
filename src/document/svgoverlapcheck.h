#pragma once

#include "model/svgrect.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class CSVGDocument;
class CSVGElement;

// The overlap check of one document and what it found. Pieces are the root's
// shape children that are not tear lines; a group is one piece. A check
// flags the pieces that overlap another piece, cross the canvas edge or are a
// closed line of zero area, and ends by emitting the document's changed(). A
// check runs whole on the document's thread (the window's), so one never
// overlaps another. The optimized variant compares the full outlines and
// then the largest polygons; the plain one only the largest polygons.
//
// The document owns its check; it lives as long as the document.
class CSVGOverlapCheck
{
public:
    explicit CSVGOverlapCheck(CSVGDocument &document);
    ~CSVGOverlapCheck();
    CSVGOverlapCheck(const CSVGOverlapCheck &) = delete;
    CSVGOverlapCheck &operator=(const CSVGOverlapCheck &) = delete;

    // Runs the check later on the document's thread (each request in full,
    // in the order posted). Nothing without a root.
    void checkQueued(bool optimized);
    // Runs the check now. Nothing without a root.
    // When the findings held for the whole design before the last pastes and
    // nothing else changed since, only pairs with a pasted piece are tried;
    // when nothing changed at all, the findings stay as they are.
    void checkNow(bool optimized);

    // Whether the element's id was flagged by the last check.
    bool isFlagged(const CSVGElement *element) const;

    // What refuses a cut of the design (CSVGDocument::confirmNoIntersection):
    // the findings and the canvas taken in a moment, so that frozen pieces
    // can be judged on another thread as the live ones are.
    class CutRefusal
    {
    public:
        // Whether a top-level piece refuses the cut: flagged by the last check
        // while inside the canvas, or with an outline (outlineBox, null for
        // none) that crosses the canvas edge. bounds is asked of a flagged
        // piece only: a layer measures all of it.
        bool refuses(const QString &id, const QRectF *outlineBox,
                     const std::function<CSVGRect()> &bounds) const;
        // Tells the operator why the cut is refused.
        static void warn();

    private:
        friend class CSVGOverlapCheck;
        QSet<QString> m_flagged;
        CSVGRect m_canvas;
    };
    CutRefusal cutRefusal() const;
    // Whether the box lies partly inside the canvas and partly outside it.
    static bool crossesEdge(const QRectF &box, const QRectF &canvas);

    // Forgets every finding: the tree they were made for is gone.
    void clear();
    // A piece that was there changed: the overlaps it had go, so the next
    // check looks at every pair again.
    void noteChangedPiece();

    // Marks a paste: on leaving, notes the document's selection (what was
    // pasted) when the findings were current as it began and the paste only
    // added pieces (one that changes a piece calls noteChangedPiece).
    class PasteNote
    {
    public:
        explicit PasteNote(CSVGOverlapCheck &check);
        ~PasteNote();
        PasteNote(const PasteNote &) = delete;
        PasteNote &operator=(const PasteNote &) = delete;

    private:
        CSVGOverlapCheck &m_check;
        const bool m_current;
    };

private:
    // Whether the findings hold for the design as it is, but for the pieces
    // pasted since.
    bool isCurrent() const;
    // After a paste that began with the findings current: the pieces are the
    // only ones changed since they were.
    void notePastedPieces(const QList<CSVGElement *> &pieces);
    // The check of the pairs with a pasted piece.
    void checkPastedPieces(bool optimized);

    CSVGDocument &m_document;
    // Asked for every piece drawn and filled by every check: hashed.
    QSet<QString> m_flaggedIds;
    // The geometry revision the findings held at for the whole design (0:
    // none), the canvas and the variant that found them, and the pieces
    // pasted since.
    quint64 m_revision = 0;
    QRectF m_canvas;
    bool m_optimized = false;
    QSet<const CSVGElement *> m_pasted;
    // The flattened outlines of the pieces as the findings know them: a
    // check of the pasted pieces takes the other pieces' outlines from here
    // (they are unchanged while the findings are current) instead of
    // flattening them again. Null when none are known.
    struct KnownPieces;
    std::unique_ptr<KnownPieces> m_known;
};
