#include "measurements.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

constexpr int kHistogramBins = 256;
/// Bins on either side of a histogram bin that count towards its level, so
/// that a level spread by noise over a few neighbouring bins is one level.
constexpr int kLevelSpread = 2;
/// A level is flat when its bins hold this many times the half's average:
/// a square wave's levels hold 10 to 100 times it, a sine's peaks about 5, a
/// triangle's about 1.
constexpr double kFlatFactor = 8.0;
/// The crossing detector's hysteresis around the mid level: a tenth of the
/// amplitude, and never less than 100 converter steps (a few percent of the
/// converter's window), so that noise on a flat input makes no edges.
constexpr double kHysteresisOfAmplitude = 0.1;
constexpr double kMinHysteresisSteps = 100.0;

struct Levels {
    double top = 0.0;
    double base = 0.0;
    bool flatTop = false;
};

struct Edge {
    double time;  ///< seconds from the first sample
    bool rising;
};

/// The mean of the samples in the bins around the fullest window of bins in
/// [from, to), or false when that window is not markedly fuller than the
/// half's average (no flat level there).
bool ModeOfHalf(const int* counts, const double* sums, int from, int to, double* level) {
    if (to <= from)
        return false;
    int best = from;
    long bestCount = -1;
    long total = 0;
    for (int b = from; b < to; ++b) {
        total += counts[b];
        long around = 0;
        for (int k = std::max(from, b - kLevelSpread); k <= std::min(to - 1, b + kLevelSpread); ++k)
            around += counts[k];
        if (around > bestCount) {
            bestCount = around;
            best = b;
        }
    }
    const int width = std::min(to - 1, best + kLevelSpread) - std::max(from, best - kLevelSpread) + 1;
    const double average = static_cast<double>(total) / (to - from) * width;
    if (bestCount < 3 || bestCount < kFlatFactor * average)
        return false;
    double sum = 0.0;
    long n = 0;
    for (int k = std::max(from, best - kLevelSpread); k <= std::min(to - 1, best + kLevelSpread); ++k) {
        sum += sums[k];
        n += counts[k];
    }
    *level = sum / n;
    return true;
}

/// Top and base: the modes of the upper and lower halves of the sample
/// histogram, or the maximum and minimum where a half has no flat level.
Levels FindLevels(const std::vector<double>& volts, double min, double max, double resolution) {
    Levels levels{max, min, false};
    const double span = max - min;
    if (span <= 0)
        return levels;
    // Bins no narrower than a converter step: narrower ones would leave
    // every other bin empty.
    const double width = std::max(resolution, span / kHistogramBins);
    const int bins = std::min(kHistogramBins + 1, static_cast<int>(span / width) + 1);
    int counts[kHistogramBins + 1] = {};
    double sums[kHistogramBins + 1] = {};
    const double perBin = 1.0 / width;
    for (double v : volts) {
        const int b = std::min(bins - 1, static_cast<int>((v - min) * perBin));
        ++counts[b];
        sums[b] += v;
    }
    const double mid = (min + max) / 2;
    int firstUpper = 0;
    while (firstUpper < bins && min + (firstUpper + 0.5) * width < mid)
        ++firstUpper;
    levels.flatTop = ModeOfHalf(counts, sums, firstUpper, bins, &levels.top);
    double base = min;
    if (ModeOfHalf(counts, sums, 0, firstUpper, &base))
        levels.base = base;
    return levels;
}

/// The smallest and largest sample. Inlined into Measure (or written as
/// std::minmax_element) the loop keeps both in memory, storing them at every
/// sample; on its own it keeps them in registers, at half the cost.
[[gnu::noinline]] std::pair<double, double> Extremes(const std::vector<double>& volts) {
    double low = volts[0];
    double high = volts[0];
    for (double v : volts) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    return {low, high};
}

/// Time of the crossing of `level` between samples i and i + 1.
double CrossingTime(const std::vector<double>& v, std::size_t i, double level, double dt) {
    const double step = v[i + 1] - v[i];
    const double fraction = step != 0.0 ? (level - v[i]) / step : 0.0;
    return (static_cast<double>(i) + std::clamp(fraction, 0.0, 1.0)) * dt;
}

/// Crossings of `mid` with hysteresis ±h; they alternate rising and falling.
std::vector<Edge> MidCrossings(const std::vector<double>& v, double mid, double h, double dt) {
    std::vector<Edge> edges;
    enum { Unknown, Low, High } state = Unknown;
    std::size_t lastBelow = 0;
    std::size_t lastAbove = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double x = v[i];
        if (x < mid)
            lastBelow = i;
        else
            lastAbove = i;
        if (x < mid - h && state != Low) {
            if (state == High)
                edges.push_back({CrossingTime(v, lastAbove, mid, dt), false});
            state = Low;
        } else if (x > mid + h && state != High) {
            if (state == Low)
                edges.push_back({CrossingTime(v, lastBelow, mid, dt), true});
            state = High;
        }
    }
    return edges;
}

/// Mean 10–90 % rise and 90–10 % fall times over every whole edge.
struct Transitions {
    double rise = 0.0, fall = 0.0;
    int rises = 0, falls = 0;
};

