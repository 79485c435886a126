#include "references.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "common/analysisWindowFeature.h"
#include "common/findFeature.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "onOffButton.h"
#include "referenceCsv.h"
#include "referenceLayer.h"
#include "runControl.h"
#include "scaleFit.h"
#include "sigrokSession.h"
#include "userFile.h"

namespace {

/// A saved sweep has lines of some 20 characters a column, and its session
/// is smaller still: this is far above the largest, and keeps a huge file
/// from being read whole.
constexpr std::size_t kLargestCsv = 8 << 20;

/// The pairs of a trace list, copied under its lock.
std::vector<std::pair<double, double>> Pairs(plotDataList& list) {
    list.listlock();
    std::vector<std::pair<double, double>> pairs(list.begin_locked(), list.end_locked());
    list.listunlock();
    return pairs;
}

/// Evenly across the graph, first sample at the left edge, last at the right,
/// as the canvas draws a whole sweep.
std::vector<std::pair<double, double>> Spread(const std::vector<double>& volts) {
    std::vector<std::pair<double, double>> pairs;
    const double last = volts.size() > 1 ? static_cast<double>(volts.size() - 1) : 1.0;
    for (std::size_t i = 0; i < volts.size(); ++i)
        pairs.emplace_back(i / last, volts[i]);
    return pairs;
}

/// Runs of consecutive finite samples, evenly across the graph as the canvas
/// draws a whole sweep: a value that is not finite is drawn as a gap.
std::vector<std::vector<std::pair<double, double>>> FiniteStrips(const std::vector<double>& samples,
                                                                 std::size_t spanned) {
    std::vector<std::vector<std::pair<double, double>>> strips(1);
    const double last = spanned > 1 ? static_cast<double>(spanned - 1) : 1.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!std::isfinite(samples[i])) {
            if (!strips.back().empty())
                strips.emplace_back();
            continue;
        }
        strips.back().emplace_back(i / last, samples[i]);
    }
    if (strips.back().empty())
        strips.pop_back();
    return strips;
}

/// The input "Ch1" … "Ch4" names, else 0.
int InputNamed(const std::string& name) {
    const int input = name.size() == 3 && name.rfind("Ch", 0) == 0 ? name[2] - '0' : 0;
    return input >= 1 && input <= 4 ? input : 0;
}

/// The math trace (0 for M1) called `name`, now or by default; -1 for none.
int MathTraceNamed(const MathFeature* math, const std::string& name) {
    for (int k = 0; k < kMathTraces; ++k) {
        if (name == MathTraces::Name(k) || (math && name == math->Label(k)))
            return k;
    }
    return -1;
}

/// The sweep of a session this program saved: its analog channels named
/// after inputs are those inputs, and those named after math traces those
/// traces (the file has no unit for them); the rest are left out.
std::string SweepOfSession(const std::string& bytes, const MathFeature* math, ReferenceSweep* sweep) {
    SessionContent content;
    auto isMath = [math](const std::string& name) { return MathTraceNamed(math, name) >= 0; };
    std::string why = ReadSigrokSession(
        bytes, &content, [isMath](const std::string& name) { return InputNamed(name) != 0 || isMath(name); },
        isMath);
    if (!why.empty())
        return why;
    ReferenceSweep read;
    read.intervalSeconds = content.intervalS;
    for (SessionChannel& channel : content.analog) {
        const int input = InputNamed(channel.name);
        if (std::any_of(read.traces.begin(), read.traces.end(), [&](const ReferenceTrace& trace) {
                return input ? trace.input == input : trace.name == channel.name;
            }))
            return "channel \"" + channel.name + "\" comes twice";
        if (channel.volts.size() > kMostReferenceRows)
            return "channel \"" + channel.name + "\" has " + std::to_string(channel.volts.size()) +
                   " samples, more than any sweep of this program (" + std::to_string(kMostReferenceRows) +
                   ")";
        read.traces.push_back({input, std::move(channel.volts), input ? std::string() : channel.name, ""});
    }
    *sweep = std::move(read);
    return std::string();
}

/// A math trace's reference as it is on the screen now: its samples, name,
/// unit, colour and scale.
ReferenceInput MathReference(const MathFeature& math, int trace, double intervalSeconds) {
    ReferenceInput reference;
    reference.input = 0;
    reference.math = trace + 1;
    reference.name = math.Label(trace);
    reference.unit = math.Unit(trace);
    reference.colour = math.Look(trace).colour;
    reference.mVdiv = math.Look(trace).perDivision * 1000;
    reference.mVmid = math.Look(trace).offset * 1000;
    reference.volts = math.Shown(trace).samples;
    reference.intervalSeconds = intervalSeconds;
    reference.strips = FiniteStrips(reference.volts, reference.volts.size());
    return reference;
}

