#pragma once

#include "document/svgcopy.h"
#include "document/svgdocument.h"

#include <QPointF>
#include <QString>

#include <memory>

class CActionComposite;
class CSVGDocument;
class CSVGElement;
class QThread;

// Copy and paste of a document's pieces as SVG text: the copy text carries
// the definitions each element needs, and every paste gives the pasted
// elements fresh ids, so one text can be pasted any number of times into any
// document. Works on the document's selection and undo history as the
// document's own commands do.
//
// The document owns one; it lives as long as the document.
class CSVGCopyPaste
{
public:
    explicit CSVGCopyPaste(CSVGDocument &document);
    CSVGCopyPaste(const CSVGCopyPaste &) = delete;
    CSVGCopyPaste &operator=(const CSVGCopyPaste &) = delete;

    // The copy text of the selection, empty without one: one style sheet of
    // the class rules the elements name, then the definitions they refer to,
    // then every selected element in z order (the selection list is sorted
    // by z number), tear lines left out, each followed by a blank line. Each
    // definition and each rule is written once. No root, no declarations.
    QString selectionToSvgText();
    // The copy of the selection (see CSVGCopy): the text of the definitions
    // and, when every copied piece reads back as it stands, snapshots of the
    // pieces; the whole text too, with CopyText::WhenNeeded only when there
    // are no snapshots. CopyText::Only writes the text and takes no
    // snapshots: a copy that leaves as text alone needs none.
    enum class CopyText { Written, WhenNeeded, Only };
    CSVGCopy selectionCopy(CopyText text = CopyText::Written);
    // While a text element is being edited, inserts the text at the caret.
    // Otherwise reads the text (wrapped in "<svg>" unless it holds one) into
    // a temporary document, gives everything fresh ids with the references
    // rewritten, moves the top-level nodes to the end of the root and selects
    // the pieces among them. A definition or class rule this document holds
    // already as it is (same id or name, same text) is not pasted again: the
    // pieces refer to this document's. Either way one composite is pushed on
    // the undo stack (also when nothing was pasted) and returned.
    CActionComposite *pasteSvgText(const QString &text);
    // Pastes, then moves the selection so that the centre of its shapes'
    // bounds lands on the point, as one undo step. Without a shape in the
    // selection nothing is moved.
    void pasteSvgTextAt(const QString &text, const QPointF &point);
    // pasteSvgText and pasteSvgTextAt for a copy: its elements are built
    // from its snapshots when it has them and no text is being edited,
    // otherwise its text is read.
    CActionComposite *pasteCopy(const CSVGCopy &copy);
    void pasteCopyAt(const CSVGCopy &copy, const QPointF &point);

    // --- Pasting a document read apart ------------------------------------------
    // What pasteCopy reads a copy into, and pasteSvgText a text, read and
    // built into a document of its own on any thread (no other document is
    // touched), then handed with its elements to the owner thread. Null when
    // Cancellation::requested() ended it.
    static std::unique_ptr<CSVGDocument> readApart(const CSVGCopy &copy, QThread *owner);
    static std::unique_ptr<CSVGDocument> readTextApart(const QString &text, QThread *owner);
    // The end of such work: the document handed to the owner thread, or
    // dropped (null) when the work was cancelled.
    static std::unique_ptr<CSVGDocument> handedOver(std::unique_ptr<CSVGDocument> incoming,
                                                    QThread *owner);
    // pasteCopy and pasteCopyAt of what readApart (or readTextApart) made:
    // the same design, selection and single undo step. Not for a text being
    // edited, which takes the copy's text itself. incoming is left empty.
    // With Ids::KeptWhereFree the elements keep their ids when every one
    // has an id this document does not use (what was made apart for this
    // document from its id counter, as TextPlacement::outlinesOf does);
    // otherwise, and by default, every element gets a fresh one.
    // With Selects::Nothing the selection is left empty (for a caller that
    // would clear it at once).
    enum class Ids { Fresh, KeptWhereFree };
    enum class Selects { Pieces, Nothing };
    CActionComposite *pasteRead(CSVGDocument &incoming, Ids ids = Ids::Fresh,
                                Selects selects = Selects::Pieces);
    void pasteReadAt(CSVGDocument &incoming, const QPointF &point);

private:
    // The ids a copy text holds, growing with what is written.
    struct WrittenIds;

    // Appends to out the definitions that current and its descendants refer
    // to, and what those refer to in turn, and adds the CSS rules they name
    // to written's sheet, none that written holds already (the copy text of current is written by the
    // caller): what the text of current needs to mean in another design.
    // Shapes among the definitions (the targets of uses) go inside a "defs".
    // Top is the piece the text is the copy of.
    void writeDefsOf(CSVGElement *top, CSVGElement *current, QString &out, WrittenIds &written);
    // The element of that id, with what it refers to before it, for the copy
    // of top; nothing when the copy holds it already.
    void writeDefinition(CSVGElement *top, const QString &id, QString &out, WrittenIds &written);
    // Adds to written the ids of the element and its descendants.
    static void noteIdsOf(const CSVGElement *element, WrittenIds &written);

    // What a paste did: its undo step, and whether it added the selection
    // (while a text is edited it changed that text instead).
    struct Pasted
    {
        CActionComposite *step;
        bool added;
    };
    Pasted pasteText(const QString &text);
    // Reads what a paste of the text or the copy brings into incoming.
    static void readText(CSVGDocument &incoming, const QString &text);
    static void readCopy(CSVGDocument &incoming, const CSVGCopy &copy);
    Pasted pasteCopied(const CSVGCopy &copy);
    // The rest of a paste once the incoming document holds what is pasted.
    Pasted pasteIncoming(CSVGDocument &incoming, Ids ids = Ids::Fresh,
                         Selects selects = Selects::Pieces);
    // Whether every element below the incoming root has an id, none of them
    // used here.
    bool holdsOnlyFreeIds(const CSVGDocument &incoming) const;
    // Takes out of the incoming document the definitions and class rules
    // this one holds as they are, with everything they refer to.
    void reuseDefinitions(CSVGDocument &incoming);
    // The ids of the incoming definitions and the names of its class rules
    // that this document does not use.
    CSVGDocument::KeptNames namesToKeep(const CSVGDocument &incoming) const;
    // Moves the selection so that the centre of its shapes' bounds lies on
    // the point, inside the paste's undo step; nothing without a shape.
    void centreSelectionOn(const QPointF &point, const Pasted &pasted);

    CSVGDocument &m_document;
};
