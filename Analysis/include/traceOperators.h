// The operators of a math trace that need a whole sweep rather than one
// sample: each takes the sweep's samples, spaced `intervalS` apart, and gives
// as many back. A sample that is no number spreads as the arithmetic spreads
// it (through the rest of an integral or a filter, over a whole mean).
#ifndef VANTOR_TRACE_OPERATORS_H
#define VANTOR_TRACE_OPERATORS_H

#include <cstddef>
#include <vector>

/// The slope at each sample, as numpy's `gradient` takes it: central
/// differences inside, one-sided ones at both ends. No number (NaN) at every
/// sample of a sweep of one sample.
std::vector<double> Derivative(const std::vector<double>& samples, double intervalS);

/// The area from the sweep's first sample up to each, by the trapezoid rule:
/// 0 at the first sample.
std::vector<double> Integral(const std::vector<double>& samples, double intervalS);

/// A first-order RC low-pass with its corner at `cornerHz`:
///     y[0] = x[0],  y[i] = y[i-1] + a (x[i] - y[i-1]),  a = dt / (RC + dt),  RC = 1 / (2 pi fc),
/// so that the sweep starts as if its first sample had stood forever.
std::vector<double> LowPass(const std::vector<double>& samples, double intervalS, double cornerHz);

/// The first-order high-pass that is the input less the low-pass above:
///     y[0] = 0,  y[i] = b (y[i-1] + x[i] - x[i-1]),  b = RC / (RC + dt).
std::vector<double> HighPass(const std::vector<double>& samples, double intervalS, double cornerHz);

/// The mean of the `length` samples centred on each (one more after it than
/// before for an even length), of those the sweep holds near its ends, so
/// that the average neither lags nor shortens the trace.
std::vector<double> MovingAverage(const std::vector<double>& samples, std::size_t length);

/// The samples less their mean.
std::vector<double> RemoveDc(const std::vector<double>& samples);

#endif  // VANTOR_TRACE_OPERATORS_H
