// The spectrum window: the magnitude spectrum of the last complete sweep of
// every input that is on, averaged over sweeps on request, with its peaks
// marked and the distortion figures of its largest one.
#ifndef VANTOR_SPECTRUM_WINDOW_H
#define VANTOR_SPECTRUM_WINDOW_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/analysisWindow.h"
#include "common/sweepGate.h"
#include "common/throttledRefresh.h"
#include "dataManager.h"
#include "fourierAnalysis.h"
#include "mathExpression.h"
#include "spectrumCanvas.h"
#include "toneAnalysis.h"

class ChannelRowsStore;
class MainFrame;

/// What has a spectrum: the four inputs, then the math traces.
constexpr int kSpectrumSources = 4 + kMathTraces;

/// Markers a source has: its five highest peaks that stand out of the
/// noise, unless moved to a bin.
constexpr std::size_t kMarkers = 5;

enum class LevelUnit { Dbv, Vrms, Dbr };

/// What the window knows of one input.
struct InputSpectrum {
    bool on = false;  ///< as the window last saw it
    SpectrumAverage average;
    /// Of what `average` shows: largest first.
    std::vector<SpectralPeak> peaks;
    DistortionFigures distortion;
    /// Each marker's bin while the user has moved it there; otherwise the
    /// marker follows the peaks.
    std::array<long, kMarkers> markerBin{-1, -1, -1, -1, -1};
};

/// Modeless, beside the main window; it computes only while it is open.
class SpectrumWindow : public AnalysisWindow {
public:
    SpectrumWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~SpectrumWindow() override;

    /// GUI thread, a complete sweep in the main window's last sweep:
    /// averages it when averaging is on, and shows the spectrum at most 30
    /// times a second, the tables twice a second.
    void SweepDone() override;
    /// An input switched on or off, the instrument gone: drops what inputs
    /// now off had and shows the rest at once.
    void FollowControls() override;
    /// Whether a spectrum or the tables have yet to show the last sweep.
    bool DisplayPending() const { return frameRefresh.Pending() || tableRefresh.Pending(); }
    /// Starts every input's averaging again (the Reset button).
    void ResetAveraging();
    /// Spectra of the main window's last sweep, of the inputs it took that
    /// are still on, into the averages.
    void TakeLastSweep();
    /// Shows now what the display's timers hold back, so that what is read
    /// of the window (its markers, its figures) is of the last sweep.
    void ShowPendingNow();

    /// The spectrum shown as CSV: the frequency and one column per input on,
    /// in the unit chosen; a full stop whatever the locale, an empty cell
    /// where there is no level.
    std::string SpectrumCsv() const;
    /// A marker's frequency (interpolated) and level (in the unit chosen),
    /// as shown; false when `input` has no such marker.
    bool Marker(int input, std::size_t marker, double* hz, double* level) const;
    /// The shape of the spectra shown: window, length and bin width.
    const SpectrumShape& Shape() const { return shape; }
    /// The distortion table as tab-separated text, with the reason of each
    /// figure that cannot be made: what Ctrl+C on the table copies.
    std::string FiguresText() const;
    /// The marker table's row for `input`'s marker (from 0); -1 for none.
    int MarkerRow(int input, std::size_t marker) const;

    /// Takes the part of each sweep `gate` lets through from now on, the
    /// last sweep at once; averages start again.
    void SetGate(MeasureGate gate);
    MeasureGate Gate() const { return gate; }

