// Pattern generators an input can be wired to in place of its loopback output: a UART line,
// an I2C bus (SCL and SDA) or an SPI bus (clock, MOSI, chip select), 0 V / 3.3 V, repeating
// from virtual time 0 so that a sweep of any length sees whole frames.
#ifndef VANTOR_SIM_PATTERN_SOURCE_H
#define VANTOR_SIM_PATTERN_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor_sim::detail {

/// One line's levels over one period, as the times (from the period's start) where each
/// level begins; the first begins at 0.
class PatternLine {
public:
    PatternLine(std::vector<double> starts, std::vector<bool> levels, double period);

    double period() const { return period_; }
    bool levelAt(double t) const;
    /// out[i] = volts at t0 + (first + i) * dt.
    void render(double t0, double dt, std::uint64_t first, int count, double* out) const;

private:
    std::vector<double> starts_;
    std::vector<bool> levels_;
    double period_;
};

/// What a `pattern` command asks: each listed input (0-based) gets its line, or nothing
/// (back to its output) for `off`.
struct PatternWiring {
    std::vector<std::pair<int, std::optional<PatternLine>>> inputs;
};

/// Parses the words after `pattern`: `<input> off`, `<input> uart <baud> [<framing>]
/// [idle=<bits>] <text>`, `<scl> i2c <sda> <100k|400k> <write|read> <address> <bytes...>`,
/// `<clock> spi <mosi> [cs=<input>] [mode=<0-3>] <rate> <bytes...>`. The UART text is the rest
/// of `text` as written. On error returns nothing and says why.
std::optional<PatternWiring> parsePattern(std::string_view text, std::string& why);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_PATTERN_SOURCE_H