/// A math trace read from a file, shown in the colour and on the scale the
/// trace of its name has now, as an input's is on its channel's; in a
/// program without math traces, fitted to its samples.
void LookOfLoadedMath(const MathFeature* math, ReferenceInput* input) {
    const int trace = MathTraceNamed(math, input->name);
    input->math = trace + 1;
    if (math) {
        input->colour = math->Look(trace).colour;
        input->mVdiv = math->Look(trace).perDivision * 1000;
        input->mVmid = math->Look(trace).offset * 1000;
        // A session holds no unit.
        if (input->unit.empty())
            input->unit = math->Unit(trace);
        return;
    }
    input->colour = *wxWHITE;
    ScaleFit fit;
    if (FitScale(input->volts, 8, &fit)) {
        input->mVdiv = fit.perDivision * 1000;
        input->mVmid = fit.centre * 1000;
    }
}

}  // namespace

namespace {
const int kReferenceIds = wxWindow::NewControlId(5);
}  // namespace
const int Vantor_Save_Reference_A = kReferenceIds;
const int Vantor_Save_Reference_B = kReferenceIds + 1;
const int Vantor_Load_Reference_A = kReferenceIds + 2;
const int Vantor_Load_Reference_B = kReferenceIds + 3;
const int Vantor_Clear_References = kReferenceIds + 4;

References::References(MainFrame& frame) : frame(&frame), wholeSweep(frame, [this] { KeepAsked(); }) {
    auto referenceLayer = std::make_unique<ReferenceLayer>(frame.chColors);
    layer = referenceLayer.get();
    frame.graphPanel->AddLayer(std::move(referenceLayer), LayerPlace::UnderTraces);
    frame.Bind(wxEVT_MENU, &References::OnSave, this, Vantor_Save_Reference_A, Vantor_Save_Reference_B);
    frame.Bind(wxEVT_MENU, &References::OnLoad, this, Vantor_Load_Reference_A, Vantor_Load_Reference_B);
    frame.Bind(wxEVT_MENU, &References::OnClear, this, Vantor_Clear_References);
}

References::~References() {
    frame->Unbind(wxEVT_MENU, &References::OnClear, this, Vantor_Clear_References);
    frame->Unbind(wxEVT_MENU, &References::OnLoad, this, Vantor_Load_Reference_A, Vantor_Load_Reference_B);
    frame->Unbind(wxEVT_MENU, &References::OnSave, this, Vantor_Save_Reference_A, Vantor_Save_Reference_B);
}

void References::AppendMenuItems(wxMenuBar& menus) {
    wxMenu* capture = NewCaptureGroup(menus);
    auto* save = new wxMenu;
    save->Append(Vantor_Save_Reference_A, "Ref A", "Keep the traces on the screen as Ref A");
    save->Append(Vantor_Save_Reference_B, "Ref B", "Keep the traces on the screen as Ref B");
    capture->AppendSubMenu(save, "Save as Reference", "Keep the traces on the screen to compare against");
    auto* load = new wxMenu;
    load->Append(Vantor_Load_Reference_A, "Ref A", "Show a saved CSV or sigrok session as Ref A");
    load->Append(Vantor_Load_Reference_B, "Ref B", "Show a saved CSV or sigrok session as Ref B");
    capture->AppendSubMenu(load, "Load Reference...",
                           "Show a sweep saved as CSV or sigrok session to compare against");
    capture->Append(Vantor_Clear_References, "Clear References", "Take the references off the screen");
}

bool References::WantsSweeps() const {
    return wholeSweep.Awaiting();
}

void References::SweepDone(const CompleteSweep&) {
    wholeSweep.SweepDone();
}

void References::MainWindowClosing() {
    wholeSweep.Cancel();
}

void References::KeepAsked() {
    for (int index = 0; index < 2; ++index) {
        if (!std::exchange(asked[index], false))
            continue;
        if (!SaveAs(index))
            wxMessageBox("There is no trace to keep: no input that is on has a sample yet.", "Vantor",
                         wxOK | wxICON_INFORMATION, frame);
    }
}

const CompleteSweep* References::LastWholeSweep() const {
    const CompleteSweep& last = frame->lastSweep;
    if (!frame->LastSweepCurrent() || last.IntervalS() <= 0 ||
        last.timing.intervalUs != frame->dManager->LastSweepTiming().intervalUs)
        return nullptr;
    return &last;
}

