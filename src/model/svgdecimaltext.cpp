#include "model/svgdecimaltext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace SvgDecimalText {

namespace {

// Digits of an unsigned integer, most significant first.
int writeUnsigned(std::uint64_t value, char *buffer)
{
    char digits[20];
    int count = 0;
    if (value <= 0xFFFFFFFFu) {
        auto small = std::uint32_t(value);
        do {
            digits[count++] = char('0' + small % 10);
            small /= 10;
        } while (small != 0);
    } else {
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    for (int i = 0; i < count; ++i)
        buffer[i] = digits[count - 1 - i];
    return count;
}

} // namespace

int writeFixed2(double value, char *buffer)
{
    if (!std::isfinite(value))
        value = 0.0;

    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biasedExponent = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);

    // |value| = mantissa * 2^-shift exactly.
    std::uint64_t mantissa;
    int shift;
    if (biasedExponent == 0) {
        mantissa = fraction; // zero or subnormal
        shift = 1074;
    } else {
        mantissa = fraction | (std::uint64_t(1) << 52);
        shift = 1075 - biasedExponent;
    }

    // From 2^53 on the exact integer rounding below would overflow; such
    // values are rare, and the standard converter is exact for them.
    if (shift < 0) {
        const auto result
            = std::to_chars(buffer, buffer + Fixed2Capacity, value, std::chars_format::fixed, 2);
        return int(result.ptr - buffer);
    }

    std::uint64_t whole = 0;
    std::uint64_t cents = 0;
    if (shift == 0) {
        whole = mantissa;
    } else if (shift < 61) {
        // Round mantissa * 100 / 2^shift to the nearest integer, ties to even.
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
    // else: below 2^-8, far under half a cent: rounds to zero.

    int length = 0;
    if (negative)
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
