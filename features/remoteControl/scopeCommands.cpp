/*
 * Turns SCPI commands into actions on the window's controls and answers queries from those
 * controls or from the last complete sweep. RegisterInto fills the command tree with handlers;
 * those that change the instrument check that one is open, read and limit their argument, then
 * operate the control. SweepDone stores each sweep, raises sweepSerial_ and releases the clients
 * waiting for a single sweep. Waveform and measurement queries work on that stored sweep through
 * caches stamped with the serial, so repeated queries do not repeat the computation.
 * InstrumentLost drops the sweep and fails the waiting operations.
 */
#include "scopeCommands.h"

#include <wx/radiobut.h>
#include <wx/slider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "VantorAPI.h"
#include "aoControl.h"
#include "common/controlActions.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "measurements.h"
#include "onOffButton.h"
#include "poControl.h"
#include "runControl.h"
#include "scpiError.h"
#include "scpiResponse.h"
#include "sourceNames.h"
#include "triggerControl.h"

namespace {

using namespace ControlActions;

// Thrown when no instrument is open or a reading from it fails, when a valid request clashes with
// the present settings, and when there are no samples to answer from.
constexpr int kHardwareMissing = -241;
constexpr int kSettingsConflict = -221;
constexpr int kDataStale = -230;

/// The divisions either side of the centre a level may lie at and stay on the screen.
constexpr double kLevelDivisions = 4.0;

/// `value` within [lowest, highest], as the window's entry holds it; one
/// outside is clamped and the client told with -222.
double Clamped(ScpiCall& call, double value, double lowest, double highest) {
    if (value < lowest || value > highest) {
        // Reported, not thrown: the command still takes effect with the nearer limit. A generator
        // frequency of 30000 Hz becomes 25000 Hz.
        call.ReportError(ScpiCode::kDataOutOfRange);
        return std::clamp(value, lowest, highest);
    }
    return value;
}

/// The index of the step nearest `wanted` on a log scale, as steps of a
/// 1-2-5 series are spread; clamped with -222 beyond the ends.
std::size_t NearestStep(ScpiCall& call, double wanted, const std::vector<double>& steps) {
    // The steps may run in either direction, so the ends are searched for rather than taken from
    // front and back. There must be at least one step and all must be positive, for the logarithms
    // below.
    const auto [lowest, highest] = std::minmax_element(steps.begin(), steps.end());
    wanted = Clamped(call, wanted, *lowest, *highest);
    std::size_t best = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // Compares ratios, not differences. Between steps 0.2 and 0.5, a wanted 0.33 gives about
        // 0.50 and 0.42, so 0.5 wins although 0.2 is closer by subtraction. On a tie the earlier
        // step stays.
        if (std::abs(std::log(steps[i] / wanted)) < std::abs(std::log(steps[best] / wanted)))
            best = i;
    }
    return best;
}

/// The time base's steps in seconds per division, slowest first.
std::vector<double> TimeBaseSteps() {
    // Keeps the order of uSecDiv, so an index into the result is also the time slider's step.
    std::vector<double> seconds;
    for (int microseconds : TimeSlider::uSecDiv)
        seconds.push_back(microseconds * 1e-6);
    return seconds;
}

/// The sensitivity slider's positions a released thumb stays at.
std::vector<int> SensitivityDetents() {
    // An index into this list is not a slider position; callers look the position up in it.
    std::vector<int> detents;
    for (int position = 0; position < ZoomSlider::numSteps; ++position) {
        if (ZoomSlider::Detent(position) == position)
            detents.push_back(position);
    }
    return detents;
}

// Gives a 1-based number that callers may use as an index after subtracting 1. `most` is 4 for the
// inputs and 2 for the generators and pulse outputs.
int Channel(const ScpiCall& call, int most) {
    const int n = call.Suffix(0);
    if (n < 1 || n > most)
        throw ScpiError(ScpiCode::kHeaderSuffixOutOfRange);
    return n;
}

struct MeasureItem {
    const char* name;  ///< the header mnemonic, in the long and short form of a pattern
    Quantity quantity;
};

