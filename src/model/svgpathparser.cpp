// The forgiving path-data parser of CSVGPathData.
//
// It reads the UTF-16 text in place: numbers are converted straight from the
// characters, with the rules of CSVGConfig::parseLength for the characters a
// number token can hold (one leading "-", five fraction digits at most, an
// exponent after "e" or "E"), so loading large designs makes no temporary
// strings.

#include "model/svgpathdata.h"

#include <cmath>
#include <cstdint>
#include <limits>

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
    static constexpr double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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

// Accumulates the digits of a number in an integer, and in a double only
// once the integer would overflow; fraction digits then no longer count, so a
// long number near the top of the double range does not overflow.
class DigitAccumulator
{
public:
    void addInteger(Char digit)
    {
        const unsigned d = unsigned(digit - '0');
        if (!m_overflow) {
            if (m_integer <= (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
                m_integer = m_integer * 10 + d;
                return;
            }
            m_overflow = true;
            m_big = double(m_integer);
        }
        m_big = m_big * 10.0 + d;
    }

    // Returns false when the digit is too small to count.
    bool addFraction(Char digit)
    {
        if (m_overflow || m_integer > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
            return false;
        m_integer = m_integer * 10 + unsigned(digit - '0');
        return true;
    }

    double value() const { return m_overflow ? m_big : double(m_integer); }

private:
    std::uint64_t m_integer = 0;
    double m_big = 0.0;
    bool m_overflow = false;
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

inline const Char *skipToNumberOrCommand(const Char *p, const Char *end)
{
    while (p < end && !(charClass(*p) & NumberOrCommand))
        ++p;
    return p;
}

// Reads the numbers that follow a command letter; p is just after the letter
// and ends on the next letter or at the end of the text.
void collectNumbers(const Char *&p, const Char *end, std::vector<double> &numbers)
{
    if (p == end)
        return;
    for (;;) {
        if (isLetter(*p))
            return;
        p = skipToNumberOrCommand(p, end);
        const Char *const token = p;
        p = tokenEnd(p, end);
        numbers.push_back(tokenValue(token, p));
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

// The largest number group of any command (the arc's seven).
constexpr int LargestGroup = 7;

} // namespace

void CSVGPathData::parsePathData(const QChar *text, int length)
{
    clear();
    if (!text || length <= 0)
        return;

    const Char *p = reinterpret_cast<const Char *>(text);
    const Char *const end = p + length;
    std::vector<double> numbers;
    numbers.reserve(56);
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
        collectNumbers(p, end, numbers);
        const int n = int(numbers.size());
        // Missing numbers of an incomplete last group read as 0.
        numbers.resize(std::size_t(n + LargestGroup), 0.0);
        const double *const v = numbers.data();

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
                append<CSVGPathSegCurvetoCubicSmooth>(px(v[i]), py(v[i + 1]), x, y);
                cx = x;
                cy = y;
            }
            break;
        case 'Q':
        case 'q':
            for (int i = 0; i < n; i += 4) {
                const double x = px(v[i + 2]), y = py(v[i + 3]);
                append<CSVGPathSegCurvetoQuadratic>(px(v[i]), py(v[i + 1]), x, y);
                cx = x;
                cy = y;
            }
            break;
        case 'T':
        case 't':
            for (int i = 0; i < n; i += 2) {
                const double x = px(v[i]), y = py(v[i + 1]);
                append<CSVGPathSegCurvetoQuadraticSmooth>(cx = x, cy = y);
            }
            break;
        case 'A':
        case 'a':
            if (n == 6) {
                // Six numbers: the sweep flag is taken as left out.
                const double x = px(v[4]), y = py(v[5]);
                append<CSVGPathSegArc>(v[0], v[1], v[2], arcFlag(v[3]), false, x, y);
                cx = x;
                cy = y;
                break;
            }
            for (int i = 0; i < n; i += 7) {
                const double x = px(v[i + 5]), y = py(v[i + 6]);
                append<CSVGPathSegArc>(v[i], v[i + 1], v[i + 2], arcFlag(v[i + 3]),
                                       arcFlag(v[i + 4]), x, y);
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
