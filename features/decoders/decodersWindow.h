// The protocol decoders window: decoders added from those installed, their
// channels, options and annotation rows, the inputs' thresholds, and the
// annotations of the last sweep decoded.
#ifndef VANTOR_DECODERS_WINDOW_H
#define VANTOR_DECODERS_WINDOW_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/analysisWindow.h"
#include "decodeSource.h"
#include "protocolDecoding.h"

class MainFrame;
struct CompleteSweep;

constexpr int kMathThresholdRows = kDecodeSignals - kDecodeInputs;

/// How an input's two thresholds are set.
enum class ThresholdPreset { Middle, Family18, Family33, Family50, Custom };

/// The annotation table's cells, handed to the table as a whole: a list
/// control filled row by row tells the toolkit of each of thousands of rows
/// one at a time. Not a virtual list: the toolkit's accessible cells of
/// those last only for one call, too short for a screen reader's walk.
class AnnotationTableModel : public wxDataViewIndexListModel {
public:
    using Row = std::array<std::string, 5>;
    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return rows; }
    void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override;
    bool SetValueByRow(const wxVariant&, unsigned, unsigned) override { return false; }

private:
    std::vector<Row> rows;
};

/// Modeless, beside the main window. It decodes only while it is open:
/// closing it destroys it and takes the decoders off the canvas.
class DecodersWindow : public AnalysisWindow {
public:
    DecodersWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~DecodersWindow() override;

    /// GUI thread, a sweep complete: hands it to the decode thread.
    void SweepDone() override;
    /// Decodes the main window's last complete sweep again (a setting changed).
    void Redecode();
    /// Decodes the live sweeps or a reference; a reference is decoded once,
    /// and again when it changes.
    void SetSource(DecodeSource source);
    DecodeSource Source() const { return source; }
    /// GUI thread: Ref A or Ref B was kept, loaded or cleared.
    void ReferencesChanged();
    /// What the traces are compared with, or a math trace, may have
    /// changed: a reference decoded, or a math trace, is decoded anew.
    void FollowControls() override;

    /// Adds an installed decoder, stacked on decoder `stackedOn` (or -1), and
    /// selects it. False, with the reason shown, when it cannot go there.
    bool AddDecoder(const std::string& id, int stackedOn = -1);
    /// Removes the selected decoder and those stacked on it.
    void RemoveSelected();
    void SetDecoderOn(int decoder, bool on);
    /// Maps a decoder's channel to signal 0-7 (an input, or a math trace from
    /// 4 on), or -1 for none.
    void MapChannel(int decoder, const std::string& channel, int input);
    void SetOption(int decoder, const std::string& option, const std::string& value);
    void SetRowShown(int decoder, int row, bool shown);
    void SetThresholds(int input, ThresholdPreset preset, Thresholds custom = {});
    /// The thresholds of signal `input` as the last decode used them.
    Thresholds ThresholdsOf(int input) const { return thresholds[input]; }
    /// Each input's thresholds as a decode of `sweep` would take them.
    std::array<Thresholds, 4> ThresholdsFor(const CompleteSweep& sweep) const;
    /// A signal's thresholds as a decode of `samples` would take them.
    Thresholds SignalThresholds(int signal, const std::vector<double>& samples) const;
    /// The math traces (bit k for M<k+1>) whose threshold rows and channel
    /// choices the window shows: those on.
    unsigned MathShown() const { return mathShown; }

    /// Whether any decoder is on: the canvas draws nothing of them otherwise.
    bool AnyOn() const;
    /// A decoder that is on but raised an error: it decodes again once one
    /// of its channels or options (or those of the decoder it stacks on) changes.
    bool Halted(int decoder) const { return halted[decoder]; }
    const std::vector<DecoderConfiguration>& Configurations() const { return configurations; }
    /// The result of the last decode shown, and the number of sweeps shown.
    const DecodeResult& LastResult() const { return last; }
    unsigned long ResultsShown() const { return resultsShown; }
    /// The decodes the decode thread has handed back, shown or not.
    unsigned long DecodesReturned() const { return decodesReturned; }
    /// A sweep has been handed to the decode thread and its result is not shown yet.
    bool Decoding() const { return AnyOn() && last.serial != serial; }
    /// The sample interval of the sweep last decoded.
    double LastIntervalS() const { return lastIntervalS; }
    /// The name of a decoder's row on the canvas: the decoder as the list
    /// numbers it, and the row.
    std::string RowLabel(int decoder, int row) const;
    /// Whether the canvas shows the rows at the top of the picture rather
    /// than at its foot, out of the way of traces there.
    bool RowsAtTop() const { return rowsAtTop; }
    void SetRowsAtTop(bool atTop);
    /// Per decoder, which of its rows are shown.
    const std::vector<std::vector<bool>>& RowsShown() const { return rowsShown; }
    /// Grows whenever what the canvas draws of the decoders changes.
    unsigned long CanvasRevision() const { return canvasRevision; }
    /// The samples of the sweep last decoded.
    std::size_t LastSamples() const { return last.logic.size(); }

