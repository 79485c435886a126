#include "autoscale.h"

#include <wx/radiobut.h>
#include <wx/slider.h>

#include <algorithm>
#include <cmath>

#include "common/controlActions.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "measurements.h"
#include "onOffButton.h"
#include "runControl.h"
#include "scpiError.h"
#include "triggerControl.h"

namespace {

using namespace ControlActions;

constexpr int kHardwareMissing = -241;
constexpr int kSettingsConflict = -221;

/// Divisions either side of the centre, and the share of the screen's
/// height a signal may take.
constexpr double kHalfDivisions = 4.0;
constexpr double kMostOfTheScreen = 0.8;
/// A sweep is 12 divisions long; it should show at least this many periods.
constexpr double kSweepDivisions = 12.0;
constexpr double kFewestPeriods = 2.0;
/// The survey's time bases, fastest first (μs/div): each shows two periods
/// of a signal ten times slower than the one before.
constexpr int kSurveyMicroseconds[] = {1000, 10000, 100000};

int StepOf(int microseconds) {
    const int* end = TimeSlider::uSecDiv + TimeSlider::numSteps;
    return static_cast<int>(std::find(TimeSlider::uSecDiv, end, microseconds) - TimeSlider::uSecDiv);
}

/// The slider positions a released thumb stays at.
std::vector<int> SensitivityDetents() {
    std::vector<int> detents;
    for (int position = 0; position < ZoomSlider::numSteps; ++position) {
        if (ZoomSlider::Detent(position) == position)
            detents.push_back(position);
    }
    return detents;
}

InputSurvey SurveyOf(const std::vector<double>& volts, double intervalS, const InputControl& input) {
    InputSurvey survey;
    const auto [lowest, highest] = std::minmax_element(volts.begin(), volts.end());
    survey.lowest = *lowest;
    survey.highest = *highest;
    const int gain = input.Gain();
    const Measurement measured = Measure(
        volts, SweepFacts{intervalS, ResolutionAtGain(gain), ConverterEdges(gain, input.mVmid / 1000)});
    const Reading& frequency = measured.readings[static_cast<std::size_t>(Quantity::Frequency)];
    if (frequency.valid && frequency.value > 0)
        survey.hz = frequency.value;
    return survey;
}

}  // namespace

bool NeedsSlowerSweep(const InputSurvey& survey) {
    return survey.highest - survey.lowest >= kSteadyVolts && !survey.hz;
}

AutoscaleChoice ChooseScales(const std::vector<InputSurvey>& surveys,
                             const std::vector<double>& sensitivities, const std::vector<double>& timeBases) {
    AutoscaleChoice choice;
    std::vector<double> steps = sensitivities;
    std::sort(steps.begin(), steps.end());
    std::optional<double> lowestHz;
    for (const InputSurvey& survey : surveys) {
        const double span = survey.highest - survey.lowest;
        const double middle = (survey.highest + survey.lowest) / 2;
        // The finest step the signal fits in, with its middle within the
        // offset's reach so that it can be centred.
        double step = steps.back();
        for (double s : steps) {
            if (span <= kMostOfTheScreen * 2 * kHalfDivisions * s && std::abs(middle) <= kHalfDivisions * s) {
                step = s;
                break;
            }
        }
        choice.voltsPerDiv.push_back(step);
        choice.offsets.push_back(std::clamp(-middle, -kHalfDivisions * step, kHalfDivisions * step));
        if (survey.hz && (!lowestHz || *survey.hz < *lowestHz))
            lowestHz = survey.hz;
    }
    if (lowestHz) {
        // The fastest time base that shows the fewest periods wanted.
        std::optional<double> fastest;
        for (double t : timeBases) {
            if (kSweepDivisions * t * *lowestHz >= kFewestPeriods && (!fastest || t < *fastest))
                fastest = t;
        }
        choice.secondsPerDiv = fastest ? *fastest : *std::max_element(timeBases.begin(), timeBases.end());
    }
    return choice;
}

Autoscale::Autoscale(MainFrame& frame) : frame_(frame) {}

void Autoscale::Start(ScpiCall& call) {
    if (done_)
        throw ScpiError(kSettingsConflict, "an autoscale is under way");
    std::vector<int> inputs;
    for (int c = 0; c < 4; ++c) {
        if (frame_.icPanels[c]->ooButton->GetValue())
            inputs.push_back(c);
    }
    if (inputs.empty())
        throw ScpiError(kSettingsConflict, "no input is on");
    inputs_ = inputs;
    RunControl* run = frame_.rcPanel;
    TriggerControl* trigger = frame_.tcPanel;
    wasContinuous_ = run->isRunning();
    triggerWasOn_ = trigger->IsOn();
    originalStep_ = frame_.hcPanel->tSlider->GetValue();
    if (!run->isStopped())
        Choose(run->stopButton);
    // A trigger whose level the signal never crosses would hold the survey for ever.
    if (triggerWasOn_)
        SwitchTo(trigger->ooButton, false);
    static const std::vector<int> detents = SensitivityDetents();
    for (int c : inputs_) {
        InputControl* input = frame_.icPanels[c];
        if (input->zSlider->slider->GetValue() != detents.back())
            Release(input->zSlider->slider, detents.back());
        if (frame_.channelTabs[c]->level != 0.0)
            DragTab(frame_, frame_.channelTabs[c], 0.0);
    }
    done_ = call.BeginOperation();
    ++run_;
    phase_ = Phase::Survey;
    surveyed_ = 0;
    TakeSweep(StepOf(kSurveyMicroseconds[0]));
}

