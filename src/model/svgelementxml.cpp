// SVG text of one element and its subtree.

#include "model/svgelement.h"

#include "model/svgconfig.h"
#include "model/svgrect.h"

namespace {

// Comments, document-type declarations and character-data sections keep their
// whole markup as text and are written as it stands.
bool isRawMarkup(quint16 tagId)
{
    return tagId == CSVGElementTag::CommentNode || tagId == CSVGElementTag::Doctype
        || tagId == CSVGElementTag::CData;
}

// Text runs follow their text element's start tag directly, so that reading
// the text back gives the same characters.
bool isTextRun(quint16 tagId)
{
    return tagId == CSVGElementTag::Tspan || tagId == CSVGElementTag::Textcontent;
}

} // namespace

QString CSVGElement::escapeXml(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    // Files are read with carriage returns dropped: one written as a
    // reference survives.
    escaped.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return escaped;
}

QString CSVGElement::escapeAttribute(const QString &text)
{
    // A reader normalises raw tabs and line breaks in a value to blanks, and
    // carriage returns are dropped on reading: only references keep them.
    QString escaped = escapeXml(text);
    escaped.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    return escaped;
}

void CSVGElement::writeIndent(QString &out, int count)
{
    if (count > 0)
        out.append(QString(count, QLatin1Char(' ')));
}

QString CSVGElement::startTag() const
{
    if (m_startTag.isEmpty()) {
        QString tag = QLatin1Char('<') + m_tagName;
        for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
            const QString name = CSVGConfig::attributeName(it.key());
            if (name.isEmpty() || it.value().isEmpty())
                continue;
            tag += QLatin1Char(' ') + name + QLatin1String("=\"") + escapeAttribute(it.value())
                + QLatin1Char('"');
        }
        m_startTag = tag;
    }
    return m_startTag;
}

bool CSVGElement::writeXml(QString &out, int indent, const CSVGRect &clip)
{
    if (isRawMarkup(m_tagId)) {
        writeIndent(out, indent);
        out += m_text;
        out += QLatin1Char('\n');
        return true;
    }

    const QString tag = startTag();
    if (!isTextRun(m_tagId))
        writeIndent(out, indent);
    out += tag;
    if (m_children.isEmpty() && m_text.isEmpty()) {
        out += QLatin1String("/>\n");
        return true;
    }
    out += QLatin1Char('>');
    out += escapeXml(m_text);

    // The clip selects among the direct children only.
    const bool clipping = !clip.isEmpty();
    const CSVGRect noClip;
    // Blanks between the text and the first child would be read back as part
    // of the text and grow with every save: that child is not indented.
    bool followsText = !m_text.isEmpty();
    for (CSVGElement *child : qAsConst(m_children)) {
        if (clipping && !(child->isShape() && child->liesInsideClip(clip)))
            continue;
        child->writeXml(out, followsText ? 0 : indent + 1, noClip);
        followsText = false;
    }

    // Character content runs up to the end tag: blanks before it would be read
    // back as part of the text and grow with every save. So only an element
    // with children indents its end tag.
    if (!m_children.isEmpty() && m_tagId != CSVGElementTag::Text && !isTextRun(m_tagId))
        writeIndent(out, indent);
    out += QLatin1String("</") + m_tagName + QLatin1String(">\n");
    return true;
}
