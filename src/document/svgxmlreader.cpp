#include "document/svgxmlreader.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "platform/cancellation.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const QString &commentName()
{
    static const QString name = QStringLiteral("comment_node");
    return name;
}

const QString &xmlSpaceName()
{
    static const QString name = QStringLiteral("xml:space");
    return name;
}

const QString &svgNamespace()
{
    static const QString name = QStringLiteral("http://www.w3.org/2000/svg");
    return name;
}

// The prefix an attribute of this name declares ("" for the default
// namespace); false when it declares none.
bool declaredPrefix(const QString &attribute, QString &prefix)
{
    const QString name = attribute.trimmed();
    if (name == QLatin1String("xmlns")) {
        prefix.clear();
        return true;
    }
    if (!name.startsWith(QLatin1String("xmlns:")))
        return false;
    prefix = name.mid(6);
    return true;
}

// --- Character references ------------------------------------------------------------

// The characters XML allows in a document (and so in a character reference).
bool isXmlChar(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

int digitValue(QChar c, int base)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The code point of the numeric reference body ("#38" or "#x26"); 0 when it
// is malformed or names a character XML does not allow.
uint numericReference(QStringView body)
{
    int pos = 1;
    int base = 10;
    if (body.size() > 1 && body.at(1) == QLatin1Char('x')) {
        base = 16;
        pos = 2;
    }
    if (pos >= body.size())
        return 0;
    uint code = 0;
    for (; pos < body.size(); ++pos) {
        const int digit = digitValue(body.at(pos), base);
        if (digit < 0)
            return 0;
        code = code * uint(base) + uint(digit);
        if (code > 0x10FFFF)
            return 0;
    }
    return isXmlChar(code) ? code : 0;
}

// Appends the character of the reference body (the text between "&" and ";");
// false when the body is not a reference this reader decodes.
bool appendReference(QStringView body, QString &out)
{
    if (body.isEmpty())
        return false;
    if (body.at(0) == QLatin1Char('#')) {
        const uint code = numericReference(body);
        if (code == 0)
            return false;
        if (QChar::requiresSurrogates(code)) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(ushort(code)));
        }
        return true;
    }
    if (body == QLatin1String("amp"))
        out.append(QLatin1Char('&'));
    else if (body == QLatin1String("lt"))
        out.append(QLatin1Char('<'));
    else if (body == QLatin1String("gt"))
        out.append(QLatin1Char('>'));
    else if (body == QLatin1String("quot"))
        out.append(QLatin1Char('"'));
    else if (body == QLatin1String("apos"))
        out.append(QLatin1Char('\''));
    else
        return false;
    return true;
}

// --- Code units ------------------------------------------------------------------------
// The scanner looks only for ASCII delimiters, which UTF-8 never uses inside a
// multi-byte sequence; so it reads UTF-16 units and UTF-8 bytes alike, and the
// text only has to be decoded where it becomes a name, a value or a text.

template<typename Unit> struct Units;

template<> struct Units<QChar>
{
    static ushort code(QChar c) { return c.unicode(); }
    static qsizetype find(const QChar *text, qsizetype size, char c)
    {
        return QStringView(text, size).indexOf(QLatin1Char(c));
    }
    static qsizetype find(const QChar *text, qsizetype size, std::string_view needle)
    {
        return QStringView(text, size).indexOf(QLatin1String(needle.data(), int(needle.size())));
    }
    static QString string(const QChar *text, qsizetype size) { return QString(text, int(size)); }
    static QString decoded(const QChar *text, qsizetype size)
    {
        return CSVGXmlReader::decodeReferences(QStringView(text, size));
    }
};

template<> struct Units<char>
{
    static ushort code(char c) { return static_cast<uchar>(c); }
    static qsizetype find(const char *text, qsizetype size, char c)
    {
        const void *found = std::memchr(text, c, size_t(size));
        return found ? static_cast<const char *>(found) - text : -1;
    }
    static qsizetype find(const char *text, qsizetype size, std::string_view needle)
    {
        const size_t found = std::string_view(text, size_t(size)).find(needle);
        return found == std::string_view::npos ? -1 : qsizetype(found);
    }
    static QString string(const char *text, qsizetype size)
    {
        return QString::fromUtf8(text, int(size));
    }
    static QString decoded(const char *text, qsizetype size)
    {
        const QString plain = string(text, size);
        return std::memchr(text, '&', size_t(size)) ? CSVGXmlReader::decodeReferences(plain)
                                                    : plain;
    }
};