// Each header is paired with its Quantity here, so the rows need not follow the enum's order.
// Every row must be filled: a missing one would leave a null name, from which RegisterMeasurements
// builds a string.
const std::array<MeasureItem, kQuantities> kMeasureItems = {{
    {"VMAX", Quantity::Maximum},
    {"VMIN", Quantity::Minimum},
    {"VPP", Quantity::PeakToPeak},
    {"VTOP", Quantity::Top},
    {"VBASe", Quantity::Base},
    {"VAMPlitude", Quantity::Amplitude},
    {"VAVG", Quantity::Mean},
    {"VRMS", Quantity::Rms},
    {"ACRMs", Quantity::AcRms},
    {"FREQuency", Quantity::Frequency},
    {"PERiod", Quantity::Period},
    {"PWIDth", Quantity::PositiveWidth},
    {"NWIDth", Quantity::NegativeWidth},
    {"PDUTy", Quantity::DutyCycle},
    {"RTIMe", Quantity::RiseTime},
    {"FTIMe", Quantity::FallTime},
    {"OVERshoot", Quantity::Overshoot},
}};

}  // namespace

ScopeCommands::ScopeCommands(MainFrame& frame, std::function<void()> pace)
    : frame_(frame), pace_(std::move(pace)), autoscale_(frame) {}

void ScopeCommands::Paced() {
    // Pausing makes sense only while sweeps keep coming, because the next one ends the pause.
    // `pace_` may be empty.
    if (pace_ && frame_.rcPanel->isRunning())
        pace_();
}

std::string ScopeCommands::Identify() const {
    // Starts at zero, so a call that does not set it yields "FW0.00" rather than an undefined
    // number.
    double firmware = 0.0;
    Vantor_check_FW_version(&firmware);
    // The device library reports no serial number; 0 stands in for it.
    char version[32];
    std::snprintf(version, sizeof version, "%.2f", firmware);
    return std::string("Vantor,Vantor USB Scope,0,") + VANTOR_VERSION + "/FW" + version;
}

// The cached codings and readings can stay, as they are looked up by source, format and serial
// rather than by client.
void ScopeCommands::ResetClientChoices() {
    waveformSource_ = 1;
    waveformFormat_ = WaveformFormat::Byte;
    measureSource_ = 1;
}

void ScopeCommands::SweepDone(const CompleteSweep& sweep) {
    // The sweep and its serial are in place before any operation finishes, so a client released
    // below that queries at once gets the new data.
    sweep_ = sweep;
    ++sweepSerial_;
    std::vector<ScpiOperation> finished;
    // Empties singles_ before the calls, so waitingForSweep() is already false during Finish, and
    // an operation begun meanwhile waits for the next sweep instead of changing the list being
    // walked.
    finished.swap(singles_);
    for (ScpiOperation& single : finished)
        single.Finish();
    autoscale_.SweepDone(sweep);
}

void ScopeCommands::InstrumentLost() {
    // From here SweepOf throws until a new sweep arrives, and the raised serial keeps cached
    // results of the old one from matching.
    sweep_.reset();
    ++sweepSerial_;
    std::vector<ScpiOperation> failed;
    failed.swap(singles_);
    for (ScpiOperation& single : failed)
        single.Fail(kHardwareMissing, "the instrument went before the sweep was complete");
    autoscale_.InstrumentLost();
}

// Handlers call this before reading their arguments, so a missing instrument is reported ahead of
// a bad value. Queries that only read a control do without it.
void ScopeCommands::RequireInstrument() const {
    if (!Vantor.load())
        throw ScpiError(kHardwareMissing, "no instrument is connected");
}

// The result borrows its samples from sweep_ or the math feature, so it must be used before either
// is replaced.
ScopeCommands::Samples ScopeCommands::WaveformOf(int source) const {
    // Braces evaluate from left to right: SweepOf throws when there is no sweep, before sweep_ is
    // dereferenced for the interval.
    if (source <= 4)
        return {&SweepOf(source), sweep_->IntervalS()};
    RequireInstrument();
    const MathFeature* math = MathOf(frame_);
    // Sources 5 to 8 become traces 0 to 3, while the messages count from 1: source 6 is trace 1
    // here and "math trace 2" to the client.
    const int trace = source - 5;
    if (!math)
        throw ScpiError(kDataStale, "this program has no math traces");
    const MathTraceResult& shown = math->Shown(trace);
    if (!math->Look(trace).on)
        throw ScpiError(kDataStale, "math trace " + std::to_string(trace + 1) + " is off");
    if (!shown.available || shown.samples.empty())
        throw ScpiError(kDataStale, "math trace " + std::to_string(trace + 1) + " is unavailable" +
                                        (shown.reason.empty() ? "" : ": " + shown.reason));
    return {&shown.samples, math->ShownIntervalS()};
}

