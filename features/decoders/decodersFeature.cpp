/*
 * Ties protocol decoding to the main window: it puts the canvas layers and menu items in place,
 * passes finished sweeps to the decoders window, carries that window's state into and out of a
 * setup, and exports a sweep as a sigrok session. A save runs at once or waits in sessionSweep; on
 * both paths SaveSession builds the bytes first, then stops the acquisition, and OfferSession asks
 * for a path. A setup is applied through the window's own methods and controls, in list order,
 * because stacked decoders refer to earlier ones by index.
 */
#include "decodersFeature.h"

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "common/controlActions.h"
#include "common/findFeature.h"
#include "dataManager.h"
#include "decoderAnnotationLayer.h"
#include "decodersSetup.h"
#include "decodersWindow.h"
#include "fileSave.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "onOffButton.h"
#include "protocolDecoding.h"
#include "runControl.h"
#include "sigrokSession.h"
#include "sweepSession.h"
#include "thresholdLayer.h"

const int Vantor_Decoders = wxWindow::NewControlId();
const int Vantor_Save_Sigrok = wxWindow::NewControlId();

namespace {

using namespace ControlActions;

/// The window's decoders replaced by the setup's, each added, set up and
/// switched as the window's own controls do it.
void ApplyDecoderList(DecodersWindow* window, const std::vector<SetupDecoder>& decoders) {
    // RemoveSelected takes the selected decoder and all stacked on it, so this runs once for each
    // decoder that sits on the inputs. With decoder 1 stacked on decoder 0, a single pass clears
    // both.
    while (!window->Configurations().empty()) {
        window->decoderList->SetSelection(0);
        window->RemoveSelected();
    }
    for (std::size_t i = 0; i < decoders.size(); ++i) {
        const SetupDecoder& to = decoders[i];
        const int index = static_cast<int>(i);
        const DecoderInfo* info = FindDecoder(to.id);
        // The list was emptied above and AddDecoder appends, so entry i lands at index i. A
        // decoder that cannot be added ends the whole list: skipping it would shift the later
        // ones, and their stackedOn would point at the wrong base.
        if (!info || !window->AddDecoder(to.id, to.stackedOn))
            return;
        if (to.stackedOn < 0) {
            // AddDecoder has already wired some channels by default. Channels the setup leaves out
            // are therefore compared too, as -1, so that a default connection the setup does not
            // have is undone. Equal ones are left alone, since each MapChannel rebuilds the
            // settings and decodes again.
            for (const DecoderChannelInfo& channel : info->channels) {
                const auto wanted = to.channels.find(channel.id);
                const int input = wanted == to.channels.end() ? -1 : wanted->second;
                const auto& mapped = window->Configurations()[i].channels;
                const auto now = mapped.find(channel.id);
                if ((now == mapped.end() ? -1 : now->second) != input)
                    window->MapChannel(index, channel.id, input);
            }
        }
        for (const auto& [option, value] : to.options)
            window->SetOption(index, option, value);
        // A new decoder shows all its rows, so only the hidden ones need a call.
        for (std::size_t r = 0; r < info->rows.size(); ++r) {
            if (std::find(to.hiddenRows.begin(), to.hiddenRows.end(), info->rows[r].id) !=
                to.hiddenRows.end())
                window->SetRowShown(index, static_cast<int>(r), false);
        }
        if (!to.on)
            window->SetDecoderOn(index, false);
    }
}

}  // namespace

// The callback given to sessionSweep saves with askLater set, because it runs while a finished
// sweep is still being handed round.
DecodersFeature::DecodersFeature(MainFrame& frame)
    : AnalysisWindowFeatureOf(frame, Vantor_Decoders, "Decoders...\tCtrl+D",
                              "Decode protocols on the inputs"),
      sessionSweep(frame, [this] { SaveSession(true); }) {
    // The canvas owns the layer; this plain pointer only reaches it. The cast relies on AddLayer
    // giving back the layer it was passed.
    annotations = static_cast<DecoderAnnotationLayer*>(
        frame.graphPanel->AddLayer(std::make_unique<DecoderAnnotationLayer>(), LayerPlace::UnderTraces));
    frame.graphPanel->AddLayer(std::make_unique<ThresholdLayer>(), LayerPlace::UnderTraces);
    frame.Bind(wxEVT_MENU, &DecodersFeature::OnSaveSession, this, Vantor_Save_Sigrok);
}