// --- The reading ---------------------------------------------------------------------

template<typename Unit> class XmlScan
{
public:
    XmlScan(CSVGDocument &document, const Unit *text, qsizetype size, CSVGElement *parent);
    // False when the text ends early (CSVGXmlReader::read).
    bool run();

private:
    using U = Units<Unit>;

    struct OpenElement
    {
        CSVGElement *element;
        int depth;
    };

    ushort at(qsizetype pos) const { return U::code(m_text[pos]); }
    bool isBlank(qsizetype pos) const
    {
        const ushort u = at(pos);
        return u < 256 && m_blanks[u] != 0;
    }
    void skipBlanks()
    {
        while (m_pos < m_end && isBlank(m_pos))
            ++m_pos;
    }
    // A "textcontent" run holds its characters as written. Inside the
    // preserving element, blanks belong to the text of the current element
    // until its first child, and to every run of a text or tspan.
    bool keepsBlanks() const
    {
        const quint16 tag = m_current->tagId();
        if (tag == CSVGElementTag::Textcontent)
            return true;
        return m_preserving && (m_current->childCount() == 0 || holdsRuns(m_current));
    }
    static bool holdsRuns(const CSVGElement *element)
    {
        return CSVGElement::holdsTextRuns(element);
    }
    void appendRun(const QString &text);
    void appendToText(const QString &text);
    qsizetype find(char c, qsizetype from) const
    {
        if (from >= m_end)
            return -1;
        const qsizetype found = U::find(m_text + from, m_end - from, c);
        return found < 0 ? -1 : from + found;
    }
    qsizetype find(std::string_view needle, qsizetype from) const
    {
        if (from >= m_end)
            return -1;
        const qsizetype found = U::find(m_text + from, m_end - from, needle);
        return found < 0 ? -1 : from + found;
    }
    bool startsWith(qsizetype pos, std::string_view prefix) const
    {
        if (m_end - pos < qsizetype(prefix.size()))
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (at(pos + qsizetype(i)) != ushort(static_cast<uchar>(prefix[i])))
                return false;
        }
        return true;
    }
    QString slice(qsizetype from, qsizetype to) const
    {
        return U::string(m_text + from, to - from);
    }
    QString decodedSlice(qsizetype from, qsizetype to) const
    {
        return U::decoded(m_text + from, to - from);
    }
    // slice(), or decodedSlice() where decoded: a short text read before in
    // this reading is shared instead of made again. Names, class names and
    // shared paint references repeat on every piece; shared, they take no
    // block of their own per piece, and whatever reads them per piece later
    // reads the same few strings.
    QString sharedSlice(qsizetype from, qsizetype to, bool decoded);

    // Each returns false when the reading stops.
    bool readTextRun();
    bool readEndTag();
    bool readProcessingInstruction();
    bool readComment();
    bool readDeclaration();
    bool readStartTag();

    CSVGElement *appendNew(const QString &tagName);
    void open(CSVGElement *element);
    void commitText(CSVGElement *element);
    QString elementName(const QString &written) const;
    QString namespaceOf(const QString &prefix) const;

    CSVGDocument &m_document;
    const std::array<quint16, 256> &m_blanks;
    const Unit *m_text;
    qsizetype m_end;
    qsizetype m_pos = 0;

    QVector<OpenElement> m_stack;
    CSVGElement *m_current;
    int m_currentDepth = 0;
    // Start tags left unopened (depth cap, no name) whose end tags are still
    // to come.
    int m_unopened = 0;

    // "xml:space": the first "text" element asking to preserve blanks, and
    // whether it is still open.
    CSVGElement *m_preservingElement = nullptr;
    bool m_preserving = false;
    // Whether blanks were skipped just before the current position.
    bool m_skippedBlanks = false;

    // The start tag being read: its attributes in order, set on its element
    // once the name is known (a prefix may be declared among them).
    std::vector<std::pair<QString, QString>> m_attributes;
    // The short texts made last (sharedSlice), in slots chosen by their hash.
    std::array<QString, 256> m_recentTexts;
    // The namespace each prefix stands for inside the open elements ("" for
    // the default one), and what each declaration replaced, innermost last,
    // with the size of the stack its element opened: a lookup costs the
    // same under any number of declarations.
    QHash<QString, QString> m_inScope;
    struct Replaced
    {
        QString prefix;
        QString uri;
        bool bound;
        int level;
    };
    std::vector<Replaced> m_replaced;

    // The character data of each element outside text, all its runs in
    // order, handed over when the element closes or when the reading ends.
    // Setting a text marks the element's whole subtree for update, so setting
    // every run at once would make a text run between each of many children
    // cost quadratic time.
    QHash<CSVGElement *, QString> m_pendingText;
    // The element whose textChanged() ran last, while nothing has been read
    // into the document since: surplus end tags then do not parse it again.
    CSVGElement *m_unchangedSinceNotice = nullptr;
};

