#pragma once

// Locale-free number text for path data.
//
// The text equals what printf("%.2f") gives in the C locale (exact decimal
// value of the double, ties to even), so files written on any system read the
// same everywhere. No heap allocation: callers supply a char buffer.
namespace SvgDecimalText {

// Room for the longest "%.2f" text of a finite double: 309 integer digits,
// sign, point and two decimals.
constexpr int Fixed2Capacity = 320;

// Writes value as "%.2f" into buffer (at least Fixed2Capacity chars, no
// terminating zero) and returns the number of chars written. A value that is
// not finite is written as "0.00", so the text always stays readable numbers.
int writeFixed2(double value, char *buffer);

// The value the path parser reads from writeFixed2's text of value: its
// digits over 100, with its sign (so "-0.00" reads as -0.0). False where the
// text has more integer digits than that plain reading takes (13 and more).
bool readFixed2(double value, double &read);

// Writes value as "%d" and returns the number of chars written (at most 11).
int writeInt(int value, char *buffer);

} // namespace SvgDecimalText
