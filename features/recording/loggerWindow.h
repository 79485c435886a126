// The measurement logger: chosen readings of every input and the power
// meter's watts, each sweep or over intervals, written as CSV while it runs
// and drawn as a trend against time.
#ifndef VANTOR_LOGGER_WINDOW_H
#define VANTOR_LOGGER_WINDOW_H

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/analysisWindow.h"
#include "common/throttledRefresh.h"
#include "measurementLog.h"
#include "measurements.h"
#include "trendHistory.h"

class TrendCanvas;

/// One reading the logger can take: a quantity of an input, or the watts.
struct LoggedReading {
    int input = -1;  ///< 0 to 3; -1 for the power meter's watts
    Quantity quantity = Quantity::Frequency;
    std::string Title() const;  ///< "Ch1 Frequency"
    const char* Unit() const;
};

/// Modeless, beside the main window. Nothing is logged until Start; closing
/// the window stops the log, the file kept as written.
class LoggerWindow : public AnalysisWindow {
public:
    LoggerWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~LoggerWindow() override;

    void SweepDone() override;
    void FollowControls() override;

    /// Every reading the list offers, in its order.
    static std::vector<LoggedReading> Offered();
    /// Checks the defaults: frequency, amplitude, mean and RMS of every input
    /// that is on, and the watts.
    void CheckDefaults();

    /// What "Start..." does once the file is chosen: false, having said why
    /// in a message box, when the file cannot be written.
    bool StartLogging(const std::string& path);
    void SetPaused(bool paused);
    /// Ends the log, the file closed as written.
    void StopLogging();
    bool Logging() const { return log.IsOpen(); }
    bool Paused() const { return paused; }
    const MeasurementLog& Log() const { return log; }
    const TrendHistory& History() const { return history; }
    /// The status line as shown: time logged, rows, file size.
    std::string StatusText() const;

    wxCheckListBox* readingsList;
    wxChoice* intervalChoice;  ///< each sweep, or every N seconds
    wxSpinCtrlDouble* intervalSeconds;
    wxButton* startButton;
    wxButton* pauseButton;
    wxButton* stopButton;
    wxStaticText* fileText;
    wxStaticText* statusText;
    wxStaticText* cursorText;
    TrendCanvas* canvas;

private:
    /// A column of the file: a reading and which of its figures.
    enum class Figure { Value, Uncertainty, Minimum, Maximum, Mean };
    struct Column {
        std::size_t reading;  ///< into `logged`
        Figure figure;
    };

    std::vector<LoggedReading> offered;
    std::vector<LoggedReading> logged;  ///< chosen at Start
    std::vector<Column> columns;
    bool perSweep = true;
    bool paused = false;
    bool connected = true;
    MeasurementLog log;
    std::string path;
    std::chrono::steady_clock::time_point started;
    /// The readings of the sweeps of the interval running.
    std::vector<RunningStatistics> interval;
    TrendHistory history;
    wxTimer intervalTimer;
    wxTimer statusTimer;
    /// The trend follows the rows once a second at most: a row a sweep
    /// comes hundreds of times a second at fast time bases.
    ThrottledRefresh trendRefresh;

    void LetGo() override;
    void ShowTrend();
    wxPanel* BuildControls();
    double Seconds() const;
    /// Each logged reading of the main window's last sweep; none for one
    /// that cannot be made.
    std::vector<std::optional<Reading>> ReadLastSweep() const;
    std::optional<double> Watts() const;
    void WriteRow(const std::vector<std::optional<double>>& values, double seconds);
    void WriteEvent(const std::string& event);
    /// Stops the log after a write failed, saying so.
    void Failed();
    void FollowConnection();
    void ShowState();
    void ShowCursor();

    void OnStart(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnIntervalChoice(wxCommandEvent& event);
    void OnIntervalTimer(wxTimerEvent& event);
    void OnStatusTimer(wxTimerEvent& event);
};

#endif  // VANTOR_LOGGER_WINDOW_H
