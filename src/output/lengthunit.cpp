#include "output/lengthunit.h"

// GCC 12 reports false "maybe uninitialized" warnings inside <regex> at -O1
// with the sanitizers; they are in the library's own code. Clang has no such
// warning and stops at a pragma that names one it does not know.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <regex>
#include <stdexcept>

namespace {

struct UnitTables
{
    std::vector<std::string> names;
    std::map<std::string, double> factors;
    std::regex pattern;
    locale_t cLocale;

    UnitTables()
        : names { "in",   "pt",  "px",   "mm", "cm", "m",   "km",  "Q",   "pc",   "yd",   "ft",
                  "",     "%",   "em",   "ex", "ch", "rem", "vw",  "vh",  "vmin", "vmax", "deg",
                  "grad", "rad", "turn", "s",  "ms", "Hz",  "kHz", "dpi", "dpcm", "dppx" }
        , factors { { "in", 96.0 },
                    { "pt", 1.3333333333333333 },
                    { "px", 1.0 },
                    { "mm", 3.779527559055118 },
                    { "cm", 37.79527559055118 },
                    { "m", 3779.527559055118 },
                    { "km", 3779527.559055118 },
                    { "Q", 0.94488188976378 },
                    { "pc", 16.0 },
                    { "yd", 3456.0 },
                    { "ft", 1152.0 },
                    { "", 1.0 } }
        , cLocale(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
    {
        std::string alternatives;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                alternatives += '|';
            alternatives += names[i];
        }
        pattern = std::regex("^\\s*([-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?)\\s*(" + alternatives
                                 + ")\\s*$",
                             std::regex::ECMAScript);
    }

    ~UnitTables() { freelocale(cLocale); }

    UnitTables(const UnitTables &) = delete;
    UnitTables &operator=(const UnitTables &) = delete;

    // The standard text-to-double conversion, pinned to the C locale: the
    // application object switches the process locale to the user's, whose
    // decimal point may be a comma.
    double toDouble(const std::string &number) const
    {
        const int savedErrno = errno;
        errno = 0;
        char *end = nullptr;
        const double value = strtod_l(number.c_str(), &end, cLocale);
        const bool outOfRange = errno == ERANGE;
        errno = savedErrno;
        if (end == number.c_str())
            throw std::invalid_argument("parseLengthWithUnit");
        if (outOfRange)
            throw std::out_of_range("parseLengthWithUnit");
        return value;
    }
};

const UnitTables &tables()
{
    static const UnitTables t;
    return t;
}

// Built during start-up so that later users on other threads only read them.
const bool tablesBuiltAtStart = (tables(), true);

} // namespace

double parseLengthWithUnit(const std::string &text, const std::string &targetUnit)
{
    const UnitTables &t = tables();
    std::string unit = "px";
    double value = 0.0;
    std::smatch match;
    if (std::regex_match(text, match, t.pattern)) {
        unit = match[3].str();
        value = t.toDouble(match[1].str());
    }
    const auto from = t.factors.find(unit);
    const auto to = t.factors.find(targetUnit);
    if (from == t.factors.end() || to == t.factors.end())
        return 0.0;
    return value * from->second / to->second;
}

namespace LengthUnits {

const std::vector<std::string> &names()
{
    return tables().names;
}

const std::map<std::string, double> &factors()
{
    return tables().factors;
}

} // namespace LengthUnits
