#include "document/svgxmlreader.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"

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

} // namespace

CSVGXmlReader::CSVGXmlReader(CSVGDocument &document)
    : m_document(document)
    , m_blanks(CSVGConfig::xmlSpaceFlags())
{
}

QString CSVGXmlReader::decodeReferences(QStringView text)
{
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text.toString();

    // The longest reference decoded is "&#x0010FFFF;"-like with a few leading
    // zeros; a ";" further away than this cannot end one.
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

// --- Scanning helpers ---------------------------------------------------------------

bool CSVGXmlReader::isBlank(qsizetype pos) const
{
    const ushort u = m_text[pos].unicode();
    return u < 256 && m_blanks[u] != 0;
}

void CSVGXmlReader::skipBlanks()
{
    while (m_pos < m_end && isBlank(m_pos))
        ++m_pos;
}

bool CSVGXmlReader::keepsBlanks() const
{
    // Inside the preserving element, blanks belong to the text of the current
    // element until its first child: the text is one run per element, so blanks
    // between children would otherwise replace it.
    return m_preserving && m_current->childCount() == 0;
}

qsizetype CSVGXmlReader::find(QChar c, qsizetype from) const
{
    if (from >= m_end)
        return -1;
    const qsizetype found = QStringView(m_text + from, m_end - from).indexOf(c);
    return found < 0 ? -1 : from + found;
}

qsizetype CSVGXmlReader::find(QStringView needle, qsizetype from) const
{
    if (from >= m_end)
        return -1;
    const qsizetype found = QStringView(m_text + from, m_end - from).indexOf(needle);
    return found < 0 ? -1 : from + found;
}

QString CSVGXmlReader::slice(qsizetype from, qsizetype to) const
{
    return QString(m_text + from, int(to - from));
}

// --- Tree building -----------------------------------------------------------------

CSVGElement *CSVGXmlReader::appendNew(const QString &tagName)
{
    std::unique_ptr<CSVGElement> element = m_document.createElement(tagName);
    if (!element || !m_current->appendChild(element.get(), false, false))
        return nullptr;
    return element.release();
}

void CSVGXmlReader::open(CSVGElement *element)
{
    if (!element || m_currentDepth >= MaxDepth) {
        ++m_unopened;
        return;
    }
    m_stack.append({ element, m_currentDepth + 1 });
    m_current = element;
    m_currentDepth += 1;

    if (!m_preservingElement && element->tagId() == CSVGElementTag::Text
        && element->getAttribute(xmlSpaceName()) == QLatin1String("preserve")) {
        m_preservingElement = element;
        m_preserving = true;
    }
}

void CSVGXmlReader::setRawText(CSVGElement *element, qsizetype from, qsizetype to)
{
    element->setText(slice(from, to), false);
}

void CSVGXmlReader::commitText(CSVGElement *element)
{
    const auto it = m_pendingText.find(element);
    if (it == m_pendingText.end())
        return;
    const QString text = it.value();
    m_pendingText.erase(it);
    element->setText(text, false);
}

// --- Constructs --------------------------------------------------------------------

bool CSVGXmlReader::readTextRun()
{
    const qsizetype lt = find(QLatin1Char('<'), m_pos);
    if (lt < 0)
        return false;
    m_pendingText.insert(m_current, decodeReferences(QStringView(m_text + m_pos, lt - m_pos)));
    m_pos = lt;
    return true;
}

bool CSVGXmlReader::readEndTag()
{
    // The name in the end tag is not looked at.
    const qsizetype gt = find(QLatin1Char('>'), m_pos + 2);
    m_pos = gt < 0 ? m_end : gt + 1;

    commitText(m_current);
    m_current->textChanged();

    if (m_unopened > 0) {
        --m_unopened;
        return true;
    }
    // Nothing is ever attached above the parent: when the stack runs empty the
    // current element stays as it is.
    if (!m_stack.isEmpty()) {
        if (m_stack.constLast().element == m_preservingElement)
            m_preserving = false;
        m_stack.removeLast();
        if (!m_stack.isEmpty()) {
            m_current = m_stack.constLast().element;
            m_currentDepth = m_stack.constLast().depth;
        }
    }
    return true;
}

bool CSVGXmlReader::readProcessingInstruction()
{
    // "<?>" is complete: the search starts at the "?".
    const qsizetype close = find(QStringView(u"?>"), m_pos + 1);
    if (close < 0)
        return false;
    if (CSVGElement *comment = appendNew(commentName()))
        setRawText(comment, m_pos, close + 2);
    m_pos = close + 2;
    return true;
}

bool CSVGXmlReader::readComment()
{
    // "<!-->" is complete: the search starts at the first "-".
    const qsizetype close = find(QStringView(u"-->"), m_pos + 2);
    if (close < 0)
        return false;
    if (CSVGElement *comment = appendNew(commentName()))
        setRawText(comment, m_pos, close + 3);
    m_pos = close + 3;
    return true;
}

bool CSVGXmlReader::readDeclaration()
{
    static const QString cdataName = QStringLiteral("[CDATA[");
    const qsizetype nameStart = m_pos + 2;
    qsizetype nameEnd;
    if (QStringView(m_text + nameStart, m_end - nameStart).startsWith(QStringView(cdataName))) {
        // A section's content may follow its opening without a blank.
        nameEnd = nameStart + cdataName.size();
    } else {
        nameEnd = nameStart;
        while (nameEnd < m_end && !isBlank(nameEnd))
            ++nameEnd;
        if (nameEnd >= m_end)
            return false;
    }

    CSVGElement *element = nullptr;
    if (nameEnd > nameStart)
        element = appendNew(slice(nameStart, nameEnd));

    qsizetype searchFrom = nameEnd;
    if (element && element->tagId() == CSVGElementTag::CData) {
        const qsizetype close = find(QStringView(u"]]>"), nameEnd);
        searchFrom = close < 0 ? m_end : close;
    }
    const qsizetype gt = find(QLatin1Char('>'), searchFrom);
    if (gt < 0)
        return false;

    if (!element)
        element = appendNew(commentName());
    if (element)
        setRawText(element, m_pos, gt + 1);
    m_pos = gt + 1;
    return true;
}

bool CSVGXmlReader::readStartTag()
{
    const qsizetype nameStart = m_pos + 1;
    qsizetype nameEnd = nameStart;
    while (nameEnd < m_end && !isBlank(nameEnd) && m_text[nameEnd] != QLatin1Char('/')
           && m_text[nameEnd] != QLatin1Char('>'))
        ++nameEnd;
    if (nameEnd >= m_end)
        return false;

    // A tag without a name makes no element; its attributes are read and
    // dropped, and its end tag is absorbed.
    CSVGElement *element = nameEnd > nameStart ? appendNew(slice(nameStart, nameEnd)) : nullptr;
    m_pos = nameEnd;

    for (;;) {
        skipBlanks();
        if (m_pos >= m_end)
            return false;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('/') && m_pos + 1 < m_end && m_text[m_pos + 1] == QLatin1Char('>')) {
            m_pos += 2;
            return true;
        }
        if (c == QLatin1Char('>')) {
            ++m_pos;
            open(element);
            return true;
        }

        // The name runs to the "=", untrimmed, whatever lies between.
        const qsizetype equals = find(QLatin1Char('='), m_pos);
        if (equals < 0)
            return false;
        const QString name = slice(m_pos, equals);

        // The value is the next quoted text after "=", in either kind of quote.
        qsizetype quote = equals + 1;
        while (quote < m_end && m_text[quote] != QLatin1Char('"')
               && m_text[quote] != QLatin1Char('\''))
            ++quote;
        const qsizetype close = quote < m_end ? find(m_text[quote], quote + 1) : -1;
        if (close < 0) {
            if (element)
                element->setAttribute(name, QString(), false);
            return false;
        }
        if (element) {
            element->setAttribute(
                name, decodeReferences(QStringView(m_text + quote + 1, close - quote - 1)), false);
        }
        m_pos = close + 1;
    }
}