const CodedWaveform& ScopeCommands::CodedSource() {
    // Fetched even when a coding is cached, so that a lost sweep or a trace switched off throws
    // instead of returning old data. It also ensures that MathOf is not null in the stamp below.
    const Samples samples = WaveformOf(waveformSource_);
    // A math trace's samples change with its computation, which follows a
    // sweep or an edit of its expression while stopped.
    const unsigned long stamp = waveformSource_ <= 4 ? sweepSerial_ : MathOf(frame_)->Revision();
    return codings_.Get(waveformSource_, waveformFormat_, stamp,
                        [&] { return CodeWaveform(*samples.values, samples.intervalS, waveformFormat_); });
}

const Measurement& ScopeCommands::MeasuredInput(int channel) {
    // Throws before the cache is consulted, so readings of a lost sweep are not returned.
    const std::vector<double>& volts = SweepOf(channel);
    const InputControl* input = frame_.icPanels[channel - 1];
    const double gain = input->Gain();
    std::optional<Measured>& kept = measured_[channel - 1];
    // Resolution and converter edges depend on gain and mVmid, so changing either while stopped
    // measures the same samples again. Exact comparison of doubles is enough, as an untouched
    // control returns the same value.
    if (!kept || kept->sweepSerial != sweepSerial_ || kept->gain != gain || kept->mVmid != input->mVmid) {
        kept = Measured{sweepSerial_, gain, input->mVmid,
                        ::Measure(volts, SweepFacts{sweep_->IntervalS(), ResolutionAtGain(gain),
                                                    ConverterEdges(gain, input->mVmid / 1000)})};
    }
    return kept->readings;
}

const std::vector<double>& ScopeCommands::SweepOf(int channel) const {
    RequireInstrument();
    // An empty vector for one input counts as no sweep of it, even if other inputs have samples.
    // `channel` must already be 1 to 4.
    if (!sweep_ || sweep_->volts[channel - 1].empty())
        throw ScpiError(kDataStale, "no complete sweep of input " + std::to_string(channel) + " yet");
    return sweep_->volts[channel - 1];
}

// The handlers capture `this` and some control pointers, so this object and the window's controls
// must live as long as the tree can call them.
void ScopeCommands::RegisterInto(ScpiCommandTree& tree) {
    RegisterAcquisition(tree);
    RegisterTrigger(tree);
    RegisterChannels(tree);
    RegisterWaveform(tree);
    RegisterMeasurements(tree);
    RegisterGenerators(tree);
    RegisterPulseOutputs(tree);
}

void ScopeCommands::RegisterAcquisition(ScpiCommandTree& tree) {
    RunControl* run = frame_.rcPanel;
    tree.Register(":RUN", ScpiArity::None(), [this, run](ScpiCall&) {
        RequireInstrument();
        Choose(run->continuousButton);
    });
    tree.Register(":STOP", ScpiArity::None(), [this, run](ScpiCall&) {
        RequireInstrument();
        Choose(run->stopButton);
    });
    tree.Register(":SINGle", ScpiArity::None(), [this](ScpiCall& call) { Single(call); });
    tree.Register(":AUToscale", ScpiArity::None(), [this](ScpiCall& call) {
        RequireInstrument();
        autoscale_.Start(call);
    });
    tree.Register(":TIMebase[:MAIN]:SCALe", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        RequireInstrument();
        const double seconds = call.Number(0, "S", {10e-6, 2.0, 1e-3});
        const int step = static_cast<int>(NearestStep(call, seconds, TimeBaseSteps()));
        // The underlying slider has ten units per step, so step 3 is released at 30. A request for
        // the step already set moves nothing.
        if (step != frame_.hcPanel->tSlider->GetValue())
            Release(frame_.hcPanel->tSlider->slider, 10 * step);
    });
    tree.Register(":TIMebase[:MAIN]:SCALe?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiNr3(TimeSlider::uSecDiv[frame_.hcPanel->tSlider->GetValue()] * 1e-6));
    });
    tree.Register(":POWer?", ScpiArity::None(), [this](ScpiCall& call) {
        RequireInstrument();
        double watts = 0.0;
        // Asks the device itself, as no control holds this value.
        if (Vantor_get_power_usage(Vantor, &watts) != SUCCESS)
            throw ScpiError(kHardwareMissing, "the power reading failed");
        call.Respond(FormatScpiNr3(watts));
    });
}

