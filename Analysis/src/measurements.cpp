#include "measurements.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

/// The converter has 4096 codes: a histogram of a bin a code separates every
/// value a sweep can hold.
constexpr int kHistogramBins = 4096;
/// A half has a flat level when the samples about its fullest code hold
/// most of it: kCoreShare within the level's noise, and kFlatShare within a
/// fiftieth of the span, so that the tail of the ringing after an edge
/// counts. A sine or a triangle puts at most two samples a period on one
/// value; sampled at a whole number of samples a period that can be two
/// thirds of a half, but the next value is then a quarter of the amplitude
/// or more away.
constexpr double kCoreShare = 0.6;
constexpr double kFlatShare = 0.75;
constexpr double kPlateauOfSpan = 0.02;
/// A level's value is the mean of its samples around its fullest code,
/// within a code of it, widened to 2.5 of their standard deviations to take
/// in its noise evenly (a width that settles, where three would run on into
/// a neighbouring cluster), but never beyond a fifth of the span.
constexpr double kLevelSigmas = 2.5;
constexpr double kLevelReachOfSpan = 0.2;
/// A level's noise dies away beside it and gathers at its middle: twice as
/// wide it holds no more than a tenth more samples, and half as wide still
/// two thirds of them. A sine's swing holds 40 % more twice as wide, a
/// triangle's twice as many, and its middle half only half of them.
constexpr double kSettledShare = 0.9;
constexpr double kPeakedShare = 0.65;
/// The crossing detector's hysteresis around the mid level: a tenth of the
/// amplitude, and never less than 100 converter steps (a few percent of the
/// converter's window), so that noise on a flat input makes no edges.
constexpr double kHysteresisOfAmplitude = 0.1;
constexpr double kMinHysteresisSteps = 100.0;
/// The expanded uncertainty's coverage factor: about 95 % of readings lie
/// within it.
constexpr double kCoverage = 2.0;
/// A value anywhere within ±a, evenly, has a standard uncertainty of a / √3.
const double kSqrt3 = std::sqrt(3.0);

/// A value and its standard uncertainty in two parts that combine
/// differently: what the instrument resolves (a sample within half a
/// converter step, a crossing within the interval between two samples),
/// which may be the same for every sample of a sweep and so adds linearly
/// in sums and differences; and the spread the sweep shows (noise,
/// period-to-period jitter), which is independent and adds in quadrature.
struct Estimate {
    double value = 0.0;
    double resolution = 0.0;
    double spread = 0.0;

    double u() const { return std::hypot(resolution, spread); }
    Estimate operator-(const Estimate& o) const {
        return {value - o.value, resolution + o.resolution, std::hypot(spread, o.spread)};
    }
    /// The estimate of `value` times a constant.
    Estimate Times(double factor) const {
        return {value * factor, resolution * std::fabs(factor), spread * std::fabs(factor)};
    }
};

Reading Expanded(const Estimate& e) {
    return Reading{e.value, kCoverage * e.u(), true};
}

/// The mean of values each carrying `resolution`, with their spread over the
/// square root of their number (none from a single value).
Estimate MeanOf(const RunningStatistics& values, double resolution) {
    return Estimate{values.mean(), resolution,
                    values.stddev() / std::sqrt(static_cast<double>(values.count()))};
}

struct Levels {
    Estimate top;
    Estimate base;
};

struct Edge {
    double time;  ///< seconds from the first sample
    bool rising;
};

/// How many samples fall on each code, or on each 4096th of the span where
/// the samples are finer than the converter's steps: bin b holds the
/// samples nearest to min + b × width.
class Histogram {
public:
    Histogram(const std::vector<double>& volts, double min, double max, double resolution)
        : min_(min), width_(std::max(resolution, (max - min) / kHistogramBins)) {
        const double perBin = 1.0 / width_;
        bins_ = std::min(kHistogramBins + 1, static_cast<int>((max - min) * perBin + 0.5) + 1);
        // Only the bins the span needs are cleared: a sweep of a few volts
        // uses a fraction of the converter's codes.
        std::fill_n(counts_.begin(), bins_, 0);
        for (double v : volts)
            ++counts_[std::min(bins_ - 1, static_cast<int>((v - min) * perBin + 0.5))];
    }

