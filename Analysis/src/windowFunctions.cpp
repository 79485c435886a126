#include "windowFunctions.h"

#include <cmath>
#include <complex>

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Every window here is a sum of cosines, w[i] = Σ (−1)^m a[m] cos(2π m i / n):
/// its coefficients, its main lobe and its transform all follow from a[].
struct CosineSum {
    const char* name;
    std::vector<double> a;
};

const CosineSum& SumOf(WindowFunction window) {
    // Flat-top: the five-term window of D'Antona and Ferrero (MATLAB's
    // flattopwin), whose passband is flat to a few thousandths of a dB
    // across a bin.
    static const CosineSum sums[kWindowFunctions] = {
        {"Rectangular", {1.0}},
        {"Hann", {0.5, 0.5}},
        {"Hamming", {0.54, 0.46}},
        {"Blackman-Harris", {0.35875, 0.48829, 0.14128, 0.01168}},
        {"Flat-top", {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}},
    };
    return sums[static_cast<std::size_t>(window)];
}

/// Σ_{i<n} e^{−j2π x i / n}: the transform of n ones, x in bins.
std::complex<double> Dirichlet(double x, std::size_t n) {
    const double nd = static_cast<double>(n);
    const double r = std::remainder(x, nd);
    if (std::fabs(r) < 1e-12)
        return {nd, 0.0};
    const double magnitude = std::sin(kPi * x) / std::sin(kPi * x / nd);
    return std::polar(magnitude, -kPi * x * (nd - 1) / nd);
}

std::complex<double> Transform(const CosineSum& sum, std::size_t n, double x) {
    std::complex<double> total = sum.a[0] * Dirichlet(x, n);
    for (std::size_t m = 1; m < sum.a.size(); ++m) {
        const double weight = (m % 2 ? -0.5 : 0.5) * sum.a[m];
        const double md = static_cast<double>(m);
        total += weight * (Dirichlet(x - md, n) + Dirichlet(x + md, n));
    }
    return total;
}

}  // namespace

const char* WindowFunctionName(WindowFunction window) {
    return SumOf(window).name;
}

std::vector<double> WindowCoefficients(WindowFunction window, std::size_t n) {
    const CosineSum& sum = SumOf(window);
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        double value = sum.a[0];
        for (std::size_t m = 1; m < sum.a.size(); ++m)
            value += (m % 2 ? -1.0 : 1.0) * sum.a[m] *
                     std::cos(2 * kPi * static_cast<double>(m * i) / static_cast<double>(n));
        w[i] = value;
    }
    return w;
}

WindowFigures FiguresOf(WindowFunction window) {
    // Over whole periods the cosines are orthogonal: Σw = n a0 and
    // Σw² = n (a0² + Σ a[m]² / 2) for any n above twice the terms, which
    // every sweep is.
    const CosineSum& sum = SumOf(window);
    double squares = sum.a[0] * sum.a[0];
    for (std::size_t m = 1; m < sum.a.size(); ++m)
        squares += sum.a[m] * sum.a[m] / 2;
    WindowFigures figures;
    figures.coherentGain = sum.a[0];
    figures.enbwBins = squares / (sum.a[0] * sum.a[0]);
    figures.mainLobeBins = sum.a.size();
    return figures;
}

double WindowResponse(WindowFunction window, std::size_t n, double offsetBins) {
    const CosineSum& sum = SumOf(window);
    return std::abs(Transform(sum, n, offsetBins)) / (sum.a[0] * static_cast<double>(n));
}