void Autoscale::Later(std::function<void()> step) {
    // Not from inside the end of the sweep before, which the run control is
    // still handling: a sweep chosen there is not taken.
    const unsigned long run = run_;
    frame_.CallAfter([this, run, step] {
        if (done_ && run_ == run)
            step();
    });
}

void Autoscale::TakeSweep(int step) {
    expectedStep_ = step;
    if (frame_.hcPanel->tSlider->GetValue() != step)
        Release(frame_.hcPanel->tSlider->slider, 10 * step);
    RunControl* run = frame_.rcPanel;
    if (run->singleButton->GetValue())
        Send(run->singleButton, wxEVT_RADIOBUTTON, 1);
    else
        Choose(run->singleButton);
}

void Autoscale::SweepDone(const CompleteSweep& sweep) {
    if (!done_)
        return;
    // A sweep begun before the time base was set is not the one awaited.
    std::size_t samples = 0;
    for (const std::vector<double>& volts : sweep.volts)
        samples = std::max(samples, volts.size());
    const double lengthS = static_cast<double>(samples) * sweep.IntervalS();
    const double expectedS = kSweepDivisions * TimeSlider::uSecDiv[expectedStep_] * 1e-6;
    if (std::abs(lengthS - expectedS) > 0.01 * expectedS)
        return;
    if (phase_ == Phase::Survey) {
        Survey(sweep);
        return;
    }
    Later([this] {
        RestoreTrigger();
        Finish();
    });
}

void Autoscale::Survey(const CompleteSweep& sweep) {
    ++surveyed_;
    std::vector<InputSurvey> surveys;
    bool slower = false;
    for (int c : inputs_) {
        const std::vector<double>& volts = sweep.volts[c];
        InputSurvey survey;
        if (!volts.empty())
            survey = SurveyOf(volts, sweep.IntervalS(), *frame_.icPanels[c]);
        slower = slower || NeedsSlowerSweep(survey);
        surveys.push_back(survey);
    }
    if (slower && surveyed_ < std::size(kSurveyMicroseconds)) {
        const int step = StepOf(kSurveyMicroseconds[surveyed_]);
        Later([this, step] { TakeSweep(step); });
        return;
    }
    std::vector<double> sensitivities;
    for (int position : SensitivityDetents())
        sensitivities.push_back(ZoomSlider::zoom[position] / 1000.0);
    std::vector<double> timeBases;
    for (int microseconds : TimeSlider::uSecDiv)
        timeBases.push_back(microseconds * 1e-6);
    const AutoscaleChoice choice = ChooseScales(surveys, sensitivities, timeBases);
    Later([this, choice] { Apply(choice); });
}

void Autoscale::Apply(const AutoscaleChoice& choice) {
    static const std::vector<int> detents = SensitivityDetents();
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        const int c = inputs_[i];
        InputControl* input = frame_.icPanels[c];
        const int position = *std::find_if(detents.begin(), detents.end(), [&](int p) {
            return std::abs(ZoomSlider::zoom[p] / 1000.0 - choice.voltsPerDiv[i]) < 1e-9;
        });
        if (input->zSlider->slider->GetValue() != position)
            Release(input->zSlider->slider, position);
        DragTab(frame_, frame_.channelTabs[c], choice.offsets[i]);
    }
    int step = originalStep_;
    if (choice.secondsPerDiv) {
        for (int s = 0; s < TimeSlider::numSteps; ++s) {
            if (std::abs(TimeSlider::uSecDiv[s] * 1e-6 - *choice.secondsPerDiv) < 1e-12)
                step = s;
        }
    }
    // The trigger's level on the middle of its source, so that it goes on
    // triggering once it is back on.
    const int source = std::max(1, frame_.tcPanel->GetSelectedSource()) - 1;
    const auto surveyed = std::find(inputs_.begin(), inputs_.end(), source);
    triggerLevel_.reset();
    if (surveyed != inputs_.end())
        triggerLevel_ = -choice.offsets[surveyed - inputs_.begin()];
    if (wasContinuous_) {
        if (frame_.hcPanel->tSlider->GetValue() != step)
            Release(frame_.hcPanel->tSlider->slider, 10 * step);
        RestoreTrigger();
        Choose(frame_.rcPanel->continuousButton);
        Finish();
        return;
    }
    // Stopped before: one sweep at the new settings for the window to show,
    // with the trigger still off, so that a steady signal cannot hold it.
    phase_ = Phase::Final;
    TakeSweep(step);
}

void Autoscale::RestoreTrigger() {
    if (!triggerWasOn_)
        return;
    SwitchTo(frame_.tcPanel->ooButton, true);
    if (triggerLevel_)
        DragTab(frame_, frame_.triggerTab, *triggerLevel_);
}

void Autoscale::Finish() {
    ScpiOperation finished = *done_;
    done_.reset();
    finished.Finish();
}

void Autoscale::InstrumentLost() {
    if (!done_)
        return;
    ScpiOperation failed = *done_;
    done_.reset();
    failed.Fail(kHardwareMissing, "the instrument went during the autoscale");
}