    /// The inputs' (0 to 3), then the math traces' (4 on).
    std::array<InputSpectrum, kSpectrumSources> inputs;
    SpectrumCanvas* canvas;
    wxChoice* windowChoice;
    wxChoice* unitChoice;
    wxChoice* axisChoice;
    wxCheckBox* dcBox;  ///< DC removed
    wxChoice* averagingChoice;
    wxSpinCtrl* averagingSweeps;
    wxButton* resetButton;
    wxSpinCtrlDouble* topField;
    wxSpinCtrlDouble* rangeField;
    wxSpinCtrlDouble* prominenceField;  ///< dB a peak stands out of the noise to be marked
    wxButton* peaksButton;
    wxButton* copyButton;
    wxButton* saveButton;
    wxChoice* gateChoice;  ///< what part of each sweep the spectra are of
    wxStaticText* info;
    wxDataViewListCtrl* markerTable;
    wxDataViewListCtrl* distortionTable;
    /// Under the tables: how the figures are made, and why any cannot be.
    wxStaticText* figuresNote;

private:
    ChannelRowsStore* markerRows;
    ChannelRowsStore* distortionRows;
    std::vector<int> markerRowNumbers;  ///< each marker row's marker (from 0), -1 where the input has none
    SpectrumAnalyser analyser;
    std::vector<double> power;  ///< one input's spectrum, reused
    SpectrumSettings settings;
    SpectrumShape shape;
    bool sweepWaiting = false;                   ///< a sweep to show that averaging has not taken
    bool haveSweep = false;                      ///< the main window's last sweep is one this window saw end
    std::array<bool, kSpectrumSources> swept{};  ///< the inputs the last sweep took
    /// The main window's last sweep and the math traces as the last sweep was
    /// taken: the figures are fitted to them while they still hold it.
    unsigned long takenRevision = 0;
    unsigned long takenComputations = 0;
    LevelUnit unit = LevelUnit::Dbv;
    MeasureGate gate = MeasureGate::Sweep;
    std::vector<double> gated;  ///< one source's samples inside the gate, reused
    bool gateTooShort = false;  ///< the last sweep taken had a source whose gate left too few samples
    std::array<SpectrumScale, 3> scales;  ///< each unit's, as last set
    ThrottledRefresh frameRefresh;
    ThrottledRefresh tableRefresh;

    void LetGo() override;
    /// "Ch1" … for an input, the math trace's name for one of those.
    std::string SourceName(int source) const;
    /// Switched on now: an input's button, a math trace's.
    bool SourceOn(int source) const;
    /// A source's samples of the main window's last sweep; empty when it has none.
    const std::vector<double>& SourceSamples(int source) const;
    /// Whether the source's samples are still those of the last sweep taken.
    bool StillTaken(int source) const;
    /// A source's samples inside the gate; empty when the gate leaves too
    /// few for a spectrum.
    const std::vector<double>& GatedSamples(int source);
    wxColour SourceColour(int source) const;
    wxPanel* BuildControls();
    /// A table of columns given as their title and their widest cell.
    wxDataViewListCtrl* BuildTable(wxWindow* parent, ChannelRowsStore** store,
                                   const std::vector<std::pair<const char*, const char*>>& columns);
    /// Starts the averages again if the picture has changed since they began.
    void ResetOnPictureChange();
    /// Drops an input's spectrum.
    void Forget(int input);
    /// Settings that change every spectrum: averages start again from the
    /// last sweep, which is shown at once.
    void Recompute();
    void ScheduleDisplay();
    /// The last sweep taken again through the gate, the averages anew.
    void Regate();
    void ShowSpectrum();
    void ShowTables();
    void ShowInfo();
    void ShowMarkerTable();
    void ShowDistortionTable();
    /// The marker table as tall as its rows, up to a most; then it scrolls.
    void FitMarkerTable();
    /// A mean square in the unit chosen, relative to `largest` in dBr.
    double InUnit(double meanSquare, double largest) const;
    std::string LevelText(double level) const;
    /// The marker's frequency and mean square; false where there is none.
    bool MarkerAt(int input, std::size_t marker, double* hz, double* meanSquare) const;
    double LargestPeak(int input) const;
    void ApplyScale(const SpectrumScale& scale);
    void SetFieldsForUnit();

    void OnWindowChoice(wxCommandEvent& event);
    void OnUnitChoice(wxCommandEvent& event);
    void OnAxisChoice(wxCommandEvent& event);
    void OnDcBox(wxCommandEvent& event);
    void OnAveraging(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnScaleField(wxSpinDoubleEvent& event);
    void OnScaleDragged(wxCommandEvent& event);
    void OnMarkerDragged(wxCommandEvent& event);
    void OnPeaks(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnProminence(wxSpinDoubleEvent& event);
    void OnTableKey(wxKeyEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnGateChoice(wxCommandEvent& event);
    void OnCursorsMoved(wxCommandEvent& event);
    void OnSpanChanged(wxCommandEvent& event);
};

#endif  // VANTOR_SPECTRUM_WINDOW_H
