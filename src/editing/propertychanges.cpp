// Style, size and text changes of the selection from the main window's style
// commands and canvas-size fields, and the defaults of new shapes they set.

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

void CSVGDocument::setProperties(const QStringList &names, const QStringList &values,
                                 bool updateDefaults)
{
    if (names.size() != values.size())
        return;

    if (m_selection.isEmpty() && m_root) {
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const QString &value = values.at(i);
            QString width;
            QString height;
            if (name == kWidth) {
                width = value;
                height = m_root->getAttribute(kHeight);
            } else if (name == kHeight) {
                width = m_root->getAttribute(kWidth);
                height = value;
            } else {
                continue;
            }
            m_root->setAttribute(name, value, true);
            m_root->setAttribute(QStringLiteral("viewBox"), viewBoxText(width, height), true);
            m_canvasSize
                = QSize(CSVGConfig::parseLengthInt(width), CSVGConfig::parseLengthInt(height));
            m_backgroundRefresh = true;
        }
    }

    m_contentChanged = true;

    if (!m_selection.isEmpty()) {
        auto *step = m_undoStack.push(std::make_unique<CActionComposite>(this));
        const QList<CSVGElement *> targets
            = m_highlighted ? QList<CSVGElement *> { m_highlighted } : m_selection;
        for (CSVGElement *target : targets) {
            for (int i = 0; i < names.size(); ++i) {
                const QString &name = names.at(i);
                if (name == kTextContent && isText(target)) {
                    // The text itself, so that undo brings the old text back.
                    auto *action = step->add(std::make_unique<CActionValue>(this, target));
                    target->setText(values.at(i), true);
                    target->updateCTM(nullptr, false);
                    action->refresh();
                    continue;
                }
                auto *action = step->add(std::make_unique<CActionAttr>(this, target, name));
                target->setAttribute(name, toggledValue(target, name, values.at(i)), true);
                target->updateCTM(nullptr, false);
                action->refresh();
            }
        }
    }

    if (updateDefaults) {
        CSVGElement *single = singleSelection(true);
        const bool textFill = isText(single);
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const QString &value = values.at(i);
            if (name == QLatin1String("stroke"))
                m_defaultStroke = value;
            else if (name == QLatin1String("stroke-width"))
                m_defaultStrokeWidth = value;
            else if (name == QLatin1String("fill"))
                (textFill ? m_defaultTextFill : m_defaultFill) = value;
            else if (name == QLatin1String("fill-opacity"))
                m_defaultFillOpacity = value;
            else if (name == QLatin1String("font-family"))
                m_defaultFontFamily = value;
            else if (name == QLatin1String("font-size"))
                m_defaultFontSize = value;
            else if (name == QLatin1String("stroke-dasharray"))
                m_defaultDashArray = value;
        }
    }

    m_markers.rebuildAll();
    m_markerRefresh = true;
}
