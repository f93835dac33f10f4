// The forgiving path-data parser of CSVGPathData.
//
// It reads the UTF-16 text in place: numbers are converted straight from the
// characters, with the rules of CSVGConfig::parseLength for the characters a
// number token can hold (one leading "-", five fraction digits at most, an
// exponent after "e" or "E"), so loading large designs makes no temporary
// strings.

#include "model/svgpathdata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Char = char16_t;

enum CharClass : quint8 {
    Other = 0,
    Digit = 1,
    Letter = 2,
    Dot = 4,
    Minus = 8,
    Plus = 16,
};

// Characters that end the skipping between numbers.
constexpr quint8 NumberOrCommand = Digit | Letter | Dot | Minus | Plus;

struct CharTable
{
    quint8 classes[128] {};

    constexpr CharTable()
    {
        for (int c = '0'; c <= '9'; ++c)
            classes[c] = Digit;
        for (int c = 'a'; c <= 'z'; ++c)
            classes[c] = Letter;
        for (int c = 'A'; c <= 'Z'; ++c)
            classes[c] = Letter;
        classes[int('.')] = Dot;
        classes[int('-')] = Minus;
        classes[int('+')] = Plus;
    }
};

constexpr CharTable charTable;

inline quint8 charClass(Char c)
{
    return c < 128 ? charTable.classes[c] : quint8(Other);
}

inline bool isDigit(Char c)
{
    return c >= '0' && c <= '9';
}

inline bool isLetter(Char c)
{
    return charClass(c) == Letter;
}

inline bool isExponentLetter(Char c)
{
    return c == 'e' || c == 'E';
}

// 10^exponent, from a table for the common small positive exponents.
double powerOfTen(int exponent)
{
    static constexpr double table[]
        = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    if (exponent >= 0 && exponent <= 22)
        return table[exponent];
    return std::pow(10.0, exponent);
}

