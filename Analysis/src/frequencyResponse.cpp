/*
 * Measures a frequency response as the ratio of sine waves captured at a reference and at one or
 * more responses. The settings become a list of frequencies, and each frequency a capture plan. A
 * sweep object then works as a state machine: the caller asks for the next request, takes that
 * capture, hands the samples back, and repeats until no request is left. Each capture is fitted
 * with a sine, divided by the reference's, checked for settling, averaged and stored as a point.
 * Phase unwrapping and group delay run over the points gathered so far, while marker search and
 * CSV text work separately on finished data.
 */
#include "frequencyResponse.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = kTwoPi / 2.0;
constexpr double kHalfPowerDb = 3.0102999566398120;  // 10 log10 2
constexpr double kDbPerNeper = 8.6858896380650366;   // 20 / ln 10
constexpr double kDegPerRad = 180.0 / kPi;
// A residual of exactly nothing (synthetic data) would make the SNR infinite.
constexpr double kLeastNoisePower = 1e-30;
// Samples per period a time base table must give for its interval to be chosen.
constexpr double kFewestSamplesPerCycle = 8.0;

// Both ends belong to the range; NaN and the infinities are refused, so one call checks a setting
// completely.
bool InRange(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// The classic locale keeps the decimal point a point whatever locale the process runs in; a
// decimal comma would split a CSV field in two.
std::string Number(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(10) << value;
    return text.str();
}

// A sine of amplitude A has the mean square A² / 2. With 1 V and a residual of 0.01 V RMS that is
// 0.5 / 0.0001 = 5000, or 37 dB. Both powers are held at the floor, so that a silent signal does
// not take the logarithm of zero.
double SnrDb(const ToneEstimate& tone) {
    const double signal = std::norm(tone.phasor) / 2.0;
    return 10.0 * std::log10(std::max(signal, kLeastNoisePower) /
                             std::max(tone.residualRms * tone.residualRms, kLeastNoisePower));
}

/// sigma(A) / A of a tone's amplitude from N samples with residual sigma: sqrt(2 / N) sigma / A.
double RelativeNoise(const ToneEstimate& tone) {
    // 800 samples of a 1 V tone with a residual of 0.02 V give sqrt(2 / 800) x 0.02 = 0.001, an
    // error of 0.1 %. An amplitude of zero has no relative error to state, so it gets infinity
    // instead of a division by zero.
    const double magnitude = std::abs(tone.phasor);
    if (magnitude == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return std::sqrt(2.0 / tone.samples) * tone.residualRms / magnitude;
}

/// Angle of sample n at `hertz`, taken from the fraction of its cycle so that long captures keep
/// their precision.
double AngleAt(int n, double cyclesPerSample) {
    const double cycles = cyclesPerSample * n;
    // Whole turns change nothing in a sine, so 123.4 cycles become 0.4 of a turn before the
    // multiplication by 2 pi.
    return kTwoPi * (cycles - std::floor(cycles));
}

// The interval is free here, so it is derived from the rest: cycles / (hertz x samples) makes the
// samples span exactly a whole number of periods. The sample count, and last of all the cycles,
// give way when that interval falls outside the limits.
CapturePlan CoherentPlan(double hertz, int cycles, const CaptureTargets& targets,
                         const CaptureLimits& limits) {
    const double shortest = limits.shortestIntervalUs * 1e-6;
    const double longest = limits.longestIntervalUs * 1e-6;
    // std::clamp needs its bounds in order, so `mostSamples` must be at least 1.
    int samples = std::clamp(targets.samples, 1, limits.mostSamples);
    if (cycles / (hertz * samples) < shortest) {
        // Fewer samples over the same time widen the interval, and rounding down keeps it at or
        // above the shortest. Ten cycles at 10 kHz last 1 ms; with a shortest interval of 7 us
        // that is 142 samples, 7.04 us apart.
        samples = std::min(limits.mostSamples, static_cast<int>(std::floor(cycles / (hertz * shortest))));
    }
    if (cycles / (hertz * samples) > longest) {
        // More samples narrow the interval. The 1e-9 stops a rounding error in a quotient that
        // should be whole from costing an extra sample.
        samples = static_cast<int>(std::ceil(cycles / (hertz * longest) - 1e-9));
        if (samples > limits.mostSamples) {
            // Not even the largest capture holds the cycles wanted, so they are cut to what fits.
            // At 1 Hz with at most 2500 samples of 1 ms, five cycles become two, taken in 2000
            // samples.
            cycles = std::max(1, static_cast<int>(std::floor(limits.mostSamples * hertz * longest)));
            samples = static_cast<int>(std::ceil(cycles / (hertz * longest) - 1e-9));
        }
    }
    // The cycles are an integer by construction, which is what lets EstimateTone take its shorter,
    // coherent way.
    return {cycles / (hertz * samples) * 1e6, samples, static_cast<double>(cycles), true};
}

// The shortest allowed capture that holds the cycles wanted, well sampled; failing that the
// one that holds the most cycles.
CapturePlan TablePlan(double hertz, int cycles, const CaptureLimits& limits) {
    std::optional<CapturePlan> shortest;
    std::optional<CapturePlan> longest;
    for (const CaptureChoice& choice : limits.allowedCaptures) {
        const double interval = choice.intervalUs * 1e-6;
        // An entry must also give 8 samples a period: at 10 kHz an interval of 10 us gives 10 and
        // stays, one of 20 us gives 5 and is passed over.
        if (!InRange(choice.intervalUs, limits.shortestIntervalUs, limits.longestIntervalUs) ||
            choice.samples < 4 || choice.samples > limits.mostSamples ||
            1.0 / (hertz * interval) < kFewestSamplesPerCycle) {
            continue;
        }
        const CapturePlan plan{choice.intervalUs, choice.samples, choice.samples * interval * hertz, false};
        // The frequency is the same for all entries, so fewer cycles means a shorter capture. Of
        // entries with equal cycles the first in the table wins.
        if (plan.cycles >= cycles && (!shortest || plan.cycles < shortest->cycles)) {
            shortest = plan;
        }
        if (!longest || plan.cycles > longest->cycles) {
            longest = plan;
        }
    }
    // When no entry qualifies the plan stays empty, and CheckMeasurement knows it by its zero
    // samples.
    CapturePlan plan = shortest ? *shortest : longest ? *longest : CapturePlan{};
    // A table's interval meets whole periods only by luck: 1000 samples of 10 us hold 10 cycles at
    // 1 kHz, but 10.5 at 1050 Hz, which then needs the least squares fit. The tolerance is
    // relative, as the cycles carry rounding errors in proportion to their size.
    plan.coherent =
        plan.cycles >= 1.0 && std::abs(plan.cycles - std::round(plan.cycles)) < 1e-9 * plan.cycles;
    return plan;
}

// The x at which the straight line through two points reaches `y`. The two y values must differ.
double Interpolate(double x0, double y0, double x1, double y1, double y) {
    return x0 + (y - y0) / (y1 - y0) * (x1 - x0);
}

// The opposite of Interpolate: the y of the line at a given x. Two points at the same x give the
// first one's y.
double At(double x0, double y0, double x1, double y1, double x) {
    return x1 == x0 ? y0 : y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

/// How many standard errors a value must lie from a level to be on one side of it: a
/// plateau's few dozen points at the level would often put one beyond three by chance
/// (seen as a low-pass's gain "crossing" 0 dB at 58 Hz), beyond five all but never.
constexpr double kCrossingErrors = 5.0;

/// Where the first `n` of `values` fall through `level` in earnest: the index of the point
/// after the step, the last step from at or over the level to under it between a point
/// clearly over it and the first clearly under it after that (clearly: by more than
/// kCrossingErrors of its standard error in `errors`, none if empty). A plateau at the
/// level crosses it again and again in noise; it only falls through once it leaves it.
std::optional<std::size_t> FallThrough(const std::vector<double>& values, const std::vector<double>& errors,
                                       std::size_t n, double level) {
    // Points past the end of `errors` count as exact. A point of infinite error is never clearly
    // on either side, so it can neither arm the search nor end it.
    const auto margin = [&](std::size_t i) { return i < errors.size() ? kCrossingErrors * errors[i] : 0.0; };
    std::optional<std::size_t> lastOver;
    for (std::size_t i = 0; i < n; ++i) {
        if (values[i] - margin(i) > level) {
            lastOver = i;
        } else if (lastOver && values[i] + margin(i) < level) {
            // Walks back from the first point clearly under to the step itself. It ends at the
            // latest just after `lastOver`, since that point is over the level and point i is
            // under it. With level 0, margins of 0.5 and values 2, 0.1, -0.1, 0.2, -0.3, -1, point
            // 5 ends the search and the walk returns 4, the step from 0.2 to -0.3.
            std::size_t step = i;
            while (!(values[step - 1] >= level && values[step] < level)) {
                --step;
            }
            return step;
        }
    }
    return std::nullopt;
}

}  // namespace

// Zero `points` means that the count follows from the points per decade, which only logarithmic
// spacing allows. An empty result stands for settings out of range, and CheckResponseSettings
// turns it into words.
std::vector<double> FrequencyPlan(const FrequencyPlanSettings& settings) {
    const bool rangeOk = InRange(settings.startHz, kResponseLowestHz, kResponseHighestHz) &&
                         InRange(settings.stopHz, kResponseLowestHz, kResponseHighestHz) &&
                         settings.startHz < settings.stopHz;
    const bool logarithmic = settings.spacing == FrequencySpacing::Logarithmic;
    const bool countOk = settings.points == 0 ? logarithmic && settings.pointsPerDecade >= 1 &&
                                                    settings.pointsPerDecade <= 1000
                                              : settings.points >= 2 && settings.points <= 10000;
    if (!rangeOk || !countOk) {
        return {};
    }
    const double decades = std::log10(settings.stopHz / settings.startHz);
    // One more point than steps: 10 Hz to 1 kHz at 10 a decade is 20 steps and 21 points. A range
    // that is no whole number of steps is rounded up, which sets the points slightly closer than
    // asked.
    const int count = settings.points != 0
                          ? settings.points
                          : static_cast<int>(std::ceil(settings.pointsPerDecade * decades - 1e-9)) + 1;
    std::vector<double> hertz(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double share = static_cast<double>(i) / (count - 1);
        hertz[i] = logarithmic ? settings.startHz * std::pow(10.0, decades * share)
                               : settings.startHz + (settings.stopHz - settings.startHz) * share;
    }
    // The power of ten may land a rounding error off the stop frequency, even above the highest
    // one allowed, so the last point is set exactly.
    hertz.back() = settings.stopHz;
    return hertz;
}

CapturePlan PlanCapture(double hertz, const CaptureTargets& targets, const CaptureLimits& limits) {
    // The longer of two demands wins. A shortest time of 0.05 s asks for 50 cycles at 1 kHz, but
    // for only one at 10 Hz, where `fewestCycles` usually decides.
    const int cycles =
        std::max(targets.fewestCycles, static_cast<int>(std::ceil(targets.shortestSeconds * hertz - 1e-9)));
    return limits.allowedCaptures.empty() ? CoherentPlan(hertz, cycles, targets, limits)
                                          : TablePlan(hertz, cycles, limits);
}

// The cosine and sine depend only on length, interval and frequency, so signals captured together
// can share one basis. A negative count gives an empty one.
ToneBasis MakeToneBasis(int samples, double intervalS, double hertz) {
    ToneBasis basis;
    const double cyclesPerSample = hertz * intervalS;
    basis.cos.resize(static_cast<std::size_t>(std::max(samples, 0)));
    basis.sin.resize(basis.cos.size());
    for (int i = 0; i < samples; ++i) {
        const double angle = AngleAt(i, cyclesPerSample);
        basis.cos[i] = std::cos(angle);
        basis.sin[i] = std::sin(angle);
    }
    return basis;
}

ToneEstimate EstimateTone(const std::vector<double>& volts, double intervalS, double hertz, bool coherent) {
    return EstimateTone(volts, MakeToneBasis(static_cast<int>(volts.size()), intervalS, hertz), coherent);
}

// Fits a cos + b sin + c to the samples. `coherent` may be true only for a capture of whole
// periods; otherwise the sums below do not separate the three terms. Samples beyond the shorter of
// signal and basis are ignored.
ToneEstimate EstimateTone(const std::vector<double>& volts, const ToneBasis& basis, bool coherent) {
    ToneEstimate tone;
    const int n = static_cast<int>(std::min(volts.size(), basis.cos.size()));
    tone.samples = n;
    // Three unknowns are fitted and the residual is divided by n - 3, so four samples are the
    // fewest that give a noise figure.
    if (n < 4) {
        return tone;
    }
    const std::vector<double>& cosine = basis.cos;
    const std::vector<double>& sine = basis.sin;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    if (coherent) {
        // Whole periods: cos, sin and 1 are orthogonal over the capture.
        for (int i = 0; i < n; ++i) {
            a += volts[i] * cosine[i];
            b += volts[i] * sine[i];
            c += volts[i];
        }
        // Over whole periods cos² averages to one half, hence the 2 / n: for 0.5 + 2 cos the sum
        // is n, which becomes the amplitude 2, while the plain mean gives the offset 0.5.
        a *= 2.0 / n;
        b *= 2.0 / n;
        c /= n;
    } else {
        // Least squares on cos, sin and 1: the normal equations, solved by Cramer's rule.
        double cc = 0, cs = 0, c1 = 0, ss = 0, s1 = 0, yc = 0, ys = 0, y1 = 0;
        for (int i = 0; i < n; ++i) {
            const double co = cosine[i];
            const double si = sine[i];
            cc += co * co;
            cs += co * si;
            c1 += co;
            ss += si * si;
            s1 += si;
            yc += volts[i] * co;
            ys += volts[i] * si;
            y1 += volts[i];
        }
        // The matrix is symmetric, and its last entry is n because the third basis function is 1
        // at each sample.
        const double m[3][3] = {{cc, cs, c1}, {cs, ss, s1}, {c1, s1, static_cast<double>(n)}};
        const double r[3] = {yc, ys, y1};
        const auto det = [](const double k[3][3]) {
            return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) -
                   k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
                   k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
        };
        const double d = det(m);
        // The samples cannot tell the three terms apart, as when they all fall on the same phase
        // of the sine. The tone then goes back with only its sample count set.
        if (d == 0.0) {
            return tone;
        }
        double solved[3];
        for (int column = 0; column < 3; ++column) {
            double k[3][3];
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    // Cramer's rule: the column of the unknown sought is replaced by the
                    // right-hand side.
                    k[row][col] = col == column ? r[row] : m[row][col];
                }
            }
            solved[column] = det(k) / d;
        }
        a = solved[0];
        b = solved[1];
        c = solved[2];
    }
    double residual = 0.0;
    for (int i = 0; i < n; ++i) {
        const double left = volts[i] - (a * cosine[i] + b * sine[i] + c);
        residual += left * left;
    }
    // a cos + b sin = Re((a - j b) e^{j angle}).
    tone.phasor = {a, -b};
    tone.offset = c;
    // Dividing by n - 3 makes up for the noise that the three fitted values absorb.
    tone.residualRms = std::sqrt(residual / (n - 3));
    return tone;
}