// --- Reading -------------------------------------------------------------------------

void CSVGXmlReader::read(QStringView text, CSVGElement *parent)
{
    if (!parent || text.isNull())
        return;
    const qsizetype nul = text.indexOf(QChar(0));
    m_text = text.data();
    m_end = nul < 0 ? text.size() : nul;
    m_pos = 0;
    m_stack = { { parent, 0 } };
    m_current = parent;
    m_currentDepth = 0;
    m_unopened = 0;
    m_preservingElement = nullptr;
    m_preserving = false;
    m_pendingText.clear();

    for (;;) {
        if (!keepsBlanks())
            skipBlanks();
        if (m_pos >= m_end)
            break;
        if (m_text[m_pos] != QLatin1Char('<') && !readTextRun())
            break;

        const QChar next = m_pos + 1 < m_end ? m_text[m_pos + 1] : QChar();
        bool more;
        if (next == QLatin1Char('/'))
            more = readEndTag();
        else if (next == QLatin1Char('?'))
            more = readProcessingInstruction();
        else if (next == QLatin1Char('!'))
            more = QStringView(m_text + m_pos, m_end - m_pos).startsWith(QStringView(u"<!--"))
                ? readComment()
                : readDeclaration();
        else
            more = readStartTag();
        if (!more)
            break;
    }

    // Elements left open keep the last text run they received.
    for (auto it = m_pendingText.cbegin(); it != m_pendingText.cend(); ++it)
        it.key()->setText(it.value(), false);
    m_pendingText.clear();
    m_stack.clear();
}

void CSVGDocument::parseXml(const QString &text, CSVGElement *parent)
{
    CSVGXmlReader reader(*this);
    reader.read(QStringView(text), parent);
}
