/*
 * Turns the text of a circuit command into a CircuitWiring and computes the samples that circuit
 * drives. parseCircuitCommand() finds the kind in kKinds and parseCircuit() checks the numbers.
 * Circuit::render() then gives the settled response to one stimulus, and CircuitWiring::render()
 * blends those responses from the oldest stimulus to the present one, weighted by memory(). The
 * blend relies on stimulusChanged() being called at each change, in order of time.
 */
#include "circuitUnderTest.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "instrumentLimits.h"

namespace vantor_sim::detail {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = kTwoPi / 2.0;

// The triangle's odd harmonics up to 2 * this - 1. With the response at high frequency taken
// out (see render), what is left falls as 1/k^3 or faster, so the rest is well below a step of
// the converter.
constexpr int kTriangleHarmonics = 256;
// A past stimulus whose response has fallen below this share is gone for good.
constexpr double kForgottenShare = 1e-12;
// Bounds the work of CircuitWiring::render(), which renders each kept stimulus besides the present
// one.
constexpr std::size_t kMaxPastStimuli = 8;

// Seconds in which the slowest part of a second-order response falls to 1/e. At f0 = 1000, Q = 10
// gives 20 / 6283, about 3.2 ms. Q = 0.1 gives `half` = 5 and a root of about 4.899, hence about
// 1.6 ms. The two branches meet at Q = 0.5, where both give 1 / w0.
double slowestTimeConstant(double f0, double q) {
    const double w0 = kTwoPi * f0;
    if (q >= 0.5) {
        return 2.0 * q / w0;  // the envelope of the ringing
    }
    const double half = 1.0 / (2.0 * q);
    return 1.0 / (w0 * (half - std::sqrt(half * half - 1.0)));  // two real poles: the slower one
}

// The views point into the text behind `line`, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = line.find_first_of(" \t", at);
        found.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        // After the last word `end` is npos, and a search from there finds nothing, which ends the
        // loop.
        at = end;
    }
    return found;
}

// The whole text must be one finite number: "12x", "inf" and an empty text all give nothing.
// from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<double> parseReal(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Both bounds are included, so a caller that has to rule out zero tests for it separately.
std::optional<double> parseIn(std::string_view text, double low, double high) {
    const std::optional<double> value = parseReal(text);
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

/// Hertz above 0 up to 1 GHz, with k or M.
std::optional<double> parseHertz(std::string_view text) {
    // The suffix comes off before the number is read: "2.5k" gives 2500, while "2000M" comes to
    // 2e9 and is refused. A bare "k" leaves an empty text, which parseReal() turns down.
    double scale = 1.0;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'M')) {
        scale = text.back() == 'k' ? 1e3 : 1e6;
        text.remove_suffix(1);
    }
    const std::optional<double> value = parseReal(text);
    if (!value || !(*value > 0.0) || *value * scale > 1e9) {
        return std::nullopt;
    }
    return *value * scale;
}

// Ties a kind's command word to its enum value and to the message for parameters that do not
// parse. Circuit::name() reads the same table, so the word accepted and the word reported stay
// alike.
struct KindSyntax {
    std::string_view name;
    Circuit::Kind kind;
    const char* wants;
};

const KindSyntax kKinds[] = {
    {"lowpass", Circuit::Kind::Lowpass, "lowpass wants a corner frequency"},
    {"highpass", Circuit::Kind::Highpass, "highpass wants a corner frequency"},
    {"lowpass2", Circuit::Kind::Lowpass2, "lowpass2 wants f0 and Q (above 0, up to 1000)"},
    {"bandpass", Circuit::Kind::Bandpass, "bandpass wants f0 and Q (above 0, up to 1000)"},
    {"notch", Circuit::Kind::Notch, "notch wants f0 and Q (above 0, up to 1000)"},
    {"amp", Circuit::Kind::Amp, "amp wants a gain (-1000 to 1000, not 0) and a pole frequency"},
    {"delay", Circuit::Kind::Delay, "delay wants seconds from 0 to 10"},
};