bool References::SaveAs(int index) {
    Reference reference;
    const int time = frame->hcPanel->tSlider->GetValue();
    reference.secondsPerDivision = TimeSlider::uSecDiv[time] * 1e-6;
    // While averaging, the canvas shows the averaged sweep: that is what is kept.
    const CompleteSweep* averaged = frame->ShownSweep();
    const CompleteSweep* whole = LastWholeSweep();
    VantorGraphGL* canvas = frame->graphPanel;
    for (int c = 0; c < 4; ++c) {
        const InputControl* control = frame->icPanels[c];
        if (!control->ooButton->GetValue())
            continue;
        ReferenceInput input;
        input.input = c + 1;
        input.mVdiv = control->mVdiv;
        input.mVmid = control->mVmid;
        if (averaged) {
            input.strips.push_back(Spread(averaged->volts[c]));
            input.volts = averaged->volts[c];
            input.intervalSeconds = averaged->timing.intervalUs * 1e-6;
        } else {
            // The sweep in progress and, beyond it, what is left of the one
            // before, as the canvas shows them; measured is the last whole
            // sweep, or before there is one the sweep in progress alone.
            input.strips.push_back(Pairs(canvas->newTraceData[c]));
            input.strips.push_back(Pairs(canvas->oldTraceData[c]));
            // Of the same settings, a sweep shorter than the last whole one is
            // still under way (or was stopped part way).
            if (whole && input.strips[0].size() < whole->volts[c].size()) {
                input.volts = whole->volts[c];
                input.intervalSeconds = whole->IntervalS();
            } else {
                canvas->newTraceData[c].copy_volts(input.volts);
                input.intervalSeconds = frame->dManager->LastSweepTiming().intervalUs * 1e-6;
            }
        }
        if (!input.strips[0].empty() || (input.strips.size() > 1 && !input.strips[1].empty()))
            reference.inputs.push_back(std::move(input));
    }
    // The math traces as they are drawn: computed from the last whole sweep.
    if (const MathFeature* math = MathOf(*frame)) {
        for (int k = 0; k < kMathTraces; ++k) {
            if (math->Look(k).on && math->Shown(k).available && !math->Shown(k).samples.empty())
                reference.inputs.push_back(MathReference(*math, k, math->ShownIntervalS()));
        }
    }
    if (reference.inputs.empty())
        return false;
    layer->Set(index, std::move(reference));
    canvas->Refresh();
    TellMeasurements();
    return true;
}

std::string References::Load(int index, const wxString& path) {
    std::string text;
    const std::string unread = ReadUserFile(std::string(path.fn_str()), kLargestCsv,
                                            "It is far larger than any sweep this program saves.", &text);
    if (!unread.empty())
        return unread;
    ReferenceSweep sweep;
    // A session is a zip archive, whatever the file is called.
    const bool session = text.rfind("PK\x03\x04", 0) == 0;
    const MathFeature* math = MathOf(*frame);
    std::string why = session ? SweepOfSession(text, math, &sweep) : Utf8Fault(text);
    if (!session && why.empty())
        why = ReadReferenceCsv(text, &sweep,
                               [math](const std::string& name) { return MathTraceNamed(math, name) >= 0; });
    if (!why.empty())
        return why + ".";
    // The file holds volts but not the scale they were shown on: each input
    // is drawn on the scale its channel has now, and stays on it.
    Reference reference;
    size_t samples = 0;
    for (const ReferenceTrace& trace : sweep.traces) {
        // A math trace that had no value anywhere has nothing to show.
        if (std::none_of(trace.volts.begin(), trace.volts.end(), [](double v) { return std::isfinite(v); }))
            continue;
        ReferenceInput input;
        input.input = trace.input;
        input.volts = trace.volts;
        input.intervalSeconds = sweep.intervalSeconds;
        if (trace.input > 0) {
            const InputControl* control = frame->icPanels[trace.input - 1];
            input.mVdiv = control->mVdiv;
            input.mVmid = control->mVmid;
        } else {
            input.name = trace.name;
            input.unit = trace.unit;
            LookOfLoadedMath(math, &input);
        }
        samples = std::max(samples, trace.volts.size());
        reference.inputs.push_back(std::move(input));
    }
    // The longest column spans the graph, as the sweep it was saved from did.
    for (ReferenceInput& input : reference.inputs)
        input.strips = FiniteStrips(input.volts, samples);
    reference.secondsPerDivision = samples * sweep.intervalSeconds / 12;
    layer->Set(index, std::move(reference));
    frame->graphPanel->Refresh();
    TellMeasurements();
    return std::string();
}

void References::OnSave(wxCommandEvent& event) {
    // Running, a reference measures a whole sweep: the one in progress, once
    // it ends, unless one is kept.
    asked[event.GetId() - Vantor_Save_Reference_A] = true;
    if (wholeSweep.Needed())
        wholeSweep.Await();
    else
        KeepAsked();
}

void References::OnLoad(wxCommandEvent& event) {
    const int index = event.GetId() - Vantor_Load_Reference_A;
    wxFileDialog dialog(frame, wxString::Format("Load Ref %c", 'A' + index), "", "",
                        "Sweeps (*.csv;*.sr)|*.csv;*.sr|CSV Files (*.csv)|*.csv|sigrok sessions (*.sr)|*.sr",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string why = Load(index, dialog.GetPath());
    if (!why.empty())
        wxMessageBox(
            wxString::Format("Could not load \"%s\":\n%s", dialog.GetPath(), wxString::FromUTF8(why)),
            "Vantor", wxOK | wxICON_ERROR, frame);
}

void References::OnClear(wxCommandEvent&) {
    layer->Clear();
    frame->graphPanel->Refresh();
    TellMeasurements();
}

void References::TellMeasurements() {
    frame->TellFeaturesControlsChanged();
}

ReferenceLayer* ReferencesOf(const MainFrame& frame) {
    const References* references = FindFeature<References>(frame);
    return references ? references->layer : nullptr;
}