// The slope of 20 log10 turns a small relative error into decibels: 1 % is 0.087 dB.
double ResponseValue::gainErrorDb() const {
    return kDbPerNeper * relativeError;
}

// An error of the same size at right angles to the phasor turns it by that many radians: 1 % is
// 0.57 degrees.
double ResponseValue::phaseErrorDeg() const {
    return kDegPerRad * relativeError;
}

namespace {

/// Every setting but the plan's, for captures at `frequencies`.
std::string CheckMeasurement(const ResponseSettings& settings, const std::vector<double>& frequencies) {
    // Two captures are the least that automatic settling can work with, since it compares the last
    // two.
    if (!InRange(settings.settlingTolerance, 1e-6, 1.0) || settings.mostSettlingCaptures < 2 ||
        settings.mostSettlingCaptures > 100) {
        return "automatic settling wants a tolerance from 0.000001 to 1 and 2 to 100 captures";
    }
    if (!InRange(settings.fixedSettlingSeconds, 0.0, 60.0)) {
        return "fixed settling wants 0 to 60 seconds";
    }
    if (settings.averages < 1 || settings.averages > 1000) {
        return "averaging wants 1 to 1000 captures";
    }
    if (!InRange(settings.lowestSnrDb, -100.0, 200.0)) {
        return "the lowest SNR must lie within -100 to 200 dB";
    }
    // Each frequency is planned in advance, so one that the capture table cannot sample refuses
    // the whole measurement before it starts.
    for (const double hertz : frequencies) {
        if (PlanCapture(hertz, settings.capture, settings.limits).samples == 0) {
            return "no capture allowed samples " + Number(hertz) + " Hz at least 8 times a period";
        }
    }
    if (settings.capture.fewestCycles < 1 || settings.capture.samples < 16 ||
        !InRange(settings.capture.shortestSeconds, 0.0, 10.0)) {
        return "a capture wants at least one period and 16 samples";
    }
    return {};
}

}  // namespace