template<typename Unit>
XmlScan<Unit>::XmlScan(CSVGDocument &document, const Unit *text, qsizetype size,
                       CSVGElement *parent)
    : m_document(document)
    , m_blanks(CSVGConfig::xmlSpaceFlags())
    , m_text(text)
    , m_end(size)
    , m_stack { { parent, 0 } }
    , m_current(parent)
{
    // The text ends at its first NUL character.
    const qsizetype nul = U::find(text, size, '\0');
    if (nul >= 0)
        m_end = nul;
}

template<typename Unit>
QString XmlScan<Unit>::sharedSlice(qsizetype from, qsizetype to, bool decoded)
{
    // Longer texts (outlines, matrices) rarely repeat.
    constexpr qsizetype kLongestShared = 48;
    const qsizetype size = to - from;
    if (size <= 0 || size > kLongestShared)
        return decoded ? decodedSlice(from, to) : slice(from, to);
    uint hash = uint(size);
    for (qsizetype i = from; i < to; ++i) {
        const ushort u = at(i);
        // ASCII only, where a code unit is a character in UTF-8 and UTF-16
        // alike; no reference, which decoding would change.
        if (u >= 0x80 || (decoded && u == '&'))
            return decoded ? decodedSlice(from, to) : slice(from, to);
        hash = hash * 31 + u;
    }
    QString &recent = m_recentTexts[(hash ^ (hash >> 8)) % m_recentTexts.size()];
    bool same = recent.size() == size;
    for (qsizetype i = 0; same && i < size; ++i)
        same = recent.at(int(i)).unicode() == at(from + i);
    if (!same)
        recent = slice(from, to);
    return recent;
}

template<typename Unit> CSVGElement *XmlScan<Unit>::appendNew(const QString &tagName)
{
    std::unique_ptr<CSVGElement> element = m_document.createElement(tagName);
    if (element && element->tagId() == CSVGElementTag::Svg) {
        // A new "svg" starts at the canvas size; one read from text has only
        // the size the text gives it, so a design without one is written
        // back without one and sizes the canvas from its viewBox. Removed
        // before it is attached, so that nothing above it is touched.
        element->removeAttribute(QStringLiteral("width"));
        element->removeAttribute(QStringLiteral("height"));
    }
    // A text run of a text element becomes a child of its own: it goes in
    // before the children that follow it.
    if (element && holdsRuns(m_current))
        commitText(m_current);
    if (!element || !m_current->appendChild(element.get(), false, false))
        return nullptr;
    m_unchangedSinceNotice = nullptr;
    return element.release();
}

template<typename Unit> void XmlScan<Unit>::open(CSVGElement *element)
{
    if (!element || m_currentDepth >= CSVGXmlReader::MaxDepth) {
        ++m_unopened;
        return;
    }
    m_stack.append({ element, m_currentDepth + 1 });
    m_current = element;
    m_currentDepth += 1;
    for (const auto &[name, value] : m_attributes) {
        QString prefix;
        if (!declaredPrefix(name, prefix))
            continue;
        const auto bound = m_inScope.constFind(prefix);
        const bool wasBound = bound != m_inScope.cend();
        m_replaced.push_back(
            { prefix, wasBound ? *bound : QString(), wasBound, int(m_stack.size()) });
        m_inScope.insert(prefix, value.trimmed());
    }

    if (!m_preservingElement && element->tagId() == CSVGElementTag::Text
        && element->getAttribute(xmlSpaceName()) == QLatin1String("preserve")) {
        m_preservingElement = element;
        m_preserving = true;
    }
}