// The whole of [begin, end) as a decimal int ("-" allowed first), the way
// QString::toInt reads it; anything else, or a value outside int, gives 0.
int exponentValue(const Char *begin, const Char *end)
{
    const Char *p = begin;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    if (p == end)
        return 0;
    std::int64_t value = 0;
    for (; p < end; ++p) {
        if (!isDigit(*p))
            return 0;
        value = value * 10 + (*p - '0');
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    return int(value);
}

// Accumulates the digits of a number in one integer. Integer digits that no
// longer fit scale the result instead and fraction digits that no longer fit
// are dropped, as CSVGConfig::parseLength does.
class DigitAccumulator
{
public:
    void addInteger(Char digit)
    {
        if (m_integer <= Limit)
            m_integer = m_integer * 10 + unsigned(digit - '0');
        else
            m_scale *= 10.0;
    }

    // Returns false when the digit no longer fits and is dropped.
    bool addFraction(Char digit)
    {
        if (m_integer > Limit)
            return false;
        m_integer = m_integer * 10 + unsigned(digit - '0');
        return true;
    }

    double value() const { return double(m_integer) * m_scale; }

private:
    static constexpr std::uint64_t Limit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
    std::uint64_t m_integer = 0;
    double m_scale = 1.0;
};

// The value of one number token. An empty token is 0; a result that is not
// finite (an exponent far out of range) counts as unreadable, so 0.
double tokenValue(const Char *begin, const Char *end)
{
    const Char *p = begin;
    if (p == end)
        return 0.0;
    const bool negative = *p == '-';
    if (negative)
        ++p;

    DigitAccumulator digits;
    for (; p < end && isDigit(*p); ++p)
        digits.addInteger(*p);
    double divisor = 1.0;
    if (p < end && *p == '.') {
        ++p;
        for (int count = 0; p < end && isDigit(*p) && count < 5; ++p, ++count) {
            if (digits.addFraction(*p))
                divisor *= 10.0;
        }
    }
    while (p < end && !isExponentLetter(*p))
        ++p;

    double value = digits.value() / divisor;
    if (negative)
        value = -value;
    if (p < end)
        value *= powerOfTen(exponentValue(p + 1, end));
    return std::isfinite(value) ? value : 0.0;
}

// The end of the number token starting at begin: digits, ".", "e", "E", a
// "-" right after "e" or "E", and a sign as the first character; a second
// "." starts the next token.
const Char *tokenEnd(const Char *begin, const Char *end)
{
    const Char *p = begin;
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    bool seenDot = false;
    for (; p < end; ++p) {
        const Char c = *p;
        if (isDigit(c) || isExponentLetter(c))
            continue;
        if (c == '.') {
            if (seenDot)
                break;
            seenDot = true;
            continue;
        }
        if (c == '-' && p > begin && isExponentLetter(p[-1]))
            continue;
        break;
    }
    return p;
}

// Reads the number token at p and moves p past it. The common forms
// ("-123.456") are converted while scanning; a leading "+", an exponent or
// a long run of digits takes the general route.
double readNumber(const Char *&p, const Char *end)
{
    static constexpr double divisors[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5 };
    // With at most 14 integer and 5 fraction digits the integer cannot overflow.
    constexpr int FastIntegerDigits = 14;

    const Char *q = p;
    const bool negative = q < end && *q == '-';
    if (negative)
        ++q;
    std::uint64_t digits = 0;
    int integerDigits = 0;
    for (; q < end && isDigit(*q) && integerDigits < FastIntegerDigits; ++q, ++integerDigits)
        digits = digits * 10 + unsigned(*q - '0');
    int fractionDigits = 0;
    if (q < end && *q == '.') {
        for (++q; q < end && isDigit(*q); ++q) {
            if (fractionDigits < 5) {
                digits = digits * 10 + unsigned(*q - '0');
                ++fractionDigits;
            }
        }
    }
    const bool general
        = (q < end && (isDigit(*q) || isExponentLetter(*q))) || (q == p && q < end && *q == '+');
    if (general) {
        const Char *const begin = p;
        p = tokenEnd(begin, end);
        return tokenValue(begin, p);
    }
    p = q;
    const double value = double(digits) / divisors[fractionDigits];
    return negative ? -value : value;
}

// The numbers of one command, in an array that starts with room for 56 and
// doubles when full.
class NumberList
{
public:
    // The largest number group of any command (the arc's seven).
    static constexpr int LargestGroup = 7;

    NumberList()
        : m_values(56)
    {
    }

    void clear() { m_count = 0; }
    int count() const { return m_count; }

    void append(double value)
    {
        if (m_count + LargestGroup >= int(m_values.size()))
            m_values.resize(m_values.size() * 2);
        m_values[std::size_t(m_count++)] = value;
    }

    // The numbers, followed by zeros for an incomplete last group.
    const double *padded()
    {
        std::fill_n(m_values.begin() + m_count, LargestGroup, 0.0);
        return m_values.data();
    }

private:
    std::vector<double> m_values;
    int m_count = 0;
};

inline const Char *skipToNumberOrCommand(const Char *p, const Char *end)
{
    while (p < end && !(charClass(*p) & NumberOrCommand))
        ++p;
    return p;
}

// Reads the numbers that follow a command letter; p is just after the letter
// and ends on the next letter or at the end of the text. With arcFlags, an
// arc's flags may be written without a separator ("a5 5 0 010 10"): where a
// flag stands, a "0" or "1" followed by more of a number is the flag alone.
void collectNumbers(const Char *&p, const Char *end, NumberList &numbers, bool arcFlags)
{
    if (p == end)
        return;
    for (;;) {
        if (isLetter(*p))
            return;
        p = skipToNumberOrCommand(p, end);
        const int place = numbers.count() % 7;
        if (arcFlags && (place == 3 || place == 4) && p + 1 < end && (*p == '0' || *p == '1')
            && (charClass(p[1]) & (Digit | Dot | Minus | Plus))) {
            numbers.append(*p == '1' ? 1.0 : 0.0);
            ++p;
        } else {
            numbers.append(readNumber(p, end));
        }
        if (p == end)
            return;
        p = skipToNumberOrCommand(p, end);
        if (p == end)
            return;
    }
}

inline double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// An arc flag: the number truncated toward zero, any non-zero result is 1.
inline bool arcFlag(double value)
{
    return std::fabs(value) >= 1.0;
}

} // namespace