std::string CheckResponseSettings(const ResponseSettings& settings) {
    const std::vector<double> frequencies = FrequencyPlan(settings.plan);
    if (frequencies.empty()) {
        return "the frequencies must lie within 0.1 Hz to 25 kHz, start below stop, with 1 to 1000 points "
               "per decade (logarithmic) or 2 to 10000 points";
    }
    return CheckMeasurement(settings, frequencies);
}

std::string CheckSinglePointSettings(const ResponseSettings& settings, double hertz) {
    if (!InRange(hertz, kResponseLowestHz, kResponseHighestHz)) {
        return "the frequency must lie within 0.1 Hz to 25 kHz";
    }
    return CheckMeasurement(settings, {hertz});
}

// Settings that fail the check, or fewer than one response, leave no frequencies and so nothing to
// measure; no exception tells the caller, who can ask CheckResponseSettings for the reason.
FrequencyResponseSweep::FrequencyResponseSweep(const ResponseSettings& settings, int responses)
    : settings_(settings),
      responses_(responses),
      frequencies_(CheckResponseSettings(settings).empty() && responses >= 1 ? FrequencyPlan(settings.plan)
                                                                             : std::vector<double>{}) {}

// Measures one frequency and leaves `settings.plan` unchecked, as it is not used. A single point
// has no neighbour, so its group delay stays 0.
FrequencyResponseSweep::FrequencyResponseSweep(const ResponseSettings& settings, int responses, double hertz)
    : settings_(settings),
      responses_(responses),
      frequencies_(CheckSinglePointSettings(settings, hertz).empty() && responses >= 1
                       ? std::vector<double>{hertz}
                       : std::vector<double>{}) {}