void ScopeCommands::Single(ScpiCall& call) {
    RequireInstrument();
    const bool anyOn = std::any_of(std::begin(frame_.icPanels), std::end(frame_.icPanels),
                                   [](InputControl* input) { return input->ooButton->GetValue(); });
    // No input on, no sweep: a client's *OPC? would wait for ever.
    if (!anyOn)
        throw ScpiError(kSettingsConflict, "no input is on");
    RunControl* run = frame_.rcPanel;
    // Chosen again while on Single, it takes a new sweep, as a click does.
    if (run->singleButton->GetValue())
        Send(run->singleButton, wxEVT_RADIOBUTTON, 1);
    else
        Choose(run->singleButton);
    // Added after the checks that can throw, so a refused command leaves nothing pending. Several
    // waiting singles all finish with the same sweep.
    singles_.push_back(call.BeginOperation());
}

void ScopeCommands::RegisterTrigger(ScpiCommandTree& tree) {
    TriggerControl* trigger = frame_.tcPanel;
    tree.Register(":TRIGger:STATus?", ScpiArity::None(), [this, trigger](ScpiCall& call) {
        RunControl* run = frame_.rcPanel;
        // The order decides: a stopped scope is STOP whatever the trigger, and a running one with
        // the trigger off is AUTO. WAIT means that a client's single sweep is pending.
        if (!Vantor.load() || run->isStopped())
            call.Respond("STOP");
        else if (!trigger->IsOn())
            call.Respond("AUTO");
        else
            call.Respond(waitingForSweep() ? "WAIT" : "RUN");
    });
    tree.Register(":TRIGger:SWEep", ScpiArity::Exactly(1), [this, trigger](ScpiCall& call) {
        RequireInstrument();
        const std::size_t mode = call.Choice(0, {"AUTO", "NORMal", "SINGle"});
        // Only turning the trigger on needs the button enabled; AUTO turns it off and is accepted
        // in any display.
        if (mode != 0 && !trigger->ooButton->IsEnabled())
            throw ScpiError(kSettingsConflict, "the trigger is off in X-Y display");
        SwitchTo(trigger->ooButton, mode != 0);
        if (mode == 2)
            Single(call);
    });
    tree.Register(":TRIGger:SWEep?", ScpiArity::None(), [this, trigger](ScpiCall& call) {
        // With the trigger off the answer is AUTO, even if the run control is on Single.
        if (!trigger->IsOn())
            call.Respond("AUTO");
        else
            call.Respond(frame_.rcPanel->isSingle() ? "SING" : "NORM");
    });
    tree.Register(":TRIGger:EDGE:SOURce", ScpiArity::Exactly(1), [this, trigger](ScpiCall& call) {
        RequireInstrument();
        const int n = SourceChannel(call, 0);
        if (!frame_.icPanels[n - 1]->ooButton->GetValue())
            throw ScpiError(kSettingsConflict, "input " + std::to_string(n) + " is off");
        Choose(trigger->chButtons[n - 1]);
    });
    tree.Register(":TRIGger:EDGE:SOURce?", ScpiArity::None(), [trigger](ScpiCall& call) {
        // A selected source below 1 is reported as input 1. The level command below does the same
        // to keep its index valid.
        call.Respond(ChannelName(std::max(1, trigger->GetSelectedSource())));
    });
    tree.Register(":TRIGger:EDGE:SLOPe", ScpiArity::Exactly(1), [this, trigger](ScpiCall& call) {
        RequireInstrument();
        const bool rising = call.Choice(0, {"POSitive", "NEGative"}) == 0;
        Choose(rising ? trigger->risingEdgeButton : trigger->fallingEdgeButton);
    });
    tree.Register(":TRIGger:EDGE:SLOPe?", ScpiArity::None(), [trigger](ScpiCall& call) {
        call.Respond(trigger->GetSelectedEdge() == RISING_EDGE ? "POS" : "NEG");
    });
    tree.Register(":TRIGger:EDGE:LEVel", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        RequireInstrument();
        const int source = std::max(1, frame_.tcPanel->GetSelectedSource());
        const InputControl* input = frame_.icPanels[source - 1];
        // The trigger tab stays on its source's screen.
        const double reach = kLevelDivisions * input->mVdiv / 1000;
        const double centre = input->mVmid / 1000;
        const double level = Clamped(call, call.Number(0, "V", {centre - reach, centre + reach, 0.0}),
                                     centre - reach, centre + reach);
        DragTab(frame_, frame_.triggerTab, level);
    });
    tree.Register(":TRIGger:EDGE:LEVel?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(FormatScpiNr3(frame_.triggerTab->level)); });
}

