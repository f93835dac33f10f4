// SVG text of one element and its subtree.

#include "model/svgelement.h"
#include "model/svgelementsnapshot.h"
#include "model/svgxmlcompare.h"

#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"
#include "model/svgrect.h"
#include "model/svgsetasidevalues.h"
#include "platform/cancellation.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// How a run of text is written: as it stands, as character data, or as an
// attribute value.
enum class Escape { None, Text, Attribute };

// Whether the unit stands as it is in that kind of run; beyond ASCII too
// unless asciiOnly.
template<Escape escape, bool asciiOnly> inline bool standsAsItIs(ushort unit)
{
    if (unit >= 0x80)
        return !asciiOnly;
    if (escape == Escape::None || unit >= 64 || !((EscapedBelow64 >> unit) & 1u))
        return true;
    return escape == Escape::Text && (unit == '\t' || unit == '\n');
}

// How many units at the start of the text stand as they are. With out, each
// of them (ASCII then) is also copied there as a byte. A picture's text is
// hundreds of megabytes: eight units are looked at, and sixteen copied, at a
// time where the processor can.
template<Escape escape, bool asciiOnly>
int standingRun(const QChar *text, int size, char *out = nullptr)
{
    const auto *units = reinterpret_cast<const ushort *>(text);
    int i = 0;
#if defined(__SSE2__)
    const __m128i beyondAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    // The units written as references, the last two in attributes only (in
    // character data they repeat the first, to the same effect).
    const bool attribute = escape == Escape::Attribute;
    const __m128i referred[] = { _mm_set1_epi16('&'),
                                 _mm_set1_epi16('<'),
                                 _mm_set1_epi16('>'),
                                 _mm_set1_epi16('"'),
                                 _mm_set1_epi16('\r'),
                                 _mm_set1_epi16(attribute ? '\t' : '&'),
                                 _mm_set1_epi16(attribute ? '\n' : '&') };
    for (; i + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i + 8));
        if (asciiOnly) {
            const __m128i wide
                = _mm_or_si128(_mm_and_si128(a, beyondAscii), _mm_and_si128(b, beyondAscii));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, zero)) != 0xFFFF)
                break;
        }
        if (escape != Escape::None) {
            __m128i hits = zero;
            for (const __m128i &unit : referred)
                hits = _mm_or_si128(
                    hits, _mm_or_si128(_mm_cmpeq_epi16(a, unit), _mm_cmpeq_epi16(b, unit)));
            if (_mm_movemask_epi8(hits) != 0)
                break;
        }
        if (out)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < size && standsAsItIs<escape, asciiOnly>(units[i]); ++i) {
        if (out)
            out[i] = char(units[i]);
    }
    return i;
}

} // namespace

// Where written text goes: a QString, or UTF-8 bytes so that a big design's
// text never has to exist in UTF-16 first.
class CSVGXmlOutput
{
public:
    virtual ~CSVGXmlOutput() = default;
    virtual void ascii(const char *text, int size) = 0;
    virtual void text(const QChar *text, int size) = 0;
    // Appends text escaped in one scan: the runs of a text with nothing to
    // escape (a path's "d", a picture's data, nearly every value) go out
    // whole.
    virtual void escaped(const QChar *text, int size, bool attribute) = 0;
    void ascii(const char *text) { ascii(text, int(std::strlen(text))); }
    void text(const QString &text) { this->text(text.constData(), text.size()); }
    void escaped(const QString &value, bool attribute)
    {
        escaped(value.constData(), value.size(), attribute);
    }
    // Values put back where their stand-ins stand; null for none.
    const CSVGSetAsideValues *restore = nullptr;
    // Between elements: an output that goes on to a device may pass on
    // what it holds.
    virtual void mayFlush() { }

