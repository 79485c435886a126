/*
 * Computes new traces from evenly spaced samples: slope, running area, two first-order filters, a
 * centred mean and mean removal. Each function returns a vector as long as its input and keeps no
 * state between calls, so both filters start afresh from the first sample given. They share one
 * weight, which makes their outputs sum to the input, up to rounding.
 */
#include "traceOperators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

/// The low-pass's weight of a new sample.
double LowPassWeight(double intervalS, double cornerHz) {
    // With both arguments positive the weight stays between 0 and 1, so the recursions that use it
    // cannot overshoot or diverge.
    const double rc = 1.0 / (2.0 * kPi * cornerHz);
    return intervalS / (rc + intervalS);
}

}  // namespace

std::vector<double> Derivative(const std::vector<double>& samples, double intervalS) {
    const std::size_t n = samples.size();
    // A lone sample has no neighbour to give a slope, so it stays NaN.
    std::vector<double> slope(n, kNoNumber);
    if (n < 2)
        return slope;
    // The ends have one neighbour and use a one-sided difference: 0, 1, 4 at interval 1 gives 1,
    // 2, 3.
    slope[0] = (samples[1] - samples[0]) / intervalS;
    for (std::size_t i = 1; i + 1 < n; ++i)
        slope[i] = (samples[i + 1] - samples[i - 1]) / (2.0 * intervalS);
    slope[n - 1] = (samples[n - 1] - samples[n - 2]) / intervalS;
    return slope;
}

std::vector<double> Integral(const std::vector<double>& samples, double intervalS) {
    std::vector<double> area(samples.size());
    double sum = 0.0;
    // Trapezoids; area[0] stays zero, and a NaN sample makes every later area NaN.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        sum += (samples[i - 1] + samples[i]) * 0.5 * intervalS;
        area[i] = sum;
    }
    return area;
}

std::vector<double> LowPass(const std::vector<double>& samples, double intervalS, double cornerHz) {
    std::vector<double> out(samples.size());
    if (samples.empty())
        return out;
    const double a = LowPassWeight(intervalS, cornerHz);
    // Starting at the first sample avoids a rise from zero.
    out[0] = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i)
        out[i] = out[i - 1] + a * (samples[i] - out[i - 1]);
    return out;
}

std::vector<double> HighPass(const std::vector<double>& samples, double intervalS, double cornerHz) {
    std::vector<double> out(samples.size());
    if (samples.empty())
        return out;
    const double b = 1.0 - LowPassWeight(intervalS, cornerHz);
    out[0] = 0.0;
    // Equals samples[i] minus LowPass's output at i.
    for (std::size_t i = 1; i < samples.size(); ++i)
        out[i] = b * (out[i - 1] + samples[i] - samples[i - 1]);
    return out;
}

std::vector<double> MovingAverage(const std::vector<double>& samples, std::size_t length) {
    const std::size_t n = samples.size();
    std::vector<double> out(n);
    if (n == 0)
        return out;
    length = std::max<std::size_t>(length, 1);
    const std::size_t before = (length - 1) / 2;
    // An even length reaches one further ahead: 4 gives 1 before, 2 after.
    const std::size_t after = length - 1 - before;
    // A sum per window rather than a running one: a running sum loses the
    // digits of a mean near zero and carries a lone NaN to every later sample.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t first = i >= before ? i - before : 0;
        const std::size_t end = std::min(n, i + after + 1);
        const double sum = std::accumulate(samples.begin() + first, samples.begin() + end, 0.0);
        // Windows shrink at the ends, so divide by the samples actually summed.
        out[i] = sum / static_cast<double>(end - first);
    }
    return out;
}

std::vector<double> RemoveDc(const std::vector<double>& samples) {
    std::vector<double> out(samples);
    if (samples.empty())
        return out;
    // One NaN here turns the whole result NaN.
    const double mean =
        std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    for (double& v : out)
        v -= mean;
    return out;
}