void ScopeCommands::RegisterChannels(ScpiCommandTree& tree) {
    tree.Register(":CHANnel#:DISPlay", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        RequireInstrument();
        SwitchTo(frame_.icPanels[Channel(call, 4) - 1]->ooButton, call.Boolean(0));
    });
    tree.Register(":CHANnel#:DISPlay?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiBoolean(frame_.icPanels[Channel(call, 4) - 1]->ooButton->GetValue()));
    });
    tree.Register(":CHANnel#:SCALe", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        RequireInstrument();
        InputControl* input = frame_.icPanels[Channel(call, 4) - 1];
        const double volts = call.Number(0, "V", {0.05, 2.0, 2.0});
        // The detents do not change, so they are collected once, at the first call.
        static const std::vector<int> detents = SensitivityDetents();
        std::vector<double> steps;
        for (int position : detents)
            steps.push_back(ZoomSlider::zoom[position] / 1000.0);
        // Two lookups: NearestStep gives an index among the detents, and the detent there is the
        // slider position to release at.
        const int position = detents[NearestStep(call, volts, steps)];
        if (ZoomSlider::zoom[position] != input->mVdiv)
            Release(input->zSlider->slider, position);
    });
    tree.Register(":CHANnel#:SCALe?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiNr3(frame_.icPanels[Channel(call, 4) - 1]->mVdiv / 1000));
    });
    tree.Register(":CHANnel#:OFFSet", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        RequireInstrument();
        const int n = Channel(call, 4);
        // The range follows the present sensitivity and is centred on zero: 200 mV per division
        // allows -0.8 V to 0.8 V. A client changing both should send the scale first, or the
        // offset is clamped to the old range.
        const double reach = kLevelDivisions * frame_.icPanels[n - 1]->mVdiv / 1000;
        const double level = Clamped(call, call.Number(0, "V", {-reach, reach, 0.0}), -reach, reach);
        DragTab(frame_, frame_.channelTabs[n - 1], level);
    });
    tree.Register(":CHANnel#:OFFSet?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiNr3(frame_.channelTabs[Channel(call, 4) - 1]->level));
    });
}

