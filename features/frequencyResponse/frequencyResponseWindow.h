// The frequency response window: the analyser's settings, a sweep driven a
// capture at a time through the acquisition thread while the instrument is
// lent to it, its Bode, group delay, Nyquist and Nichols plots growing point
// by point, the markers of each response, a cursor, a kept reference sweep,
// and the result copied or saved as CSV.
#ifndef VANTOR_FREQUENCY_RESPONSE_WINDOW_H
#define VANTOR_FREQUENCY_RESPONSE_WINDOW_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/analysisWindow.h"
#include "common/throttledRefresh.h"
#include "frequencyResponse.h"
#include "frequencyResponseSetup.h"
#include "instrumentLoan.h"
#include "responseCanvas.h"

class MainFrame;

/// How the last sweep ended.
enum class SweepEnding { Running, Finished, Stopped, InstrumentLost, SettingChanged };

class FrequencyResponseWindow : public AnalysisWindow {
public:
    FrequencyResponseWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~FrequencyResponseWindow() override;

    /// GUI thread, a complete sweep in the main window's last sweep: the
    /// capture the analyser asked for, handed to the sweep.
    void SweepDone() override;
    /// The instrument gone or a measured input switched off: the sweep ends.
    void FollowControls() override;

    /// Start's and Stop's work. Start says why when it cannot start and
    /// returns false.
    bool StartSweep();
    /// "Single point": one point at the frequency typed, settled, averaged
    /// and with the instrument lent as a sweep's are, kept beside the sweep.
    bool MeasureSinglePoint();
    void StopSweep();
    /// A sweep or a single point under way.
    bool Sweeping() const { return sweep != nullptr; }
    /// The last single point; none until one was measured.
    const std::optional<ResponsePoint>& SinglePoint() const { return singlePoint; }
    SweepEnding Ending() const { return ending; }
    const std::vector<ResponsePoint>& Points() const { return points; }
    /// The settings as the window shows them, and put back from a setup.
    SetupFrequencyResponse Settings() const;
    void ApplySettings(const SetupFrequencyResponse& settings);
    /// The last sweep as CSV, the settings it ran with in the header.
    std::string Csv() const;

    wxChoice* outputChoice;
    wxSpinCtrlDouble* amplitudeField;
    wxChoice* referenceChoice;
    std::array<wxCheckBox*, 4> responseBoxes;
    wxSpinCtrlDouble* startField;
    wxSpinCtrlDouble* stopField;
    wxChoice* spacingChoice;
    wxChoice* densityChoice;
    wxSpinCtrl* pointsField;
    wxChoice* settlingChoice;
    wxSpinCtrlDouble* settlingField;
    wxSpinCtrl* averagesField;
    wxButton* startButton;
    wxButton* stopButton;
    wxSpinCtrlDouble* singleField;
    wxButton* singleButton;
    wxChoice* viewChoice;
    wxCheckBox* wrapBox;
    wxCheckBox* loopBox;  ///< the margins listed too
    wxButton* keepButton;
    wxButton* clearButton;
    wxButton* copyButton;
    wxButton* saveButton;
    wxGauge* progressGauge;
    wxStaticText* progressText;
    wxStaticText* cursorText;
    wxStaticText* singleText;  ///< the last single point's readout
    wxDataViewListCtrl* markerTable;
    ResponseCanvas* canvas;
    /// Timer events taken, for tests that the idle window is quiet.
    unsigned timerTicks = 0;

private:
    wxPanel* BuildControls();
    void LetGo() override;
    /// The engine's settings from the fields; why not, when out of range.
    /// For a single point at `singleHz` the plan is not checked.
    std::optional<ResponseSettings> EngineSettings(std::string* why,
                                                   std::optional<double> singleHz = std::nullopt) const;
    /// Lends the instrument to `run` and asks for its first capture.
    void Begin(std::unique_ptr<FrequencyResponseSweep> run, const StimulusWiring& wiring);
    /// The wiring of what runs now: the sweep's or the single point's.
    const StimulusWiring& RunWiring() const { return single ? singleWiring : ranWiring; }
    /// The run's points so far into the sweep's or the single point's.
    void TakePoints();
    void ShowSinglePoint();
    ResponseTrace SingleTrace(std::size_t response, const wxColour& colour) const;
    StimulusWiring Wiring() const;
    /// Asks for the capture the sweep wants next, or ends it when done. From
    /// a sweep's end the main window makes the request itself.
    void RequestNext(bool fromSweepDone);
    void EndSweep(SweepEnding why);
    void ShowProgress();
    void ShowPicture();
    void ShowMarkers();
    /// The markers of the last sweep's response `response`, its standard errors heeded.
    ResponseMarkers MarkersOf(std::size_t response) const;
    void ShowCursor();
    void EnableSettings(bool enable);
    ResponseTrace TraceOf(std::size_t response, const wxColour& colour) const;
    static ResponseTrace TraceOfPoints(const std::vector<ResponsePoint>& points, std::size_t response,
                                       const wxColour& colour);
    /// The instrument connected and powered on.
    static bool InstrumentReady();
    void OnCopy(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    std::unique_ptr<FrequencyResponseSweep> sweep;
    std::unique_ptr<InstrumentLoan> loan;
    std::optional<CaptureRequest> awaited;  ///< the capture asked for
    double tunedHz = 0.0;                   ///< the stimulus's frequency now
    ResponseSettings ran;                   ///< what the last sweep ran with
    StimulusWiring ranWiring;
    std::vector<ResponsePoint> points;  ///< the last sweep's, kept once it ends
    std::size_t plannedPoints = 0;
    SweepEnding ending = SweepEnding::Finished;
    bool single = false;  ///< the run under way measures a single point
    std::optional<ResponsePoint> singlePoint;
    SweepEnding singleEnding = SweepEnding::Finished;
    StimulusWiring singleWiring;
    std::vector<ResponseTrace> referenceTraces;
    std::optional<double> cursorHz;
    std::chrono::steady_clock::time_point startedAt;
    ThrottledRefresh pictureRefresh;  ///< while sweeping: the progress and the picture
    ThrottledRefresh tableRefresh;    ///< while sweeping: the marker table
    wxTimer settleTimer;              ///< a fixed settling time before the next capture
    wxTimer watchTimer;               ///< while sweeping: the instrument still there and wired
};

#endif  // VANTOR_FREQUENCY_RESPONSE_WINDOW_H
