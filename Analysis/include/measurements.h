// Automatic measurements of one sweep of one input: pure functions over the
// sampled volts, the sample interval and the converter's resolution, and the
// running statistics of a reading over many sweeps.
#ifndef VANTOR_MEASUREMENTS_H
#define VANTOR_MEASUREMENTS_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

/// Every reading taken of a sweep, in the order the window lists them.
enum class Quantity {
    Maximum,
    Minimum,
    PeakToPeak,
    Top,
    Base,
    Amplitude,
    Mean,
    Rms,
    AcRms,
    Frequency,
    Period,
    PositiveWidth,
    NegativeWidth,
    DutyCycle,
    RiseTime,
    FallTime,
    Overshoot,
    Count
};
constexpr std::size_t kQuantities = static_cast<std::size_t>(Quantity::Count);

/// "Peak-to-peak", "Rise time"...
const char* QuantityName(Quantity quantity);
/// The reading's SI unit: "V", "s", "Hz" or "%".
const char* QuantityUnit(Quantity quantity);

/// One reading. `valid` is false when the sweep does not allow it (no whole
/// period, a clipped input for a level, a sample that is no number); `value`
/// and `uncertainty` then mean nothing, and otherwise both are finite.
struct Reading {
    double value = 0.0;
    /// The expanded uncertainty at a coverage factor of 2 (about 95 %), in the
    /// same unit: the converter's resolution and the spread the sweep itself
    /// shows (of its periods, widths and edges, of a flat level's samples),
    /// combined as root sum of squares of standard uncertainties.
    double uncertainty = 0.0;
    bool valid = false;
};

/// Samples at or beyond these are on a code at an end of what the converter
/// shows.
struct ClipEdges {
    double low = -1e300;
    double high = 1e300;
};

/// The edges of the converter's window `level ± 5 V / gain`, itself cut to
/// the ±5 V input range, halfway between the codes at its ends and the codes
/// next to them.
ClipEdges ConverterEdges(double gain, double levelV);

/// What the engine needs to know besides the samples.
struct SweepFacts {
    double intervalS = 0.0;    ///< between two samples
    double resolutionV = 0.0;  ///< one converter step at the input's gain: 10 V / gain / 4096
    ClipEdges edges;
};

using Readings = std::array<Reading, kQuantities>;

inline Reading& ReadingOf(Readings& readings, Quantity quantity) {
    return readings[static_cast<std::size_t>(quantity)];
}
inline const Reading& ReadingOf(const Readings& readings, Quantity quantity) {
    return readings[static_cast<std::size_t>(quantity)];
}

struct Measurement {
    Readings readings{};
    bool clipped = false;  ///< some sample sat at an edge: no level readings
};

/// Every reading of one sweep, in a few passes over the samples and one over
/// a histogram: O(n).
Measurement Measure(const std::vector<double>& volts, const SweepFacts& facts);

/// One converter step of an input at `gain`.
double ResolutionAtGain(double gain);

/// The sample at `seconds` after the first, interpolated between the two
/// around it; false beyond the samples.
bool ValueAtTime(const std::vector<double>& volts, double intervalS, double seconds, double* value);

/// Min, max, mean, standard deviation and count of one reading over sweeps
/// (Welford's running update, so no sweep is kept).
class RunningStatistics {
public:
    void Add(double value);
    void Reset();
    std::size_t count() const { return count_; }
    double min() const { return min_; }
    double max() const { return max_; }
    double mean() const { return mean_; }
    /// Sample standard deviation; 0 below two values.
    double stddev() const;

private:
    std::size_t count_ = 0;
    double mean_ = 0.0;
    double m2_ = 0.0;
    double min_ = 0.0;
    double max_ = 0.0;
};

/// `value` with an SI prefix and three to four significant digits, a full
/// stop whatever the locale: "1.414 V", "250 µs", "30.0 %"; "0.000 V" for
/// whatever rounds to zero, of either sign; an em dash for infinity or NaN.
std::string FormatSI(double value, const char* unit);

#endif  // VANTOR_MEASUREMENTS_H
