// A frequency response analyser's engine: the sweep's frequencies, a capture per point that
// holds whole periods of the stimulus, the gain and phase of each response against the
// reference with their noise, settling, and the figures and text made from the result.
// The window drives a sweep a step at a time from its own thread: it asks for the next
// capture, sets the instrument up and takes it, hands the samples back, and is told whether
// the point is done.
#ifndef VANTOR_FREQUENCY_RESPONSE_H
#define VANTOR_FREQUENCY_RESPONSE_H

#include <complex>
#include <optional>
#include <string>
#include <vector>

/// What the analog outputs can make.
constexpr double kResponseLowestHz = 0.1;
constexpr double kResponseHighestHz = 25000.0;

enum class FrequencySpacing { Logarithmic, Linear };

struct FrequencyPlanSettings {
    double startHz = 10.0;
    double stopHz = 20000.0;
    FrequencySpacing spacing = FrequencySpacing::Logarithmic;
    int pointsPerDecade = 10;  ///< logarithmic spacing when `points` is 0
    int points = 0;            ///< a count from start to stop instead (at least 2)
};

/// The frequencies from start to stop, both included, evenly spaced on the chosen scale (no
/// wider than the density asks); empty when a setting is out of range.
std::vector<double> FrequencyPlan(const FrequencyPlanSettings& settings);

/// A sample interval and sweep length a caller may ask for together.
struct CaptureChoice {
    double intervalUs = 0.0;
    int samples = 0;
};

/// What the instrument lets a caller set: any interval in its range, any count up to its most.
struct CaptureLimits {
    double shortestIntervalUs = 0.25;
    double longestIntervalUs = 5000.0;
    int mostSamples = 19200;
    /// When not empty, only these captures may be taken (a caller tied to a time base table);
    /// they seldom hold whole periods.
    std::vector<CaptureChoice> allowedCaptures;
};

struct CaptureTargets {
    int fewestCycles = 4;
    double shortestSeconds = 0.01;  ///< more cycles at high frequencies, for less noise
    int samples = 4096;             ///< aimed at; fewer where the shortest interval forbids
};

struct CapturePlan {
    double intervalUs = 0.0;
    int samples = 0;
    double cycles = 0.0;    ///< periods of the stimulus the capture holds
    bool coherent = false;  ///< whole periods: a single-bin DFT is exact
};

CapturePlan PlanCapture(double hertz, const CaptureTargets& targets, const CaptureLimits& limits);

/// One capture's tone at a known frequency: volts = Re(phasor e^{j 2 pi f t}) + offset + rest.
struct ToneEstimate {
    std::complex<double> phasor;
    double offset = 0.0;
    double residualRms = 0.0;  ///< what the tone and offset leave: noise, steps, harmonics
    int samples = 0;
};

/// The cosine and sine of a tone at each sample of a capture: the same for every input
/// captured at once, so worked out once for all of them.
struct ToneBasis {
    std::vector<double> cos, sin;
};
/// Sample n of `samples` taken at n * intervalS.
ToneBasis MakeToneBasis(int samples, double intervalS, double hertz);

/// A single-bin DFT when `coherent`, else a least-squares fit of the tone and offset (the
/// three-parameter sine fit). Sample n is taken at n * intervalS.
ToneEstimate EstimateTone(const std::vector<double>& volts, double intervalS, double hertz, bool coherent);
/// The same on a basis made for as many samples as `volts` holds.
ToneEstimate EstimateTone(const std::vector<double>& volts, const ToneBasis& basis, bool coherent);

enum class SettlingMode { Automatic, Fixed };

struct ResponseSettings {
    FrequencyPlanSettings plan;
    CaptureTargets capture;
    CaptureLimits limits;
    SettlingMode settling = SettlingMode::Automatic;
    /// Automatic: two successive estimates of H agree when they differ by no more than this
    /// share of |H| or by what their noise explains.
    double settlingTolerance = 0.01;
    int mostSettlingCaptures = 8;
    double fixedSettlingSeconds = 0.1;  ///< Fixed: the wait after a frequency change
    int averages = 1;                   ///< captures averaged (as vectors) per point once settled
    double lowestSnrDb = 10.0;          ///< below it a point is marked low-SNR
};

/// Empty when every setting is in range, else what is wrong.
std::string CheckResponseSettings(const ResponseSettings& settings);
/// The same for a single point at `hertz`, the plan unused.
std::string CheckSinglePointSettings(const ResponseSettings& settings, double hertz);