void CSVGPathData::parseInto(const QChar *text, int length)
{
    clear();
    if (!text || length <= 0)
        return;

    const Char *p = reinterpret_cast<const Char *>(text);
    const Char *const end = p + length;
    NumberList numbers;
    double cx = 0.0, cy = 0.0; // current point
    double sx = 0.0, sy = 0.0; // subpath start

    for (;;) {
        while (p < end && !isLetter(*p))
            ++p;
        if (p == end)
            break;
        const Char command = *p++;
        const bool relative = command >= 'a';

        numbers.clear();
        const Char *const numbersStart = p;
        collectNumbers(p, end, numbers, false);
        // Flags written without a separator read as one number and leave
        // the groups short: read again with one character for each flag.
        if ((command == 'A' || command == 'a') && numbers.count() % 7 != 0
            && numbers.count() != 6) {
            p = numbersStart;
            numbers.clear();
            collectNumbers(p, end, numbers, true);
        }
        const int n = numbers.count();
        const double *const v = numbers.padded();

        // Offsets a relative point by the current point at the group's start.
        const auto px = [&](double value) { return finiteOrZero(relative ? value + cx : value); };
        const auto py = [&](double value) { return finiteOrZero(relative ? value + cy : value); };

        switch (command) {
        case 'M':
        case 'm': {
            if (!isEmpty())
                closePath();
            cx = sx = px(v[0]);
            cy = sy = py(v[1]);
            moveTo(cx, cy);
            for (int i = 2; i < n; i += 2) {
                const double x = px(v[i]), y = py(v[i + 1]);
                lineTo(cx = x, cy = y);
            }
            break;
        }
        case 'L':
        case 'l':
            for (int i = 0; i < n; i += 2) {
                const double x = px(v[i]), y = py(v[i + 1]);
                lineTo(cx = x, cy = y);
            }
            break;
        case 'H':
        case 'h':
            for (int i = 0; i < n; ++i)
                lineTo(cx = px(v[i]), cy);
            break;
        case 'V':
        case 'v':
            for (int i = 0; i < n; ++i)
                lineTo(cx, cy = py(v[i]));
            break;
        case 'C':
        case 'c':
            for (int i = 0; i < n; i += 6) {
                const double x = px(v[i + 4]), y = py(v[i + 5]);
                curveTo(px(v[i]), py(v[i + 1]), px(v[i + 2]), py(v[i + 3]), x, y);
                cx = x;
                cy = y;
            }
            break;
        case 'S':
        case 's':
            for (int i = 0; i < n; i += 4) {
                const double x = px(v[i + 2]), y = py(v[i + 3]);
                append(CSVGPathSeg::curvetoCubicSmooth(px(v[i]), py(v[i + 1]), x, y));
                cx = x;
                cy = y;
            }
            break;
        case 'Q':
        case 'q':
            for (int i = 0; i < n; i += 4) {
                const double x = px(v[i + 2]), y = py(v[i + 3]);
                append(CSVGPathSeg::curvetoQuadratic(px(v[i]), py(v[i + 1]), x, y));
                cx = x;
                cy = y;
            }
            break;
        case 'T':
        case 't':
            for (int i = 0; i < n; i += 2) {
                const double x = px(v[i]), y = py(v[i + 1]);
                append(CSVGPathSeg::curvetoQuadraticSmooth(cx = x, cy = y));
            }
            break;
        case 'A':
        case 'a':
            if (n == 6) {
                // Six numbers: the sweep flag is taken as left out.
                const double x = px(v[4]), y = py(v[5]);
                append(CSVGPathSeg::arc(v[0], v[1], v[2], arcFlag(v[3]), false, x, y));
                cx = x;
                cy = y;
                break;
            }
            for (int i = 0; i < n; i += 7) {
                const double x = px(v[i + 5]), y = py(v[i + 6]);
                append(CSVGPathSeg::arc(v[i], v[i + 1], v[i + 2], arcFlag(v[i + 3]),
                                        arcFlag(v[i + 4]), x, y));
                cx = x;
                cy = y;
            }
            break;
        case 'Z':
        case 'z':
            closePath();
            cx = sx;
            cy = sy;
            break;
        default:
            // Not a command: its numbers are dropped.
            break;
        }
    }
}
