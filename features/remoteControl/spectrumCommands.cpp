/*
 * Answers remote queries about the spectrum window and drives it through its own controls.
 * RegisterInto ties the headers to handlers. A query for a peak or a figure first takes Window(),
 * which refuses when closed and may refresh the display, then Spectrum(), which picks the source
 * and refuses one that is off or has no result; only then is an answer formatted. The source set
 * by one command stays in source_ for later queries that name none.
 */
#include "spectrumCommands.h"

#include <cmath>

#include "common/controlActions.h"
#include "common/findFeature.h"
#include "runControl.h"
#include "scpiError.h"
#include "scpiResponse.h"
#include "sourceNames.h"
#include "spectrum/spectrumFeature.h"

namespace {

constexpr int kSettingsConflict = -221;
constexpr int kDataStale = -230;

/// The window's level units, in the order of its choice.
const std::vector<std::string> kUnits = {"DBV", "VRMS", "DBR"};

SpectrumFeature& FeatureOf(const MainFrame& frame) {
    SpectrumFeature* feature = FindFeature<SpectrumFeature>(frame);
    if (!feature)
        throw ScpiError(ScpiCode::kUndefinedHeader, "this program has no spectrum window");
    return *feature;
}

/// A figure that cannot be made is the value SCPI reserves for "none".
std::string FigureText(const Figure& figure, double scale = 1.0) {
    return FormatScpiNr3(figure.valid ? figure.value * scale : NAN);
}

}  // namespace

SpectrumCommands::SpectrumCommands(MainFrame& frame) : frame_(frame) {}

SpectrumWindow& SpectrumCommands::Window() const {
    SpectrumWindow* window = FeatureOf(frame_).Window();
    if (!window)
        throw ScpiError(kSettingsConflict, "the spectrum window is not open");
    // Stopped, as after :SINGle, the figures are of the sweep just taken.
    // Running, they are what the window shows, at its own pace: a client
    // asking flat out does not make it fit every sweep.
    if (frame_.rcPanel->isStopped())
        window->ShowPendingNow();
    return *window;
}

const InputSpectrum& SpectrumCommands::Spectrum(SpectrumWindow& window, const ScpiCall& call,
                                                std::size_t index) const {
    // An argument given overrides the source for this query alone: source_ stays as it was.
    const int source = call.argumentCount() > index ? WaveformSource(call, index) : source_;
    // Sources count from 1 and the array from 0, so MATH1, source 5, is inputs[4].
    const InputSpectrum& spectrum = window.inputs[source - 1];
    if (!spectrum.on)
        throw ScpiError(kSettingsConflict, WaveformSourceName(source) + " is off");
    if (spectrum.average.Result().empty())
        throw ScpiError(kDataStale, "no spectrum of " + WaveformSourceName(source) + " yet");
    return spectrum;
}

void SpectrumCommands::Peak(ScpiCall& call) {
    // Header suffixes count from 1. Marker 0 has to be refused before the marker - 1 below, which
    // would wrap round as unsigned.
    const std::size_t marker = static_cast<std::size_t>(call.Suffix(0));
    if (marker < 1 || marker > kMarkers)
        throw ScpiError(ScpiCode::kHeaderSuffixOutOfRange, "there are markers 1 to 5");
    SpectrumWindow& window = Window();
    const InputSpectrum& spectrum = Spectrum(window, call, 0);
    // The source's array index, 0 for CHAN1, is recovered from its address, which works because
    // Spectrum returns a reference into window.inputs itself and not a copy.
    const int source = static_cast<int>(&spectrum - window.inputs.data());
    double hz = NAN;
    double level = NAN;
    // A marker the spectrum has no peak for is "none" in both fields.
    if (!window.Marker(source, marker - 1, &hz, &level))
        hz = level = NAN;
    call.Respond(FormatScpiNr3(hz) + "," + FormatScpiNr3(level));
}

void SpectrumCommands::RegisterInto(ScpiCommandTree& tree) {
    tree.Register(":SPECtrum:DISPlay", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        SpectrumFeature& feature = FeatureOf(frame_);
        const bool open = call.Boolean(0);
        // Acts on a change alone: asking for the state the window already has leaves it untouched.
        if (open && !feature.Window())
            ControlActions::ChooseMenuItem(frame_, Vantor_Spectrum);
        else if (!open && feature.Window())
            feature.Window()->Close(true);
    });
    tree.Register(":SPECtrum:DISPlay?", ScpiArity::None(), [this](ScpiCall& call) {
        call.Respond(FormatScpiBoolean(FeatureOf(frame_).Window() != nullptr));
    });
    // Whether the source is on is not checked here; Spectrum does that at each query, so a client
    // may choose it first and switch it on later.
    tree.Register(":SPECtrum:SOURce", ScpiArity::Exactly(1),
                  [this](ScpiCall& call) { source_ = WaveformSource(call, 0); });
    tree.Register(":SPECtrum:SOURce?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(WaveformSourceName(source_)); });
    tree.Register(":SPECtrum:UNIT", ScpiArity::Exactly(1), [this](ScpiCall& call) {
        // The match's position in kUnits doubles as the control's selection, so a unit added to
        // one list needs the same place in the other.
        const int unit = static_cast<int>(call.Choice(0, kUnits));
        SpectrumWindow& window = Window();
        if (window.unitChoice->GetSelection() != unit)
            ControlActions::PickIndex(window.unitChoice, unit);
    });
    tree.Register(":SPECtrum:UNIT?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(kUnits[Window().unitChoice->GetSelection()]); });
    tree.Register(":SPECtrum:PEAK#?", ScpiArity::Between(0, 1), [this](ScpiCall& call) { Peak(call); });
    struct FigureQuery {
        const char* header;
        Figure DistortionFigures::*figure;
        double scale;  ///< THD is a ratio, given in percent as the window shows it
    };
    const FigureQuery figures[] = {
        {":SPECtrum:THD?", &DistortionFigures::thd, 100.0},
        {":SPECtrum:SNR?", &DistortionFigures::snr, 1.0},
        {":SPECtrum:SINAD?", &DistortionFigures::sinad, 1.0},
        {":SPECtrum:SFDR?", &DistortionFigures::sfdr, 1.0},
        {":SPECtrum:ENOB?", &DistortionFigures::enob, 1.0},
    };
    for (const FigureQuery& query : figures) {
        // query is captured by value because figures is local and gone by the time a client asks;
        // this is captured as a pointer, so the object must outlive the handlers in the tree.
        tree.Register(query.header, ScpiArity::Between(0, 1), [this, query](ScpiCall& call) {
            SpectrumWindow& window = Window();
            // A thd of 0.01 is answered as 1, in percent.
            call.Respond(FigureText(Spectrum(window, call, 0).distortion.*query.figure, query.scale));
        });
    }
}
