/*
 * Reads and writes a loose JSON dialect, with Qt's JSON types as the form in memory. Parser makes
 * one forward pass with a single cursor, m_pos: run() handles the outer bracket, parseObject(),
 * parseArray() and parseValue() call one another for nested content, and the scan methods turn
 * bytes into UTF-16. A step that fails leaves its reason in m_code and returns false, which its
 * callers pass up to run() for the error report. The writing half recurses in the same way, and
 * CommandParameter collects members to be written by it.
 */
#include "common/corvane/src/service/relaxedjson.h"

#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A member of an object being read. The first eight code units of the key are kept beside it,
// so that sorting many members seldom has to look into the keys themselves.
struct Member
{
    Member(QString k, QJsonValue v)
        : key(std::move(k))
        , value(std::move(v))
    {
        // Reads the member key, not the parameter k, which has been moved from by now. Four code
        // units go into each word with the first in the top bits, so comparing the words as
        // integers compares the text: "ab" gives head[0] = 0x0061006200000000. Shorter keys are
        // filled with zeros and so sort before longer ones that begin with them.
        const int n = std::min(key.size(), 8);
        for (int i = 0; i < n; ++i)
            head[i / 4] |= quint64(key.at(i).unicode()) << (48 - 16 * (i % 4));
    }
    // Code-unit order of the keys, as QString's own.
    bool operator<(const Member &other) const
    {
        if (head[0] != other.head[0])
            return head[0] < other.head[0];
        if (head[1] != other.head[1])
            return head[1] < other.head[1];
        // Reached when the first eight units agree. It also separates a short key from one that
        // continues with U+0000, whose words are equal.
        return key < other.key;
    }

    quint64 head[2] = { 0, 0 };
    QString key;
    QJsonValue value;
};

class Parser
{
public:
    // Keeps raw pointers into the buffer of text, so that array must outlive the parser and stay
    // unchanged while it runs.
    Parser(const QByteArray &text)
        : m_begin(text.constData())
        , m_pos(text.constData())
        , m_end(text.constData() + text.size())
    {
    }