// Changes nothing, so asking again gives the same request until a capture arrives. CaptureArrived
// calls it too, to learn how its samples were taken; the caller must therefore have used this very
// plan.
std::optional<CaptureRequest> FrequencyResponseSweep::NextRequest() const {
    if (Finished()) {
        return std::nullopt;
    }
    CaptureRequest request;
    request.point = static_cast<int>(points_.size());
    request.hertz = frequencies_[points_.size()];
    request.capture = PlanCapture(request.hertz, settings_.capture, settings_.limits);
    // Both lists are empty only before a point's first capture, so the fixed wait comes once after
    // each change of frequency and not between averages.
    const bool firstOfPoint = settling_.empty() && averaged_.empty();
    request.waitSeconds =
        settings_.settling == SettlingMode::Fixed && firstOfPoint ? settings_.fixedSettlingSeconds : 0.0;
    return request;
}

// Takes one capture of the point in progress and says whether that point needs another. Once the
// sweep is finished a further capture is ignored.
FrequencyResponseSweep::Step FrequencyResponseSweep::CaptureArrived(
    const std::vector<double>& reference, const std::vector<std::vector<double>>& responses) {
    const std::optional<CaptureRequest> request = NextRequest();
    if (!request) {
        return Step::PointDone;
    }
    const CapturePlan& plan = request->capture;
    const double interval = plan.intervalUs * 1e-6;
    // One basis for the reference and every response: the sines are most of the work.
    const ToneBasis basis = MakeToneBasis(static_cast<int>(reference.size()), interval, request->hertz);
    // A response of another length does not fit the shared basis and gets its own.
    const auto toneOf = [&](const std::vector<double>& volts) {
        return volts.size() == reference.size()
                   ? EstimateTone(volts, basis, plan.coherent)
                   : EstimateTone(volts, interval, request->hertz, plan.coherent);
    };
    const ToneEstimate x = toneOf(reference);
    Estimate estimate;
    for (int r = 0; r < responses_; ++r) {
        // A response the caller did not deliver counts as an empty tone, so that each point still
        // holds one value per response.
        const ToneEstimate y = r < static_cast<int>(responses.size()) ? toneOf(responses[r]) : ToneEstimate{};
        const double relX = RelativeNoise(x);
        const double relY = RelativeNoise(y);
        // The phase at which the capture began is in both phasors and cancels in the division, so
        // captures need no fixed start. A reference without amplitude gives 0 instead of a
        // division by zero.
        estimate.h.push_back(std::abs(x.phasor) > 0.0 ? y.phasor / x.phasor : std::complex<double>{});
        // Independent errors add as squares: 0.3 % and 0.4 % make 0.5 %.
        estimate.relativeError.push_back(std::sqrt(relX * relX + relY * relY));
        // The ratio is no better than the noisier of its two signals.
        estimate.snrDb.push_back(std::min(SnrDb(x), SnrDb(y)));
    }
    // Once averaging has begun the settling test is over for this point. The capture that ends
    // settling runs on below and is the first one averaged: with agreement at the third capture
    // and 4 averages, a point takes 6 captures.
    if (settings_.settling == SettlingMode::Automatic && averaged_.empty()) {
        settling_.push_back(estimate);
        const std::size_t taken = settling_.size();
        const bool agreed = taken >= 2 && Agree(settling_[taken - 2], settling_[taken - 1]);
        // When the captures allowed run out the point is measured all the same, and `settled_`
        // records that no two agreed.
        if (!agreed && static_cast<int>(taken) < settings_.mostSettlingCaptures) {
            return Step::NeedAnother;
        }
        settled_ = agreed;
    } else if (settings_.settling == SettlingMode::Fixed) {
        settled_ = true;
    }
    averaged_.push_back(estimate);
    if (static_cast<int>(averaged_.size()) < settings_.averages) {
        return Step::NeedAnother;
    }
    FinishPoint();
    return Step::PointDone;
}

