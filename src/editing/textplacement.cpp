// Text placement: the text dialog's text becomes a "text" element at the typed
// position, which shape repair at once turns into cuttable outlines, letters
// that overlap united into one. The addition and the repair are two undo steps.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgdatarepair.h"
#include "document/svgelementactions.h"
#include "editing/textplacement.h"
#include "model/svgelementshape.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

CSVGElement *TextPlacement::createTextElements(CSVGDocument &doc, const QString &text,
                                               const QTextCharFormat &format, double x, double y)
{
    if (!doc.getRootElement())
        return nullptr;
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
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(element))
        shape->updateGeometry();

    if (!doc.getRootElement()->appendChild(element, true, true))
        return nullptr;
    made.release();
    doc.clearSelection();
    doc.selectElement(element, Qt::green);
    doc.undoStack().push(std::make_unique<CActionAdd>(&doc, doc.getRootElement(), element));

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
