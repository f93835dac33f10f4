#pragma once

#include <cmath>
#include <limits>

// Truncation toward zero into an int, clamped to the int range (NaN gives 0),
// so that huge or invalid numbers never reach an undefined conversion.
inline int truncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