// Compares the complex ratios, so a drift in phase alone counts as well as one in gain. All the
// responses must agree.
bool FrequencyResponseSweep::Agree(const Estimate& a, const Estimate& b) const {
    for (int r = 0; r < responses_; ++r) {
        const double noise =
            std::hypot(a.relativeError[r] * std::abs(a.h[r]), b.relativeError[r] * std::abs(b.h[r]));
        // The noise sets a lower bound to the tolerance, or a noisy point could never settle. For
        // |h| = 0.5, a tolerance of 0.01 allows 0.005; errors of 0.001 in each capture ask for
        // only 0.0042, so 0.005 holds.
        const double allowed = std::max(settings_.settlingTolerance * std::abs(b.h[r]), 3.0 * noise);
        // Written as a negated comparison so that a NaN counts as disagreement.
        if (!(std::abs(a.h[r] - b.h[r]) <= allowed)) {
            return false;
        }
    }
    return true;
}

// Averages the captures of the point in progress, stores it and clears the state for the next one.
void FrequencyResponseSweep::FinishPoint() {
    ResponsePoint point;
    point.hertz = frequencies_[points_.size()];
    point.averages = static_cast<int>(averaged_.size());
    // The last settling capture is also the first average, so it is not counted here.
    point.settlingCaptures = settling_.empty() ? 0 : static_cast<int>(settling_.size()) - 1;
    point.settled = settled_;
    const double n = static_cast<double>(averaged_.size());
    for (int r = 0; r < responses_; ++r) {
        std::complex<double> sum;
        double noiseSquares = 0.0;
        double snrPower = 0.0;
        for (const Estimate& e : averaged_) {
            // The ratios are averaged as complex numbers, so noise of random phase cancels, which
            // it would not in an average of magnitudes.
            sum += e.h[r];
            noiseSquares += std::pow(e.relativeError[r] * std::abs(e.h[r]), 2);
            // SNRs are averaged as powers: 20 dB and 40 dB make (100 + 10000) / 2 = 5050, or 37
            // dB.
            snrPower += std::pow(10.0, e.snrDb[r] / 10.0);
        }
        ResponseValue value;
        value.h = sum / n;
        // The standard error of a mean: four captures with an error of 0.02 each give 0.04 / 4 =
        // 0.01.
        double error = std::sqrt(noiseSquares) / n;
        if (averaged_.size() >= 3) {
            // The spread of the captures, when it says more than their noise does (drift, hum).
            double spread = 0.0;
            for (const Estimate& e : averaged_) {
                spread += std::norm(e.h[r] - value.h);
            }
            // The standard error again, this time from the scatter about the mean. The larger of
            // the two estimates is kept.
            error = std::max(error, std::sqrt(spread / (n * (n - 1.0))));
        }
        const double magnitude = std::abs(value.h);
        value.relativeError = magnitude > 0.0 ? error / magnitude : std::numeric_limits<double>::infinity();
        value.snrDb = 10.0 * std::log10(snrPower / n);
        value.gainDb = 20.0 * std::log10(magnitude);
        // The negated comparison also marks an SNR that is NaN, and a ratio of zero is marked
        // through its gain of minus infinity.
        value.lowSnr = !(value.snrDb >= settings_.lowestSnrDb) || !std::isfinite(value.gainDb);
        point.responses.push_back(value);
    }
    points_.push_back(point);
    // NextRequest and CaptureArrived recognise a new point by these lists being empty.
    settling_.clear();
    averaged_.clear();
    // Unwrapping and group delay depend on the neighbours, so they are redone as the sweep grows.
    std::vector<double> hertz;
    for (const ResponsePoint& p : points_) {
        hertz.push_back(p.hertz);
    }
    for (int r = 0; r < responses_; ++r) {
        std::vector<double> phase;
        for (const ResponsePoint& p : points_) {
            // Starts again from the wrapped phase of each ratio, so nothing builds up from one
            // pass to the next. The point that was last until now has gained a neighbour, and its
            // one-sided delay becomes a central one.
            phase.push_back(std::arg(p.responses[r].h));
        }
        phase = UnwrapPhase(phase);
        const std::vector<double> delays = GroupDelays(hertz, phase);
        for (std::size_t i = 0; i < points_.size(); ++i) {
            points_[i].responses[r].phaseDeg = phase[i] * kDegPerRad;
            points_[i].responses[r].groupDelayS = delays[i];
        }
    }
}

