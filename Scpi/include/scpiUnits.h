// The unit after a number, "mV", "kHz", "MAHZ": a prefix and a unit, read
// in any case, so "M" is milli and "MA" mega, except in MHZ and MOHM, which
// are megahertz and megaohm as bench instruments take them.
#ifndef VANTOR_SCPI_UNITS_H
#define VANTOR_SCPI_UNITS_H

#include <string>

struct ScpiUnit {
    double multiplier = 1;  ///< the prefix's power of ten
    std::string name;       ///< upper case: "V", "HZ", "S", "A", "W", "OHM", "PCT", "DB", "DBV", "DBM"
};

/// Reads a suffix as received; false when it is no known unit, with or
/// without a prefix.
bool ParseScpiUnit(const std::string& suffix, ScpiUnit* unit);

#endif  // VANTOR_SCPI_UNITS_H