template<typename Unit> void XmlScan<Unit>::commitText(CSVGElement *element)
{
    const auto it = m_pendingText.find(element);
    if (it == m_pendingText.end())
        return;
    const QString text = it.value();
    m_pendingText.erase(it);
    element->setText(text, false);
    m_unchangedSinceNotice = nullptr;
}

// Character data of a text or tspan becomes a run of its own, after the
// children read so far, so that "a<tspan>b</tspan>c" keeps all three.
template<typename Unit> void XmlScan<Unit>::appendRun(const QString &text)
{
    const bool afterChild = m_current->childCount() > 0;
    QString characters = text;
    if (afterChild) {
        // Blanks alone between children are the layout of the file (and the
        // line breaks this program writes after each child).
        if (std::all_of(text.cbegin(), text.cend(),
                        [](QChar c) { return CSVGConfig::isXmlSpace(c); }))
            return;
        // Outside xml:space="preserve" the blanks before a run collapse to
        // one, which still separates it from the child before.
        if (m_skippedBlanks && !m_preserving)
            characters.prepend(QLatin1Char(' '));
    }
    std::unique_ptr<CSVGElement> run = m_document.createElement(QStringLiteral("textcontent"));
    if (!run || !m_current->appendChild(run.get(), false, false))
        return;
    run.release()->setText(characters, false);
}

// Character data of any other element joins its text, every run in order:
// runs after a child (a comment, a CDATA section, an element) are kept too.
template<typename Unit> void XmlScan<Unit>::appendToText(const QString &text)
{
    const auto found = m_pendingText.find(m_current);
    const bool follows = found != m_pendingText.end() || m_current->childCount() > 0;
    if (!follows) {
        m_pendingText.insert(m_current, text);
        return;
    }
    // Blanks alone between children are the layout of the file.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return CSVGConfig::isXmlSpace(c); }))
        return;
    QString &pending = found != m_pendingText.end() ? found.value() : m_pendingText[m_current];
    // Blanks skipped before the run still separate it from what came before.
    if (m_skippedBlanks && !m_preserving && !pending.isEmpty())
        pending += QLatin1Char(' ');
    pending += text;
}

template<typename Unit> bool XmlScan<Unit>::readTextRun()
{
    const qsizetype lt = find('<', m_pos);
    if (lt < 0)
        return false;
    if (holdsRuns(m_current))
        appendRun(decodedSlice(m_pos, lt));
    else
        appendToText(decodedSlice(m_pos, lt));
    m_pos = lt;
    return true;
}

template<typename Unit> bool XmlScan<Unit>::readEndTag()
{
    // The name in the end tag is not looked at.
    const qsizetype gt = find('>', m_pos + 2);
    m_pos = gt < 0 ? m_end : gt + 1;

    // The end of an element left unopened: what follows still belongs to the
    // current element, whose text is handed over when it closes itself.
    if (m_unopened > 0) {
        --m_unopened;
        return true;
    }

    commitText(m_current);
    if (m_current != m_unchangedSinceNotice) {
        m_current->textChanged();
        m_unchangedSinceNotice = m_current;
    }
    // Nothing is ever attached above the parent: when the stack runs empty the
    // current element stays as it is.
    if (!m_stack.isEmpty()) {
        if (m_stack.constLast().element == m_preservingElement)
            m_preserving = false;
        m_stack.removeLast();
        while (!m_replaced.empty() && m_replaced.back().level > m_stack.size()) {
            const Replaced &last = m_replaced.back();
            if (last.bound)
                m_inScope.insert(last.prefix, last.uri);
            else
                m_inScope.remove(last.prefix);
            m_replaced.pop_back();
        }
        if (!m_stack.isEmpty()) {
            m_current = m_stack.constLast().element;
            m_currentDepth = m_stack.constLast().depth;
        }
    }
    return true;
}

template<typename Unit> bool XmlScan<Unit>::readProcessingInstruction()
{
    // "<?>" is complete: the search starts at the "?".
    const qsizetype close = find("?>", m_pos + 1);
    if (close < 0)
        return false;
    if (CSVGElement *comment = appendNew(commentName()))
        comment->setText(slice(m_pos, close + 2), false);
    m_pos = close + 2;
    return true;
}

