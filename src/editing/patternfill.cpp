// Gradient and hatch-pattern fills: the fill dialogs hand over a fragment of
// SVG text holding one definition, which joins the design and becomes the
// fill of the highlighted or selected elements.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "editing/patternfill.h"
#include "model/svgconfig.h"

void PatternFill::fillUrl(CSVGDocument &doc, const QString &fragment)
{
    // Pushed first: even a fragment that brings nothing is one undo step.
    CActionComposite *composite = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    if (!doc.getRootElement())
        return;

    CSVGDocument source;
    if (!source.loadFromText(fragment, false))
        return;
    CSVGElement *sourceRoot = source.getRootElement();
    if (!sourceRoot)
        return;

    QList<CSVGElement *> moved;
    const QList<CSVGElement *> definitions = sourceRoot->childElements();
    for (CSVGElement *definition : definitions) {
        if (!doc.getRootElement()->adoptChild(definition, true))
            continue;
        definition->updateCTM(nullptr, true);
        composite->add(std::make_unique<CActionAdd>(&doc, doc.getRootElement(), definition));
        moved.append(definition);
    }

    // Only a single definition is unambiguous enough to fill with.
    QString id;
    if (moved.size() == 1) {
        id = CSVGConfig::timestampText();
        doc.unregisterElement(moved.first());
        moved.first()->setAttribute(QStringLiteral("id"), id, true);
    }
    doc.numberAll();

    if (!id.isEmpty()) {
        const QString reference = QStringLiteral("url(#") + id + QLatin1Char(')');
        const QString fill = QStringLiteral("fill");
        const QString fillOpacity = QStringLiteral("fill-opacity");
        const QList<CSVGElement *> targets = doc.highlightedElement()
            ? QList<CSVGElement *> { doc.highlightedElement() }
            : doc.getSelection();
        for (CSVGElement *target : targets) {
            CActionAttr *fillAction
                = composite->add(std::make_unique<CActionAttr>(&doc, target, fill));
            CActionAttr *opacityAction
                = composite->add(std::make_unique<CActionAttr>(&doc, target, fillOpacity));
            target->setAttribute(fill, reference, true);
            target->setAttribute(fillOpacity, QStringLiteral("1"), true);
            fillAction->refresh();
            opacityAction->refresh();
        }
    }
    doc.setMarkerRefresh(true);
    doc.setContentChanged(true, false);
}
