#pragma once

#include <map>
#include <string>
#include <vector>

// Converts a CSS length such as "2.500000mm" or " 1in " into another unit
// (96 pixels per inch). Text that is not a length, and units without a
// conversion factor ("em", "%", "deg", ...), give 0. Numbers are read with "."
// as decimal point whatever the process locale is.
//
// A number too large for a double throws std::out_of_range.
double parseLengthWithUnit(const std::string &text, const std::string &targetUnit);

namespace LengthUnits {

// The unit names the length pattern recognises, in pattern order; one of
// them is the empty name (a bare number).
const std::vector<std::string> &names();
// Pixels per unit for the units that can be converted.
const std::map<std::string, double> &factors();

} // namespace LengthUnits