DecodersFeature::~DecodersFeature() {
    // Unbind finds the handler only when its arguments match those of Bind. Left bound, the menu
    // item would call into a destroyed feature.
    frame.Unbind(wxEVT_MENU, &DecodersFeature::OnSaveSession, this, Vantor_Save_Sigrok);
}

void DecodersFeature::MainWindowClosing() {
    // A waiting save is dropped before the base class closes its part, so that it does not outlast
    // the main window.
    sessionSweep.Cancel();
    AnalysisWindowFeatureOf::MainWindowClosing();
}

void DecodersFeature::AppendMenuItems(wxMenuBar& menus) {
    wxMenu* capture = NewCaptureGroup(menus);
    AnalysisWindowFeature::AppendMenuItems(menus);
    capture->Append(Vantor_Save_Sigrok, "Save sigrok Session...",
                    "Save the sweep as a sigrok session for PulseView and sigrok-cli");
}

// Gives null when the library cannot start, with the reason also left as the disabled item's help
// text.
AnalysisWindow* DecodersFeature::Open() {
    std::string error;
    if (!StartDecoderLibrary(&error)) {
        frame.GetMenuBar()->Enable(Vantor_Decoders, false);
        frame.GetMenuBar()->SetHelpString(Vantor_Decoders, wxString::FromUTF8(error));
        wxMessageBox(wxString::FromUTF8(error), "Vantor", wxOK | wxICON_ERROR, &frame);
        return nullptr;
    }
    // Stopped, the sweep on show is what there is to decode; running, the
    // next complete sweep comes soon. An averaged sweep is kept.
    if (frame.rcPanel->isStopped() && !frame.ShownSweep())
        frame.TakeLastSweep();
    return AnalysisWindowFeatureOf::Open();
}

bool DecodersFeature::WantsSweeps() const {
    // Nothing is copied for a window with every decoder off, nor for a
    // session that may never be saved.
    const DecodersWindow* window = Window();
    return (window && window->AnyOn()) || sessionSweep.Awaiting();
}

void DecodersFeature::SweepDone(const CompleteSweep& sweep) {
    AnalysisWindowFeatureOf::SweepDone(sweep);
    // Stopped before the next sweep is asked for, so that the canvas keeps
    // the sweep saved; the dialog waits until every feature has read it.
    sessionSweep.SweepDone();
}

const SetupSection* DecodersFeature::SetupPart() const {
    return &kDecodersSection;
}

