// SVG text of one element and its subtree.

#include "model/svgelement.h"
#include "model/svgelementsnapshot.h"

#include "model/svgconfig.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"

#include <algorithm>
#include <cstring>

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
    return CSVGElementTag::isTextSpan(tagId) || tagId == CSVGElementTag::Textcontent;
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

// The characters below 64 that referenceFor may replace, one bit each; every
// other character stands as it is.
constexpr quint64 EscapedBelow64 = (quint64(1) << '&') | (quint64(1) << '<') | (quint64(1) << '>')
    | (quint64(1) << '"') | (quint64(1) << '\r') | (quint64(1) << '\t') | (quint64(1) << '\n');

} // namespace

// Where written text goes: a QString, or UTF-8 bytes so that a big design's
// text never has to exist in UTF-16 first.
class CSVGXmlOutput
{
public:
    virtual ~CSVGXmlOutput() = default;
    virtual void ascii(const char *text, int size) = 0;
    virtual void text(const QChar *text, int size) = 0;
    void ascii(const char *text) { ascii(text, int(std::strlen(text))); }
    void text(const QString &text) { this->text(text.constData(), text.size()); }
    void spaces(int count)
    {
        static const char blanks[] = "                                ";
        constexpr int chunk = int(sizeof(blanks)) - 1;
        for (; count > 0; count -= chunk)
            ascii(blanks, std::min(count, chunk));
    }
    // Appends text escaped in one scan; a text with nothing to escape (a
    // path's "d", nearly every value) goes out whole.
    void escaped(const QString &value, bool attribute)
    {
        const QChar *const begin = value.constData();
        const int size = value.size();
        int copied = 0;
        for (int i = 0; i < size; ++i) {
            const ushort unit = begin[i].unicode();
            // Digits, blanks and signs, all of a point list, pass on one test.
            if (unit >= 64 || !((EscapedBelow64 >> unit) & 1u))
                continue;
            const char *reference = referenceFor(unit, attribute);
            if (!reference)
                continue;
            text(begin + copied, i - copied);
            ascii(reference);
            copied = i + 1;
        }
        text(begin + copied, size - copied);
    }
};

namespace {

class StringOutput : public CSVGXmlOutput
{
public:
    explicit StringOutput(QString &out)
        : m_out(out)
    {
    }
    using CSVGXmlOutput::ascii;
    using CSVGXmlOutput::text;
    void ascii(const char *text, int size) override { m_out.append(QLatin1String(text, size)); }
    void text(const QChar *text, int size) override
    {
        if (size > 0)
            m_out.append(text, size);
    }

private:
    QString &m_out;
};

class Utf8Output : public CSVGXmlOutput
{
public:
    explicit Utf8Output(QByteArray &out)
        : m_out(out)
    {
    }
    using CSVGXmlOutput::ascii;
    using CSVGXmlOutput::text;
    void ascii(const char *text, int size) override { m_out.append(text, size); }
    void text(const QChar *text, int size) override
    {
        // ASCII, nearly all of a design, is copied unit by unit; anything
        // else goes through Qt's encoder so that it is encoded exactly as
        // QString::toUtf8 would encode the whole text.
        int i = 0;
        while (i < size && text[i].unicode() < 0x80)
            ++i;
        if (i == size) {
            const int start = m_out.size();
            m_out.resize(start + size);
            char *target = m_out.data() + start;
            for (int k = 0; k < size; ++k)
                target[k] = char(text[k].unicode());
            return;
        }
        m_out.append(QString::fromRawData(text, size).toUtf8());
    }

private:
    QByteArray &m_out;
};

} // namespace

// The writer reads elements and their snapshots through these views, so that
// a snapshot is written exactly as its elements were.
class CSVGXmlNodes
{
public:
    class Live
    {
    public:
        explicit Live(CSVGElement *element)
            : m_e(element)
        {
        }
        quint16 tagId() const { return m_e->m_tagId; }
        const QString &tagName() const { return m_e->m_tagName; }
        const QMap<int, QString> &attributes() const { return m_e->m_attributes.values(); }
        const QString &text() const { return m_e->m_text; }
        bool hasChildren() const { return !m_e->m_children.isEmpty(); }
        bool holdsTextRuns() const { return CSVGElement::holdsTextRuns(m_e); }
        bool parentHoldsTextRuns() const
        {
            return m_e->m_parent && CSVGElement::holdsTextRuns(m_e->m_parent);
        }
        // The clip selects among the direct children only.
        template<typename F> void forEachChild(const CSVGRect &clip, F &&write) const
        {
            const bool clipping = !clip.isEmpty();
            for (CSVGElement *child : qAsConst(m_e->m_children)) {
                if (clipping && !(child->isShape() && child->liesInsideClip(clip)))
                    continue;
                write(Live(child));
            }
        }

    private:
        CSVGElement *m_e;
    };

    class Frozen
    {
    public:
        explicit Frozen(const CSVGElementSnapshot &snapshot)
            : m_s(snapshot)
        {
        }
        quint16 tagId() const { return m_s.m_tagId; }
        const QString &tagName() const { return m_s.m_tagName; }
        const QMap<int, QString> &attributes() const { return m_s.m_attributes; }
        const QString &text() const { return m_s.m_text; }
        bool hasChildren() const { return !m_s.m_children.empty(); }
        bool holdsTextRuns() const { return m_s.m_holdsTextRuns; }
        bool parentHoldsTextRuns() const { return m_s.m_parentHoldsTextRuns; }
        template<typename F> void forEachChild(const CSVGRect &, F &&write) const
        {
            for (const CSVGElementSnapshot &child : m_s.m_children)
                write(Frozen(child));
        }