// Shifts each phase by whole turns to within half a turn of the one before, which is already
// unwrapped: 170 then -170 degrees becomes 170 then 190. A real change of more than half a turn
// between neighbours cannot be told from a smaller one, so the points must lie close enough.
std::vector<double> UnwrapPhase(std::vector<double> phaseRad) {
    for (std::size_t i = 1; i < phaseRad.size(); ++i) {
        phaseRad[i] -= kTwoPi * std::round((phaseRad[i] - phaseRad[i - 1]) / kTwoPi);
    }
    return phaseRad;
}

// The delay is minus the slope of phase over angular frequency: a fall of 0.628 rad over 100 Hz is
// 1 ms. The phase must be unwrapped and neighbouring frequencies must differ.
std::vector<double> GroupDelays(const std::vector<double>& hertz, const std::vector<double>& phaseRad) {
    const std::size_t n = hertz.size();
    std::vector<double> delays(n, 0.0);
    if (n < 2) {
        return delays;
    }
    const auto slope = [&](std::size_t a, std::size_t b) {
        return (phaseRad[b] - phaseRad[a]) / (hertz[b] - hertz[a]);
    };
    delays[0] = -slope(0, 1) / kTwoPi;
    delays[n - 1] = -slope(n - 2, n - 1) / kTwoPi;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // The derivative of the parabola through the three points, at the middle one.
        const double h1 = hertz[i] - hertz[i - 1];
        const double h2 = hertz[i + 1] - hertz[i];
        // The slope of the nearer neighbour weighs more: with steps of 1 Hz before and 3 Hz after,
        // the left slope counts three quarters.
        const double derivative = (h1 * slope(i, i + 1) + h2 * slope(i - 1, i)) / (h1 + h2);
        delays[i] = -derivative / kTwoPi;
    }
    return delays;
}