// With no window, only `open` is set. The decoder list then stays unset, which differs from an
// empty list: applied, an empty list removes every decoder, an unset one leaves them as they are.
std::any DecodersFeature::CaptureSetup() const {
    SetupDecoders to;
    const DecodersWindow* window = Window();
    to.open = window != nullptr;
    if (!window)
        return to;
    std::vector<SetupDecoder> decoders;
    for (std::size_t i = 0; i < window->Configurations().size(); ++i) {
        const DecoderConfiguration& decoder = window->Configurations()[i];
        SetupDecoder entry{decoder.id, decoder.stackedOn, decoder.channels, decoder.options, {}, decoder.on};
        const DecoderInfo* info = FindDecoder(decoder.id);
        const std::vector<bool>& shown = window->RowsShown()[i];
        // Rows go into the setup by id, not by index. Without the decoder's info there are no ids
        // to write, and the loop does not run.
        for (std::size_t r = 0; info && r < shown.size(); ++r) {
            if (!shown[r])
                entry.hiddenRows.push_back(info->rows[r].id);
        }
        decoders.push_back(std::move(entry));
    }
    to.decoders = std::move(decoders);
    // The math traces' only once set: a setup that never used them reads as before.
    bool mathSet = false;
    // Selection 0 is the middle preset. One math trace at another preset is enough for all four to
    // be written: with only M2 at 3.3 V, M1, M3 and M4 are captured as middle.
    for (int signal = kDecodeInputs; signal < kDecodeSignals; ++signal)
        mathSet = mathSet || window->presetChoice[signal]->GetSelection() != 0;
    for (int signal = 0; signal < kDecodeSignals; ++signal) {
        if (signal >= kDecodeInputs && !mathSet)
            break;
        SetupThresholds& thresholds =
            signal < kDecodeInputs ? to.thresholds[signal] : to.mathThresholds[signal - kDecodeInputs];
        thresholds.preset = window->presetChoice[signal]->GetSelection();
        // The voltages go along with the custom preset only, as the setup reader refuses them
        // beside any other preset and demands both beside this one.
        if (*thresholds.preset == static_cast<int>(ThresholdPreset::Custom)) {
            thresholds.lowVolts = window->ThresholdsOf(signal).lowV;
            thresholds.highVolts = window->ThresholdsOf(signal).highV;
        }
    }
    return to;
}

// The window is opened or closed first, since the rest is applied to its controls. A setup that
// leaves it closed has nothing more to apply here.
void DecodersFeature::ApplySetup(const std::any& settings) {
    const SetupDecoders& to = std::any_cast<const SetupDecoders&>(settings);
    OpenOrClose(frame, to.open, home.window, Vantor_Decoders);
    DecodersWindow* window = Window();
    if (!window)
        return;
    if (to.decoders)
        ApplyDecoderList(window, *to.decoders);
    for (int input = 0; input < kDecodeSignals; ++input) {
        const SetupThresholds& thresholds =
            input < kDecodeInputs ? to.thresholds[input] : to.mathThresholds[input - kDecodeInputs];
        if (!thresholds.preset)
            continue;
        // The preset comes before the voltages, because OnThresholdText ignores the two fields
        // unless the preset is custom.
        PickIndex(window->presetChoice[input], *thresholds.preset);
        if (thresholds.lowVolts && thresholds.highVolts) {
            // ChangeValue sends no event, so the high value is only put in place, and Enter on the
            // low field commits the pair. One at a time would go wrong: from 0.8/2 to 3/4, a low
            // of 3 would first meet the old high of 2, be sorted to 2/3, and end as 2/4.
            window->highText[input]->ChangeValue(Typed(*thresholds.highVolts));
            Enter(window->lowText[input], Typed(*thresholds.lowVolts));
        }
    }
}

std::string DecodersFeature::SigrokSessionOfSweep(std::string* error) {
    // Running, the sweep in progress is only part of one.
    const CompleteSweep* averaged = frame.ShownSweep();
    const bool whole = frame.rcPanel->isRunning() && frame.LastSweepCurrent();
    CompleteSweep shown;
    if (!averaged && !whole)
        shown.TakeFrom(*frame.graphPanel, frame.dManager->LastSweepTiming());
    // A copy, so that filling in the interval below leaves the main window's own sweep as it was.
    CompleteSweep sweep = averaged ? *averaged : whole ? frame.lastSweep : shown;
    // Before any sweep there is only the instrument's interval.
    if (sweep.timing.intervalUs <= 0)
        Vantor_get_time_between_samples_in_us(Vantor, &sweep.timing.intervalUs);
    unsigned inputsOn = 0;
    for (int c = 0; c < 4; ++c) {
        bool on = false;
        // The instrument counts channels from 1, the mask from bit 0: with inputs 1 and 3 on,
        // inputsOn is binary 0101.
        Vantor_get_ChX_on(Vantor, c + 1, &on);
        inputsOn |= on ? 1u << c : 0u;
    }
    // Left unset while no decoder is on. Otherwise the levels are worked out from the sweep being
    // saved, which need not be the one last decoded.
    std::optional<std::array<Thresholds, 4>> thresholds;
    const DecodersWindow* decoders = Window();
    if (decoders && decoders->AnyOn())
        thresholds = decoders->ThresholdsFor(sweep);
    SessionContent content = SessionOfSweep(sweep.volts, sweep.IntervalS(), inputsOn, thresholds);
    AddMathChannels(&content);
    return SigrokSessionBytes(content, error);
}