template<typename Unit> bool XmlScan<Unit>::readComment()
{
    // "<!-->" is complete: the search starts at the first "-".
    const qsizetype close = find("-->", m_pos + 2);
    if (close < 0)
        return false;
    if (CSVGElement *comment = appendNew(commentName()))
        comment->setText(slice(m_pos, close + 3), false);
    m_pos = close + 3;
    return true;
}

template<typename Unit> bool XmlScan<Unit>::readDeclaration()
{
    constexpr std::string_view cdata = "[CDATA[";
    const qsizetype nameStart = m_pos + 2;
    qsizetype nameEnd;
    if (startsWith(nameStart, cdata)) {
        // A section's content may follow its opening without a blank.
        nameEnd = nameStart + qsizetype(cdata.size());
        // Inside text a section is characters like any other, taken as
        // they stand (no references): a run of its own.
        if (holdsRuns(m_current)) {
            const qsizetype close = find("]]>", nameEnd);
            if (close < 0)
                return false;
            appendRun(slice(nameEnd, close));
            m_pos = close + 3;
            return true;
        }
    } else {
        nameEnd = nameStart;
        while (nameEnd < m_end && !isBlank(nameEnd))
            ++nameEnd;
        if (nameEnd >= m_end)
            return false;
    }

    CSVGElement *element = nameEnd > nameStart ? appendNew(slice(nameStart, nameEnd)) : nullptr;

    qsizetype searchFrom = nameEnd;
    if (element && element->tagId() == CSVGElementTag::CData) {
        const qsizetype close = find("]]>", nameEnd);
        searchFrom = close < 0 ? m_end : close;
    }
    const qsizetype gt = find('>', searchFrom);
    if (gt < 0)
        return false;

    if (!element && nameEnd == nameStart)
        element = appendNew(commentName());
    if (element)
        element->setText(slice(m_pos, gt + 1), false);
    m_pos = gt + 1;
    return true;
}

template<typename Unit> bool XmlScan<Unit>::readStartTag()
{
    const qsizetype nameStart = m_pos + 1;
    qsizetype nameEnd = nameStart;
    while (nameEnd < m_end && !isBlank(nameEnd) && at(nameEnd) != '/' && at(nameEnd) != '>')
        ++nameEnd;
    if (nameEnd >= m_end)
        return false;

    m_pos = nameEnd;

    // The attributes first: the element's name may use a prefix they declare.
    m_attributes.clear();
    bool complete = false;
    bool opens = false;
    for (;;) {
        skipBlanks();
        if (m_pos >= m_end)
            break;
        const ushort c = at(m_pos);
        if (c == '/' && m_pos + 1 < m_end && at(m_pos + 1) == '>') {
            m_pos += 2;
            complete = true;
            break;
        }
        if (c == '>') {
            ++m_pos;
            complete = opens = true;
            break;
        }

        // The name runs to the "=", untrimmed, whatever lies between.
        const qsizetype equals = find('=', m_pos);
        if (equals < 0)
            break;
        QString name = sharedSlice(m_pos, equals, false);

        // The value is the next quoted text after "=", in either kind of quote.
        qsizetype quote = equals + 1;
        while (quote < m_end && at(quote) != '"' && at(quote) != '\'')
            ++quote;
        const qsizetype close = quote < m_end ? find(char(at(quote)), quote + 1) : -1;
        if (close < 0) {
            m_attributes.emplace_back(std::move(name), QString());
            break;
        }
        m_attributes.emplace_back(std::move(name), sharedSlice(quote + 1, close, true));
        m_pos = close + 1;
    }

    // A tag without a name makes no element; its attributes are dropped, and
    // its end tag is absorbed.
    CSVGElement *element = nameEnd > nameStart
        ? appendNew(elementName(sharedSlice(nameStart, nameEnd, false)))
        : nullptr;
    if (element) {
        element->reserveAttributes(m_attributes.data(), int(m_attributes.size()));
        for (const auto &[name, value] : m_attributes)
            element->setAttribute(name, value, false);
    }
    if (opens)
        open(element);
    return complete;
}

