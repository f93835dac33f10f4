#include "dialogs/svgxmlnode.h"

namespace {
bool isLayoutAttribute(const QString &name)
{
    return name == QLatin1String("boxx") || name == QLatin1String("boxy")
        || name == QLatin1String("boxwidth") || name == QLatin1String("boxheight");
}
} // namespace

CSVGXmlNode::CSVGXmlNode(const QString &tag)
    : m_tag(tag)
{
}

void CSVGXmlNode::setTagName(const QString &tag)
{
    m_tag = tag;
}

void CSVGXmlNode::setAttribute(const QString &name, const QString &value)
{
    const int index = m_names.indexOf(name);
    if (index >= 0) {
        m_names.removeAt(index);
        m_values.removeAt(index);
    }
    m_names.append(name);
    m_values.append(value);
}

void CSVGXmlNode::appendChild(const CSVGXmlNode &child)
{
    m_children.append(child);
}

QString CSVGXmlNode::attribute(const QString &name) const
{
    const int index = m_names.indexOf(name);
    return index >= 0 ? m_values.at(index) : QString();
}

QString CSVGXmlNode::toString() const
{
    QString out;
    write(out);
    return out;
}

void CSVGXmlNode::write(QString &out) const
{
    out += QLatin1Char('<') + m_tag;
    for (int i = 0; i < m_names.size(); ++i) {
        if (isLayoutAttribute(m_names.at(i)))
            continue;
        out += QLatin1Char(' ') + m_names.at(i) + QLatin1String("=\"") + m_values.at(i)
            + QLatin1Char('"');
    }
    out += QLatin1String(">\n");
    for (const CSVGXmlNode &child : m_children)
        child.write(out);
    out += QLatin1String("</") + m_tag + QLatin1String(">\n");
}
