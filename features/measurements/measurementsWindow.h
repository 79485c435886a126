// The measurements window: readings of every input that is on with their
// uncertainty and statistics over sweeps, and the cursors' readouts.
#ifndef VANTOR_MEASUREMENTS_WINDOW_H
#define VANTOR_MEASUREMENTS_WINDOW_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/panel.h>

#include <array>
#include <string>
#include <vector>

#include "VantorGraph.h"
#include "common/analysisWindow.h"
#include "common/sweepGate.h"
#include "common/throttledRefresh.h"
#include "dataManager.h"
#include "mathExpression.h"
#include "measurements.h"

/// Input, reading, value, uncertainty, min, max, mean, standard deviation, count.
constexpr unsigned kTableColumns = 9;

class ChannelRowsStore;
class MainFrame;

/// What the window knows of one input.
struct InputMeasurements {
    bool on = false;        ///< switched on, as the window last saw it
    bool clipped = false;   ///< in the last sweep measured
    bool measured = false;  ///< the main window's last sweep holds what `readings` were read from
    Readings readings{};    ///< of the last sweep measured; none while off
    std::array<RunningStatistics, kQuantities> statistics;
};

/// Modeless, beside the main window. It measures only while it is open:
/// closing it destroys it and switches the cursors off.
class MeasurementsWindow : public AnalysisWindow {
public:
    MeasurementsWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~MeasurementsWindow() override;

    /// Input `c`'s readings of the main window's last sweep, measured whole
    /// (no gate), when this window measured that sweep; else null. Others
    /// that read the same sweep need not measure it again.
    const Readings* WholeSweepReadings(int c) const;

    /// GUI thread, a sweep complete in the canvas's new lists: measures it
    /// and shows the result, twice a second at most.
    void SweepDone() override;
    /// Measures every input that is on in the main window's last complete
    /// sweep; adds the valid readings to the statistics.
    void MeasureLastSweep();
    /// Whether the table has yet to show the last sweep measured.
    bool DisplayPending() const { return displayRefresh.Pending(); }
    /// An input switched on or off, the instrument gone, the display mode
    /// changed: drops what inputs now off had read and shows the rest at once.
    void FollowControls() override;
    /// Forgets the statistics (the Reset button).
    void ResetStatistics();
    /// Switches the cursors on or off on the canvas (the Cursors check box).
    void SetCursorsOn(bool on);
    /// Measures the part of each sweep `gate` lets through from now on,
    /// the last sweep at once; the statistics start again.
    void SetGate(MeasureGate gate);
    MeasureGate Gate() const { return gate; }

    /// The table as shown, one line per row, cells joined by `separator`,
    /// the column titles first.
    std::string TableText(char separator) const;
    /// The table as CSV: plain numbers in SI units, a full stop whatever the
    /// locale, an empty cell for a reading that could not be made.
    std::string TableCsv() const;

    std::array<InputMeasurements, 4> inputs;
    /// The math traces that are on, as the inputs are.
    std::array<InputMeasurements, kMathTraces> maths;
    /// A reference's input, measured once as it was kept: "Ref A Ch1".
    struct ReferenceMeasurements {
        std::string name;
        int input = 0;  ///< 0 to 3, for its colour
        InputMeasurements measured;
    };
    std::vector<ReferenceMeasurements> references;
    wxDataViewListCtrl* table;
    wxDataViewListCtrl* cursorTable;
    wxButton* resetButton;
    wxButton* copyButton;
    wxButton* saveButton;
    wxCheckBox* cursorsBox;
    wxChoice* cursorInput;  ///< the input or math trace the voltage cursors belong to
    wxChoice* gateChoice;   ///< what part of each sweep is measured

private:
    ChannelRowsStore* rows;  ///< the table's store, which colours each row's input cell
    ThrottledRefresh displayRefresh;
    std::vector<std::string> rowNames;  ///< the input cell of each row, as built
    unsigned long seenReferences = ~0ul;
    unsigned long measuredSweep = 0;         ///< the main window's last sweep's revision as it was measured
    unsigned long seenMathComputations = 0;  ///< the math traces' count `maths` were measured at  ///< the
                                             ///< reference layer's revision `references` were measured at
    /// Measures the references again when they have changed.
    void MeasureReferences();
    /// What each group of rows shows, in the table's order: its name, the
    /// input whose colour it wears and its measurements.
    struct RowGroup {
        std::string name;
        int input;  ///< 4 on: a math trace's colour
        const InputMeasurements* measured;
        std::string levelUnit = "V";  ///< of the levels' readings
    };
    std::vector<RowGroup> RowGroups() const;
    MeasureGate gate = MeasureGate::Sweep;
    /// The last sweep measured again through the gate, the statistics anew.
    void Regate();
    bool cursorsPlaced = false;

    /// Lets go of the canvas: its cursors go off.
    void LetGo() override;
    wxPanel* BuildControls();
    /// Wide enough for the column's title and its widest cell.
    int ColumnWidth(unsigned column) const;
    /// Drops an input's readings.
    void Forget(int input);
    /// Measures the math traces that are on in what they last computed.
    void MeasureMaths();
    /// Rows for the inputs that are on, when they are not those shown.
    void RebuildRows();
    void ShowReadings();
    void ShowCursorReadouts();
    /// Each math trace that is on reads its value at either time cursor and
    /// their difference, in its unit; with `reading` false (the cursors off,
    /// X-Y) nothing. Appends the rows' names and texts.
    void AddMathReadouts(bool reading, std::vector<std::string>* names,
                         std::vector<std::string>* values) const;
    /// The cursor table's rows after the inputs' readouts named `names`.
    void ShowMathReadoutRows(const std::vector<std::string>& names);
    std::vector<std::string> mathReadoutNames;  ///< as the cursor table shows them
    /// The math trace (0 for M1) the voltage cursors are on; -1 for their input.
    int CursorTrace() const;
    /// The voltage cursors' picker offers the math traces that are on after
    /// the inputs; one gone leaves the cursors on their input.
    void OfferCursorTraces();
    std::vector<std::string> cursorTraces;  ///< the math traces the picker offers
    /// The voltage cursors two divisions either side of their scale's centre line.
    void PlaceVoltageCursors();
    /// Puts the texts in the table's row, telling the toolkit once if any changed.
    void SetRow(unsigned row, const std::array<std::string, kTableColumns>& texts);
    /// Starts the statistics again if the picture has changed since they began.
    void ResetOnPictureChange();

    void OnReset(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCursorsBox(wxCommandEvent& event);
    void OnCursorInput(wxCommandEvent& event);
    void OnCursorsMoved(wxCommandEvent& event);
    void OnSpanChanged(wxCommandEvent& event);
    void OnGateChoice(wxCommandEvent& event);
};

#endif  // VANTOR_MEASUREMENTS_WINDOW_H