    int size() const { return bins_; }
    double width() const { return width_; }
    /// The first bin at or above `volts`.
    int BinFrom(double volts) const {
        return std::clamp(static_cast<int>(std::ceil((volts - min_) / width_)), 0, bins_);
    }
    long CountAt(int b) const { return counts_[b]; }
    long Count(int from, int to) const {
        long n = 0;
        for (int b = from; b < to; ++b)
            n += counts_[b];
        return n;
    }

    /// Count, mean and standard deviation (in volts) of the samples in the
    /// bins [from, to), each taken as its bin's value: exact where the
    /// samples lie on the converter's codes.
    struct Moments {
        long n = 0;
        double mean = 0.0;
        double stddev = 0.0;
    };
    Moments Of(int from, int to) const {
        Moments m;
        // In bins from `from`: integers, summed without rounding.
        long sum = 0;
        long squares = 0;
        for (int b = from; b < to; ++b) {
            const long k = b - from;
            m.n += counts_[b];
            sum += counts_[b] * k;
            squares += counts_[b] * k * k;
        }
        if (m.n == 0)
            return m;
        const double n = static_cast<double>(m.n);
        const double offset = static_cast<double>(sum) / n;
        m.mean = min_ + (from + offset) * width_;
        m.stddev = width_ * std::sqrt(std::max(0.0, static_cast<double>(squares) / n - offset * offset));
        return m;
    }

private:
    double min_;
    double width_;
    int bins_ = 0;
    std::array<int, kHistogramBins + 1> counts_;
};

/// The middle of the fullest window of bins [c - reach, c + reach] for c in
/// [first, last), windows held to [from, to); the first of equals.
int FullestWindow(const Histogram& h, int first, int last, int reach, int from, int to) {
    long running = h.Count(std::max(from, first - reach), std::min(to, first + reach));
    long fullest = -1;
    int best = first;
    for (int c = first; c < last; ++c) {
        if (c + reach < to)
            running += h.CountAt(c + reach);
        if (c > first && c - reach - 1 >= from)
            running -= h.CountAt(c - reach - 1);
        if (running > fullest) {
            fullest = running;
            best = c;
        }
    }
    return best;
}

/// The flat level in the bins [from, to), if there is one: the fullest bin,
/// with the bins around it that its noise reaches, and most of the half's
/// samples there. Its value is the mean of their samples, with their spread
/// over the square root of their number. Two values a few codes apart, as a
/// sine sampled near its peak gives, are two levels, neither of them flat.
bool FlatLevel(const Histogram& h, int from, int to, double resolution, double span, Estimate* level) {
    if (to <= from)
        return false;
    const double width = h.width();
    const int widest = std::max(1, static_cast<int>(kLevelReachOfSpan * span / width));
    const int plateau = std::max(1, static_cast<int>(kPlateauOfSpan * span / width));
    int centre = FullestWindow(h, from, to, 0, from, to);
    auto window = [&](int reach) {
        return std::pair{std::max(from, centre - reach), std::min(to, centre + reach + 1)};
    };
    auto count = [&](int reach) {
        const auto [lo, hi] = window(reach);
        return h.Count(lo, hi);
    };
    // Widened about the fullest bin, which keeps it off a neighbouring
    // cluster; a few rounds settle it, and a level without noise stays as it is.
    int reach = 1;
    for (int round = 0; round < 16; ++round) {
        const auto [lo, hi] = window(reach);
        const double sigmas = std::ceil(kLevelSigmas * h.Of(lo, hi).stddev / width);
        const int wider = static_cast<int>(std::clamp(sigmas, 1.0, double(widest)));
        if (wider == reach)
            break;
        reach = wider;
    }
    // Noise spread over many codes moves the fullest bin off the middle:
    // the fullest window of half the width near it finds the middle again.
    centre = FullestWindow(h, std::max(from, centre - reach), std::min(to, centre + reach + 1), reach / 2,
                           from, to);
    const auto [lo, hi] = window(reach);
    const Histogram::Moments m = h.Of(lo, hi);
    const double half = static_cast<double>(h.Count(from, to));
    if (m.n < 3 || m.n < kCoreShare * half || count(std::max(reach, plateau)) < kFlatShare * half ||
        m.n < kSettledShare * count(2 * reach) || count(reach / 2) < kPeakedShare * m.n)
        return false;
    *level = Estimate{m.mean, resolution / 2 / kSqrt3, m.stddev / std::sqrt(static_cast<double>(m.n))};
    return true;
}