// Works on the length that the first three lists share; the error lists may be shorter or empty.
// Frequencies must be positive and ascending, and the phase unwrapped, or it would jump at -180
// degrees where it should pass through. A marker that is not found keeps its initial value.
ResponseMarkers FindMarkers(const std::vector<double>& hertz, const std::vector<double>& gainDb,
                            const std::vector<double>& phaseDeg, const std::vector<double>& gainErrorDb,
                            const std::vector<double>& phaseErrorDeg) {
    ResponseMarkers markers;
    const std::size_t n = std::min({hertz.size(), gainDb.size(), phaseDeg.size()});
    if (n == 0) {
        return markers;
    }
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Positions are logarithms of frequency, so the interpolations below follow straight lines
        // on a logarithmic axis.
        x[i] = std::log10(hertz[i]);
    }
    const std::size_t top =
        static_cast<std::size_t>(std::max_element(gainDb.begin(), gainDb.begin() + n) - gainDb.begin());
    markers.peakHz = hertz[top];
    markers.peakDb = gainDb[top];
    // At either end of the data the peak stays at the measured point, for want of a neighbour.
    if (top > 0 && top + 1 < n) {
        // The parabola through the top and its neighbours places the peak between points.
        const double x0 = x[top - 1], x1 = x[top], x2 = x[top + 1];
        const double y0 = gainDb[top - 1], y1 = gainDb[top], y2 = gainDb[top + 1];
        const double d = (x0 - x1) * (x0 - x2) * (x1 - x2);
        const double a = (x2 * (y1 - y0) + x1 * (y0 - y2) + x0 * (y2 - y1)) / d;
        const double b = (x2 * x2 * (y0 - y1) + x1 * x1 * (y2 - y0) + x0 * x0 * (y1 - y2)) / d;
        const double c = (x1 * x2 * (x1 - x2) * y0 + x2 * x0 * (x2 - x0) * y1 + x0 * x1 * (x0 - x1) * y2) / d;
        // Three equal gains make a flat line with a = 0, which has no vertex to divide for.
        if (a < 0.0) {
            const double vertex = -b / (2.0 * a);
            markers.peakHz = std::pow(10.0, vertex);
            markers.peakDb = c - b * b / (4.0 * a);
        }
    }
    // Corners are measured from the peak, not from 0 dB. With a peak of 0 dB and gains of -2 dB at
    // 1 kHz and -22 dB at 10 kHz, the upper corner lies 0.05 decades above 1 kHz, at about 1.12
    // kHz.
    const double corner = markers.peakDb - kHalfPowerDb;
    for (std::size_t i = top + 1; i < n; ++i) {
        if (gainDb[i] < corner) {
            markers.upperCornerHz =
                std::pow(10.0, Interpolate(x[i - 1], gainDb[i - 1], x[i], gainDb[i], corner));
            break;
        }
    }
    // Testing before decrementing lets the unsigned index reach 0 without wrapping; a peak at the
    // first point skips the loop.
    for (std::size_t i = top; i-- > 0;) {
        if (gainDb[i] < corner) {
            markers.lowerCornerHz =
                std::pow(10.0, Interpolate(x[i + 1], gainDb[i + 1], x[i], gainDb[i], corner));
            break;
        }
    }
    if (const std::optional<std::size_t> i = FallThrough(gainDb, gainErrorDb, n, 0.0)) {
        const std::size_t a = *i - 1;
        const std::size_t b = *i;
        const double at = Interpolate(x[a], gainDb[a], x[b], gainDb[b], 0.0);
        markers.gainCrossoverHz = std::pow(10.0, at);
        // How far the phase is from -180 degrees where the gain is 0 dB: a phase of -120 degrees
        // leaves 60.
        markers.phaseMarginDeg = 180.0 + At(x[a], phaseDeg[a], x[b], phaseDeg[b], at);
    }
    if (const std::optional<std::size_t> i = FallThrough(phaseDeg, phaseErrorDeg, n, -180.0)) {
        const std::size_t a = *i - 1;
        const std::size_t b = *i;
        const double at = Interpolate(x[a], phaseDeg[a], x[b], phaseDeg[b], -180.0);
        markers.phaseCrossoverHz = std::pow(10.0, at);
        // How far the gain is below 0 dB where the phase is -180 degrees: a gain of -10 dB leaves
        // a margin of 10 dB.
        markers.gainMarginDb = -At(x[a], gainDb[a], x[b], gainDb[b], at);
    }
    return markers;
}