    // Accepts one array or object with optional whitespace around it; a bare number or string at
    // the top is refused. A failure gives a null document, so a caller that passes no error can
    // still tell it.
    QJsonDocument run(QJsonParseError *error)
    {
        QJsonDocument document;
        // Skips a UTF-8 byte order mark, provided something follows it. Offsets still count from
        // the start of the text, mark included.
        if (m_end - m_pos > 3 && uchar(m_pos[0]) == 0xef && uchar(m_pos[1]) == 0xbb
            && uchar(m_pos[2]) == 0xbf)
            m_pos += 3;
        skipSpace();
        bool ok = false;
        if (m_pos >= m_end) {
            m_code = QJsonParseError::IllegalValue;
        } else {
            const char first = *m_pos++;
            // parseArray() and parseObject() expect the cursor on the first byte of content,
            // behind the bracket and its whitespace.
            skipSpace();
            if (first == '[') {
                QJsonArray array;
                ok = parseArray(array);
                if (ok)
                    document.setArray(array);
            } else if (first == '{') {
                QJsonObject object;
                ok = parseObject(object);
                if (ok)
                    document.setObject(object);
            } else {
                m_code = QJsonParseError::IllegalValue;
            }
        }
        if (ok) {
            // "[1] x" ends here with GarbageAtEnd and offset 4, the position of the x.
            skipSpace();
            if (m_pos < m_end) {
                ok = false;
                m_code = QJsonParseError::GarbageAtEnd;
            }
        }
        if (error) {
            // The offset is where the cursor stopped, which may be a little past the byte at
            // fault, as several steps advance before they check.
            error->offset = ok ? 0 : int(m_pos - m_begin);
            error->error = ok ? QJsonParseError::NoError : m_code;
        }
        return ok ? document : QJsonDocument();
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipSpace()
    {
        while (m_pos < m_end && isSpace(*m_pos))
            ++m_pos;
    }

    bool fail(QJsonParseError::ParseError code)
    {
        m_code = code;
        return false;
    }

    // Whitespace after the opening bracket is already skipped.
    bool enter()
    {
        // Bounds the recursion, so that deeply nested input fails before it can exhaust the stack.
        // The successful exits of parseObject() and parseArray() count back down; the failing ones
        // need not, because the whole parse ends with them.
        if (++m_depth > RelaxedJsonParser::maxDepth)
            return fail(QJsonParseError::DeepNesting);
        return true;
    }

    bool parseObject(QJsonObject &object)
    {
        if (!enter())
            return false;
        if (m_pos < m_end && *m_pos == '}') {
            ++m_pos;
            skipSpace();
            --m_depth;
            return true;
        }
        // Members are gathered first and the object is built from them in key order, each
        // appended at its end: inserting them as they come moves the stored members every time
        // (the square of the member count), and a detour through variants copies every nested
        // value again at each level (the square of the depth).
        std::vector<Member> members;
        for (;;) {
            // The key runs to the next unescaped ':'; quotes and blanks belong to it.
            QString key;
            // Blanks before the key were skipped by now, but those after it stay: "{a : 1}" has
            // the key "a" plus a blank, and "{"a":1}" has a key of three characters, quotes
            // included.
            if (!scanText(key, ':'))
                return false;
            ++m_pos; // the ':'
            skipSpace();
            QJsonValue value;
            if (!parseValue(value))
                return false;
            members.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (m_pos >= m_end)
                return fail(QJsonParseError::UnterminatedObject);
            const char next = *m_pos++;
            if (next == '}')
                break;
            if (next != ',')
                return fail(QJsonParseError::UnterminatedObject);
            skipSpace();
            // A comma may stand before the closing brace, which is how writeObject() ends its
            // members.
            if (m_pos < m_end && *m_pos == '}') {
                ++m_pos;
                break;
            }
        }
        // The sort must be stable: equal keys stay in input order, which the skipping of repeats
        // below relies on. {a:1,b:2,a:3} sorts to a:1, a:3, b:2; the first a is passed over and
        // the object becomes a = 3, b = 2.
        std::stable_sort(members.begin(), members.end());
        for (size_t i = 0; i < members.size(); ++i) {
            // A repeated key: the last one given wins.
            if (i + 1 < members.size() && members[i + 1].key == members[i].key)
                continue;
            object.insert(members[i].key, members[i].value);
        }
        skipSpace();
        --m_depth;
        return true;
    }

    bool parseArray(QJsonArray &array)
    {
        if (!enter())
            return false;
        if (m_pos >= m_end)
            return fail(QJsonParseError::UnterminatedArray);
        if (*m_pos == ']') {
            ++m_pos;
            skipSpace();
            --m_depth;
            return true;
        }
        // Nulls are dropped and not stored, so [1,null,2] becomes [1,2] and later elements move
        // up. The same rule allows a comma before the bracket: in "[1,]" parseValue() returns null
        // at the ']' without consuming it, and the loop then ends on that bracket.
        for (;;) {
            QJsonValue value;
            if (!parseValue(value))
                return false;
            if (!value.isNull())
                array.append(value);
            skipSpace();
            if (m_pos >= m_end)
                return fail(QJsonParseError::UnterminatedArray);
            const char next = *m_pos++;
            if (next == ']')
                break;
            if (next != ',')
                return fail(QJsonParseError::MissingValueSeparator);
            skipSpace();
        }
        skipSpace();
        --m_depth;
        return true;
    }

    // Chooses the form of the value from its first byte and, on success, leaves the cursor behind
    // the value. Whitespace before the value has to be skipped by the caller. Bytes that start no
    // known form go to parseNumber(), which refuses them.
    bool parseValue(QJsonValue &value)
    {
        if (m_pos >= m_end)
            return parseNumber(value); // ends where a value is expected: code 6
        switch (*m_pos) {
        case '{': {
            ++m_pos;
            skipSpace();
            QJsonObject object;
            if (!parseObject(object))
                return false;
            value = object;
            return true;
        }
        case '[': {
            ++m_pos;
            skipSpace();
            QJsonArray array;
            if (!parseArray(array))
                return false;
            value = array;
            return true;
        }
        case '"': {
            ++m_pos;
            QString text;
            if (!scanText(text, '"'))
                return false;
            ++m_pos; // the closing quote
            // The closing quote may not end the text (the container must still close).
            if (m_pos >= m_end)
                return fail(QJsonParseError::UnterminatedString);
            value = text;
            return true;
        }
        // In "[Dab,1]" this gives the text "ab". A closing bracket does not end the text, so such
        // a value needs a comma even as the last member: {a:Dfoo,} works, while in {a:Dfoo} the
        // scan runs off the end and fails.
        case 'D': {
            // Runs to the next unescaped ','; the comma stays for the container.
            ++m_pos;
            QString text;
            if (!scanText(text, ','))
                return false;
            value = text;
            return true;
        }
        // The one-letter form that writeValue() produces. Just the letter is consumed, so "True"
        // fails afterwards in the container, at the 'r'.
        case 'T':
            ++m_pos;
            value = true;
            return true;
        case 'F':
            ++m_pos;
            value = false;
            return true;
        // The byte count covers the letters still to compare and one byte more, as a container has
        // to close after the word.
        case 't':
            return parseWord(value, "rue", 4, QJsonValue(true));
        case 'f':
            return parseWord(value, "alse", 5, QJsonValue(false));
        // Takes both "null" and "nil", told apart by the second letter. Four bytes must follow the
        // 'n' in either case, which also makes the look at m_pos[0] valid.
        case 'n': {
            ++m_pos;
            if (m_end - m_pos < 4)
                return fail(QJsonParseError::IllegalValue);
            const char *rest = (m_pos[0] == 'u') ? "ull" : "il";
            for (; *rest; ++rest)
                if (*m_pos++ != *rest)
                    return fail(QJsonParseError::IllegalValue);
            value = QJsonValue(QJsonValue::Null);
            return true;
        }
        // The bracket is left in place for parseArray(). In an object the same null leads to an
        // error, since ']' is neither ',' nor '}'.
        case ']':
            value = QJsonValue(QJsonValue::Null);
            return true;
        default:
            return parseNumber(value);
        }
    }

    // A word needs at least `needed` bytes after its first letter, even though
    // fewer are compared; "[nil]" therefore fails while "[nil,]" passes.
    bool parseWord(QJsonValue &value, const char *rest, int needed, const QJsonValue &result)
    {
        // The length is checked once up front, so the comparison loop needs no end test of its
        // own.
        ++m_pos;
        if (m_end - m_pos < needed)
            return fail(QJsonParseError::IllegalValue);
        for (; *rest; ++rest)
            if (*m_pos++ != *rest)
                return fail(QJsonParseError::IllegalValue);
        value = result;
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(QJsonValue &value)
    {
        const char *start = m_pos;
        if (m_pos < m_end && *m_pos == '-')
            ++m_pos;
        // A leading zero stands alone: in "[01]" the number is 0, and the array then fails on the
        // 1 where it expects a separator.
        if (m_pos < m_end && *m_pos == '0') {
            ++m_pos;
        } else {
            while (m_pos < m_end && isDigit(*m_pos))
                ++m_pos;
        }
        if (m_pos < m_end && *m_pos == '.') {
            ++m_pos;
            while (m_pos < m_end && isDigit(*m_pos))
                ++m_pos;
        }
        if (m_pos < m_end && (*m_pos == 'e' || *m_pos == 'E')) {
            ++m_pos;
            if (m_pos < m_end && (*m_pos == '-' || *m_pos == '+'))
                ++m_pos;
            while (m_pos < m_end && isDigit(*m_pos))
                ++m_pos;
        }
        // A number cannot be the last thing in the text, since a container still has to close
        // around it. This is also where a value missing at the end of the text is reported.
        if (m_pos >= m_end)
            return fail(QJsonParseError::TerminationByNumber);
        // QByteArray::toDouble always reads '.' as the separator, whatever the locale.
        bool ok = false;
        const double number = QByteArray(start, int(m_pos - start)).toDouble(&ok);
        if (!ok)
            return fail(QJsonParseError::IllegalNumber);
        value = number;
        return true;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Decodes text up to (not including) the next unescaped `stop` byte, leaving
    // m_pos on it. The end of the text before it fails with code 10.
    bool scanText(QString &out, char stop)
    {
        // The stop byte is tested before the rest, and a backslash hides it: with ':' as stop,
        // a\:b: gives "a:b" and the cursor rests on the second colon. Stop bytes are ASCII, so
        // they cannot match inside a multi-byte UTF-8 character. Decoded text is appended to out,
        // which is not cleared first.
        for (;;) {
            if (m_pos >= m_end)
                return fail(QJsonParseError::UnterminatedString);
            const uchar c = uchar(*m_pos);
            if (c == uchar(stop))
                return true;
            if (c == '\\') {
                if (!scanEscape(out))
                    return false;
            } else if (c < 0x80) {
                // A run of plain ASCII goes in at once.
                const char *run = m_pos;
                // The current byte is known to be neither stop nor backslash, so the run holds at
                // least one byte and the outer loop moves on.
                while (m_pos < m_end && uchar(*m_pos) < 0x80 && *m_pos != stop && *m_pos != '\\')
                    ++m_pos;
                out.append(QLatin1String(run, int(m_pos - run)));
            } else if (!scanUtf8(out)) {
                return false;
            }
        }
    }

    bool scanEscape(QString &out)
    {
        ++m_pos; // the backslash
        if (m_pos >= m_end)
            return fail(QJsonParseError::IllegalEscapeSequence);
        const uchar c = uchar(*m_pos);
        if (c >= 0x80) // an escaped non-ASCII character stands for itself
            return scanUtf8(out);
        ++m_pos;
        switch (c) {
        case 'b':
            out.append(QChar(0x08));
            return true;
        case 'f':
            out.append(QChar(0x0c));
            return true;
        case 'n':
            out.append(QChar(0x0a));
            return true;
        case 'r':
            out.append(QChar(0x0d));
            return true;
        case 't':
            out.append(QChar(0x09));
            return true;
        case 'u': {
            if (m_end - m_pos < 4)
                return fail(QJsonParseError::IllegalEscapeSequence);
            ushort unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(*m_pos);
                if (digit < 0)
                    return fail(QJsonParseError::IllegalEscapeSequence);
                unit = ushort((unit << 4) | digit);
                ++m_pos;
            }
            out.append(QChar(unit));
            return true;
        }
        default: // '"', '\\', '/' and any other ASCII character give themselves
            out.append(QChar(c));
            return true;
        }
    }

    // Decodes one multi-byte character and moves the cursor after the checks have passed, so the
    // offset of an error points at the lead byte. The bytes e2 82 ac give 0x2, then 0x82, then
    // 0x20ac.
    bool scanUtf8(QString &out)
    {
        const uchar lead = uchar(*m_pos);
        int extra = 0;
        uint code = 0;
        uint minimum = 0;
        // Leads 80 to c1 and f5 to ff fall through to the error: they are continuation bytes,
        // starts of overlong forms, or lie beyond the Unicode range.
        if (lead >= 0xc2 && lead <= 0xdf) {
            extra = 1;
            code = lead & 0x1f;
            minimum = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            extra = 2;
            code = lead & 0x0f;
            minimum = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            return fail(QJsonParseError::IllegalUTF8String);
        }
        // The lead byte itself counts in the difference, so a three-byte character with extra = 2
        // needs at least 3 bytes left.
        if (m_end - m_pos <= extra)
            return fail(QJsonParseError::IllegalUTF8String);
        for (int i = 1; i <= extra; ++i) {
            const uchar next = uchar(m_pos[i]);
            if ((next & 0xc0) != 0x80)
                return fail(QJsonParseError::IllegalUTF8String);
            code = (code << 6) | (next & 0x3f);
        }
        // The minimum refuses characters written with more bytes than they need: e0 80 80 decodes
        // to 0, below 0x800. The upper bound stops f4 90 80 80, which would be 0x110000, and
        // encoded surrogates are refused as well.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return fail(QJsonParseError::IllegalUTF8String);
        m_pos += extra + 1;
        // QString holds UTF-16, so U+1F600 goes in as the two units d83d and de00.
        if (code >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(ushort(code)));
        }
        return true;
    }

    const char *m_begin;
    const char *m_pos;
    const char *m_end;
    int m_depth = 0;
    // Has a meaning just when a step has returned false; run() ignores it on success.
    QJsonParseError::ParseError m_code = QJsonParseError::NoError;
};

// Packs the code point in groups of six bits, the highest first: U+00E9 gives c3 a9. Surrogates
// are not checked here, so escape() has to pair or replace them beforehand.
void appendUtf8(QByteArray &out, uint code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xc0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.append(char(0xe0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    } else {
        out.append(char(0xf0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3f)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    }
}

// Like printf's "%.17g" in the C locale: general notation, 17 significant
// digits, exponent with a sign and at least two digits.
void appendNumber(QByteArray &out, double number)
{
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    char buffer[64];
    // Seventeen digits are enough to read the same double back, at the price of longer texts: 0.1
    // is written as 0.10000000000000001. The result needs far less than 64 bytes, and to_chars()
    // adds no terminating zero, so the length comes from result.ptr.
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
    out.append(buffer, int(result.ptr - buffer));
}

// Declared ahead because writeObject() and writeArray() call it and it calls them.
void writeValue(QByteArray &out, const QJsonValue &value);

// Keys go out without quotes, and a comma follows the last member too: a = 1 and b = true give
// {a:1,b:T,}. Sorting makes equal objects give equal bytes.
void writeObject(QByteArray &out, const QJsonObject &object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end()); // code-unit order
    out.append('{');
    for (const QString &key : qAsConst(keys)) {
        out.append(RelaxedJsonWriter::escape(key));
        out.append(':');
        writeValue(out, object.value(key));
        out.append(',');
    }
    out.append('}');
}

void writeArray(QByteArray &out, const QJsonArray &array)
{
    out.append('[');
    for (int i = 0; i < array.size(); ++i) {
        // Commas stand between elements here, with none before the bracket, unlike in
        // writeObject().
        if (i > 0)
            out.append(',');
        writeValue(out, array.at(i));
    }
    out.append(']');
}

void writeValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out.append(value.toBool() ? 'T' : 'F');
        break;
    case QJsonValue::Double:
        appendNumber(out, value.toDouble());
        break;
    case QJsonValue::String:
        // escape() adds no quotes of its own, so they are put around the text here.
        out.append('"');
        out.append(RelaxedJsonWriter::escape(value.toString()));
        out.append('"');
        break;
    case QJsonValue::Array:
        writeArray(out, value.toArray());
        break;
    case QJsonValue::Object:
        writeObject(out, value.toObject());
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    }
}

} // namespace