// The namespace the prefix stands for on the tag being read ("" for the
// default namespace); empty where none is declared.
template<typename Unit> QString XmlScan<Unit>::namespaceOf(const QString &prefix) const
{
    QString declared;
    for (const auto &[name, value] : m_attributes) {
        if (declaredPrefix(name, declared) && declared == prefix)
            return value.trimmed();
    }
    return m_inScope.value(prefix);
}

// An element written with a prefix bound to the SVG namespace ("svg:rect")
// is known by its local name. It is written back without the prefix, so
// only where the default namespace is SVG's (or none is declared); any
// other name stays as written.
template<typename Unit> QString XmlScan<Unit>::elementName(const QString &written) const
{
    const int colon = written.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon + 1 >= written.size())
        return written;
    if (namespaceOf(written.left(colon)) != svgNamespace())
        return written;
    const QString defaultNamespace = namespaceOf(QString());
    if (!defaultNamespace.isEmpty() && defaultNamespace != svgNamespace())
        return written;
    return written.mid(colon + 1);
}

template<typename Unit> bool XmlScan<Unit>::run()
{
    bool brokeOff = false;
    for (;;) {
        // Read for work that has been cancelled: the rest is never used.
        if (Cancellation::requested())
            break;
        const qsizetype before = m_pos;
        if (!keepsBlanks())
            skipBlanks();
        m_skippedBlanks = m_pos > before;
        if (m_pos >= m_end)
            break;
        // Text after the last tag is the end of the file, not a break.
        if (at(m_pos) != '<' && !readTextRun())
            break;

        const ushort next = m_pos + 1 < m_end ? at(m_pos + 1) : 0;
        bool more;
        if (next == '/')
            more = readEndTag();
        else if (next == '?')
            more = readProcessingInstruction();
        else if (next == '!')
            more = startsWith(m_pos, "<!--") ? readComment() : readDeclaration();
        else
            more = readStartTag();
        if (!more) {
            brokeOff = !Cancellation::requested();
            break;
        }
    }

    // Elements left open keep the text they received.
    for (auto it = m_pendingText.cbegin(); it != m_pendingText.cend(); ++it)
        it.key()->setText(it.value(), false);
    m_pendingText.clear();
    // The parent itself is never closed by the text.
    return !brokeOff && m_stack.size() <= 1 && m_unopened == 0;
}

} // namespace

QString CSVGXmlReader::decodeReferences(QStringView text)
{
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text.toString();

    // The longest reference decoded is "&#x10FFFF;" with a few leading zeros;
    // a ";" further away than this cannot end one.
    constexpr qsizetype MaxBody = 32;
    QString out;
    out.reserve(int(text.size()));
    qsizetype done = 0;
    while (amp >= 0) {
        out.append(text.mid(done, amp - done));
        const qsizetype limit = qMin(text.size(), amp + 2 + MaxBody);
        qsizetype semicolon = amp + 1;
        while (semicolon < limit && text.at(semicolon) != QLatin1Char(';')
               && text.at(semicolon) != QLatin1Char('&'))
            ++semicolon;
        if (semicolon < limit && text.at(semicolon) == QLatin1Char(';')
            && appendReference(text.mid(amp + 1, semicolon - amp - 1), out)) {
            done = semicolon + 1;
        } else {
            out.append(QLatin1Char('&'));
            done = amp + 1;
        }
        amp = text.indexOf(QLatin1Char('&'), done);
    }
    out.append(text.mid(done));
    return out;
}

bool CSVGXmlReader::read(CSVGDocument &document, QStringView text, CSVGElement *parent)
{
    if (!parent || text.isNull())
        return true;
    return XmlScan<QChar>(document, text.data(), text.size(), parent).run();
}

bool CSVGXmlReader::readUtf8(CSVGDocument &document, const QByteArray &utf8, CSVGElement *parent)
{
    if (!parent || utf8.isNull())
        return true;
    const char *data = utf8.constData();
    qsizetype size = utf8.size();
    if (utf8.startsWith("\xEF\xBB\xBF")) {
        data += 3;
        size -= 3;
    }
    return XmlScan<char>(document, data, size, parent).run();
}

void CSVGDocument::parseXml(const QString &text, CSVGElement *parent)
{
    CSVGXmlReader::read(*this, QStringView(text), parent);
}
