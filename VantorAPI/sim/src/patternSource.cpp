/*
 * Turns a one-line text command into repeating logic levels for the instrument's inputs, and later
 * into volts. parsePattern splits the command into words and passes it to the uart, i2c or spi
 * builder, which checks the arguments and lays the signal out in Steps, a table of equal time
 * slots. Steps then condenses each line into a PatternLine, which holds only the level changes and
 * the period and is looked up by time. A refused command yields no wiring and leaves the reason in
 * `why`.
 */
#include "patternSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "instrumentLimits.h"

namespace vantor_sim::detail {
namespace {

/// Builds a line from steps of equal length, several lines in step with each other.
class Steps {
public:
    Steps(int lines, double step) : step_(step), levels_(lines) {}
    // Takes one level per line, in line order, and holds them for `count` steps. `levels` must
    // have at least as many entries as there are lines.
    void add(std::vector<bool> levels, int count = 1) {
        for (int n = 0; n < count; ++n) {
            for (std::size_t l = 0; l < levels_.size(); ++l) {
                levels_[l].push_back(levels[l]);
            }
        }
    }
    // Merges runs of equal levels: steps 1, 1, 0 of length 1 become starts 0 and 2 with levels 1
    // and 0. The period still counts all three steps, so lines from the same table repeat
    // together.
    PatternLine line(std::size_t l) const {
        std::vector<double> starts;
        std::vector<bool> levels;
        for (std::size_t i = 0; i < levels_[l].size(); ++i) {
            if (i == 0 || levels_[l][i] != levels_[l][i - 1]) {
                starts.push_back(static_cast<double>(i) * step_);
                levels.push_back(levels_[l][i]);
            }
        }
        return PatternLine(std::move(starts), std::move(levels),
                           static_cast<double>(levels_[l].size()) * step_);
    }

private:
    double step_;
    std::vector<std::vector<bool>> levels_;
};

// The words are views into `line`, not copies, so they live only as long as its text. uart also
// relies on this to find a word's position in the command.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = line.find_first_of(" \t", at);
        found.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        // After the last word this is npos, from which the next search finds nothing, ending the
        // loop.
        at = end;
    }
    return found;
}

// The whole text must be a number that fits a long, so "12x" is refused. A minus sign is accepted,
// which is why callers check the lower bound too.
std::optional<long> parseInteger(std::string_view text, int base = 10) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

/// "1" .. "4" to 0 .. 3.
std::optional<int> parseInput(std::string_view text) {
    const std::optional<long> n = parseInteger(text);
    if (!n || *n < 1 || *n > kInputCount) {
        return std::nullopt;
    }
    return static_cast<int>(*n - 1);
}

/// A byte or address in hex, with or without 0x.
std::optional<long> parseHex(std::string_view text) {
    // A bare "0x" keeps its prefix and is then refused, because parsing stops at the x.
    if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) {
        text.remove_prefix(2);
    }
    return parseInteger(text, 16);
}

/// A rate in hertz: a number, or with k or M.
std::optional<double> parseRate(std::string_view text) {
    double scale = 1.0;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'M')) {
        scale = text.back() == 'k' ? 1e3 : 1e6;
        text.remove_suffix(1);
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written as !(value > 0) so that NaN is refused along with zero and negatives. A lone "k"
    // fails too, having no number left.
    if (text.empty() || error != std::errc() || stop != text.data() + text.size() || !(value > 0)) {
        return std::nullopt;
    }
    return value * scale;
}

