#include "model/svgdecimaltext.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace SvgDecimalText {

namespace {

// Digits of an unsigned integer, most significant first.
int writeUnsigned(std::uint64_t value, char *buffer)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        buffer[i] = digits[count - 1 - i];
    return count;
}

} // namespace

int writeFixed2(double value, char *buffer)
{
    if (!std::isfinite(value))
        value = 0.0;

    const double magnitude = std::fabs(value);
    // 2^53: every double below it splits into a 53-bit integer mantissa and a
    // binary exponent that the exact integer rounding below can handle.
    if (magnitude >= 9007199254740992.0) {
        const auto result = std::to_chars(buffer, buffer + Fixed2Capacity, value,
                                          std::chars_format::fixed, 2);
        return int(result.ptr - buffer);
    }

    // magnitude = mantissa * 2^-shift exactly, mantissa < 2^53.
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    std::uint64_t mantissa = std::uint64_t(std::ldexp(fraction, 53));
    int shift = 53 - exponent;
    std::uint64_t whole = 0;
    std::uint64_t cents = 0;
    if (mantissa == 0) {
        // zero (of either sign)
    } else if (shift <= 0) {
        whole = mantissa << -shift;
    } else if (shift >= 61) {
        // Below 2^-8: far under half a cent, rounds to zero.
    } else {
        const std::uint64_t mask = (std::uint64_t(1) << shift) - 1;
        whole = mantissa >> shift;
        const std::uint64_t scaled = (mantissa & mask) * 100; // < 2^60
        cents = scaled >> shift;
        const std::uint64_t rest = scaled & mask;
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (cents & 1) != 0))
            ++cents;
        if (cents == 100) {
            cents = 0;
            ++whole;
        }
    }

    int length = 0;
    if (std::signbit(value))
        buffer[length++] = '-';
    length += writeUnsigned(whole, buffer + length);
    buffer[length++] = '.';
    buffer[length++] = char('0' + cents / 10);
    buffer[length++] = char('0' + cents % 10);
    return length;
}

int writeInt(int value, char *buffer)
{
    int length = 0;
    std::uint64_t magnitude = std::uint64_t(value);
    if (value < 0) {
        buffer[length++] = '-';
        magnitude = std::uint64_t(-std::int64_t(value));
    }
    return length + writeUnsigned(magnitude, buffer + length);
}

} // namespace SvgDecimalText