QJsonDocument RelaxedJsonParser::parse(const QByteArray &text, QJsonParseError *error)
{
    return Parser(text).run(error);
}

// Gives UTF-8 with quotes, backslashes and control characters escaped, in forms scanEscape() reads
// back. The surrounding quotes are left to the caller.
QByteArray RelaxedJsonWriter::escape(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    const int size = text.size();
    // The continue statements in the switch go on with the next character; the break in the
    // default case leads to the checks below it.
    for (int i = 0; i < size; ++i) {
        const ushort unit = text.at(i).unicode();
        switch (unit) {
        case '"':
            out.append("\\\"");
            continue;
        case '\\':
            out.append("\\\\");
            continue;
        case 0x08:
            out.append("\\b");
            continue;
        case 0x0c:
            out.append("\\f");
            continue;
        case 0x0a:
            out.append("\\n");
            continue;
        case 0x0d:
            out.append("\\r");
            continue;
        case 0x09:
            out.append("\\t");
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            out.append("\\u00");
            out.append(hex[unit >> 4]);
            out.append(hex[unit & 0xf]);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
                   && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            // Steps over the low half, which was written together with the high one.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Half a surrogate pair has no valid UTF-8 form, so it is replaced and the original
            // unit is lost.
            out.append('?');
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// A document that is neither object nor array, such as a null one, gives empty bytes.
QByteArray RelaxedJsonWriter::write(const QJsonDocument &document)
{
    QByteArray out;
    if (document.isObject())
        writeObject(out, document.object());
    else if (document.isArray())
        writeArray(out, document.array());
    return out;
}

CommandParameter::~CommandParameter() = default;

void CommandParameter::insert(const QString &key, const QJsonValue &value)
{
    // A key given again replaces its earlier value.
    m_object.insert(key, value);
}

QString CommandParameter::toString() const
{
    // Without members the result is a null string and not "{}".
    if (m_object.isEmpty())
        return QString();
    return QString::fromUtf8(RelaxedJsonWriter::write(QJsonDocument(m_object)));
}
