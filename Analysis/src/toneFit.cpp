#include "toneFit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRefiningSteps = 20;
/// Frequency steps settle to this fraction of a bin.
constexpr double kSettledBins = 1e-9;

/// Time in samples from the middle of the sweep, where the frequency's
/// column is least correlated with the others.
double TimeOf(std::size_t i, std::size_t n) {
    return static_cast<double>(i) - (static_cast<double>(n) - 1) / 2;
}

/// Columns cos(h ω t), sin(h ω t) for h = 1 … `harmonics`, then DC.
Eigen::MatrixXd Basis(std::size_t n, double omega, std::size_t harmonics) {
    Eigen::MatrixXd a(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(2 * harmonics + 1));
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = static_cast<Eigen::Index>(i);
        const double t = TimeOf(i, n);
        for (std::size_t h = 1; h <= harmonics; ++h) {
            const double angle = static_cast<double>(h) * omega * t;
            a(row, static_cast<Eigen::Index>(2 * h - 2)) = std::cos(angle);
            a(row, static_cast<Eigen::Index>(2 * h - 1)) = std::sin(angle);
        }
        a(row, static_cast<Eigen::Index>(2 * harmonics)) = 1.0;
    }
    return a;
}

/// The angular frequency, in radians a sample, at which a sine fitted with
/// DC leaves the least: Gauss-Newton from `omega`, each step a linear fit
/// with the model's derivative by the frequency as a fourth column.
bool RefineFrequency(const Eigen::Map<const Eigen::VectorXd>& v, double& omega) {
    const std::size_t n = static_cast<std::size_t>(v.size());
    const double bin = 2 * kPi / static_cast<double>(n);
    Eigen::VectorXd start = Basis(n, omega, 1).householderQr().solve(v);
    double a = start(0);
    double b = start(1);
    for (int step = 0; step < kRefiningSteps; ++step) {
        Eigen::MatrixXd j(static_cast<Eigen::Index>(n), 4);
        j.leftCols(3) = Basis(n, omega, 1);
        for (std::size_t i = 0; i < n; ++i) {
            const auto row = static_cast<Eigen::Index>(i);
            const double t = TimeOf(i, n);
            j(row, 3) = t * (b * j(row, 0) - a * j(row, 1));
        }
        const Eigen::VectorXd x = j.colPivHouseholderQr().solve(v);
        // No step of more than half a bin: a start that far off is not
        // this tone's.
        const double change = std::clamp(x(3), -bin / 2, bin / 2);
        omega += change;
        a = x(0);
        b = x(1);
        if (!(omega > 0.0 && omega < kPi))
            return false;
        if (std::fabs(change) < kSettledBins * bin)
            return true;
    }
    return true;
}

}  // namespace

bool FitTone(const std::vector<double>& volts, double sampleHz, double startHz, std::size_t highestHarmonic,
             ToneFit& fit) {
    fit = ToneFit{};
    const std::size_t n = volts.size();
    if (n < 8 || !(sampleHz > 0) || !(startHz > 0) || startHz >= sampleHz / 2 || highestHarmonic < 1)
        return false;
    const Eigen::Map<const Eigen::VectorXd> v(volts.data(), static_cast<Eigen::Index>(n));
    double omega = 2 * kPi * startHz / sampleHz;
    if (!RefineFrequency(v, omega))
        return false;
    // A harmonic within a bin of the Nyquist frequency has all but no sine
    // to fit: its amplitude would be the noise's, magnified without bound.
    const double bin = 2 * kPi / static_cast<double>(n);
    std::size_t harmonics = 1;
    while (harmonics < highestHarmonic && static_cast<double>(harmonics + 1) * omega < kPi - bin)
        ++harmonics;
    if (n < 2 * harmonics + 2)
        return false;
    const Eigen::MatrixXd a = Basis(n, omega, harmonics);
    // Pivoting copes with a harmonic so near the Nyquist frequency that its
    // sine column all but vanishes.
    const Eigen::VectorXd x = a.colPivHouseholderQr().solve(v);
    const Eigen::VectorXd residual = v - a * x;
    fit.hz = omega * sampleHz / (2 * kPi);
    fit.dc = x(static_cast<Eigen::Index>(2 * harmonics));
    fit.harmonics.assign(harmonics + 1, 0.0);
    for (std::size_t h = 1; h <= harmonics; ++h) {
        const double c = x(static_cast<Eigen::Index>(2 * h - 2));
        const double s = x(static_cast<Eigen::Index>(2 * h - 1));
        fit.harmonics[h] = (c * c + s * s) / 2;
    }
    fit.residual.assign(residual.data(), residual.data() + n);
    fit.residualMeanSquare = residual.squaredNorm() / static_cast<double>(n);
    return true;
}
