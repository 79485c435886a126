// :AUToscale: each input that is on gets the sensitivity and offset that
// put its signal on most of the screen, and the time base shows a few
// periods of the lowest frequency among them. It measures from single
// sweeps at the largest sensitivity, a faster time base first and slower
// ones only while a signal shows too few periods, then sets everything
// through the controls' own paths.
#ifndef VANTOR_AUTOSCALE_H
#define VANTOR_AUTOSCALE_H

#include <functional>
#include <optional>
#include <vector>

#include "completeSweep.h"
#include "scpiCall.h"

class MainFrame;

/// What a sweep of one input shows at the largest sensitivity.
struct InputSurvey {
    double lowest = 0.0;
    double highest = 0.0;
    std::optional<double> hz;  ///< none: too few periods in the sweep, or none at all
};

/// The settings an autoscale makes of its survey.
struct AutoscaleChoice {
    /// Per input surveyed: the sensitivity step (V/div) and the offset (the level tab's volts).
    std::vector<double> voltsPerDiv;
    std::vector<double> offsets;
    /// The time base step (s/div); none when no input has a frequency.
    std::optional<double> secondsPerDiv;
};

/// Below this, peak to peak, a signal is taken as steady: the instrument's
/// noise alone is about 12 mV.
constexpr double kSteadyVolts = 0.05;

/// Whether `survey` needs a slower sweep: a signal that moves but shows too few periods.
bool NeedsSlowerSweep(const InputSurvey& survey);

/// The choice for these surveys among the sensitivity steps (V/div) and
/// the time base steps (s/div) given.
AutoscaleChoice ChooseScales(const std::vector<InputSurvey>& surveys,
                             const std::vector<double>& sensitivities, const std::vector<double>& timeBases);

class Autoscale {
public:
    explicit Autoscale(MainFrame& frame);

    /// Starts on the inputs that are on, as an operation of `call` that
    /// finishes once the settings are made (and, if the acquisition was
    /// stopped, a sweep at them is complete). Throws while no input is on.
    void Start(ScpiCall& call);
    void SweepDone(const CompleteSweep& sweep);
    /// The instrument went: the autoscale fails.
    void InstrumentLost();
    bool running() const { return done_.has_value(); }

private:
    enum class Phase { Survey, Final };
    /// One single sweep at the time base step `step` (an index of the slider).
    void TakeSweep(int step);
    /// Runs `step` once the sweep that has just ended is done with, unless
    /// this autoscale has ended meanwhile.
    void Later(std::function<void()> step);
    void Survey(const CompleteSweep& sweep);
    void Apply(const AutoscaleChoice& choice);
    /// The trigger on again if it was, at the level chosen.
    void RestoreTrigger();
    void Finish();

    MainFrame& frame_;
    std::optional<ScpiOperation> done_;
    Phase phase_ = Phase::Survey;
    std::vector<int> inputs_;   ///< from 0, those on at the start
    std::size_t surveyed_ = 0;  ///< survey time bases tried
    int expectedStep_ = 0;      ///< the time base step the sweep awaited is taken at
    int originalStep_ = 0;
    bool wasContinuous_ = false;
    bool triggerWasOn_ = false;
    std::optional<double> triggerLevel_;
    unsigned long run_ =
        0;  ///< grows with each autoscale, so that a later one ignores an earlier one's sweep
};

#endif  // VANTOR_AUTOSCALE_H
