#include "model/svgstylerule.h"

#include "model/svgconfig.h"

namespace {

bool isBlankOrLineEnd(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

bool endsValue(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

} // namespace

std::unique_ptr<CSVGStyleRule> CSVGStyleRule::copy() const
{
    auto rule = std::make_unique<CSVGStyleRule>();
    rule->m_name = m_name;
    rule->m_text = m_text;
    rule->m_properties = m_properties;
    return rule;
}

void CSVGStyleRule::parseDeclarations(const QString &text)
{
    m_text = text;
    m_properties.clear();
    const int size = text.size();
    int i = 0;
    while (i < size && isBlankOrLineEnd(text.at(i)))
        ++i;
    while (i < size) {
        const int colon = text.indexOf(QLatin1Char(':'), i);
        if (colon < 0)
            break;
        const QString name = text.mid(i, colon - i).trimmed();
        i = colon + 1;
        const int valueStart = i;
        while (i < size && !endsValue(text.at(i)))
            ++i;
        const QString value = text.mid(valueStart, i - valueStart).trimmed();
        if (!name.isEmpty())
            m_properties.insert(name, value);
        while (i < size && (isBlankOrLineEnd(text.at(i)) || text.at(i) == QLatin1Char(';')))
            ++i;
    }
}

void CSVGStyleRule::rename(QMap<QString, QString> &renamed)
{
    const QString newName = QStringLiteral("st") + CSVGConfig::timestampText();
    renamed.insert(m_name, newName);
    m_name = newName;
}

void CSVGStyleRule::replaceUrlRef(const QString &oldId, const QString &newId)
{
    // The closing parenthesis keeps "g1" from matching the start of "g12".
    const QString opening = QStringLiteral("url(#");
    parseDeclarations(CSVGConfig::replaceAll(m_text, opening + oldId + QLatin1Char(')'),
                                             opening + newId + QLatin1Char(')')));
}

QStringList CSVGStyleRule::urlRefs() const
{
    const QString fill = m_properties.value(QStringLiteral("fill"));
    if (fill.size() > 3 && fill.contains(QLatin1String("url(")))
        return { CSVGConfig::urlRefId(fill) };
    return {};
}