Transitions EdgeTimes(const std::vector<double>& v, double low, double high, double dt) {
    Transitions t;
    enum { Unknown, Low, High } state = Unknown;
    std::size_t lastBelowLow = 0;
    std::size_t lastAboveHigh = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double x = v[i];
        if (x < low) {
            if (state == High) {
                t.fall += CrossingTime(v, i - 1, low, dt) - CrossingTime(v, lastAboveHigh, high, dt);
                ++t.falls;
            }
            state = Low;
            lastBelowLow = i;
        } else if (x > high) {
            if (state == Low) {
                t.rise += CrossingTime(v, i - 1, high, dt) - CrossingTime(v, lastBelowLow, low, dt);
                ++t.rises;
            }
            state = High;
            lastAboveHigh = i;
        }
    }
    return t;
}

/// The samples [first, last) that span whole periods: from the first to the
/// last crossing of the kind (rising or falling) that spans most periods.
struct Span {
    std::size_t first = 0, last = 0;
    int periods = 0;
    double seconds = 0.0;
};

Span WholePeriods(const std::vector<Edge>& edges, std::size_t samples, double dt) {
    Span span{0, samples, 0, 0.0};
    for (bool rising : {true, false}) {
        const Edge* first = nullptr;
        const Edge* last = nullptr;
        int count = 0;
        for (const Edge& e : edges) {
            if (e.rising != rising)
                continue;
            if (!first)
                first = &e;
            last = &e;
            ++count;
        }
        if (count - 1 > span.periods) {
            span.periods = count - 1;
            span.seconds = last->time - first->time;
            span.first = static_cast<std::size_t>(std::ceil(first->time / dt));
            span.last = std::min(samples, static_cast<std::size_t>(std::ceil(last->time / dt)));
        }
    }
    return span;
}

/// Mean pulse widths: from each edge to the next of the other kind.
void Widths(const std::vector<Edge>& edges, Reading* positive, Reading* negative, double dt) {
    double sum[2] = {0.0, 0.0};
    int count[2] = {0, 0};
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int kind = edges[i].rising ? 0 : 1;
        sum[kind] += edges[i + 1].time - edges[i].time;
        ++count[kind];
    }
    // Each width is the difference of two crossings, each placed within half
    // a sample interval; so is their mean.
    if (count[0] > 0)
        *positive = Reading{sum[0] / count[0], dt, true};
    if (count[1] > 0)
        *negative = Reading{sum[1] / count[1], dt, true};
}

void SetLevelReadings(Readings& r, const std::vector<double>& volts, const Span& span, double min, double max,
                      const Levels& levels, double res) {
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t i = span.first; i < span.last; ++i) {
        sum += volts[i];
        squares += volts[i] * volts[i];
    }
    const double n = static_cast<double>(span.last - span.first);
    const double mean = sum / n;
    // Twelve-bit samples of a few volts leave doubles ample digits for the
    // difference of the two means.
    const double variance = std::max(0.0, squares / n - mean * mean);
    const double amplitude = levels.top - levels.base;

    // Each sample is within one converter step of the input; so are their
    // extremes, modes and averages, and a difference of two is placed to
    // within one step as each lies within half of one.
    ReadingOf(r, Quantity::Maximum) = Reading{max, res, true};
    ReadingOf(r, Quantity::Minimum) = Reading{min, res, true};
    ReadingOf(r, Quantity::PeakToPeak) = Reading{max - min, res, true};
    ReadingOf(r, Quantity::Top) = Reading{levels.top, res, true};
    ReadingOf(r, Quantity::Base) = Reading{levels.base, res, true};
    ReadingOf(r, Quantity::Amplitude) = Reading{amplitude, res, true};
    ReadingOf(r, Quantity::Mean) = Reading{mean, res, true};
    ReadingOf(r, Quantity::Rms) = Reading{std::sqrt(squares / n), res, true};
    ReadingOf(r, Quantity::AcRms) = Reading{std::sqrt(variance), res, true};
    if (amplitude > 0)
        ReadingOf(r, Quantity::Overshoot) =
            Reading{100.0 * (max - levels.top) / amplitude, 100.0 * 2 * res / amplitude, true};
}

void SetTimeReadings(Readings& r, const std::vector<Edge>& edges, const Span& span, double dt) {
    if (span.periods < 1)
        return;
    // The span runs between two crossings, each within half an interval.
    const double period = span.seconds / span.periods;
    const double periodError = dt / span.periods;
    ReadingOf(r, Quantity::Period) = Reading{period, periodError, true};
    ReadingOf(r, Quantity::Frequency) = Reading{1.0 / period, periodError / (period * period), true};
    Widths(edges, &ReadingOf(r, Quantity::PositiveWidth), &ReadingOf(r, Quantity::NegativeWidth), dt);
    const Reading& width = ReadingOf(r, Quantity::PositiveWidth);
    if (width.valid) {
        const double error = dt / period + width.value * periodError / (period * period);
        ReadingOf(r, Quantity::DutyCycle) = Reading{100.0 * width.value / period, 100.0 * error, true};
    }
}

}  // namespace

