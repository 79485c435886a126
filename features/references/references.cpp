#include "references.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "common/analysisWindowFeature.h"
#include "common/findFeature.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "referenceCsv.h"
#include "referenceLayer.h"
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

/// The input "Ch1" … "Ch4" names, else 0.
int InputNamed(const std::string& name) {
    const int input = name.size() == 3 && name.rfind("Ch", 0) == 0 ? name[2] - '0' : 0;
    return input >= 1 && input <= 4 ? input : 0;
}

/// The sweep of a session this program saved: its analog channels named
/// after inputs are those inputs; the rest (math traces) are left out.
std::string SweepOfSession(const std::string& bytes, ReferenceSweep* sweep) {
    SessionContent content;
    std::string why =
        ReadSigrokSession(bytes, &content, [](const std::string& name) { return InputNamed(name) != 0; });
    if (!why.empty())
        return why;
    ReferenceSweep read;
    read.intervalSeconds = content.intervalS;
    for (SessionChannel& channel : content.analog) {
        const int input = InputNamed(channel.name);
        if (std::any_of(read.traces.begin(), read.traces.end(),
                        [&](const ReferenceTrace& trace) { return trace.input == input; }))
            return "channel \"" + channel.name + "\" comes twice";
        if (channel.volts.size() > kMostReferenceRows)
            return "channel \"" + channel.name + "\" has " + std::to_string(channel.volts.size()) +
                   " samples, more than any sweep of this program (" + std::to_string(kMostReferenceRows) +
                   ")";
        read.traces.push_back({input, std::move(channel.volts)});
    }
    *sweep = std::move(read);
    return std::string();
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

References::References(MainFrame& frame) : frame(&frame) {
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

bool References::SaveAs(int index) {
    Reference reference;
    const int time = frame->hcPanel->tSlider->GetValue();
    reference.secondsPerDivision = TimeSlider::uSecDiv[time] * 1e-6;
    // While averaging, the canvas shows the averaged sweep: that is what is kept.
    const CompleteSweep* averaged = frame->ShownSweep();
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
            // before: drawn both, measured the first alone, one sweep.
            input.strips.push_back(Pairs(canvas->newTraceData[c]));
            input.strips.push_back(Pairs(canvas->oldTraceData[c]));
            canvas->newTraceData[c].copy_volts(input.volts);
            input.intervalSeconds = frame->dManager->LastSweepTiming().intervalUs * 1e-6;
        }
        if (!input.strips[0].empty() || (input.strips.size() > 1 && !input.strips[1].empty()))
            reference.inputs.push_back(std::move(input));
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
    std::string why = session ? SweepOfSession(text, &sweep) : Utf8Fault(text);
    if (!session && why.empty())
        why = ReadReferenceCsv(text, &sweep);
    if (!why.empty())
        return why + ".";
    // The file holds volts but not the scale they were shown on: each input
    // is drawn on the scale its channel has now, and stays on it.
    Reference reference;
    size_t samples = 0;
    for (const ReferenceTrace& trace : sweep.traces) {
        if (trace.volts.empty())
            continue;
        const InputControl* control = frame->icPanels[trace.input - 1];
        ReferenceInput input;
        input.input = trace.input;
        input.mVdiv = control->mVdiv;
        input.mVmid = control->mVmid;
        input.volts = trace.volts;
        input.intervalSeconds = sweep.intervalSeconds;
        samples = std::max(samples, trace.volts.size());
        reference.inputs.push_back(std::move(input));
    }
    // The longest column spans the graph, as the sweep it was saved from did.
    for (ReferenceInput& input : reference.inputs) {
        std::vector<std::pair<double, double>> strip;
        for (std::size_t i = 0; i < input.volts.size(); ++i)
            strip.emplace_back(samples > 1 ? i / static_cast<double>(samples - 1) : 0.0, input.volts[i]);
        input.strips.push_back(std::move(strip));
    }
    reference.secondsPerDivision = samples * sweep.intervalSeconds / 12;
    layer->Set(index, std::move(reference));
    frame->graphPanel->Refresh();
    TellMeasurements();
    return std::string();
}

void References::OnSave(wxCommandEvent& event) {
    const int index = event.GetId() - Vantor_Save_Reference_A;
    if (!SaveAs(index))
        wxMessageBox("There is no trace to keep: no input that is on has a sample yet.", "Vantor",
                     wxOK | wxICON_INFORMATION, frame);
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
