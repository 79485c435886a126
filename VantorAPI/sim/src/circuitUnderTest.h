// Circuits under test: a linear circuit wired between an analog output and an input in place
// of the input's own loopback. The output it drives is its exact steady-state response to the
// stimulus; after the stimulus changes, the response to what came before dies away with the
// circuit's slowest time constant (a pure delay switches over after its delay), so a reading
// taken too soon sees the old and the new response mixed.
#ifndef VANTOR_SIM_CIRCUIT_UNDER_TEST_H
#define VANTOR_SIM_CIRCUIT_UNDER_TEST_H

#include <complex>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs.h"

namespace vantor_sim::detail {

class Circuit {
public:
    enum class Kind { Lowpass, Highpass, Lowpass2, Bandpass, Notch, Amp, Delay };

    /// `first` and `second` as the kind names them: fc; f0 and Q; gain and fp; seconds.
    Circuit(Kind kind, double first, double second = 0.0);

    Kind kind() const { return kind_; }
    const char* name() const;
    /// The parameters' names and values, in the order the command takes them.
    std::vector<std::pair<const char*, double>> parameters() const;

    /// H(j 2 pi hertz).
    std::complex<double> response(double hertz) const;
    /// How much of the response to a stimulus replaced `age` seconds ago is still there, 0 .. 1.
    double memory(double age) const;

    /// out[i] = the steady-state response to `stimulus` at t0 + (first + i) * dt.
    void render(const AnalogOutput& stimulus, double t0, double dt, std::uint64_t first, int count,
                double* out) const;

private:
    Kind kind_;
    double first_;
    double second_;
    double timeConstant_;  ///< of the slowest pole; the delay itself for a delay
};

/// A circuit wired from analog output `output` (0-based), with the stimuli it saw before the
/// present one, newest first, each with the time it was replaced.
class CircuitWiring {
public:
    CircuitWiring(Circuit circuit, int output) : circuit_(circuit), output_(output) {}

    const Circuit& circuit() const { return circuit_; }
    int output() const { return output_; }

    /// The stimulus changed at `at` from `before`; stimuli whose response has died away are forgotten.
    void stimulusChanged(const AnalogOutput& before, double at);
    /// out[i] = what the circuit drives at t0 + (first + i) * dt while `present` is its stimulus.
    void render(const AnalogOutput& present, double t0, double dt, std::uint64_t first, int count,
                double* out) const;

private:
    struct PastStimulus {
        AnalogOutput stimulus;
        double replacedAt;
    };
    Circuit circuit_;
    int output_;
    std::deque<PastStimulus> past_;
};

/// What a `dut` command asks: input `input` (0-based) gets the circuit, or nothing (back to its
/// own output) for `off`.
struct CircuitCommand {
    int input;
    std::optional<CircuitWiring> wiring;
};

/// Parses the words after `dut`: `<input> off` or `<input> <a1|a2> <kind> <parameters>` with
/// kinds lowpass <fc>, highpass <fc>, lowpass2 <f0> <Q>, bandpass <f0> <Q>, notch <f0> <Q>,
/// amp <gain> <fp>, delay <seconds>; frequencies may end in k or M. On error returns nothing and
/// says why.
std::optional<CircuitCommand> parseCircuitCommand(std::string_view text, std::string& why);

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_CIRCUIT_UNDER_TEST_H
