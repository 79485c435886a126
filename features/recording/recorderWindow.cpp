/*
 * Passes the samples of each sweep to a StreamRecording as blocks timed in seconds from the start.
 * StartRecording fixes the inputs and opens the files; SweepDone then pushes a block for each
 * usable sweep, and FollowControls a mark when the instrument comes or goes. Both share
 * `lastEndS`, the end of what was last pushed, which joins sweeps into a run, reveals gaps and
 * keeps times from going back. Failures while recording are not tested at the push: the status
 * timer finds them and stops the recording.
 */
#include "recorderWindow.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>

#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "measurementLog.h"
#include "onOffButton.h"

namespace {

constexpr int kStatusMs = 500;
/// Two sweeps further apart than their own timing by less than this are
/// taken as one run (the roll's gapless requests): the clock's own jitter.
constexpr double kGapToleranceS = 0.05;

// Always in MiB, so a small file reads "0.0 MiB" at first.
std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

}  // namespace

RecorderWindow::RecorderWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Stream Recorder", home), statusTimer(this) {
    wxPanel* panel = new wxPanel(this);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(
        new wxStaticText(panel, wxID_ANY,
                         "Records every sample of the inputs that are on,\nat 100 ms/div and slower."),
        0, wxALL, 6);
    sigrokBox = new wxCheckBox(panel, wxID_ANY, "Also as sigrok sessions, a file a segment");
    wavBox = new wxCheckBox(panel, wxID_ANY, "Also as 32-bit float WAV");
    column->Add(sigrokBox, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    column->Add(wavBox, 0, wxALL, 6);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    startButton = new wxButton(panel, wxID_ANY, "Start...");
    stopButton = new wxButton(panel, wxID_ANY, "Stop");
    buttons->Add(startButton, 0, wxRIGHT, 6);
    buttons->Add(stopButton, 0);
    column->Add(buttons, 0, wxALL, 6);
    fileText = new wxStaticText(panel, wxID_ANY, "");
    statusText = new wxStaticText(panel, wxID_ANY, "");
    column->Add(fileText, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
    column->Add(statusText, 0, wxALL | wxEXPAND, 6);
    panel->SetSizer(column);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizer(sizer);

    startButton->Bind(wxEVT_BUTTON, &RecorderWindow::OnStart, this);
    stopButton->Bind(wxEVT_BUTTON, &RecorderWindow::OnStop, this);
    Bind(wxEVT_TIMER, &RecorderWindow::OnStatusTimer, this, statusTimer.GetId());
    ShowState();
    PlaceBesideOwner(wxSize(380, 240));
    Show();
}

// Called while the recording and the timer still exist, which they no longer do in the base's
// destructor.
RecorderWindow::~RecorderWindow() {
    Detach();
}

void RecorderWindow::LetGo() {
    StopRecording();
}

// Only the last extension is replaced: "run.2.csv" gives "run.2.wav".
std::string RecorderWindow::WavPathFor(const std::string& csv) {
    return std::filesystem::path(csv).replace_extension(".wav").string();
}

// With no argument replace_extension removes the extension, so "run.csv" gives "run".
std::string RecorderWindow::SigrokStemFor(const std::string& csv) {
    return std::filesystem::path(csv).replace_extension().string();
}

// Negative for a time before the start; SweepDone drops such sweeps before asking.
double RecorderWindow::SecondsAt(Clock::time_point when) const {
    return std::chrono::duration<double>(when - started).count();
}

// A running recording is ended first, even when the new one is then refused. False means that
// nothing records and a message box has said why.
bool RecorderWindow::StartRecording(const std::string& path) {
    StopRecording();
    // Higher slider positions are faster time bases, so those above the limit are refused.
    if (owner->hcPanel->tSlider->GetValue() > kFastestRecordedTimeBase) {
        wxMessageBox("The stream recorder records at 100 ms/div and slower.", "Vantor",
                     wxOK | wxICON_INFORMATION, this);
        return false;
    }
    // Fixed for the whole recording: an input turned on later is not added. The names and each
    // block's volts keep this order, so inputs 0 and 2 give "Ch1" and "Ch3" and two sets of
    // samples a block.
    inputs.clear();
    std::vector<std::string> names;
    for (int c = 0; c < 4; ++c) {
        if (owner->icPanels[c]->ooButton->GetValue()) {
            inputs.push_back(c);
            names.push_back("Ch" + std::to_string(c + 1));
        }
    }
    if (inputs.empty()) {
        wxMessageBox("No input is on: there is nothing to record.", "Vantor", wxOK | wxICON_INFORMATION,
                     this);
        return false;
    }
    csvPath = path;
    recording = std::make_unique<StreamRecording>(names, Iso8601(MeasurementLog::Clock::now()));
    RecordingFiles files;
    files.csv = path;
    if (wavBox->GetValue())
        files.wav = WavPathFor(path);
    if (sigrokBox->GetValue())
        files.sigrokStem = SigrokStemFor(path);
    if (!recording->Open(files)) {
        // Needs `recording` to exist, as it reads the error from it before dropping it.
        Failed();
        return false;
    }
    // Taken once the files are open, so time zero does not include opening them. With `lastEndS`
    // empty, the first sweep keeps its own start and is not taken for a gap.
    started = Clock::now();
    lastEndS.reset();
    runBroken = false;
    connected = Vantor.load() != nullptr;
    statusTimer.Start(kStatusMs);
    ShowState();
    return true;
}

// Also called with nothing recording. `csvPath` is kept, so the file's name stays shown.
void RecorderWindow::StopRecording() {
    statusTimer.Stop();
    if (recording)
        recording->Close();
    recording.reset();
    if (startButton)
        ShowState();
}

void RecorderWindow::SweepDone() {
    if (!recording)
        return;
    const CompleteSweep& sweep = owner->lastSweep;
    // The sweep under way at the start was asked for before it.
    if (sweep.timing.requested < started || sweep.IntervalS() <= 0)
        return;

    SampleBlock block;
    block.intervalS = sweep.IntervalS();
    block.startS = SecondsAt(sweep.timing.requested);
    std::size_t count = 0;
    for (int c : inputs) {
        block.volts.push_back(sweep.volts[c]);
        // The longest input sets the length of the block, and with it where the next may begin.
        count = std::max(count, sweep.volts[c].size());
    }
    // Say the last block ended at 10.00 s. A sweep requested at 10.03 is within the tolerance and
    // is moved back to 10.00; one at 10.20 keeps its time, after a gap event at 10.00; one at 9.98
    // is moved up to 10.00. After a mark from FollowControls there is neither joining nor a gap
    // event, only the limit that times do not go back.
    if (lastEndS) {
        const double late = block.startS - *lastEndS;
        if (!runBroken && late > kGapToleranceS) {
            SampleBlock gap;
            gap.startS = *lastEndS;
            gap.event = "gap";
            recording->Push(std::move(gap));
        } else if (!runBroken) {
            // One run: the sweep goes on where the last ended.
            block.startS = *lastEndS;
        }
        // The instrument's clock may run ahead of the program's: times
        // never go back.
        block.startS = std::max(block.startS, *lastEndS);
    }
    runBroken = false;
    // 1000 samples 0.001 s apart from 10.0 s end at 11.0 s. This has to come before the push,
    // which moves the block away.
    lastEndS = block.startS + static_cast<double>(count) * block.intervalS;
    recording->Push(std::move(block));
}

// Reached from the status timer too, so `connected` is updated at once to give one mark for each
// change.
void RecorderWindow::FollowControls() {
    if (!recording)
        return;
    const bool now = Vantor.load() != nullptr;
    if (now == connected)
        return;
    connected = now;
    SampleBlock mark;
    // Joined sweeps may reach past the clock: with a block ending at 12.0 s and the clock at 11.9,
    // the mark stands at 12.0. It becomes the new end, so no later sweep starts before it.
    mark.startS = std::max(SecondsAt(Clock::now()), lastEndS.value_or(0.0));
    mark.event = now ? "instrument found" : "instrument lost";
    lastEndS = mark.startS;
    // The sweeps after a loss are a run of their own.
    runBroken = true;
    recording->Push(std::move(mark));
}

void RecorderWindow::Failed() {
    // Both texts are copied first, as StopRecording destroys the recording they come from.
    // Stopping also comes before the message box, whose event loop would otherwise let the status
    // timer find the same failure again.
    const std::string why = recording->Error();
    const std::string path = recording->FailedPath();
    StopRecording();
    wxMessageBox(wxString::Format("Recording to \"%s\" stopped:\n%s", wxString::FromUTF8(path),
                                  wxString::FromUTF8(why)),
                 "Vantor", wxOK | wxICON_ERROR, this);
}

void RecorderWindow::OnStatusTimer(wxTimerEvent&) {
    if (!recording)
        return;
    // May push a mark, so it comes before the test for failure.
    FollowControls();
    if (recording->Failed()) {
        Failed();
        return;
    }
    ShowState();
}

// The time runs from the start, gaps included.
std::string RecorderWindow::StatusText() const {
    if (!recording)
        return "Not recording.";
    const long seconds = static_cast<long>(SecondsAt(Clock::now()));
    char duration[32];
    std::snprintf(duration, sizeof duration, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    std::string text = std::string("Recording: ") + duration + ", " + std::to_string(recording->Samples()) +
                       " samples, " + Megabytes(recording->Bytes());
    std::error_code failed;
    // With the error code passed in, a failed query does not throw; the free space is just left
    // out.
    const auto space = std::filesystem::space(std::filesystem::path(csvPath).parent_path(), failed);
    if (!failed)
        text += ", " + Megabytes(space.available) + " free";
    if (recording->Segments() > 0)
        text += ", " + std::to_string(recording->Segments()) + " sigrok segments";
    if (recording->WavIncomplete())
        text += " (the WAV keeps only its first time base)";
    return text;
}

void RecorderWindow::ShowState() {
    const bool on = Recording();
    startButton->Enable(!on);
    stopButton->Enable(on);
    // The boxes are read only at the start, so they are locked while recording.
    wavBox->Enable(!on);
    sigrokBox->Enable(!on);
    fileText->SetLabel(csvPath.empty() ? wxString() : "File: " + wxString::FromUTF8(csvPath));
    statusText->SetLabel(StatusText());
}

void RecorderWindow::OnStart(wxCommandEvent&) {
    wxFileDialog dialog(this, "Record the inputs to CSV", "", "recording.csv", "CSV files (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The result is not needed, as StartRecording shows its own messages.
    StartRecording(dialog.GetPath().utf8_string());
}

void RecorderWindow::OnStop(wxCommandEvent&) {
    StopRecording();
}