/// Top and base: the flat levels of the upper and lower halves of the sample
/// histogram, or the maximum and minimum where a half has none.
Levels FindLevels(const std::vector<double>& volts, double min, double max, double resolution) {
    const double uSample = resolution / 2 / kSqrt3;
    Levels levels{{max, uSample, 0.0}, {min, uSample, 0.0}};
    const double span = max - min;
    if (span <= 0)
        return levels;
    const Histogram h(volts, min, max, resolution);
    const int firstUpper = h.BinFrom((min + max) / 2);
    FlatLevel(h, firstUpper, h.size(), resolution, span, &levels.top);
    FlatLevel(h, 0, firstUpper, resolution, span, &levels.base);
    return levels;
}

/// The smallest and largest sample, and whether every sample is finite.
/// Inlined into Measure (or written as std::minmax_element) the loop keeps
/// the extremes in memory, storing them at every sample; on its own it keeps
/// them in registers, at half the cost.
struct Extremes {
    double low;
    double high;
    bool finite;
};

[[gnu::noinline]] Extremes ExtremesOf(const std::vector<double>& volts) {
    double low = volts[0];
    double high = volts[0];
    // v - v is 0 for a finite sample and NaN for any other, which the
    // comparisons alone would pass over.
    bool finite = true;
    for (double v : volts) {
        low = v < low ? v : low;
        high = v > high ? v : high;
        finite &= v - v == 0.0;
    }
    return {low, high, finite};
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

/// The 10–90 % rise and 90–10 % fall time of every whole edge.
struct Transitions {
    RunningStatistics rises, falls;
};

Transitions EdgeTimes(const std::vector<double>& v, double low, double high, double dt) {
    Transitions t;
    enum { Unknown, Low, High } state = Unknown;
    std::size_t lastBelowLow = 0;
    std::size_t lastAboveHigh = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double x = v[i];
        if (x < low) {
            if (state == High)
                t.falls.Add(CrossingTime(v, i - 1, low, dt) - CrossingTime(v, lastAboveHigh, high, dt));
            state = Low;
            lastBelowLow = i;
        } else if (x > high) {
            if (state == Low)
                t.rises.Add(CrossingTime(v, i - 1, high, dt) - CrossingTime(v, lastBelowLow, low, dt));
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
    bool rising = true;  ///< the kind of crossing it runs between
};

Span WholePeriods(const std::vector<Edge>& edges, std::size_t samples, double dt) {
    Span span{0, samples, 0, true};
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
            span.rising = rising;
            span.first = static_cast<std::size_t>(std::ceil(first->time / dt));
            span.last = std::min(samples, static_cast<std::size_t>(std::ceil(last->time / dt)));
        }
    }
    return span;
}

/// Each period between crossings of the span's kind, and each positive
/// (rising to falling) and negative width.
struct Intervals {
    RunningStatistics periods, positive, negative;
};

Intervals IntervalsOf(const std::vector<Edge>& edges, bool spanRising) {
    Intervals intervals;
    const Edge* previousOfKind = nullptr;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (e.rising == spanRising) {
            if (previousOfKind)
                intervals.periods.Add(e.time - previousOfKind->time);
            previousOfKind = &e;
        }
        if (i + 1 < edges.size())
            (e.rising ? intervals.positive : intervals.negative).Add(edges[i + 1].time - e.time);
    }
    return intervals;
}

/// Mean, RMS and AC RMS of the samples [first, last), in one pass over their
/// offsets from the first: a constant input gives an AC RMS of exactly 0,
/// and an offset large beside the swing costs no digits.
struct Moments {
    double mean, rms, acRms;
};

