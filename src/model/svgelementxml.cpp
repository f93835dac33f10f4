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

namespace {

// The reference a character is written as, or null when it stands as it is:
// & < > " (as toHtmlEscaped writes them) and carriage returns (files are read
// with carriage returns dropped: one written as a reference survives); in
// attribute values also tabs and line breaks, which a reader normalises to
// blanks.
const char *referenceFor(ushort unit, bool attribute)
{
    switch (unit) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#13;";
    case '\t':
        return attribute ? "&#9;" : nullptr;
    case '\n':
        return attribute ? "&#10;" : nullptr;
    default:
        return nullptr;
    }
}

// Appends text escaped in one scan; a text with nothing to escape (a path's
// "d", nearly every value) is appended whole.
void appendEscaped(QString &out, const QString &text, bool attribute)
{
    const QChar *const begin = text.constData();
    const int size = text.size();
    int copied = 0;
    for (int i = 0; i < size; ++i) {
        const ushort unit = begin[i].unicode();
        if (unit > '>')
            continue;
        const char *reference = referenceFor(unit, attribute);
        if (!reference)
            continue;
        out.append(begin + copied, i - copied);
        out.append(QLatin1String(reference));
        copied = i + 1;
    }
    if (copied == 0)
        out.append(text);
    else
        out.append(begin + copied, size - copied);
}

} // namespace

QString CSVGElement::escapeXml(const QString &text)
{
    QString escaped;
    appendEscaped(escaped, text, false);
    return escaped;
}

QString CSVGElement::escapeAttribute(const QString &text)
{
    QString escaped;
    appendEscaped(escaped, text, true);
    return escaped;
}

void CSVGElement::writeIndent(QString &out, int count)
{
    if (count > 0)
        out.append(QString(count, QLatin1Char(' ')));
}

void CSVGElement::appendStartTag(QString &out) const
{
    out += QLatin1Char('<');
    out += m_tagName;
    const QStringList &names = CSVGConfig::attributeNames();
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        const int id = it.key();
        if (id < 0 || id >= names.size() || names.at(id).isEmpty() || it.value().isEmpty())
            continue;
        out += QLatin1Char(' ');
        out += names.at(id);
        out += QLatin1String("=\"");
        appendEscaped(out, it.value(), true);
        out += QLatin1Char('"');
    }
}

QString CSVGElement::startTag() const
{
    QString tag;
    appendStartTag(tag);
    return tag;
}

bool CSVGElement::writeXml(QString &out, int indent, const CSVGRect &clip)
{
    if (isRawMarkup(m_tagId)) {
        writeIndent(out, indent);
        out += m_text;
        out += QLatin1Char('\n');
        return true;
    }

    if (!isTextRun(m_tagId))
        writeIndent(out, indent);
    appendStartTag(out);
    if (m_children.isEmpty() && m_text.isEmpty()) {
        out += QLatin1String("/>\n");
        return true;
    }
    out += QLatin1Char('>');
    appendEscaped(out, m_text, false);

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
    out += QLatin1String("</");
    out += m_tagName;
    out += QLatin1String(">\n");
    return true;
}
