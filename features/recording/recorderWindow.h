// The stream recorder: at 100 ms/div and slower, every sample of the inputs
// that were on at its start, sweep after sweep, to CSV and optionally to
// sigrok sessions and WAV, each sample timed from its sweep's request, gaps
// and losses marked.
#ifndef VANTOR_RECORDER_WINDOW_H
#define VANTOR_RECORDER_WINDOW_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/analysisWindow.h"
#include "streamRecording.h"

/// The slowest time base index (0 = 2 s/div) the display rolls at and the
/// recorder records at: 100 ms/div.
constexpr int kFastestRecordedTimeBase = 4;

/// Modeless, beside the main window. Closing it ends the recording.
class RecorderWindow : public AnalysisWindow {
public:
    RecorderWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~RecorderWindow() override;

    void SweepDone() override;
    void FollowControls() override;

    /// What "Start..." does once the CSV file is chosen: false, having said
    /// why in a message box, when it cannot start.
    bool StartRecording(const std::string& csvPath);
    void StopRecording();
    bool Recording() const { return recording != nullptr; }
    const StreamRecording* Files() const { return recording.get(); }
    /// The inputs recorded, 0 to 3.
    const std::vector<int>& Inputs() const { return inputs; }
    std::string StatusText() const;
    /// The WAV's path for a CSV at `csvPath`: its name with ".wav".
    static std::string WavPathFor(const std::string& csvPath);
    /// The sigrok segments' names for a CSV at `csvPath`: its name without
    /// ".csv", then "-0001.sr"…
    static std::string SigrokStemFor(const std::string& csvPath);

    wxCheckBox* sigrokBox;
    wxCheckBox* wavBox;
    wxButton* startButton;
    wxButton* stopButton;
    wxStaticText* fileText;
    wxStaticText* statusText;

private:
    using Clock = std::chrono::steady_clock;

    std::unique_ptr<StreamRecording> recording;
    std::vector<int> inputs;
    std::string csvPath;
    Clock::time_point started;
    /// Where the last sweep recorded ended, in seconds since the start.
    std::optional<double> lastEndS;
    /// A loss came since: the next sweep begins a run of its own.
    bool runBroken = false;
    bool connected = true;
    wxTimer statusTimer;

    void LetGo() override;
    double SecondsAt(Clock::time_point when) const;
    /// Stops the recording after the writer failed, saying so.
    void Failed();
    void ShowState();

    void OnStart(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnStatusTimer(wxTimerEvent& event);
};

#endif  // VANTOR_RECORDER_WINDOW_H
