/*
 * Splits a unit suffix such as KHZ into a multiplier and a base unit, ignoring case; the result is
 * written only when the suffix is understood.
 */
#include "scpiUnits.h"

#include <set>
#include <utility>

#include "scpiMnemonic.h"

namespace {

bool IsKnownUnit(const std::string& name) {
    static const std::set<std::string> kUnits = {"V", "HZ", "S", "A", "W", "OHM", "PCT", "DB", "DBV", "DBM"};
    return kUnits.count(name) > 0;
}

}  // namespace

bool ParseScpiUnit(const std::string& suffix, ScpiUnit* unit) {
    const std::string upper = ScpiUpper(suffix);
    // A whole unit first, so "A" is amperes and not a prefix alone.
    if (IsKnownUnit(upper)) {
        *unit = {1, upper};
        return true;
    }
    // Elsewhere a lone M means milli, as in MV or MS; with hertz and ohms it means mega, so MOHM
    // is 1e6 OHM.
    if (upper == "MHZ" || upper == "MOHM") {
        *unit = {1e6, upper.substr(1)};
        return true;
    }
    // Two-letter prefixes before one-letter ones: "MAV" is megavolts.
    static const std::pair<const char*, double> kPrefixes[] = {
        {"EX", 1e18}, {"PE", 1e15}, {"MA", 1e6}, {"T", 1e12},  {"G", 1e9},   {"K", 1e3},
        {"M", 1e-3},  {"U", 1e-6},  {"N", 1e-9}, {"P", 1e-12}, {"F", 1e-15}, {"A", 1e-18},
    };
    for (const auto& [prefix, multiplier] : kPrefixes) {
        std::string text = prefix;
        // A unit must remain after the prefix: MA leaves nothing after the prefix MA, so the
        // search goes on to M and gives 1e-3 A.
        if (upper.size() > text.size() && upper.compare(0, text.size(), text) == 0 &&
            IsKnownUnit(upper.substr(text.size()))) {
            *unit = {multiplier, upper.substr(text.size())};
            return true;
        }
    }
    return false;
}