Moments MomentsOf(const std::vector<double>& volts, std::size_t first, std::size_t last) {
    const double origin = volts[first];
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const double d = volts[i] - origin;
        sum += d;
        squares += d * d;
    }
    const double n = static_cast<double>(last - first);
    const double meanOffset = sum / n;
    const double variance = std::max(0.0, squares / n - meanOffset * meanOffset);
    const double mean = origin + meanOffset;
    return Moments{mean, std::sqrt(mean * mean + variance), std::sqrt(variance)};
}

void SetLevelReadings(Readings& r, const std::vector<double>& volts, const Span& span, double min, double max,
                      const Levels& levels, double res) {
    const bool wholePeriods = span.last > span.first;
    const std::size_t first = wholePeriods ? span.first : 0;
    const std::size_t last = wholePeriods ? span.last : volts.size();
    const Moments moments = MomentsOf(volts, first, last);
    const double uSample = res / 2 / kSqrt3;
    // Whole periods end at a sample, not at the crossing: a sample more or
    // less moves each average by up to the span over their number.
    const double uEnds = wholePeriods ? (max - min) / static_cast<double>(last - first) / kSqrt3 : 0.0;
    const Estimate maximum{max, uSample, 0.0};
    const Estimate minimum{min, uSample, 0.0};
    const Estimate amplitude = levels.top - levels.base;

    ReadingOf(r, Quantity::Maximum) = Expanded(maximum);
    ReadingOf(r, Quantity::Minimum) = Expanded(minimum);
    ReadingOf(r, Quantity::PeakToPeak) = Expanded(maximum - minimum);
    ReadingOf(r, Quantity::Top) = Expanded(levels.top);
    ReadingOf(r, Quantity::Base) = Expanded(levels.base);
    ReadingOf(r, Quantity::Amplitude) = Expanded(amplitude);
    ReadingOf(r, Quantity::Mean) = Expanded({moments.mean, uSample, uEnds});
    ReadingOf(r, Quantity::Rms) = Expanded({moments.rms, uSample, uEnds});
    ReadingOf(r, Quantity::AcRms) = Expanded({moments.acRms, uSample, uEnds});
    if (amplitude.value > 0) {
        // 100 (max - top) / (top - base), through each of the three.
        const double a = amplitude.value;
        const double overshoot = 100.0 * (max - levels.top.value) / a;
        const double perMax = 100.0 / a;
        const double perTop = 100.0 * (max - levels.base.value) / (a * a);
        const double perBase = overshoot / a;
        ReadingOf(r, Quantity::Overshoot) = Expanded(
            {overshoot, perMax * uSample + perTop * levels.top.resolution + perBase * levels.base.resolution,
             std::hypot(perTop * levels.top.spread, perBase * levels.base.spread)});
    }
}

void SetTimeReadings(Readings& r, const std::vector<Edge>& edges, const Span& span, double dt) {
    if (span.periods < 1)
        return;
    // A crossing lies anywhere in the interval between two samples; an
    // interval between two crossings, anywhere within ± one interval.
    const double uInterval = dt / kSqrt3;
    const Intervals intervals = IntervalsOf(edges, span.rising);
    // The span runs between two crossings; the individual periods show how
    // far noise moves them.
    const Estimate period = MeanOf(intervals.periods, uInterval / span.periods);
    ReadingOf(r, Quantity::Period) = Expanded(period);
    Estimate frequency = period.Times(1.0 / (period.value * period.value));
    frequency.value = 1.0 / period.value;
    ReadingOf(r, Quantity::Frequency) = Expanded(frequency);
    // Sampled in step with the signal every width is off by the same: a
    // width's own interval is not divided by their number.
    if (intervals.positive.count() > 0) {
        const Estimate width = MeanOf(intervals.positive, uInterval);
        ReadingOf(r, Quantity::PositiveWidth) = Expanded(width);
        // 100 width / period, through each of the two.
        const double perWidth = 100.0 / period.value;
        const double perPeriod = 100.0 * width.value / (period.value * period.value);
        ReadingOf(r, Quantity::DutyCycle) = Expanded(
            {100.0 * width.value / period.value, perWidth * width.resolution + perPeriod * period.resolution,
             std::hypot(perWidth * width.spread, perPeriod * period.spread)});
    }
    if (intervals.negative.count() > 0)
        ReadingOf(r, Quantity::NegativeWidth) = Expanded(MeanOf(intervals.negative, uInterval));
}