// Too many parameters are refused just as too few are. The size is tested before `p` is indexed,
// which keeps p[0] and p[1] within the vector.
std::optional<Circuit> parseCircuit(const KindSyntax& syntax, const std::vector<std::string_view>& p) {
    using Kind = Circuit::Kind;
    switch (syntax.kind) {
        case Kind::Lowpass:
        case Kind::Highpass:
            if (const auto fc = p.size() == 1 ? parseHertz(p[0]) : std::nullopt) {
                return Circuit(syntax.kind, *fc);
            }
            return std::nullopt;
        case Kind::Lowpass2:
        case Kind::Bandpass:
        case Kind::Notch: {
            const auto f0 = p.size() == 2 ? parseHertz(p[0]) : std::nullopt;
            const auto q = p.size() == 2 ? parseIn(p[1], 0.0, 1000.0) : std::nullopt;
            // A Q of 0 gets through parseIn() but would be a divisor in response().
            if (f0 && q && *q > 0.0) {
                return Circuit(syntax.kind, *f0, *q);
            }
            return std::nullopt;
        }
        case Kind::Amp: {
            const auto gain = p.size() == 2 ? parseIn(p[0], -1000.0, 1000.0) : std::nullopt;
            const auto fp = p.size() == 2 ? parseHertz(p[1]) : std::nullopt;
            // A negative gain is accepted and inverts the signal.
            if (gain && fp && *gain != 0.0) {
                return Circuit(syntax.kind, *gain, *fp);
            }
            return std::nullopt;
        }
        case Kind::Delay:
            if (const auto seconds = p.size() == 1 ? parseIn(p[0], 0.0, 10.0) : std::nullopt) {
                return Circuit(syntax.kind, *seconds);
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Expects values that parseCircuit() has passed: a frequency or Q of zero would be a divisor here.
// A low-pass at 1000 Hz gets a time constant of about 159 microseconds.
Circuit::Circuit(Kind kind, double first, double second) : kind_(kind), first_(first), second_(second) {
    switch (kind) {
        case Kind::Lowpass:
        case Kind::Highpass:
            timeConstant_ = 1.0 / (kTwoPi * first);
            break;
        case Kind::Amp:
            // An amplifier keeps its gain in `first`, so its pole frequency is the second value.
            timeConstant_ = 1.0 / (kTwoPi * second);
            break;
        case Kind::Lowpass2:
        case Kind::Bandpass:
        case Kind::Notch:
            timeConstant_ = slowestTimeConstant(first, second);
            break;
        case Kind::Delay:
            timeConstant_ = first;
            break;
    }
}

const char* Circuit::name() const {
    for (const KindSyntax& syntax : kKinds) {
        if (syntax.kind == kind_) {
            // The views in kKinds are made from string literals, so data() is null-terminated.
            return syntax.name.data();
        }
    }
    return "";
}

std::vector<std::pair<const char*, double>> Circuit::parameters() const {
    switch (kind_) {
        case Kind::Lowpass:
        case Kind::Highpass:
            return {{"fc", first_}};
        case Kind::Lowpass2:
        case Kind::Bandpass:
        case Kind::Notch:
            return {{"f0", first_}, {"q", second_}};
        case Kind::Amp:
            return {{"gain", first_}, {"fp", second_}};
        case Kind::Delay:
            return {{"seconds", first_}};
    }
    return {};
}

// At the corner a first-order low-pass has magnitude 0.707. At f0 the terms s * s and w0 * w0
// cancel, which leaves lowpass2 with magnitude Q, bandpass with 1 and notch with 0.
std::complex<double> Circuit::response(double hertz) const {
    const std::complex<double> s(0.0, kTwoPi * hertz);
    const auto secondOrder = [&](std::complex<double> numerator) {
        const double w0 = kTwoPi * first_;
        return numerator / (s * s + (w0 / second_) * s + w0 * w0);
    };
    switch (kind_) {
        case Kind::Lowpass:
            return 1.0 / (1.0 + s / (kTwoPi * first_));
        case Kind::Highpass:
            return (s / (kTwoPi * first_)) / (1.0 + s / (kTwoPi * first_));
        case Kind::Lowpass2:
            return secondOrder(std::pow(kTwoPi * first_, 2));
        case Kind::Bandpass:
            return secondOrder((kTwoPi * first_ / second_) * s);
        case Kind::Notch:
            return secondOrder(s * s + std::pow(kTwoPi * first_, 2));
        case Kind::Amp:
            return first_ / (1.0 + s / (kTwoPi * second_));
        case Kind::Delay:
            return std::exp(-s * first_);
    }
    return 1.0;
}

double Circuit::memory(double age) const {
    if (kind_ == Kind::Delay) {
        return age < first_ ? 1.0 : 0.0;
    }
    // A negative age means the stimulus had not been replaced yet, and counts as full memory.
    // After five time constants about 0.7 % is left.
    return std::exp(-std::max(age, 0.0) / timeConstant_);
}

void Circuit::render(const AnalogOutput& stimulus, double t0, double dt, std::uint64_t first, int count,
                     double* out) const {
    if (kind_ == Kind::Delay) {
        // A delay only shifts time, so the stimulus itself is rendered `first_` seconds earlier,
        // with no need for harmonics.
        stimulus.render(t0 - first_, dt, first, count, out);
        return;
    }
    if (!stimulus.settings.on) {
        std::fill_n(out, count, 0.0);
        return;
    }
    const AnalogSettings& settings = stimulus.settings;
    // A unipolar amplitude of 5 V is a swing of 2.5 V about an offset of 2.5 V. The offset passes
    // with the circuit's gain at 0 Hz, so a high-pass or band-pass removes it and an amplifier
    // multiplies it.
    const double scale = settings.unipolar ? settings.amplitude / 2.0 : settings.amplitude;
    const double offset = (settings.unipolar ? settings.amplitude / 2.0 : 0.0) * response(0.0).real();
    const double hertz = stimulus.hertz();
    // Worked out from the index rather than by adding up `dt`, so that rounding errors do not pile
    // up.
    const auto timeAt = [&](int i) { return t0 + static_cast<double>(first + i) * dt; };
    if (settings.wave != TRIANGLE_WAVE) {
        // A sine stays a sine in a linear circuit: `h` carries its new size and phase, and the
        // imaginary part below picks out the sine.
        const std::complex<double> h = response(hertz) * scale;
        for (int i = 0; i < count; ++i) {
            out[i] = offset + std::imag(h * std::polar(1.0, kTwoPi * stimulus.fractionAt(timeAt(i))));
        }
        return;
    }
    // The triangle is (8/pi^2) sum over odd k of (-1)^((k-1)/2) sin(2 pi k x) / k^2. The part that
    // passes at high frequency (a high-pass's or notch's 1) is applied to the triangle itself,
    // leaving harmonics that die away fast.
    const bool passesHigh = kind_ == Kind::Highpass || kind_ == Kind::Notch;
    const double highGain = passesHigh ? 1.0 : 0.0;
    std::vector<std::complex<double>> harmonics;
    harmonics.reserve(kTriangleHarmonics);
    for (int n = 0; n < kTriangleHarmonics; ++n) {
        const int k = 2 * n + 1;
        const double sign = n % 2 == 0 ? 1.0 : -1.0;
        // Before the circuit's response, the factors for k = 1, 3 and 5 are about 0.811, -0.090
        // and 0.032 times `scale`.
        harmonics.push_back((response(hertz * k) - highGain) * (scale * 8.0 / (kPi * kPi) * sign / (k * k)));
    }
    // Only the tail may be cut: the sum below takes position n as harmonic 2n + 1, so a gap in the
    // middle would shift those after it.
    while (!harmonics.empty() && std::abs(harmonics.back()) < 1e-12) {
        harmonics.pop_back();
    }
    for (int i = 0; i < count; ++i) {
        const double x = stimulus.fractionAt(timeAt(i));
        const std::complex<double> z = std::polar(1.0, kTwoPi * x);
        // Multiplying by z squared steps from one odd harmonic to the next (z, z^3, z^5), so a
        // sample needs one call of polar() instead of one per harmonic.
        const std::complex<double> zz = z * z;
        std::complex<double> zk = z;
        double sum = 0.0;
        for (const std::complex<double>& coefficient : harmonics) {
            sum += std::imag(coefficient * zk);
            zk *= zz;
        }
        // The unit triangle in phase with the sine: 1 at x = 0.25, 0 at 0.5 and -1 at 0.75.
        const double triangle = x < 0.25 ? 4.0 * x : x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0;
        out[i] = offset + highGain * scale * triangle + sum;
    }
}

void CircuitWiring::stimulusChanged(const AnalogOutput& before, double at) {
    past_.push_front({before, at});
    // Ages grow towards the back, so once one entry is forgotten those behind it are too. With a
    // time constant of 159 microseconds that takes about 4.4 ms. The entry just added has age 0
    // and stays, except with a delay of 0 seconds, which forgets it at once.
    const auto gone = std::find_if(past_.begin(), past_.end(), [&](const PastStimulus& past) {
        return circuit_.memory(at - past.replacedAt) < kForgottenShare;
    });
    past_.erase(gone, past_.end());
    // Beyond the limit the oldest entries go, even if their response has not died away.
    if (past_.size() > kMaxPastStimuli) {
        past_.resize(kMaxPastStimuli);
    }
}

void CircuitWiring::render(const AnalogOutput& present, double t0, double dt, std::uint64_t first, int count,
                           double* out) const {
    if (past_.empty()) {
        circuit_.render(present, t0, dt, first, count, out);
        return;
    }
    // From the oldest stimulus on, each newer one takes over while what came before dies away.
    circuit_.render(past_.back().stimulus, t0, dt, first, count, out);
    std::vector<double> next(static_cast<std::size_t>(count));
    // The oldest entry is last, so the index counts down: entry 0 gives way to the present
    // stimulus, another entry p to entry p - 1.
    for (std::size_t p = past_.size(); p-- > 0;) {
        const AnalogOutput& successor = p == 0 ? present : past_[p - 1].stimulus;
        circuit_.render(successor, t0, dt, first, count, next.data());
        for (int i = 0; i < count; ++i) {
            const double age = t0 + static_cast<double>(first + i) * dt - past_[p].replacedAt;
            // Before the change `age` is negative and the old value stays whole, so a block may
            // span the change. One time constant after it, an old 2 V and a new 1 V give 1 + 0.368
            // * (2 - 1), about 1.37 V.
            out[i] = next[i] + circuit_.memory(age) * (out[i] - next[i]);
        }
    }
}

std::optional<CircuitCommand> parseCircuitCommand(std::string_view text, std::string& why) {
    const std::vector<std::string_view> w = words(text);
    const std::optional<double> input = w.empty() ? std::nullopt : parseIn(w[0], 1, kInputCount);
    // The input is read as a real and must be whole: "2" and "2.0" both name input 2, while "2.5"
    // is refused.
    if (!input || *input != std::floor(*input)) {
        why = "dut wants an input from 1 to 4";
        return std::nullopt;
    }
    const int index = static_cast<int>(*input) - 1;
    // Words after `off` are not ignored: "1 off x" fails this test and ends in the error about the
    // output.
    if (w.size() == 2 && w[1] == "off") {
        return CircuitCommand{index, std::nullopt};
    }
    if (w.size() < 3 || (w[1] != "a1" && w[1] != "a2")) {
        why = "dut wants an output, a1 or a2, then a kind, or off";
        return std::nullopt;
    }
    const int output = w[1] == "a1" ? 0 : 1;
    for (const KindSyntax& syntax : kKinds) {
        if (syntax.name == w[2]) {
            const std::vector<std::string_view> parameters(w.begin() + 3, w.end());
            if (const std::optional<Circuit> circuit = parseCircuit(syntax, parameters)) {
                // A new wiring has no past stimuli, so the circuit starts out settled on whatever
                // drives it.
                return CircuitCommand{index, CircuitWiring(*circuit, output)};
            }
            why = syntax.wants;
            return std::nullopt;
        }
    }
    why = "dut kinds are lowpass, highpass, lowpass2, bandpass, notch, amp and delay";
    return std::nullopt;
}

}  // namespace vantor_sim::detail
