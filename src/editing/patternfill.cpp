// Gradient and hatch-pattern fills: the fill dialogs hand over a fragment of
// SVG text holding one definition, which joins the design and becomes the
// fill of the highlighted or selected elements.

#include "document/svgdocument.h"

#include "document/svgaction.h"
#include "document/svgelementactions.h"
#include "model/svgconfig.h"

void CSVGDocument::fillUrl(const QString &fragment)
{
    // Pushed first: even a fragment that brings nothing is one undo step.
    CActionComposite *composite = m_undoStack.push(std::make_unique<CActionComposite>(this));
    if (!m_root)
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
        if (!m_root->adoptChild(definition, true))
            continue;
        definition->updateCTM(nullptr, true);
        composite->add(std::make_unique<CActionAdd>(this, m_root, definition));
        moved.append(definition);
    }

    // Only a single definition is unambiguous enough to fill with.
    QString id;
    if (moved.size() == 1) {
        id = CSVGConfig::timestampText();
        unregisterElement(moved.first());
        moved.first()->setAttribute(QStringLiteral("id"), id, true);
    }
    numberAll();

    if (!id.isEmpty()) {
        const QString reference = QStringLiteral("url(#") + id + QLatin1Char(')');
        const QString fill = QStringLiteral("fill");
        const QString fillOpacity = QStringLiteral("fill-opacity");
        const QList<CSVGElement *> targets
            = m_highlighted ? QList<CSVGElement *>{ m_highlighted } : m_selection;
        for (CSVGElement *target : targets) {
            CActionAttr *fillAction
                = composite->add(std::make_unique<CActionAttr>(this, target, fill));
            CActionAttr *opacityAction
                = composite->add(std::make_unique<CActionAttr>(this, target, fillOpacity));
            target->setAttribute(fill, reference, true);
            target->setAttribute(fillOpacity, QStringLiteral("1"), true);
            fillAction->refresh();
            opacityAction->refresh();
        }
    }
    m_markerRefresh = true;
    m_contentChanged = true;
}
