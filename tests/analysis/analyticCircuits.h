// The closed-form transfer functions of the circuits the simulated instrument can put under
// test, written in normalised frequency as a textbook gives them: the oracle of the tests.
#ifndef VANTOR_TESTS_ANALYTIC_CIRCUITS_H
#define VANTOR_TESTS_ANALYTIC_CIRCUITS_H

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

namespace analytic {

using Response = std::function<std::complex<double>(double hertz)>;

struct NamedCircuit {
    std::string command;  ///< the words after `dut <input> <output>`
    Response h;
};

inline constexpr double kPi = 3.14159265358979323846;
inline const std::complex<double> kJ{0.0, 1.0};

inline Response Lowpass(double fc) {
    return [fc](double f) { return 1.0 / (1.0 + kJ * (f / fc)); };
}
inline Response Highpass(double fc) {
    return [fc](double f) { return kJ * (f / fc) / (1.0 + kJ * (f / fc)); };
}
inline std::complex<double> SecondOrderDenominator(double f, double f0, double q) {
    const double u = f / f0;
    return 1.0 - u * u + kJ * (u / q);
}
inline Response Lowpass2(double f0, double q) {
    return [=](double f) { return 1.0 / SecondOrderDenominator(f, f0, q); };
}
inline Response Bandpass(double f0, double q) {
    return [=](double f) { return kJ * (f / f0 / q) / SecondOrderDenominator(f, f0, q); };
}
inline Response Notch(double f0, double q) {
    return [=](double f) { return (1.0 - (f / f0) * (f / f0)) / SecondOrderDenominator(f, f0, q); };
}
inline Response Amp(double gain, double fp) {
    return [=](double f) { return gain / (1.0 + kJ * (f / fp)); };
}
inline Response Delay(double seconds) {
    return [seconds](double f) { return std::exp(-kJ * (2.0 * kPi * f * seconds)); };
}

/// One of each kind, as the `dut` command names it.
inline std::vector<NamedCircuit> EachKind() {
    return {
        {"lowpass 1k", Lowpass(1000.0)},
        {"highpass 1k", Highpass(1000.0)},
        {"lowpass2 2k 0.707", Lowpass2(2000.0, 0.707)},
        {"bandpass 1k 5", Bandpass(1000.0, 5.0)},
        {"notch 1k 2", Notch(1000.0, 2.0)},
        {"amp 2 5k", Amp(2.0, 5000.0)},
        {"delay 0.0001", Delay(1e-4)},
    };
}

inline double GainDb(std::complex<double> h) {
    return 20.0 * std::log10(std::abs(h));
}
/// a - b in degrees, brought within -180 .. 180.
inline double PhaseDifferenceDeg(double a, double b) {
    return std::remainder(a - b, 360.0);
}
inline double PhaseDeg(std::complex<double> h) {
    return std::arg(h) * 180.0 / kPi;
}

}  // namespace analytic

#endif  // VANTOR_TESTS_ANALYTIC_CIRCUITS_H
