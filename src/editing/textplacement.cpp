// Text placement: the text dialog's text becomes a "text" element at the typed
// position, which shape repair at once turns into cuttable outlines, letters
// that overlap united into one. The addition and the repair are two undo steps.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgcopypaste.h"
#include "document/svgdatarepair.h"
#include "document/svgelementactions.h"
#include "editing/textplacement.h"
#include "model/svgelementshape.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

namespace {

// The text element, styled from the format, not yet in the tree.
std::unique_ptr<CSVGElement> newTextElement(CSVGDocument &doc, const QString &text,
                                            const QTextCharFormat &format, double x, double y)
{
    std::unique_ptr<CSVGElement> made = doc.createElement(QStringLiteral("text"));
    if (!made)
        return nullptr;
    CSVGElement *element = made.get();

    const QString fill = format.hasProperty(QTextFormat::ForegroundBrush)
        ? format.foreground().color().name()
        : QStringLiteral("#000000");
    // fontWeight() reads an absent weight as normal (50); only exactly bold
    // (75) counts as bold.
    const bool bold = format.fontWeight() == QFont::Bold;
    element->setAttribute(QStringLiteral("stroke-opacity"), QStringLiteral("0"), true);
    element->setAttribute(QStringLiteral("fill"), fill, true);
    element->setAttribute(QStringLiteral("fill-opacity"), QStringLiteral("1"), true);
    element->setAttribute(QStringLiteral("font-size"),
                          QString::number(format.doubleProperty(QTextFormat::FontPointSize), 'g', 6),
                          true);
    element->setAttribute(QStringLiteral("font-family"), format.fontFamily(), true);
    element->setAttribute(QStringLiteral("font-weight"),
                          bold ? QStringLiteral("bold") : QStringLiteral("normal"), true);
    element->setAttribute(QStringLiteral("font-style"),
                          format.fontItalic() ? QStringLiteral("italic") : QStringLiteral("normal"),
                          true);
    element->setAttribute(QStringLiteral("text-decoration"),
                          format.fontUnderline() ? QStringLiteral("underline")
                                                 : QStringLiteral("normal"),
                          true);
    element->setNumberAttribute(QStringLiteral("x"), x, true);
    element->setNumberAttribute(QStringLiteral("y"), y, true);
    element->setText(text, true);

    element->updateCTM(nullptr, true);
    element->invalidateGeometryUpward();
    return made;
}

// Appends the text element to the root, selected, as the first undo step.
CSVGElement *addTextElement(CSVGDocument &doc, std::unique_ptr<CSVGElement> made)
{
    CSVGElement *element = made.get();
    if (!element || !doc.getRootElement()->appendChild(element, true, true))
        return nullptr;
    made.release();
    doc.clearSelection();
    doc.selectElement(element, Qt::green);
    doc.undoStack().push(std::make_unique<CActionAdd>(&doc, doc.getRootElement(), element));
    return element;
}

} // namespace

CSVGElement *TextPlacement::createTextElements(CSVGDocument &doc, const QString &text,
                                               const QTextCharFormat &format, double x, double y)
{
    if (!doc.getRootElement())
        return nullptr;
    std::unique_ptr<CSVGElement> made = newTextElement(doc, text, format, x, y);
    if (!made)
        return nullptr;
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(made.get()))
        shape->updateGeometry();
    CSVGElement *const element = addTextElement(doc, std::move(made));
    if (!element)
        return nullptr;

    CSVGDataRepair repair(&doc, { element });
    // Joined letters (cursive and Arabic scripts) overlap; as separate
    // outlines the knife would cut through every join.
    repair.setUniteOverlaps(true);
    doc.undoStack().push(repair.repair(1000));
    // The repair took the text out of the tree; its step now holds it, and
    // the selection must not.
    if (!element->parent())
        doc.unselectElement(element);
    return element;
}

std::unique_ptr<CSVGDocument> TextPlacement::outlinesOf(const QString &text,
                                                       const QTextCharFormat &format, double x,
                                                       double y, int firstId, QThread *owner)
{
    auto alone = std::make_unique<CSVGDocument>();
    alone->createRoot();
    // As the design they are meant for counts its ids.
    alone->setNextId(firstId);
    createTextElements(*alone, text, format, x, y);
    // Only the outlines go on: the steps that made them are no steps of
    // the design they land in, and the text they replaced goes with them.
    alone->undoStack().clear();
    alone->clearSelection();
    // The canvas asks each new piece for its box: measured here, kept with
    // the outline.
    for (CSVGElement *outline : alone->getRootElement()->childElements()) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(outline))
            shape->bounds();
    }
    return CSVGCopyPaste::handedOver(std::move(alone), owner);
}

CSVGElement *TextPlacement::placeOutlines(CSVGDocument &doc, const QString &text,
                                          const QTextCharFormat &format, double x, double y,
                                          CSVGDocument &outlines)
{
    if (!doc.getRootElement())
        return nullptr;
    // A paste while a text on the canvas is edited would go into that text.
    if (doc.isEditingText())
        return createTextElements(doc, text, format, x, y);
    // The text is in the design for a moment only: what follows the
    // selection and the tree (its frame, the canvas) follows it once, at the
    // end, so that its own outline is never made here.
    const CSVGDocument::RefreshBatch batch(&doc);
    CSVGElement *const element = addTextElement(doc, newTextElement(doc, text, format, x, y));
    if (!element)
        return nullptr;
    // The repair's step: the outlines in, the text out; like the repair,
    // it selects nothing.
    CActionComposite *const step = doc.copyPaste().pasteRead(
        outlines, CSVGCopyPaste::Ids::KeptWhereFree, CSVGCopyPaste::Selects::Nothing);
    doc.unselectElement(element);
    step->add(std::make_unique<CActionDel>(&doc, element));
    element->detach(true);
    doc.clearSelection();
    return element;
}