void DecodersFeature::AddMathChannels(SessionContent* content) const {
    const MathFeature* math = MathOf(frame);
    if (!math || content->analog.empty())
        return;
    // Computed from another sweep than the one saved (none yet, or a
    // different length), a trace would not line up with the inputs.
    const std::size_t samples = content->analog[0].volts.size();
    const DecodersWindow* decoders = Window();
    // A trace the decoders read has its logic levels too, as an input has,
    // where it has a value throughout.
    const unsigned decoded = decoders && decoders->AnyOn() ? InputsUsed(decoders->Configurations()) : 0;
    for (int trace = 0; trace < kMathTraces; ++trace) {
        const MathTraceResult& shown = math->Shown(trace);
        if (!math->Look(trace).on || !shown.available || shown.samples.size() != samples)
            continue;
        content->analog.push_back({math->Label(trace), shown.samples});
        const int signal = kDecodeInputs + trace;
        const bool finite = std::all_of(shown.samples.begin(), shown.samples.end(),
                                        [](double v) { return std::isfinite(v); });
        // The mask is non-zero only with a window open, so `decoders` is not null here. M2 is
        // signal 5 and is tested with bit 1 << 5.
        if ((decoded & (1u << signal)) && finite)
            AddLogicChannel(content, "L" + math->Label(trace), shown.samples,
                            decoders->SignalThresholds(signal, shown.samples));
    }
}

void DecodersFeature::OnSaveSession(wxCommandEvent&) {
    // Stopping now would cut the sweep in progress short: the session is of
    // it once it ends, and nothing is copied for one until it is asked for.
    if (sessionSweep.Needed()) {
        sessionSweep.Await();
        return;
    }
    SaveSession(false);
}

void DecodersFeature::SaveSession(bool askLater) {
    // Made before stopping, which would cut the sweep in progress short.
    std::string error;
    std::string bytes = SigrokSessionOfSweep(&error);
    frame.rcPanel->SetSelection(2);
    // The dialog runs an event loop of its own. Opened from within SweepDone, it would do so
    // before the other features had read the sweep, so it is queued with the bytes moved into the
    // call.
    if (askLater)
        frame.CallAfter([this, bytes = std::move(bytes), error] { OfferSession(bytes, error); });
    else
        OfferSession(bytes, error);
}

// Empty bytes mean the session could not be made. Cancelling the dialog drops the bytes, but the
// acquisition has been stopped by then.
void DecodersFeature::OfferSession(const std::string& bytes, const std::string& error) {
    if (bytes.empty()) {
        wxMessageBox(wxString::FromUTF8("Could not make the session: " + error + "."), "Vantor",
                     wxOK | wxICON_ERROR, &frame);
        return;
    }
    wxFileDialog dialog(&frame, "Save sigrok session", "", "vantor.sr", "sigrok sessions (*.sr)|*.sr",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    SaveOrReport(&frame, dialog.GetPath(), bytes.data(), bytes.size());
}

// The pointer is to the main window's own lastSweep, which a later sweep replaces, so a caller
// copies what it needs beyond the call.
const CompleteSweep* LiveSweepToDecode(MainFrame& frame) {
    if (frame.LastSweepCurrent())
        return &frame.lastSweep;
    if (!frame.rcPanel->isStopped())
        return nullptr;
    frame.TakeLastSweep();
    return &frame.lastSweep;
}

// Also gives null while there is no main window or it has no decoders feature.
const DecodersWindow* OpenDecodersWindow() {
    const DecodersFeature* feature = VantorFrame ? FindFeature<DecodersFeature>(*VantorFrame) : nullptr;
    return feature ? feature->Window() : nullptr;
}