/// One response at one point, against the reference.
struct ResponseValue {
    std::complex<double> h;  ///< vector average of Y / X
    double gainDb = 0.0;
    double phaseDeg = 0.0;       ///< unwrapped along the sweep so far
    double groupDelayS = 0.0;    ///< from the unwrapped phase of the neighbouring points
    double snrDb = 0.0;          ///< the poorer of the response's and the reference's
    double relativeError = 0.0;  ///< standard error of H over |H|
    bool lowSnr = false;
    double gainErrorDb() const;    ///< standard error of the gain
    double phaseErrorDeg() const;  ///< standard error of the phase
};

struct ResponsePoint {
    double hertz = 0.0;
    std::vector<ResponseValue> responses;
    int averages = 0;
    int settlingCaptures = 0;  ///< captures taken before the averaging began
    bool settled = false;      ///< false when the most captures passed without agreement
};

struct CaptureRequest {
    int point = 0;
    double hertz = 0.0;
    CapturePlan capture;
    double waitSeconds = 0.0;  ///< before the capture: the fixed settling time after a new frequency
};

class FrequencyResponseSweep {
public:
    /// `responses`: how many inputs are measured against the reference at once.
    FrequencyResponseSweep(const ResponseSettings& settings, int responses);
    /// A sweep of one point at `hertz`, settled and averaged as the settings say.
    FrequencyResponseSweep(const ResponseSettings& settings, int responses, double hertz);

    const std::vector<double>& Frequencies() const { return frequencies_; }
    /// The capture to take next; none once every point is done or the sweep was stopped.
    std::optional<CaptureRequest> NextRequest() const;

    enum class Step { NeedAnother, PointDone };
    /// The samples of the capture last asked for: the reference's and each response's. One
    /// handed in once the sweep is finished changes nothing.
    Step CaptureArrived(const std::vector<double>& reference,
                        const std::vector<std::vector<double>>& responses);
    /// Ends the sweep with the points done so far.
    void Stop() { stopped_ = true; }

    bool Finished() const { return stopped_ || points_.size() == frequencies_.size(); }
    const std::vector<ResponsePoint>& Points() const { return points_; }

private:
    struct Estimate {
        std::vector<std::complex<double>> h;
        std::vector<double> relativeError;
        std::vector<double> snrDb;
    };
    bool Agree(const Estimate& a, const Estimate& b) const;
    void FinishPoint();

    ResponseSettings settings_;
    int responses_;
    std::vector<double> frequencies_;
    std::vector<ResponsePoint> points_;
    std::vector<Estimate> settling_;
    std::vector<Estimate> averaged_;
    bool settled_ = false;
    bool stopped_ = false;
};

/// -d(phase)/d(omega) at each point from the unwrapped phase (radians) of its neighbours.
std::vector<double> GroupDelays(const std::vector<double>& hertz, const std::vector<double>& phaseRad);
/// Each phase moved by whole turns to within half a turn of the one before.
std::vector<double> UnwrapPhase(std::vector<double> phaseRad);

struct ResponseMarkers {
    std::optional<double> peakHz;  ///< the gain's largest, placed between points
    double peakDb = 0.0;
    std::optional<double> lowerCornerHz;  ///< 3.01 dB under the peak, below and above it
    std::optional<double> upperCornerHz;
    std::optional<double> gainCrossoverHz;   ///< where the gain falls through 0 dB
    std::optional<double> phaseMarginDeg;    ///< 180 + phase there
    std::optional<double> phaseCrossoverHz;  ///< where the phase falls through -180 deg
    std::optional<double> gainMarginDb;      ///< minus the gain there
};

/// The markers of one response along a sweep, between points on a log-frequency scale. With
/// each point's standard errors, a crossover is only where the gain (or phase) leaves its
/// level by more than its error explains: none while it stays within its error of it.
ResponseMarkers FindMarkers(const std::vector<double>& hertz, const std::vector<double>& gainDb,
                            const std::vector<double>& phaseDeg, const std::vector<double>& gainErrorDb = {},
                            const std::vector<double>& phaseErrorDeg = {});

/// The settings as "name value" lines for a header.
std::vector<std::string> DescribeSettings(const ResponseSettings& settings);

/// The result as CSV: `headerLines` as "# " comments, a line of column names, then per point
/// the frequency and for each response (named as in `responseNames`) gain dB, phase deg, real,
/// imaginary, group delay s, SNR dB and averages. A full stop whatever the locale.
std::string ResponseCsv(const std::vector<ResponsePoint>& points, const std::vector<std::string>& headerLines,
                        const std::vector<std::string>& responseNames);

#endif  // VANTOR_FREQUENCY_RESPONSE_H