// Expects a baud rate, then optional framing, an optional idle time, and the message. `w` must
// hold views into `text`.
std::optional<PatternWiring> uart(int input, std::string_view text, const std::vector<std::string_view>& w,
                                  std::string& why) {
    const std::optional<long> baud = w.size() > 2 ? parseInteger(w[2]) : std::nullopt;
    if (!baud || *baud < 50 || *baud > 5'000'000) {
        why = "uart wants a baud rate from 50 to 5000000";
        return std::nullopt;
    }
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    long idle = 20;
    std::size_t next = 3;
    // Framing is recognised by shape alone, such as 7E1; any other word leaves 8N1 in force and is
    // tried as idle or message. A message that itself begins with such a word needs the framing
    // spelled out before it.
    if (w.size() > next && w[next].size() == 3 && w[next][0] >= '5' && w[next][0] <= '9' &&
        std::string_view("NEO").find(w[next][1]) != std::string_view::npos &&
        (w[next][2] == '1' || w[next][2] == '2')) {
        dataBits = w[next][0] - '0';
        parity = w[next][1];
        stopBits = w[next][2] - '0';
        ++next;
    }
    if (w.size() > next && w[next].substr(0, 5) == "idle=") {
        const std::optional<long> bits = parseInteger(w[next].substr(5));
        if (!bits || *bits < 1 || *bits > 100000) {
            why = "idle wants bit times from 1 to 100000";
            return std::nullopt;
        }
        idle = *bits;
        ++next;
    }
    if (w.size() <= next) {
        why = "uart wants a text to send";
        return std::nullopt;
    }
    // Taken from the original text instead of the split words, so spaces and tabs inside the
    // message are sent as typed.
    const std::string_view message = text.substr(static_cast<std::size_t>(w[next].data() - text.data()));
    Steps steps(1, 1.0 / static_cast<double>(*baud));
    for (unsigned char c : message) {
        // The start bit: the line rests high, so this low step marks where a character begins.
        steps.add({false});
        int ones = 0;
        // Least significant bit first: 'A' (0x41) goes out as 1 0 0 0 0 0 1 0. With fewer than
        // eight data bits the upper bits of the character are left out.
        for (int b = 0; b < dataBits; ++b) {
            const bool bit = (c >> b) & 1;
            ones += bit;
            steps.add({bit});
        }
        if (parity != 'N') {
            // Even parity adds a one when the count of ones is odd. For 'A', with two ones, E
            // sends 0 and O sends 1.
            steps.add({parity == 'E' ? (ones % 2 == 1) : (ones % 2 == 0)});
        }
        steps.add({true}, stopBits);
    }
    // The idle time is part of the period, so the message repeats after it. One character at 9600
    // baud with the defaults takes 10 + 20 bit times, or 3.125 ms.
    steps.add({true}, static_cast<int>(idle));
    return PatternWiring{{{input, steps.line(0)}}};
}

std::optional<PatternWiring> i2c(int scl, const std::vector<std::string_view>& w, std::string& why) {
    const std::optional<int> sda = w.size() > 2 ? parseInput(w[2]) : std::nullopt;
    const std::optional<double> rate = w.size() > 3 ? parseRate(w[3]) : std::nullopt;
    const bool read = w.size() > 4 && w[4] == "read";
    const std::optional<long> address = w.size() > 5 ? parseHex(w[5]) : std::nullopt;
    // Comparing the rate exactly works because 100k and 400k scale to whole numbers that a double
    // holds exactly; 100000 passes as well.
    if (!sda || *sda == scl || !rate || (*rate != 100e3 && *rate != 400e3) || w.size() < 7 ||
        (w[4] != "read" && w[4] != "write") || !address || *address < 0 || *address > 0x7F) {
        why = "i2c wants the SDA input, 100k or 400k, write or read, a 7-bit address and bytes";
        return std::nullopt;
    }
    std::vector<long> bytes;
    for (std::size_t i = 6; i < w.size(); ++i) {
        const std::optional<long> byte = parseHex(w[i]);
        if (!byte || *byte < 0 || *byte > 0xFF) {
            why = "i2c bytes are hex from 00 to FF";
            return std::nullopt;
        }
        bytes.push_back(*byte);
    }
    // Quarter-bit steps of (SCL, SDA).
    Steps steps(2, 0.25 / *rate);
    // One clock pulse with SDA held through all four quarters. SDA may change only between bits,
    // while SCL is low, since a change while it is high would read as a start or stop.
    auto bit = [&](bool b) {
        steps.add({false, b});
        steps.add({true, b}, 2);
        steps.add({false, b});
    };
    // Eight bits, most significant first, then a ninth clock for the acknowledgement, which is
    // signalled by a low SDA, hence !ack.
    auto byte = [&](long value, bool ack) {
        for (int b = 7; b >= 0; --b) {
            bit((value >> b) & 1);
        }
        bit(!ack);
    };
    steps.add({true, true}, 4);
    steps.add({true, false});  // start: SDA falls while SCL is high
    steps.add({false, false});
    // The address fills the upper seven bits and the direction the lowest: 0x48 goes out as 0x90
    // for a write and 0x91 for a read.
    byte((*address << 1) | (read ? 1 : 0), true);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The device acknowledges what is written; a read ends with the host's NACK.
        byte(bytes[i], !read || i + 1 < bytes.size());
    }
    // SDA may still be high from a NACK, so it is first brought low under a low SCL. Only then can
    // it rise while SCL is high, which makes the stop.
    steps.add({false, false});
    steps.add({true, false});
    steps.add({true, true}, 40);  // stop, then ten bit times idle
    return PatternWiring{{{scl, steps.line(0)}, {*sda, steps.line(1)}}};
}