    void spaces(int count)
    {
        static const char blanks[] = "                                ";
        constexpr int chunk = int(sizeof(blanks)) - 1;
        for (; count > 0; count -= chunk)
            ascii(blanks, std::min(count, chunk));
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
    using CSVGXmlOutput::escaped;
    using CSVGXmlOutput::text;
    void ascii(const char *text, int size) override { m_out.append(QLatin1String(text, size)); }
    void text(const QChar *text, int size) override
    {
        if (size > 0)
            m_out.append(text, size);
    }
    void escaped(const QChar *text, int size, bool attribute) override
    {
        if (attribute)
            escapedRuns<Escape::Attribute>(text, size);
        else
            escapedRuns<Escape::Text>(text, size);
    }

private:
    template<Escape escape> void escapedRuns(const QChar *text, int size)
    {
        for (int i = 0; i < size;) {
            const int run = standingRun<escape, false>(text + i, size - i);
            this->text(text + i, run);
            i += run;
            if (i < size)
                ascii(referenceFor(text[i++].unicode(), escape == Escape::Attribute));
        }
    }

    QString &m_out;
};

class Utf8Output : public CSVGXmlOutput
{
public:
    explicit Utf8Output(QByteArray &out)
        : m_out(out)
    {
    }
    // Goes on to the device a megabyte at a time: a design holding a
    // picture's data never has its whole text in memory.
    explicit Utf8Output(QIODevice &device)
        : m_out(m_buffer)
        , m_device(&device)
    {
        m_buffer.reserve(kFlushBytes + kFlushBytes / 4);
    }
    void mayFlush() override
    {
        if (m_device && m_out.size() >= kFlushBytes)
            flush();
    }
    // Passes on what is left; false when the device took not all of it.
    bool finish()
    {
        flush();
        return !m_failed;
    }
    using CSVGXmlOutput::ascii;
    using CSVGXmlOutput::escaped;
    using CSVGXmlOutput::text;
    void ascii(const char *text, int size) override { m_out.append(text, size); }
    void text(const QChar *text, int size) override { runs<Escape::None>(text, size); }
    void escaped(const QChar *text, int size, bool attribute) override
    {
        if (attribute)
            runs<Escape::Attribute>(text, size);
        else
            runs<Escape::Text>(text, size);
    }

private:
    // ASCII, nearly all of a design, is copied unit by unit straight into
    // the bytes; anything else goes through Qt's encoder so that it is
    // encoded exactly as QString::toUtf8 would encode the whole text.
    template<Escape escape> void runs(const QChar *text, int size)
    {
        for (int i = 0; i < size;) {
            // A slice at a time, so that a device gets the text as it comes.
            const int limit = m_device ? std::min(size, i + kFlushBytes) : size;
            const int start = m_out.size();
            m_out.resize(start + (limit - i));
            const int run = standingRun<escape, true>(text + i, limit - i, m_out.data() + start);
            m_out.resize(start + run);
            i += run;
            mayFlush();
            if (i == size)
                break;
            if (i == limit)
                continue;
            if (escape != Escape::None) {
                if (const char *reference
                    = referenceFor(text[i].unicode(), escape == Escape::Attribute)) {
                    ascii(reference);
                    ++i;
                    continue;
                }
            }
            int end = i + 1;
            while (end < size && text[end].unicode() >= 0x80)
                ++end;
            m_out.append(QString::fromRawData(text + i, end - i).toUtf8());
            i = end;
        }
    }

    void flush()
    {
        if (!m_device || m_out.isEmpty())
            return;
        if (!m_failed && m_device->write(m_out) != m_out.size())
            m_failed = true;
        // Kept for the next piece: the same memory, written again.
        m_out.resize(0);
    }

    static constexpr int kFlushBytes = 1 << 20;
    QByteArray m_buffer;
    QByteArray &m_out;
    QIODevice *m_device = nullptr;
    bool m_failed = false;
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
        const CSVGAttributeValues &attributes() const { return m_e->m_attributes.values(); }
        const QString &text() const { return m_e->m_text; }
        bool hasChildren() const { return !m_e->m_children.isEmpty(); }
        bool holdsTextRuns() const { return CSVGElement::holdsTextRuns(m_e); }
        bool parentHoldsTextRuns() const
        {
            return m_e->m_parent && CSVGElement::holdsTextRuns(m_e->m_parent);
        }
        // The clip selects among the direct children only.
        // The members of a large group lie scattered: their lines are asked
        // for a few members ahead, their values' texts once the arrays came.
        template<typename F> void forEachChild(const CSVGRect &clip, F &&write) const
        {
            const bool clipping = !clip.isEmpty();
            const QList<CSVGElement *> &children = m_e->m_children;
            for (int i = 0; i < children.size(); ++i) {
                ElementPrefetch::ahead(children, i, 1);
                if (i + ElementPrefetch::Near / 2 < children.size())
                    ElementPrefetch::values(children.at(i + ElementPrefetch::Near / 2));
                CSVGElement *const child = children.at(i);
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
        const CSVGAttributeValues &attributes() const { return m_s.m_attributes; }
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
                              const CSVGAttributeValues &attributes)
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
            const QString *original = out.restore ? out.restore->original(it.value()) : nullptr;
            out.escaped(original ? *original : it.value(), true);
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
            out.mayFlush();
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

bool CSVGElement::writeXmlUtf8(QByteArray &out, int indent, const CSVGRect &clip,
                               const CSVGSetAsideValues *restore)
{
    Utf8Output output(out);
    output.restore = restore;
    CSVGXmlNodes::write(output, CSVGXmlNodes::Live(this), indent, clip);
    return true;
}

bool CSVGElement::writeXmlUtf8(QIODevice &device, int indent, const CSVGSetAsideValues *restore)
{
    Utf8Output output(device);
    output.restore = restore;
    CSVGXmlNodes::write(output, CSVGXmlNodes::Live(this), indent, CSVGRect());
    return output.finish();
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

bool CSVGXmlCompare::writtenAlike(const CSVGElement &a, const CSVGElement &b)
{
    // Everything CSVGXmlNodes::write reads of an element: its tag, name,
    // attributes, character data, children, and where it stands in text.
    const auto parentHoldsTextRuns = [](const CSVGElement &e) {
        return e.parent() && CSVGElement::holdsTextRuns(e.parent());
    };
    if (a.tagId() != b.tagId() || a.childCount() != b.childCount()
        || CSVGElement::holdsTextRuns(&a) != CSVGElement::holdsTextRuns(&b)
        || parentHoldsTextRuns(a) != parentHoldsTextRuns(b) || a.tagName() != b.tagName()
        || a.text() != b.text() || a.attributeValues() != b.attributeValues())
        return false;
    const QList<CSVGElement *> &aChildren = a.childElements();
    const QList<CSVGElement *> &bChildren = b.childElements();
    for (int i = 0; i < aChildren.size(); ++i) {
        if (!writtenAlike(*aChildren.at(i), *bChildren.at(i)))
            return false;
    }
    return true;
}
