// Style, size and text changes of the selection from the main window's style
// commands and canvas-size fields, and the defaults of new shapes they set.

#include "editing/propertychanges.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "model/svgconfig.h"
#include "model/svgelementtag.h"

namespace {

const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kTextContent = QStringLiteral("textcontent");

bool isText(const CSVGElement *element)
{
    return element && element->tagId() == CSVGElementTag::Text;
}

// The viewBox holds plain numbers, whatever unit the size was typed in.
QString viewBoxText(const QString &width, const QString &height)
{
    return QStringLiteral("0 0 ") + CSVGConfig::numberText(CSVGConfig::parseLength(width))
        + QLatin1Char(' ') + CSVGConfig::numberText(CSVGConfig::parseLength(height));
}

// Setting bold, italic or underline again on a text switches it off. The
// main window sends capitalised values, so case does not count.
QString toggledValue(const CSVGElement *target, const QString &name, const QString &value)
{
    if (!isText(target))
        return value;
    static const QVector<QPair<QString, QString>> toggles {
        { QStringLiteral("font-weight"), QStringLiteral("bold") },
        { QStringLiteral("font-style"), QStringLiteral("italic") },
        { QStringLiteral("text-decoration"), QStringLiteral("underline") },
    };
    for (const auto &toggle : toggles) {
        if (name == toggle.first
            && target->getAttribute(name).compare(toggle.second, Qt::CaseInsensitive) == 0)
            return QString();
    }
    return value;
}

} // namespace

void PropertyChanges::setProperties(CSVGDocument &doc, const QStringList &names,
                                    const QStringList &values, bool updateDefaults)
{
    if (names.size() != values.size())
        return;

    if (doc.getSelection().isEmpty() && doc.getRootElement()) {
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const QString &value = values.at(i);
            QString width;
            QString height;
            if (name == kWidth) {
                width = value;
                height = doc.getRootElement()->getAttribute(kHeight);
            } else if (name == kHeight) {
                width = doc.getRootElement()->getAttribute(kWidth);
                height = value;
            } else {
                continue;
            }
            doc.getRootElement()->setAttribute(name, value, true);
            doc.getRootElement()->setAttribute(QStringLiteral("viewBox"),
                                               viewBoxText(width, height), true);
            doc.setCanvasSize(
                QSize(CSVGConfig::parseLengthInt(width), CSVGConfig::parseLengthInt(height)));
            doc.setBackgroundRefresh(true);
        }
    }

    doc.setContentChanged(true, false);

    if (!doc.getSelection().isEmpty()) {
        auto *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
        const QList<CSVGElement *> targets = doc.highlightedElement()
            ? QList<CSVGElement *> { doc.highlightedElement() }
            : doc.getSelection();
        for (CSVGElement *target : targets) {
            for (int i = 0; i < names.size(); ++i) {
                const QString &name = names.at(i);
                if (name == kTextContent && isText(target)) {
                    // The text itself, so that undo brings the old text back.
                    auto *action = step->add(std::make_unique<CActionValue>(&doc, target));
                    target->setText(values.at(i), true);
                    target->updateCTM(nullptr, false);
                    action->refresh();
                    continue;
                }
                auto *action = step->add(std::make_unique<CActionAttr>(&doc, target, name));
                target->setAttribute(name, toggledValue(target, name, values.at(i)), true);
                target->updateCTM(nullptr, false);
                action->refresh();
            }
        }
    }

    if (updateDefaults) {
        CSVGElement *single = doc.singleSelection(true);
        const bool textFill = isText(single);
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const QString &value = values.at(i);
            if (name == QLatin1String("stroke"))
                doc.setDefaultStroke(value);
            else if (name == QLatin1String("stroke-width"))
                doc.setDefaultStrokeWidth(value);
            else if (name == QLatin1String("fill"))
                textFill ? doc.setDefaultTextFill(value) : doc.setDefaultFill(value);
            else if (name == QLatin1String("fill-opacity"))
                doc.setDefaultFillOpacity(value);
            else if (name == QLatin1String("font-family"))
                doc.setDefaultFontFamily(value);
            else if (name == QLatin1String("font-size"))
                doc.setDefaultFontSize(value);
            else if (name == QLatin1String("stroke-dasharray"))
                doc.setDefaultDashArray(value);
        }
    }

    doc.markerSet().rebuildAll();
    doc.setMarkerRefresh(true);
}