const char* QuantityName(Quantity quantity) {
    static const char* const names[kQuantities] = {
        "Maximum",        "Minimum",    "Peak-to-peak", "Top",       "Base",     "Amplitude",
        "Mean",           "RMS",        "AC RMS",       "Frequency", "Period",   "Positive width",
        "Negative width", "Duty cycle", "Rise time",    "Fall time", "Overshoot"};
    return names[static_cast<std::size_t>(quantity)];
}

const char* QuantityUnit(Quantity quantity) {
    switch (quantity) {
        case Quantity::Frequency:
            return "Hz";
        case Quantity::Period:
        case Quantity::PositiveWidth:
        case Quantity::NegativeWidth:
        case Quantity::RiseTime:
        case Quantity::FallTime:
            return "s";
        case Quantity::DutyCycle:
        case Quantity::Overshoot:
            return "%";
        default:
            return "V";
    }
}

Measurement Measure(const std::vector<double>& volts, const SweepFacts& facts) {
    Measurement m;
    if (volts.empty() || facts.intervalS <= 0)
        return m;
    Readings& r = m.readings;
    const auto [min, max] = Extremes(volts);
    m.clipped = min <= facts.edges.low || max >= facts.edges.high;
    const double res = facts.resolutionV;
    const Levels levels = FindLevels(volts, min, max, res);
    const double amplitude = levels.top - levels.base;
    const double mid = (levels.top + levels.base) / 2;
    const double hysteresis = std::max(kHysteresisOfAmplitude * amplitude, kMinHysteresisSteps * res);
    const double dt = facts.intervalS;

    const std::vector<Edge> edges = MidCrossings(volts, mid, hysteresis, dt);
    const Span span = WholePeriods(edges, volts.size(), dt);
    SetTimeReadings(r, edges, span, dt);
    // A clipped input's levels are the converter's, not the signal's.
    if (m.clipped)
        return m;
    SetLevelReadings(r, volts, span.last > span.first ? span : Span{0, volts.size(), 0, 0.0}, min, max,
                     levels, res);
    if (!edges.empty() && amplitude > 0) {
        const Transitions t =
            EdgeTimes(volts, levels.base + 0.1 * amplitude, levels.base + 0.9 * amplitude, dt);
        // Each of the two crossings is placed within half an interval.
        if (t.rises > 0)
            ReadingOf(r, Quantity::RiseTime) = Reading{t.rise / t.rises, dt, true};
        if (t.falls > 0)
            ReadingOf(r, Quantity::FallTime) = Reading{t.fall / t.falls, dt, true};
    }
    return m;
}

double ResolutionAtGain(double gain) {
    return 10.0 / gain / 4096.0;
}

ClipEdges ConverterEdges(double gain, double levelV) {
    const double step = ResolutionAtGain(gain);
    // The top code is one step below the window's top; a signal cut to the
    // ±5 V range first may land up to a step above that.
    return ClipEdges{std::max(levelV - 5.0 / gain, -5.0) + step / 2,
                     std::min(levelV + 5.0 / gain, 5.0) - 1.5 * step};
}

bool ValueAtTime(const std::vector<double>& volts, double intervalS, double seconds, double* value) {
    if (volts.empty() || intervalS <= 0)
        return false;
    const double position = seconds / intervalS;
    if (!(position >= 0) || position > static_cast<double>(volts.size() - 1))
        return false;
    const std::size_t i = static_cast<std::size_t>(position);
    if (i + 1 >= volts.size()) {
        *value = volts.back();
        return true;
    }
    const double fraction = position - static_cast<double>(i);
    *value = volts[i] + (volts[i + 1] - volts[i]) * fraction;
    return true;
}

void RunningStatistics::Add(double value) {
    ++count_;
    if (count_ == 1) {
        min_ = max_ = value;
    } else {
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    m2_ += delta * (value - mean_);
}

void RunningStatistics::Reset() {
    *this = RunningStatistics();
}

double RunningStatistics::stddev() const {
    return count_ < 2 ? 0.0 : std::sqrt(m2_ / static_cast<double>(count_ - 1));
}

std::string FormatSI(double value, const char* unit) {
    const std::string percent = "%";
    int exponent = 0;
    double mantissa = value;
    if (percent != unit && value != 0.0 && std::isfinite(value)) {
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3)) * 3;
        exponent = std::clamp(exponent, -12, 9);
        mantissa = value / std::pow(10.0, exponent);
    }
    auto decimalsFor = [](double m) {
        const double a = std::fabs(m);
        return a < 9.9995 ? 3 : a < 99.995 ? 2 : 1;
    };
    // A mantissa that rounds up to 1000 moves to the next prefix.
    if (percent != unit && std::fabs(mantissa) >= 999.95 && exponent < 9) {
        exponent += 3;
        mantissa /= 1000.0;
    }
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, mantissa, std::chars_format::fixed,
                                   decimalsFor(mantissa))
                         .ptr;
    static const char* const prefixes[] = {"p", "n", "\xc2\xb5", "m", "", "k", "M", "G"};
    return std::string(digits, end) + " " + prefixes[(exponent + 12) / 3] + unit;
}
