/*
 * Turns a comma-separated option string into a SimOptions, starting from its defaults and stopping
 * at the first item it cannot accept. Items with an equals sign are values and the others are
 * flags, while `pattern=` swallows the rest of the string as commands split at semicolons. Circuit
 * and pattern commands are parsed here just to check them, and their text is what gets stored.
 * Failures leave a reason in `why`, and the caller gets no partly filled options.
 */
#include "simOptions.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "circuitUnderTest.h"
#include "patternSource.h"

namespace vantor_sim::detail {
namespace {

// Text made up of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "12x" is refused, as is "3.5" for an integer.
    // std::from_chars also takes no leading blanks or plus sign, and no minus sign for an unsigned
    // type such as the seed.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseRealIn(std::string_view text, double low, double high) {
    const std::optional<double> value = parseNumber<double>(text);
    // The finite test is needed because std::from_chars accepts "nan", which would slip past both
    // range comparisons.
    if (!value || !std::isfinite(*value) || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

// Stores `parsed` into `field` when it holds a value; otherwise explains what was wanted.
template <class Value>
bool store(Value& field, const std::optional<Value>& parsed, const char* wanted, std::string& why) {
    // On failure the field keeps its earlier value.
    if (!parsed) {
        why = wanted;
        return false;
    }
    field = *parsed;
    return true;
}

std::optional<int> parseCountIn(std::string_view text, int low, int high) {
    const std::optional<int> count = parseNumber<int>(text);
    if (!count || *count < low || *count > high) {
        return std::nullopt;
    }
    return count;
}

// Repeating an option overwrites the earlier value, except `dut`, which adds another circuit each
// time.
bool applyValue(SimOptions& options, std::string_view name, std::string_view value, std::string& why) {
    if (name == "fw") {
        return store(options.firmware, parseFirmwareVersion(value), "fw wants a version such as 1.00", why);
    }
    if (name == "loader-after") {
        return store(options.loaderAfter, parseCountIn(value, 0, 1000),
                     "loader-after wants a count from 0 to 1000", why);
    }
    if (name == "replug-after") {
        return store(options.replugAfterS, parseReplugDelay(value),
                     "replug-after wants seconds from 0 to 3600", why);
    }
    if (name == "speed") {
        return store(options.speed, parseRealIn(value, 1e-3, 1e6),
                     "speed wants a factor from 0.001 to 1000000", why);
    }
    if (name == "seed") {
        return store(options.seed, parseNumber<std::uint64_t>(value), "seed wants a whole number", why);
    }
    if (name == "noise") {
        return store(options.noiseRms, parseRealIn(value, 0.0, 1.0), "noise wants volts rms from 0 to 1",
                     why);
    }
    if (name == "dut") {
        if (!parseCircuitCommand(value, why)) {
            return false;
        }
        options.circuits.emplace_back(value);
        return true;
    }
    why = "unknown option '" + std::string(name) + "'";
    return false;
}

bool applyFlag(SimOptions& options, std::string_view flag, std::string& why) {
    if (flag == "absent") {
        options.absent = true;
    } else if (flag == "asleep") {
        options.asleep = true;
    } else if (flag == "unpaced") {
        options.unpaced = true;
    } else {
        why = "unknown option '" + std::string(flag) + "'";
        return false;
    }
    return true;
}

bool applyItem(SimOptions& options, std::string_view item, std::string& why) {
    // Splits at the first equals sign, so a value may contain more of them. A flag given a value,
    // such as "absent=1", goes to applyValue and is refused as unknown; so is "speed" without one,
    // by applyFlag.
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        return applyFlag(options, item, why);
    }
    return applyValue(options, trimmed(item.substr(0, equals)), trimmed(item.substr(equals + 1)), why);
}

}  // namespace

std::optional<double> parseReplugDelay(std::string_view text) {
    return parseRealIn(text, 0.0, 3600.0);
}

std::optional<double> parseFirmwareVersion(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    const auto allDigits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // One or two digits, then optionally a dot with one to three more: "1.00" and "12" pass, while
    // "1.", ".5", "100.0" and "1.2.3" do not. This also shuts out signs and exponents that
    // parseNumber would accept.
    const bool wellFormed = !whole.empty() && whole.size() <= 2 && allDigits(whole) &&
                            (dot == std::string_view::npos || (!fraction.empty() && fraction.size() <= 3)) &&
                            allDigits(fraction);
    if (!wellFormed) {
        return std::nullopt;
    }
    const std::optional<double> version = parseNumber<double>(text);
    // "0.00" has the right shape but is refused here.
    if (!version || *version <= 0.0) {
        return std::nullopt;
    }
    return version;
}

bool applyPatterns(SimOptions& options, std::string_view text, std::string& why) {
    for (std::string_view rest = text;;) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view command = trimmed(rest.substr(0, semicolon));
        // Empty pieces are skipped, so doubled or trailing semicolons do no harm. As the split
        // comes first, a UART text given this way cannot contain a semicolon.
        if (!command.empty()) {
            if (!parsePattern(command, why)) {
                return false;
            }
            options.patterns.emplace_back(command);
        }
        if (semicolon == std::string_view::npos) {
            return true;
        }
        rest = rest.substr(semicolon + 1);
    }
}

std::optional<SimOptions> parseSimOptions(std::string_view text, std::string& why) {
    SimOptions options;
    for (std::string_view rest = text;;) {
        const std::string_view head = trimmed(rest);
        // Checked before looking for a comma, since pattern text may contain commas; `pattern=`
        // must therefore come last. In "speed=2, pattern=1 uart 9600 a,b" the first pass takes
        // speed=2 and the second hands "1 uart 9600 a,b" over whole.
        if (head.substr(0, 8) == "pattern=") {
            if (!applyPatterns(options, head.substr(8), why)) {
                return std::nullopt;
            }
            return options;
        }
        const std::size_t comma = rest.find(',');
        const std::string_view item = trimmed(rest.substr(0, comma));
        // Empty items are skipped, so an empty string yields the defaults and a trailing comma is
        // accepted.
        if (!item.empty() && !applyItem(options, item, why)) {
            return std::nullopt;
        }
        if (comma == std::string_view::npos) {
            return options;
        }
        rest = rest.substr(comma + 1);
    }
}

}  // namespace vantor_sim::detail