void SetTransitionReadings(Readings& r, const std::vector<double>& volts, const Levels& levels, double dt) {
    const double base = levels.base.value;
    const double amplitude = levels.top.value - base;
    const Transitions t = EdgeTimes(volts, base + 0.1 * amplitude, base + 0.9 * amplitude, dt);
    const double uInterval = dt / kSqrt3;
    if (t.rises.count() > 0)
        ReadingOf(r, Quantity::RiseTime) = Expanded(MeanOf(t.rises, uInterval));
    if (t.falls.count() > 0)
        ReadingOf(r, Quantity::FallTime) = Expanded(MeanOf(t.falls, uInterval));
}

/// A reading that came out infinite or NaN is no reading.
void DropNonFinite(Readings& r) {
    for (Reading& reading : r) {
        if (!std::isfinite(reading.value) || !std::isfinite(reading.uncertainty))
            reading = Reading{};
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
    const double dt = facts.intervalS;
    const double res = facts.resolutionV;
    if (volts.empty() || !(dt > 0) || !std::isfinite(dt) || !(res >= 0) || !std::isfinite(res))
        return m;
    const Extremes extremes = ExtremesOf(volts);
    const double min = extremes.low;
    const double max = extremes.high;
    // A sweep with a sample that is no number, or too large to take the
    // difference of, has no readings, and none of its samples may index the
    // histogram.
    if (!extremes.finite || !std::isfinite(max - min))
        return m;
    Readings& r = m.readings;
    m.clipped = min <= facts.edges.low || max >= facts.edges.high;
    const Levels levels = FindLevels(volts, min, max, res);
    const double amplitude = levels.top.value - levels.base.value;
    const double mid = (levels.top.value + levels.base.value) / 2;
    const double hysteresis = std::max(kHysteresisOfAmplitude * amplitude, kMinHysteresisSteps * res);

    const std::vector<Edge> edges = MidCrossings(volts, mid, hysteresis, dt);
    const Span span = WholePeriods(edges, volts.size(), dt);
    SetTimeReadings(r, edges, span, dt);
    // A clipped input's levels are the converter's, not the signal's.
    if (!m.clipped) {
        SetLevelReadings(r, volts, span, min, max, levels, res);
        if (!edges.empty() && amplitude > 0)
            SetTransitionReadings(r, volts, levels, dt);
    }
    DropNonFinite(r);
    return m;
}

double ResolutionAtGain(double gain) {
    return 10.0 / gain / 4096.0;
}

ClipEdges ConverterEdges(double gain, double levelV) {
    // The converter's 4096 codes run from level - 5 V / gain in steps of
    // 10 V / gain / 4096, each sample rounded to the nearest, after the
    // input's protection has held it to ±5 V. The codes at the ends are those
    // of the window's ends or of ±5 V, whichever come first; a sample is
    // taken as on one when it is nearer to it than to the code inside it.
    const double bottom = levelV - 5.0 / gain;
    const double step = 2.0 * 5.0 / gain / 4096;
    auto codeOf = [&](double volts) {
        return std::floor(std::clamp((volts - bottom) * (1.0 / step) + 0.5, 0.0, 4095.0));
    };
    return ClipEdges{bottom + (codeOf(-5.0) + 0.5) * step, bottom + (codeOf(5.0) - 0.5) * step};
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
    if (!std::isfinite(value))
        return "\xe2\x80\x94";  // an em dash, as for no reading
    const std::string percent = "%";
    int exponent = 0;
    double mantissa = value;
    if (percent != unit && value != 0.0) {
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
    const std::string text(digits, end);
    // Whatever rounds to nothing, -0.0 and a few pV alike, is plain zero.
    if (text.find_first_not_of("-0.") == std::string::npos)
        return std::string("0.000 ") + unit;
    static const char* const prefixes[] = {"p", "n", "\xc2\xb5", "m", "", "k", "M", "G"};
    return text + " " + prefixes[(exponent + 12) / 3] + unit;
}