void ScopeCommands::RegisterWaveform(ScpiCommandTree& tree) {
    // Only records the choice. Whether the source has samples is checked when a query needs them.
    tree.Register(":WAVeform:SOURce", ScpiArity::Exactly(1),
                  [this](ScpiCall& call) { waveformSource_ = WaveformSource(call, 0); });
    tree.Register(":WAVeform:SOURce?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(WaveformSourceName(waveformSource_)); });
    // Every mode reads the whole of the last complete sweep: the program
    // keeps no deeper memory than what it shows.
    tree.Register(":WAVeform:MODE", ScpiArity::Exactly(1), [](ScpiCall& call) {
        // Called just to check the word; the index is dropped and the query below answers NORM
        // whichever was sent.
        call.Choice(0, {"NORMal", "MAXimum", "RAW"});
    });
    tree.Register(":WAVeform:MODE?", ScpiArity::None(), [](ScpiCall& call) { call.Respond("NORM"); });
    tree.Register(":WAVeform:FORMat", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        // This array follows the order of the words in the Choice call beneath it.
        const WaveformFormat formats[] = {WaveformFormat::Byte, WaveformFormat::Word, WaveformFormat::Ascii};
        waveformFormat_ = formats[call.Choice(0, {"BYTE", "WORD", "ASCii"})];
    });
    tree.Register(":WAVeform:FORMat?", ScpiArity::None(), [this](ScpiCall& call) {
        // Indexed by the enum's numeric value, so this order must match the declaration of
        // WaveformFormat, not the list in the setter above.
        const char* const names[] = {"WORD", "BYTE", "ASC"};
        call.Respond(names[static_cast<int>(waveformFormat_)]);
    });
    // Shares its coding with :WAVeform:DATA?, so both describe the same samples unless a new sweep
    // or math computation comes between the two queries.
    tree.Register(":WAVeform:PREamble?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(CodedSource().preamble); });
    tree.Register(":WAVeform:POINts?", ScpiArity::None(), [this](ScpiCall& call) {
        // Counts the samples directly, without coding them.
        call.Respond(FormatScpiNr1(WaveformOf(waveformSource_).values->size()));
    });
    tree.Register(":WAVeform:DATA?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(CodedSource().block);
        Paced();
    });
}

void ScopeCommands::Measure(ScpiCall& call, std::size_t quantity, std::size_t sourceArgument) {
    const int channel =
        call.argumentCount() > sourceArgument ? SourceChannel(call, sourceArgument) : measureSource_;
    const Reading& reading = MeasuredInput(channel).readings[quantity];
    // A reading the sweep does not allow is the value SCPI reserves for "none".
    call.Respond(FormatScpiNr3(reading.valid ? reading.value : NAN));
    Paced();
}

void ScopeCommands::RegisterMeasurements(ScpiCommandTree& tree) {
    tree.Register(":MEASure:SOURce", ScpiArity::Exactly(1),
                  [this](ScpiCall& call) { measureSource_ = SourceChannel(call, 0); });
    tree.Register(":MEASure:SOURce?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(ChannelName(measureSource_)); });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kMeasureItems.size(); ++i) {
        names.push_back(kMeasureItems[i].name);
        // The readings are indexed by the enum's value, not by the table row i.
        const std::size_t quantity = static_cast<std::size_t>(kMeasureItems[i].quantity);
        tree.Register(std::string(":MEASure:") + kMeasureItems[i].name + "?", ScpiArity::Between(0, 1),
                      [this, quantity](ScpiCall& call) { Measure(call, quantity, 0); });
    }
    // `names` was filled in table order, so the index from Choice is also the row in
    // kMeasureItems. It is captured by copy because the local vector ends with this function.
    tree.Register(":MEASure:ITEM?", ScpiArity::Between(1, 2), [this, names](ScpiCall& call) {
        Measure(call, static_cast<std::size_t>(kMeasureItems[call.Choice(0, names)].quantity), 1);
    });
}