std::optional<PatternWiring> spi(int clock, const std::vector<std::string_view>& w, std::string& why) {
    const std::optional<int> mosi = w.size() > 2 ? parseInput(w[2]) : std::nullopt;
    std::optional<int> cs;
    int mode = 0;
    std::size_t next = 3;
    // cs= and mode= may come in either order, and a repeated one replaces the earlier value. The
    // first other word ends the options and is taken as the clock rate.
    for (; next < w.size(); ++next) {
        if (w[next].substr(0, 3) == "cs=") {
            cs = parseInput(w[next].substr(3));
            if (!cs) {
                why = "cs wants an input from 1 to 4";
                return std::nullopt;
            }
        } else if (w[next].substr(0, 5) == "mode=") {
            const std::optional<long> m = parseInteger(w[next].substr(5));
            if (!m || *m < 0 || *m > 3) {
                why = "mode wants 0 to 3";
                return std::nullopt;
            }
            mode = static_cast<int>(*m);
        } else {
            break;
        }
    }
    const std::optional<double> rate = w.size() > next ? parseRate(w[next]) : std::nullopt;
    if (!mosi || *mosi == clock || (cs && (*cs == clock || *cs == *mosi)) || !rate || w.size() <= next + 1) {
        why = "spi wants the MOSI input, [cs=<input>] [mode=<0-3>], a clock rate and bytes";
        return std::nullopt;
    }
    std::vector<long> bytes;
    for (std::size_t i = next + 1; i < w.size(); ++i) {
        const std::optional<long> byte = parseHex(w[i]);
        if (!byte || *byte < 0 || *byte > 0xFF) {
            why = "spi bytes are hex from 00 to FF";
            return std::nullopt;
        }
        bytes.push_back(*byte);
    }
    const bool idle = mode >= 2;      // CPOL
    const bool late = mode % 2 == 1;  // CPHA: data changes on the leading edge
    // Half-bit steps of (clock, MOSI, CS).
    Steps steps(3, 0.5 / *rate);
    steps.add({idle, false, true}, 8);
    // CS falls half a bit before the first data bit, with the clock still at rest.
    steps.add({idle, false, false});
    for (long value : bytes) {
        for (int b = 7; b >= 0; --b) {
            const bool bit = (value >> b) & 1;
            // Data holds for both halves of a bit, and the clock edge in the middle is where it is
            // sampled. In mode 0 the clock goes low then high, in mode 1 high then low; modes 2
            // and 3 mirror these.
            steps.add({late ? !idle : idle, bit, false});
            steps.add({late ? idle : !idle, bit, false});
        }
    }
    // Returns the clock to rest before CS rises. In modes 0 and 2 this step also makes the last
    // bit's trailing edge.
    steps.add({idle, false, false});
    steps.add({idle, false, true}, 8);
    PatternWiring wiring{{{clock, steps.line(0)}, {*mosi, steps.line(1)}}};
    // The CS line is laid out in any case but wired only when an input was named for it.
    if (cs) {
        wiring.inputs.emplace_back(*cs, steps.line(2));
    }
    return wiring;
}

}  // namespace

// `starts` must ascend from 0 with one level for each, as levelAt searches it by bisection and
// reads the level at the same index.
PatternLine::PatternLine(std::vector<double> starts, std::vector<bool> levels, double period)
    : starts_(std::move(starts)), levels_(std::move(levels)), period_(period) {}

// Wraps t into one period and takes the last start not after it. With starts 0 and 2, levels 1 and
// 0 and period 3, t = 7.5 wraps to 1.5 and reads level 1. Periods count from time zero, not from
// when the pattern was wired, so lines with equal periods stay aligned.
bool PatternLine::levelAt(double t) const {
    const double within = t - std::floor(t / period_) * period_;
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), within);
    // Rounding leaves a time a hair before a period's start just short of
    // it: that is still the period before, in its last step.
    if (after == starts_.begin())
        return levels_.back();
    return levels_[static_cast<std::size_t>(after - starts_.begin()) - 1];
}

void PatternLine::render(double t0, double dt, std::uint64_t first, int count, double* out) const {
    for (int i = 0; i < count; ++i) {
        out[i] = levelAt(t0 + static_cast<double>(first + i) * dt) ? kPulseHighVolts : 0.0;
    }
}

std::optional<PatternWiring> parsePattern(std::string_view text, std::string& why) {
    const std::vector<std::string_view> w = words(text);
    const std::optional<int> input = w.empty() ? std::nullopt : parseInput(w[0]);
    if (!input || w.size() < 2) {
        why = "pattern wants an input from 1 to 4, then off, uart, i2c or spi";
        return std::nullopt;
    }
    if (w[1] == "off" && w.size() == 2) {
        // An input paired with no line means its pattern is switched off. Extra words after "off"
        // fall through to the error at the end.
        return PatternWiring{{{*input, std::nullopt}}};
    }
    if (w[1] == "uart") {
        return uart(*input, text, w, why);
    }
    if (w[1] == "i2c") {
        return i2c(*input, w, why);
    }
    if (w[1] == "spi") {
        return spi(*input, w, why);
    }
    why = "pattern wants an input from 1 to 4, then off, uart, i2c or spi";
    return std::nullopt;
}

}  // namespace vantor_sim::detail