    private:
        const CSVGElementSnapshot &m_s;
    };

    // "<" + tag name + the non-empty attributes in id order, without ">".
    static void writeStartTag(CSVGXmlOutput &out, const QString &tagName,
                              const QMap<int, QString> &attributes)
    {
        out.ascii("<", 1);
        out.text(tagName);
        const QStringList names = CSVGConfig::attributeNames();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            const int id = it.key();
            if (id < 0 || id >= names.size() || names.at(id).isEmpty() || it.value().isEmpty())
                continue;
            out.ascii(" ", 1);
            out.text(names.at(id));
            out.ascii("=\"", 2);
            out.escaped(it.value(), true);
            out.ascii("\"", 1);
        }
    }

    template<typename Node>
    static void write(CSVGXmlOutput &out, const Node &node, int indent, const CSVGRect &clip)
    {
        // Written for work that has been cancelled: the text is never used.
        if (Cancellation::requested())
            return;
        if (isRawMarkup(node.tagId())) {
            out.spaces(indent);
            out.text(node.text());
            out.ascii("\n", 1);
            return;
        }
        if (!node.hasChildren() && node.text().isEmpty()) {
            writeEmpty(out, node, indent);
            return;
        }
        // Blanks between the text and the first child would be read back as
        // part of the text and grow with every save: that child is not indented.
        bool followsText = writeOpening(out, node, indent);
        const CSVGRect noClip;
        node.forEachChild(clip, [&](const Node &child) {
            write(out, child, followsText ? 0 : indent + 1, noClip);
            followsText = false;
        });
        writeClosing(out, node, indent, node.hasChildren());
    }

    // Inside text, blanks before a child would be read back as characters.
    template<typename Node> static bool isInText(const Node &node)
    {
        return isTextRun(node.tagId()) || node.parentHoldsTextRuns();
    }

    template<typename Node> static void writeEmpty(CSVGXmlOutput &out, const Node &node, int indent)
    {
        if (!isInText(node))
            out.spaces(indent);
        writeStartTag(out, node.tagName(), node.attributes());
        out.ascii("/>\n", 3);
    }

    // The start tag and the character data; whether a first child follows
    // that text (and is not indented).
    template<typename Node>
    static bool writeOpening(CSVGXmlOutput &out, const Node &node, int indent)
    {
        if (!isInText(node))
            out.spaces(indent);
        writeStartTag(out, node.tagName(), node.attributes());
        out.ascii(">", 1);
        out.escaped(node.text(), false);
        return !node.text().isEmpty();
    }

    // Character content runs up to the end tag: blanks before it would be
    // read back as part of the text and grow with every save. So only an
    // element with children indents its end tag.
    template<typename Node>
    static void writeClosing(CSVGXmlOutput &out, const Node &node, int indent, bool hasChildren)
    {
        if (hasChildren && !isInText(node) && !node.holdsTextRuns())
            out.spaces(indent);
        out.ascii("</", 2);
        out.text(node.tagName());
        out.ascii(">\n", 2);
    }
};

QString CSVGElement::escapeXml(const QString &text)
{
    QString escaped;
    StringOutput(escaped).escaped(text, false);
    return escaped;
}

QString CSVGElement::escapeAttribute(const QString &text)
{
    QString escaped;
    StringOutput(escaped).escaped(text, true);
    return escaped;
}

void CSVGElement::writeIndent(QString &out, int count)
{
    if (count > 0)
        out.append(QString(count, QLatin1Char(' ')));
}

void CSVGElement::appendStartTag(QString &out) const
{
    StringOutput output(out);
    writeStartTag(output);
}

void CSVGElement::writeStartTag(CSVGXmlOutput &out) const
{
    CSVGXmlNodes::writeStartTag(out, m_tagName, m_attributes.values());
}

QString CSVGElement::startTag() const
{
    QString tag;
    appendStartTag(tag);
    return tag;
}

bool CSVGElement::writeXml(QString &out, int indent, const CSVGRect &clip)
{
    StringOutput output(out);
    CSVGXmlNodes::write(output, CSVGXmlNodes::Live(this), indent, clip);
    return true;
}

bool CSVGElement::writeXmlUtf8(QByteArray &out, int indent, const CSVGRect &clip)
{
    Utf8Output output(out);
    CSVGXmlNodes::write(output, CSVGXmlNodes::Live(this), indent, clip);
    return true;
}

void CSVGElementSnapshot::writeXmlUtf8(QByteArray &out, int indent) const
{
    Utf8Output output(out);
    CSVGXmlNodes::write(output, CSVGXmlNodes::Frozen(*this), indent, CSVGRect());
}

bool CSVGElementSnapshot::writeOpeningUtf8(QByteArray &out, int indent) const
{
    Utf8Output output(out);
    return CSVGXmlNodes::writeOpening(output, CSVGXmlNodes::Frozen(*this), indent);
}

void CSVGElementSnapshot::writeClosingUtf8(QByteArray &out, int indent, bool hasChildren) const
{
    Utf8Output output(out);
    CSVGXmlNodes::writeClosing(output, CSVGXmlNodes::Frozen(*this), indent, hasChildren);
}