// Lists just the settings in force: the number of points or the points per decade, and the values
// of the settling mode chosen.
std::vector<std::string> DescribeSettings(const ResponseSettings& settings) {
    const FrequencyPlanSettings& plan = settings.plan;
    std::vector<std::string> lines = {
        "start_hz " + Number(plan.startHz),
        "stop_hz " + Number(plan.stopHz),
        std::string("spacing ") + (plan.spacing == FrequencySpacing::Logarithmic ? "log" : "linear"),
        plan.points != 0 ? "points " + std::to_string(plan.points)
                         : "points_per_decade " + std::to_string(plan.pointsPerDecade),
    };
    if (settings.settling == SettlingMode::Automatic) {
        lines.push_back("settling automatic tolerance " + Number(settings.settlingTolerance) +
                        " most_captures " + std::to_string(settings.mostSettlingCaptures));
    } else {
        lines.push_back("settling fixed_s " + Number(settings.fixedSettlingSeconds));
    }
    lines.push_back("averages " + std::to_string(settings.averages));
    lines.push_back("lowest_snr_db " + Number(settings.lowestSnrDb));
    return lines;
}

// The names decide how many groups of columns there are, and each point fills them in the same
// order.
std::string ResponseCsv(const std::vector<ResponsePoint>& points, const std::vector<std::string>& headerLines,
                        const std::vector<std::string>& responseNames) {
    std::string text;
    for (const std::string& line : headerLines) {
        text += "# " + line + "\n";
    }
    text += "frequency_hz";
    for (const std::string& name : responseNames) {
        for (const char* column :
             {"gain_db", "phase_deg", "real", "imag", "group_delay_s", "snr_db", "averages"}) {
            text += "," + name + "_" + column;
        }
    }
    text += "\n";
    for (const ResponsePoint& point : points) {
        text += Number(point.hertz);
        for (std::size_t r = 0; r < responseNames.size(); ++r) {
            if (r >= point.responses.size()) {
                // Seven commas stand for the seven columns of a response that is absent, so that
                // later ones stay in place. A new column must be added here, in the header names
                // and in the values below.
                text += ",,,,,,,";
                continue;
            }
            const ResponseValue& v = point.responses[r];
            for (const double value :
                 {v.gainDb, v.phaseDeg, v.h.real(), v.h.imag(), v.groupDelayS, v.snrDb}) {
                text += "," + Number(value);
            }
            // The count belongs to the point, so it is the same for each of its responses.
            text += "," + std::to_string(point.averages);
        }
        text += "\n";
    }
    return text;
}
