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

namespace {

// value as "%.2f" reads: sign, whole part and cents, rounded ties to even. False
// from 2^53 on, where the exact integer rounding would overflow.
bool roundToCents(double value, bool &negative, std::uint64_t &whole, std::uint64_t &cents)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    negative = (bits >> 63) != 0;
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
    if (shift < 0)
        return false;

    whole = 0;
    cents = 0;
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
    return true;
}

} // namespace

int writeFixed2(double value, char *buffer)
{
    if (!std::isfinite(value))
        value = 0.0;

    bool negative = false;
    std::uint64_t whole = 0;
    std::uint64_t cents = 0;
    // Such values are rare, and the standard converter is exact for them.
    if (!roundToCents(value, negative, whole, cents)) {
        const auto result
            = std::to_chars(buffer, buffer + Fixed2Capacity, value, std::chars_format::fixed, 2);
        return int(result.ptr - buffer);
    }

    int length = 0;
    if (negative)
        buffer[length++] = '-';
    length += writeUnsigned(whole, buffer + length);
    buffer[length++] = '.';
    buffer[length++] = char('0' + cents / 10);
    buffer[length++] = char('0' + cents % 10);
    return length;
}

bool readFixed2(double value, double &read)
{
    if (!std::isfinite(value)) {
        read = 0.0;
        return true;
    }
    bool negative = false;
    std::uint64_t whole = 0;
    std::uint64_t cents = 0;
    constexpr std::uint64_t PlainWholeLimit = 1000000000000; // 12 digits
    if (!roundToCents(value, negative, whole, cents) || whole >= PlainWholeLimit)
        return false;
    // As the parser converts "123.45": all digits in one integer, then / 100.
    const double magnitude = double(whole * 100 + cents) / 1e2;
    read = negative ? -magnitude : magnitude;
    return true;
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