    /// The annotation table as CSV (start and end in seconds, decoder, row,
    /// text), quoted where a cell needs it.
    std::string TableCsv() const;
    /// The same of the last decode (what the canvas shows, whether or not
    /// the table is paused), of decoder `decoder` alone.
    std::string LastDecodeCsv(int decoder) const;
    /// The table as shown, cells separated by tabs, titles first.
    std::string TableText() const;
    /// The rows the table shows.
    unsigned TableRows() const;
    /// What the window says about the decoders (errors among it).
    wxString Message() const { return message->GetLabel(); }
    /// What the library logged of the errors, behind the "Details" expander.
    wxString Details() const { return detailsText->GetValue(); }
    /// Pauses the table's refresh (the canvas goes on), or resumes it.
    void PauseTable(bool paused);

    wxListBox* decoderList;
    wxButton* addButton;
    wxButton* removeButton;
    wxCheckBox* onBox;
    wxScrolledWindow* settings;
    /// A row each for the inputs, then for the math traces, shown while on.
    std::array<wxChoice*, kDecodeSignals> presetChoice;
    std::array<wxTextCtrl*, kDecodeSignals> lowText;
    std::array<wxTextCtrl*, kDecodeSignals> highText;
    wxStaticText* message;
    wxCollapsiblePane* detailsPane;
    wxTextCtrl* detailsText;
    wxDataViewCtrl* table;
    wxButton* copyButton;
    wxButton* saveButton;
    wxToggleButton* pauseButton;
    wxChoice* rowsPlaceChoice;
    wxChoice* sourceChoice;

private:
    std::vector<DecoderConfiguration> configurations;
    std::vector<std::vector<bool>> rowsShown;
    std::vector<std::string> decoderMessages;
    std::vector<std::string> decoderDetails;
    std::vector<bool> halted;
    std::array<ThresholdPreset, kDecodeSignals> presets;
    std::array<Thresholds, kDecodeSignals> thresholds{};
    /// The math threshold rows' name and unit.
    std::array<wxStaticText*, kMathThresholdRows> mathNames{};
    std::array<wxStaticText*, kMathThresholdRows> mathUnits{};
    unsigned mathShown = 0;
    /// The math traces' names and units as last shown.
    std::string mathLabels;
    DecodeResult last;
    /// What the table shows: the last decode, or an earlier one while paused.
    std::vector<Annotation> tableAnnotations;
    double tableIntervalS = 0.0;
    double lastIntervalS = 0.0;
    bool rowsAtTop = false;
    DecodeSource source = DecodeSource::Live;
    std::string sourceMessage;     ///< why the source has nothing to decode
    CompleteSweep referenceSweep;  ///< the reference decoded, while one is
    /// Its math traces, M1 first; empty for one it does not hold.
    std::array<std::vector<double>, kMathThresholdRows> referenceMath;
    uint64_t settingsFrom = 0;  ///< the first job's serial with the settings as they are
    unsigned long resultsShown = 0;
    unsigned long decodesReturned = 0;
    unsigned long canvasRevision = 0;
    uint64_t serial = 0;
    wxTimer tableTimer;
    wxObjectDataPtr<AnnotationTableModel> tableModel;
    std::unique_ptr<DecodeWorker> worker;

    /// The decode thread first: it calls back into this window.
    void LetGo() override;
    /// Hands the sweep on show to the decode thread; changed settings stop a
    /// decode under way, whose result would be out of date.
    void Decode(bool settingsChanged);
    wxPanel* BuildControls();
    wxSizer* BuildThresholds(wxWindow* parent);
    /// Shows the math traces that are on among the channels and thresholds,
    /// each by its name and unit; nothing changes while they are as shown.
    void FollowMath();
    /// Each math trace a decoder reads, as the math feature computed it from
    /// `sweep`'s samples (or the reference's); empty with the reason in
    /// `job.missing` where it has none.
    void TakeMathSignals(const CompleteSweep& sweep, unsigned used, DecodeJob* job) const;
    // What the settings' controls change; the public setters also show it.
    void ChangeChannel(int decoder, const std::string& channel, int input);
    void ChangeOption(int decoder, const std::string& option, const std::string& value);
    void ChangeRowShown(int decoder, int row, bool shown);
    /// A setting of `decoder` changed: it and those stacked on it decode again.
    void Resume(int decoder);
    void ShowDecoders();
    void ShowSettings();
    void ShowMessage();
    void ShowThresholds();
    void ShowTable();
    /// `annotations` in the rows shown as CSV, of `decoder` alone or of every one for -1.
    std::string CsvOf(const std::vector<Annotation>& annotations, double intervalS, int decoder) const;
    /// GUI thread: a decode finished.
    void TakeResult(DecodeResult result);
    int Selected() const;

    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnOnBox(wxCommandEvent& event);
    void OnPreset(int input);
    void OnThresholdText(int input);
    void OnCopy(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnTableTimer(wxTimerEvent& event);
};

/// The revision of a canvas layer drawn from the decoders window: it grows
/// when the layer starts or stops drawing from the window, and with every
/// change the window makes to what the canvas shows.
class DecodersLayerRevision {
public:
    /// `drawnFrom` is the window while the layer draws from it, else null.
    unsigned long Follow(const DecodersWindow* drawnFrom);
    unsigned long Current() const { return revision; }

private:
    unsigned long revision = 0;
    unsigned long seen = 0;  ///< the window's canvas revision last seen
    bool seenOpen = false;
};

/// The seconds of a sample of a sweep: as the table and the CSV give them.
std::string SampleSeconds(uint64_t sample, double intervalS);

#endif  // VANTOR_DECODERS_WINDOW_H