void ScopeCommands::RegisterGenerators(ScpiCommandTree& tree) {
    // Finds the control at each call from the header's suffix and throws for a generator other
    // than 1 or 2. Handlers hold a copy of it, as the local goes out of scope.
    auto output = [this](const ScpiCall& call) { return frame_.aoPanel->aoControls[Channel(call, 2) - 1]; };
    tree.Register(":SOURce#:FUNCtion", ScpiArity::Exactly(1), [this, output](ScpiCall& call) {
        RequireInstrument();
        AoControl* control = output(call);
        Choose(call.Choice(0, {"SINusoid", "TRIangle"}) == 0 ? control->sinButton : control->triButton);
    });
    tree.Register(":SOURce#:FUNCtion?", ScpiArity::None(), [output](ScpiCall& call) {
        call.Respond(output(call)->triButton->GetValue() ? "TRI" : "SIN");
    });
    tree.Register(":SOURce#:FREQuency", ScpiArity::Exactly(1), [this, output](ScpiCall& call) {
        RequireInstrument();
        const double hertz = Clamped(call, call.Number(0, "HZ", {0.1, 25000, 1}), 0.1, 25000);
        output(call)->fSlider->EnterValue(hertz);
    });
    tree.Register(":SOURce#:FREQuency?", ScpiArity::None(), [output](ScpiCall& call) {
        // Reads the slider back, so the client sees the value it holds, which may differ from the
        // one sent.
        call.Respond(FormatScpiNr3(output(call)->fSlider->GetValue()));
    });
    tree.Register(":SOURce#:VOLTage[:AMPLitude]", ScpiArity::Exactly(1), [this, output](ScpiCall& call) {
        RequireInstrument();
        const double volts = Clamped(call, call.Number(0, "V", {0.5, 4.75, 1}), 0.5, 4.75);
        // The amplitude slider moves in quarter volts.
        output(call)->aSlider->EnterValue(std::round(volts * 4) / 4);
    });
    tree.Register(":SOURce#:VOLTage[:AMPLitude]?", ScpiArity::None(), [output](ScpiCall& call) {
        call.Respond(FormatScpiNr3(output(call)->aSlider->GetValue()));
    });
    tree.Register(":SOURce#:POLarity", ScpiArity::Exactly(1), [this, output](ScpiCall& call) {
        RequireInstrument();
        AoControl* control = output(call);
        Choose(call.Choice(0, {"UNIPolar", "BIPolar"}) == 0 ? control->uniButton : control->biButton);
    });
    tree.Register(":SOURce#:POLarity?", ScpiArity::None(), [output](ScpiCall& call) {
        call.Respond(output(call)->uniButton->GetValue() ? "UNIP" : "BIP");
    });
    tree.Register(":OUTPut#[:STATe]", ScpiArity::Exactly(1), [this, output](ScpiCall& call) {
        RequireInstrument();
        SwitchTo(output(call)->ooButton, call.Boolean(0));
    });
    tree.Register(":OUTPut#[:STATe]?", ScpiArity::None(), [output](ScpiCall& call) {
        call.Respond(FormatScpiBoolean(output(call)->ooButton->GetValue()));
    });
}

void ScopeCommands::RegisterPulseOutputs(ScpiCommandTree& tree) {
    // The counterpart of `output` above for the two pulse outputs, with the same suffix check.
    auto pulse = [this](const ScpiCall& call) { return frame_.poPanel->poControls[Channel(call, 2) - 1]; };
    tree.Register(":PULSe#:FREQuency", ScpiArity::Exactly(1), [this, pulse](ScpiCall& call) {
        RequireInstrument();
        const double hertz = Clamped(call, call.Number(0, "HZ", {1, 25000, 1}), 1, 25000);
        pulse(call)->pfSlider->EnterValue(hertz);
    });
    tree.Register(":PULSe#:FREQuency?", ScpiArity::None(), [pulse](ScpiCall& call) {
        call.Respond(FormatScpiNr3(pulse(call)->pfSlider->GetValue()));
    });
    tree.Register(":PULSe#:DCYCle", ScpiArity::Exactly(1), [this, pulse](ScpiCall& call) {
        RequireInstrument();
        const double percent = Clamped(call, call.Number(0, "", {1, 99, 50}), 1, 99);
        // The duty cycle is entered in whole percent: 33.4 becomes 33. The limits 1 and 99 are
        // whole, so rounding stays within them.
        pulse(call)->dSlider->EnterValue(std::round(percent));
    });
    tree.Register(":PULSe#:DCYCle?", ScpiArity::None(), [pulse](ScpiCall& call) {
        // Reads the inner slider's position, a whole number, hence the integer format.
        call.Respond(FormatScpiNr1(pulse(call)->dSlider->slider->GetValue()));
    });
    tree.Register(":PULSe#:STATe", ScpiArity::Exactly(1), [this, pulse](ScpiCall& call) {
        RequireInstrument();
        SwitchTo(pulse(call)->ooButton, call.Boolean(0));
    });
    tree.Register(":PULSe#:STATe?", ScpiArity::None(), [pulse](ScpiCall& call) {
        call.Respond(FormatScpiBoolean(pulse(call)->ooButton->GetValue()));
    });
}
