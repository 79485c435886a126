/*
 * Measures the last sweep's inputs, the math traces and the stored references, and shows readings,
 * running statistics and cursor readouts in two tables. SweepDone measures at once but only
 * requests a redraw, so the statistics take in sweeps that the table never shows. ShowReadings is
 * the one path to the readings table: it refreshes the references, makes the rows fit, then fills
 * them. The cursors live on the canvas and are shared with it; changes to them come back as
 * events, which re-read the cursor table or, if they move the gate, measure anew.
 */
#include "measurementsWindow.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/time.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "VantorGraph.h"
#include "common/channelRows.h"
#include "common/controlActions.h"
#include "common/numberText.h"
#include "dataManager.h"
#include "fileSave.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "onOffButton.h"
#include "references/referenceLayer.h"
#include "references/references.h"
#include "screenScale.h"

namespace {

/// Faster than this nobody reads a table, a screen reader would only be
/// flooded, and the toolkit's redrawing it would cost several times what
/// measuring does; the statistics still take every sweep.
constexpr long kDisplayMs = 500;
const char* const kNone = "\xe2\x80\x94";  // an em dash: no reading
// The uncertainty is expanded at a coverage factor of 2: about 95 % of
// readings lie within it. A title no wider than its cells keeps the window
// narrow enough to stand beside the main window on a 1920-pixel screen.
const char* const kColumns[] = {"Input", "Reading", "Value",   "\xc2\xb1 (k=2)", "Min",
                                "Max",   "Mean",    "Std dev", "Count"};
// Also the size of the array SetRow takes, so a column added to the titles needs its text in
// ShowReadings, and in the CSV, which has a layout of its own.
constexpr unsigned kColumnCount = sizeof kColumns / sizeof kColumns[0];
/// The count column's widest: hours of the fastest sweeps.
const char* const kWidestCount = "8888888";
/// Around a cell's text: the cell's own padding and the rules between cells;
/// a title's button has wider margins.
constexpr int kCellPadding = 8;
constexpr int kTitlePadding = 24;
/// Rows of the table that stay in view however small the window.
constexpr int kLeastTableHeight = 150;

std::string Number(double value) {
    return NumberText(value, 6);
}

/// The trace as drawn where a time cursor `seconds` from the graph's left
/// edge crosses it: the canvas spreads the sweep's N samples, N − 1
/// intervals, across the graph's N. False beyond the sweep.
bool TraceAtCursor(const std::vector<double>& volts, double intervalS, double seconds, double* value) {
    // Written as a negation so that an interval that is not a number is refused too.
    if (volts.empty() || !(intervalS > 0))
        return false;
    // With five samples 1 s apart the graph is 5 s wide and last is 4: a cursor at 2.5 s gives 2.5
    // / 5 * 4 = 2, the middle sample, and one at 5 s gives 4, the last. Dividing by the interval
    // alone would put the cursor beside the drawn trace.
    const double last = static_cast<double>(volts.size() - 1);
    double position = seconds / (intervalS * static_cast<double>(volts.size())) * last;
    // The graph's span and the sweep's are the same time by different
    // roundings: a cursor at the right edge is on the last sample.
    if (position > last && position < last + 1e-6)
        position = last;
    // The position is already counted in samples, hence an interval of 1.
    return ValueAtTime(volts, 1.0, position, value);
}

/// A reading's unit for a group whose levels are in `levelUnit`.
std::string UnitOf(Quantity q, const std::string& levelUnit) {
    // A quantity in volts is a level and takes the group's unit; others, such as a frequency, keep
    // their own.
    const std::string unit = QuantityUnit(q);
    return unit == "V" ? levelUnit : unit;
}

std::string InputName(int input, bool clipped) {
    return "Ch" + std::to_string(input + 1) + (clipped ? " (clipped)" : "");
}

/// The cursor table's rows of the inputs' readouts; the math traces' follow.
constexpr unsigned kInputReadouts = 9;

}  // namespace

// The controls are built before FollowControls, which fills the tables. The canvas belongs to the
// main window and its handlers point at this object, so LetGo has to undo both Binds.
MeasurementsWindow::MeasurementsWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Measurements", home), displayRefresh(kDisplayMs, [this] { ShowReadings(); }) {
    PlaceBesideOwner(ClientToWindowSize(BuildControls()->GetBestSize()));
    FollowControls();

    owner->graphPanel->Bind(VANTOR_CURSORS_MOVED, &MeasurementsWindow::OnCursorsMoved, this);
    owner->graphPanel->Bind(VANTOR_SPAN_CHANGED, &MeasurementsWindow::OnSpanChanged, this);
}

MeasurementsWindow::~MeasurementsWindow() {
    Detach();
}

// Cancels the pending redraw and the canvas's events, so that neither calls into a window that is
// going. The cursors are switched off and put back on an input, as no window is left to move them
// to another trace.
void MeasurementsWindow::LetGo() {
    displayRefresh.Cancel();
    VantorGraphGL* canvas = owner->graphPanel;
    canvas->Unbind(VANTOR_CURSORS_MOVED, &MeasurementsWindow::OnCursorsMoved, this);
    canvas->Unbind(VANTOR_SPAN_CHANGED, &MeasurementsWindow::OnSpanChanged, this);
    canvas->cursors.on = false;
    canvas->cursors.trace.clear();
}

wxPanel* MeasurementsWindow::BuildControls() {
    auto* panel = new wxPanel(this);
    resetButton = new wxButton(panel, wxID_ANY, "Reset");
    copyButton = new wxButton(panel, wxID_ANY, "Copy");
    saveButton = new wxButton(panel, wxID_ANY, "Save...");
    cursorsBox = new wxCheckBox(panel, wxID_ANY, "Cursors");
    auto* inputLabel = new wxStaticText(panel, wxID_ANY, "Voltage cursors on");
    cursorInput = new wxChoice(panel, wxID_ANY);
    for (int c = 1; c <= 4; ++c)
        cursorInput->Append(wxString::Format("Ch%d", c));
    cursorInput->SetSelection(0);
    auto* gateLabel = new wxStaticText(panel, wxID_ANY, "Measure");
    gateChoice = NewGateChoice(panel);

    table = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxDV_ROW_LINES | wxDV_VERT_RULES | wxDV_SINGLE);
    rows = new ChannelRowsStore(owner->chColors);
    table->AssociateModel(rows);
    // AssociateModel has taken its own reference, so the one from new is given up here. The table
    // now keeps the store alive, and rows may be used as long as the table exists.
    rows->DecRef();
    // The toolkit asks no room for the columns (it knows their widths only
    // once shown): every column in view, and the scroll bar beside them.
    int columnsWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, table) + FromDIP(4);
    for (unsigned c = 0; c < kColumnCount; ++c) {
        const int width = ColumnWidth(c);
        table->AppendTextColumn(wxString::FromUTF8(kColumns[c]), wxDATAVIEW_CELL_INERT, width,
                                c < 2 ? wxALIGN_LEFT : wxALIGN_RIGHT);
        columnsWidth += width;
    }
    table->SetMinSize(wxSize(columnsWidth, FromDIP(kLeastTableHeight)));

    cursorTable = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxDV_ROW_LINES | wxDV_SINGLE);
    cursorTable->AppendTextColumn("Cursor readout", wxDATAVIEW_CELL_INERT, FromDIP(130));
    cursorTable->AppendTextColumn("Value", wxDATAVIEW_CELL_INERT, FromDIP(110), wxALIGN_RIGHT);
    // Nine rows, which must agree with kInputReadouts. The last two have no name yet:
    // ShowCursorReadouts names them after the trace the voltage cursors are on.
    for (const char* name : {"t1", "t2", "\xce\x94t", "1/\xce\x94t", "V1", "V2", "\xce\x94V", "", ""}) {
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(wxString::FromUTF8(name)));
        cells.push_back(wxVariant(wxString::FromUTF8(kNone)));
        cursorTable->AppendItem(cells);
    }
    cursorTable->SetMinSize(FromDIP(wxSize(-1, 230)));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{resetButton, copyButton, saveButton})
        buttons->Add(w, 0, wxRIGHT, FromDIP(6));
    buttons->AddStretchSpacer(1);
    buttons->Add(cursorsBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    buttons->Add(inputLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    buttons->Add(cursorInput, 0, wxALIGN_CENTER_VERTICAL);

    // A row of its own, so that the window stays narrow enough to stand
    // beside the main one.
    auto* gateRow = new wxBoxSizer(wxHORIZONTAL);
    gateRow->Add(gateLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    gateRow->Add(gateChoice, 0, wxALIGN_CENTER_VERTICAL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    column->Add(gateRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    column->Add(table, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    column->Add(cursorTable, 0, wxEXPAND | wxALL, FromDIP(8));
    panel->SetSizer(column);

    resetButton->Bind(wxEVT_BUTTON, &MeasurementsWindow::OnReset, this);
    copyButton->Bind(wxEVT_BUTTON, &MeasurementsWindow::OnCopy, this);
    saveButton->Bind(wxEVT_BUTTON, &MeasurementsWindow::OnSave, this);
    cursorsBox->Bind(wxEVT_CHECKBOX, &MeasurementsWindow::OnCursorsBox, this);
    cursorInput->Bind(wxEVT_CHOICE, &MeasurementsWindow::OnCursorInput, this);
    gateChoice->Bind(wxEVT_CHOICE, &MeasurementsWindow::OnGateChoice, this);
    return panel;
}

// Measures sample texts that stand for the widest a cell may hold, in the table's own font, and
// takes the wider of those and the title. The widths are fixed when the columns are made, so a
// longer text added later has to be added here as well.
int MeasurementsWindow::ColumnWidth(unsigned column) const {
    std::vector<std::string> cells;
    if (column == 0) {
        // Inputs count from 0 here, so this is "Ch4 (clipped)".
        cells.push_back(InputName(3, true));
    } else if (column == 1) {
        for (std::size_t q = 0; q < kQuantities; ++q)
            cells.push_back(QuantityName(static_cast<Quantity>(q)));
    } else if (column == kColumnCount - 1) {
        cells.push_back(kWidestCount);
    } else {
        // Four digits with the widest prefix and units, a sign where one comes.
        for (const std::string& reading :
             {FormatSI(-888.8e-3, "V"), FormatSI(888.8e-3, "Hz"), FormatSI(888.8e-3, "s")})
            cells.push_back(column == 3 ? "\xc2\xb1 " + reading : reading);
    }
    int width = table->GetTextExtent(wxString::FromUTF8(kColumns[column])).x + FromDIP(kTitlePadding);
    for (const std::string& text : cells)
        width = std::max(width, table->GetTextExtent(wxString::FromUTF8(text)).x + FromDIP(kCellPadding));
    return width;
}

// The reset comes before measuring, so that the first sweep of a changed picture opens the new
// statistics instead of joining the old ones.
void MeasurementsWindow::SweepDone() {
    ResetOnPictureChange();
    MeasureLastSweep();
    displayRefresh.Request();
}

void MeasurementsWindow::ResetOnPictureChange() {
    if (PictureChanged())
        ResetStatistics();
}

// Lends another caller the readings already taken, but only if they cover the whole of the very
// last sweep; otherwise it returns null and the caller has to measure. The pointer is into this
// window's own storage, which the next measurement overwrites.
const Readings* MeasurementsWindow::WholeSweepReadings(int c) const {
    const InputMeasurements& input = inputs[c];
    if (gate != MeasureGate::Sweep || measuredSweep != owner->LastSweepRevision() || !input.on ||
        !input.measured)
        return nullptr;
    return &input.readings;
}

// Adds one reading per valid quantity to the statistics, so calling it twice for the same sweep
// counts that sweep twice. Regate, which does measure a sweep again, clears the statistics first.
void MeasurementsWindow::MeasureLastSweep() {
    measuredSweep = owner->LastSweepRevision();
    const CompleteSweep& sweep = owner->lastSweep;
    const VantorGraphGL* canvas = owner->graphPanel;
    std::vector<double> gated;
    for (int c = 0; c < 4; ++c) {
        InputMeasurements& input = inputs[c];
        // Nothing to read of an input off, nor of one the sweep left empty.
        if (!input.on || sweep.volts[c].empty()) {
            // Only the readings go; the statistics so far stay, so an input that misses one sweep
            // carries on counting with the next.
            Forget(c);
            continue;
        }
        const InputControl* control = owner->icPanels[c];
        const double gain = control->Gain();
        // The instrument's level is the volts at the converter's middle code,
        // which the channel's scale keeps on the canvas's centre line.
        const std::vector<double>& volts = sweep.volts[c];
        // A gate that lets nothing through reads nothing, rather than something of outside it.
        CopyGated(volts, GateOnCanvas(gate, volts.size(), sweep.IntervalS(), *canvas), gated);
        // The ungated case reads the sweep itself and not the copy. The edges are worked out in
        // volts, so the control's millivolts are divided by 1000.
        const Measurement m = Measure(gate == MeasureGate::Sweep ? volts : gated,
                                      SweepFacts{sweep.IntervalS(), ResolutionAtGain(gain),
                                                 ConverterEdges(gain, control->mVmid / 1000)});
        input.measured = true;
        input.clipped = m.clipped;
        input.readings = m.readings;
        for (std::size_t q = 0; q < kQuantities; ++q) {
            // An invalid reading is left out, so quantities of one input can have different
            // counts.
            if (input.readings[q].valid)
                input.statistics[q].Add(input.readings[q].value);
        }
    }
    MeasureMaths();
}

// Takes the math traces as the feature last computed them, over their full length. The computation
// count is noted first: FollowControls compares it to tell whether there is anything new, and so
// does not add the same result to the statistics again.
void MeasurementsWindow::MeasureMaths() {
    const MathFeature* math = MathOf(*owner);
    if (math)
        seenMathComputations = math->Computations();
    for (int k = 0; k < kMathTraces; ++k) {
        InputMeasurements& trace = maths[k];
        const bool on = math && math->Look(k).on;
        // Tested against the state from last time, before it is overwritten: a trace that has just
        // gone off loses its statistics and starts afresh when it returns.
        if (trace.on && !on) {
            for (RunningStatistics& s : trace.statistics)
                s.Reset();
        }
        trace.on = on;
        trace.readings = Readings{};
        trace.measured = false;
        // Without a feature on is false, so the null pointer is not followed.
        if (!on || !math->Shown(k).available)
            continue;
        // A math trace has no converter: its levels are told apart at a
        // step of its own span as a 12-bit converter's would be.
        const std::vector<double>& samples = math->Shown(k).samples;
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        // On an empty list both iterators are the end and must not be read. A span of 8 V gives a
        // step of 8 / 4096, about 2 mV; a span that is not finite counts as 0 below.
        const double step = samples.empty() ? 0.0 : (*high - *low) / 4096;
        const Measurement m = Measure(
            samples, SweepFacts{math->ShownIntervalS(), std::isfinite(step) ? step : 0.0, ClipEdges{}});
        trace.measured = true;
        trace.readings = m.readings;
        for (std::size_t q = 0; q < kQuantities; ++q) {
            if (trace.readings[q].valid)
                trace.statistics[q].Add(trace.readings[q].value);
        }
    }
}

// Clears what the last sweep gave and leaves the statistics to the caller: switching an input off
// resets them as well, a sweep with no samples does not.
void MeasurementsWindow::Forget(int input) {
    inputs[input].readings = Readings{};
    inputs[input].clipped = false;
    inputs[input].measured = false;
}

void MeasurementsWindow::FollowControls() {
    for (int c = 0; c < 4; ++c) {
        InputMeasurements& input = inputs[c];
        // The on/off button is copied into input.on here, and measuring goes by that copy, so a
        // switch takes effect on the measurements only once this has run.
        const bool on = owner->icPanels[c]->ooButton->GetValue();
        // An input switched off keeps nothing: switched on again, it
        // starts afresh.
        if (input.on && !on) {
            Forget(c);
            for (RunningStatistics& s : input.statistics)
                s.Reset();
        }
        input.on = on;
    }
    // Math traces computed anew from a stopped sweep.
    if (const MathFeature* math = MathOf(*owner); math && math->Computations() != seenMathComputations)
        MeasureMaths();
    ShowReadings();
}

// The references are left out on purpose: they are measured once per revision, so a cleared count
// would stay at 0 until the references changed.
void MeasurementsWindow::ResetStatistics() {
    for (InputMeasurements& input : inputs) {
        for (RunningStatistics& s : input.statistics)
            s.Reset();
    }
    for (InputMeasurements& trace : maths) {
        for (RunningStatistics& s : trace.statistics)
            s.Reset();
    }
}

// Sets the order shared by the table and the CSV: inputs, math traces, references. The second
// member picks the row's colour, 0 to 3 for an input and 4 onwards for a math trace. The groups
// point into this window's members, so a list taken before MeasureReferences rebuilds the
// references must not be used after it.
std::vector<MeasurementsWindow::RowGroup> MeasurementsWindow::RowGroups() const {
    std::vector<RowGroup> groups;
    for (int c = 0; c < 4; ++c) {
        if (inputs[c].on)
            groups.push_back({InputName(c, false), c, &inputs[c]});
    }
    if (const MathFeature* math = MathOf(*owner)) {
        for (int k = 0; k < kMathTraces; ++k) {
            if (maths[k].on)
                groups.push_back({math->Label(k), 4 + k, &maths[k], math->Unit(k)});
        }
    }
    for (const ReferenceMeasurements& reference : references)
        groups.push_back({reference.name, reference.input, &reference.measured});
    return groups;
}

void MeasurementsWindow::MeasureReferences() {
    ReferenceLayer* layer = ReferencesOf(*owner);
    if (!layer)
        return;
    // References change only when the layer's revision does, so an ordinary redraw stops here.
    if (layer->Revision() == seenReferences)
        return;
    seenReferences = layer->Revision();
    references.clear();
    for (int r = 0; r < ReferenceLayer::kCount; ++r) {
        for (const ReferenceInput& input : layer->Get(r).inputs) {
            // Measured as an input's on the converter's resolution and edges,
            // which a math trace has not.
            if (input.math)
                continue;
            ReferenceMeasurements reference;
            // Reference 1 with input 3 becomes "Ref B Ch3", and the colour index below is 2, that
            // of the live input.
            reference.name =
                std::string("Ref ") + static_cast<char>('A' + r) + " Ch" + std::to_string(input.input);
            reference.input = input.input - 1;
            // The stored scale is looked up among the zoom steps to recover the gain it was taken
            // at. A scale not in the list gives numSteps, one past the end, which the next line
            // brings back to the last step.
            const int detent =
                static_cast<int>(std::find(ZoomSlider::zoom, ZoomSlider::zoom + ZoomSlider::numSteps,
                                           static_cast<int>(input.mVdiv)) -
                                 ZoomSlider::zoom);
            const double gain = ZoomSlider::gain[std::min(detent, ZoomSlider::numSteps - 1)];
            const Measurement m =
                Measure(input.volts, SweepFacts{input.intervalSeconds, ResolutionAtGain(gain),
                                                ConverterEdges(gain, input.mVmid / 1000)});
            InputMeasurements& measured = reference.measured;
            measured.on = true;
            measured.measured = true;
            measured.clipped = m.clipped;
            measured.readings = m.readings;
            // A reference does not change: its one reading is its statistics.
            for (std::size_t q = 0; q < kQuantities; ++q) {
                if (measured.readings[q].valid)
                    measured.statistics[q].Add(measured.readings[q].value);
            }
            references.push_back(std::move(reference));
        }
    }
}

// Makes one row per group and quantity, but only when the set of rows has changed: clearing the
// table at every redraw would lose the user's selection and scroll position.
void MeasurementsWindow::RebuildRows() {
    std::vector<int> wanted;
    std::vector<std::string> names;
    for (const RowGroup& group : RowGroups()) {
        for (std::size_t q = 0; q < kQuantities; ++q) {
            wanted.push_back(group.input);
            names.push_back(group.name);
        }
    }
    if (const MathFeature* math = MathOf(*owner)) {
        // Renewed before the comparison below, because a new colour alone leaves inputs and names
        // as they were and would otherwise not arrive.
        rows->moreColours.clear();
        for (int k = 0; k < kMathTraces; ++k)
            rows->moreColours.push_back(math->Look(k).colour);
    }
    // The names compared carry no "(clipped)", so a signal that clips now and then changes a
    // cell's text without rebuilding the table.
    if (wanted == rows->rowInput && names == rowNames)
        return;
    table->DeleteAllItems();
    rows->rowInput = wanted;
    rowNames = names;
    for (std::size_t r = 0; r < wanted.size(); ++r) {
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(wxString::FromUTF8(names[r])));
        cells.push_back(wxVariant(wxString(QuantityName(static_cast<Quantity>(r % kQuantities)))));
        for (unsigned c = 2; c < kColumnCount; ++c)
            cells.push_back(wxVariant(wxString::FromUTF8(kNone)));
        table->AppendItem(cells);
    }
}

void MeasurementsWindow::SetRow(unsigned row, const std::array<std::string, kColumnCount>& texts) {
    rows->SetRowTexts(row, std::vector<std::string>(texts.begin(), texts.end()));
}

// The order is needed: the references are renewed first, the rows are then made to match, and the
// groups are fetched only after that, since they point into the references.
void MeasurementsWindow::ShowReadings() {
    displayRefresh.Done();
    MeasureReferences();
    RebuildRows();
    const std::vector<RowGroup> groups = RowGroups();
    for (unsigned row = 0; row < rows->rowInput.size(); ++row) {
        // Rows run through all quantities of one group before the next group. Were there 8
        // quantities, row 10 would be quantity 2 of group 1.
        const RowGroup& group = groups[row / kQuantities];
        const InputMeasurements& input = *group.measured;
        const auto q = static_cast<Quantity>(row % kQuantities);
        const std::string unitName = UnitOf(q, group.levelUnit);
        const char* unit = unitName.c_str();
        const Reading& reading = input.readings[row % kQuantities];
        const RunningStatistics& s = input.statistics[row % kQuantities];
        // Minimum, maximum and mean need one reading, the standard deviation two; until then the
        // cell shows a dash.
        const bool any = s.count() > 0;
        SetRow(row, {group.name + (input.clipped ? " (clipped)" : ""), QuantityName(q),
                     reading.valid ? FormatSI(reading.value, unit) : kNone,
                     reading.valid ? "\xc2\xb1 " + FormatSI(reading.uncertainty, unit) : kNone,
                     any ? FormatSI(s.min(), unit) : kNone, any ? FormatSI(s.max(), unit) : kNone,
                     any ? FormatSI(s.mean(), unit) : kNone,
                     s.count() > 1 ? FormatSI(s.stddev(), unit) : kNone, std::to_string(s.count())});
    }
    ShowCursorReadouts();
}

void MeasurementsWindow::ShowCursorReadouts() {
    // First, because it may drop a trace that has gone off; the label, unit and levels below would
    // otherwise be taken for a trace no longer there.
    OfferCursorTraces();
    const TraceCursors c = owner->graphPanel->ClampedCursors();
    const MathFeature* math = MathOf(*owner);
    // From 0 up only if there is a math feature, so the uses of math below that depend on onTrace
    // need no null test.
    const int onTrace = CursorTrace();
    const wxString inputName =
        onTrace >= 0 ? wxString::FromUTF8(math->Label(onTrace)) : wxString::Format("Ch%d", c.channel);
    const std::string levelUnit = onTrace >= 0 ? math->Unit(onTrace) : "V";
    cursorTable->SetTextValue(inputName + " at t1", 7, 0);
    cursorTable->SetTextValue(inputName + " at t2", 8, 0);
    std::vector<std::string> values(kInputReadouts, kNone);
    // In X-Y the cursors are neither drawn nor draggable: nothing to read.
    if (c.on && !owner->hcPanel->xyButton->GetValue()) {
        const double dt = c.seconds[1] - c.seconds[0];
        values[0] = FormatSI(c.seconds[0], "s");
        values[1] = FormatSI(c.seconds[1], "s");
        values[2] = FormatSI(dt, "s");
        // The frequency is of the distance, whichever cursor is on the left: t1 at 3 ms and t2 at
        // 1 ms show a difference of -2 ms but 500 Hz. Cursors on the same spot show a dash, not a
        // division by zero.
        values[3] = dt != 0.0 ? FormatSI(1.0 / std::fabs(dt), "Hz") : kNone;
        values[4] = FormatSI(c.volts[0], levelUnit.c_str());
        values[5] = FormatSI(c.volts[1], levelUnit.c_str());
        values[6] = FormatSI(c.volts[1] - c.volts[0], levelUnit.c_str());
        for (int i = 0; onTrace >= 0 && i < 2; ++i) {
            double v = NAN;
            if (math->Shown(onTrace).available &&
                TraceAtCursor(math->Shown(onTrace).samples, math->ShownIntervalS(), c.seconds[i], &v))
                values[7 + i] = FormatSI(v, levelUnit.c_str());
        }
        for (int i = 0; onTrace < 0 && i < 2; ++i) {
            double v = 0.0;
            const CompleteSweep& sweep = owner->lastSweep;
            // The channel counts from 1, the arrays from 0. An input that is off, or was empty in
            // the last sweep, leaves the dash.
            if (inputs[c.channel - 1].on && inputs[c.channel - 1].measured &&
                TraceAtCursor(sweep.volts[c.channel - 1], sweep.IntervalS(), c.seconds[i], &v))
                values[7 + i] = FormatSI(v, "V");
        }
    }
    std::vector<std::string> names;
    AddMathReadouts(c.on && !owner->hcPanel->xyButton->GetValue(), &names, &values);
    // The rows have to exist before the loop writes to them. There are as many as values, nine and
    // then three for each math trace that is on, because AddMathReadouts adds names and values in
    // step.
    ShowMathReadoutRows(names);
    for (unsigned row = 0; row < values.size(); ++row) {
        const wxString value = wxString::FromUTF8(values[row]);
        // Cells that have not changed are left alone, which saves redrawing while a cursor is
        // dragged.
        if (cursorTable->GetTextValue(row, 1) != value)
            cursorTable->SetTextValue(value, row, 1);
    }
}

// Finds the trace by its fixed name and not by its label, so renaming it does not lose the
// cursors. It gives -1 when the cursors are on an input, or on a trace that is off or unknown.
int MeasurementsWindow::CursorTrace() const {
    const std::string& trace = owner->graphPanel->cursors.trace;
    const MathFeature* math = MathOf(*owner);
    for (int k = 0; math && !trace.empty() && k < kMathTraces; ++k) {
        if (math->Look(k).on && MathTraces::Name(k) == trace)
            return k;
    }
    return -1;
}

void MeasurementsWindow::OfferCursorTraces() {
    std::vector<std::string> offered;
    if (const MathFeature* math = MathOf(*owner)) {
        for (int k = 0; k < kMathTraces; ++k) {
            if (math->Look(k).on)
                offered.push_back(MathTraces::Name(k));
        }
    }
    TraceCursors& cursors = owner->graphPanel->cursors;
    // A trace gone leaves the cursors on their input, placed as they first come.
    if (!cursors.trace.empty() && CursorTrace() < 0) {
        cursors.trace.clear();
        PlaceVoltageCursors();
    }
    // An unchanged list is not rebuilt, so that a redraw does not disturb the choice while the
    // user has it open.
    if (offered == cursorTraces)
        return;
    cursorTraces = offered;
    // The first four entries are the inputs and stay. Removal goes from the end, so the remaining
    // indexes do not shift.
    while (cursorInput->GetCount() > 4)
        cursorInput->Delete(cursorInput->GetCount() - 1);
    for (const std::string& name : offered)
        cursorInput->Append(wxString::FromUTF8(name));
    // Rebuilding can lose the selection, so it is set again from the cursors. Setting it from code
    // raises no event, so OnCursorInput does not run.
    if (cursors.trace.empty())
        cursorInput->SetSelection(cursors.channel - 1);
    else
        cursorInput->SetStringSelection(wxString::FromUTF8(cursors.trace));
}

// Appends three names and three values for each math trace that is on, even when nothing can be
// read, so that the rows stay in place and show dashes instead of coming and going.
void MeasurementsWindow::AddMathReadouts(bool reading, std::vector<std::string>* names,
                                         std::vector<std::string>* values) const {
    const MathFeature* math = MathOf(*owner);
    if (!math)
        return;
    const TraceCursors c = owner->graphPanel->ClampedCursors();
    for (int k = 0; k < kMathTraces; ++k) {
        if (!math->Look(k).on)
            continue;
        const std::string label = math->Label(k);
        const std::string unit = math->Unit(k);
        names->insert(names->end(), {label + " at t1", label + " at t2", "\xce\x94" + label});
        // Starting from NaN lets a missing end carry through: if only one cursor meets the trace,
        // that value is shown and the difference, being NaN as well, is not.
        double at[2] = {NAN, NAN};
        for (int i = 0; reading && math->Shown(k).available && i < 2; ++i) {
            if (!TraceAtCursor(math->Shown(k).samples, math->ShownIntervalS(), c.seconds[i], &at[i]))
                at[i] = NAN;
        }
        // FormatSI reads a value that is not finite as no reading.
        for (double value : {at[0], at[1], at[1] - at[0]})
            values->push_back(FormatSI(value, unit.c_str()));
    }
}

void MeasurementsWindow::ShowMathReadoutRows(const std::vector<std::string>& names) {
    if (names == mathReadoutNames)
        return;
    // Only the rows after the inputs' nine are replaced.
    while (static_cast<unsigned>(cursorTable->GetItemCount()) > kInputReadouts)
        cursorTable->DeleteItem(cursorTable->GetItemCount() - 1);
    for (const std::string& name : names) {
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(wxString::FromUTF8(name)));
        cells.push_back(wxVariant(wxString::FromUTF8(kNone)));
        cursorTable->AppendItem(cells);
    }
    mathReadoutNames = names;
}

// Copies the cells as displayed, with prefixes, units and dashes, so it can be behind the
// measurements by as much as the redraw interval. The separator goes before every column but the
// first.
std::string MeasurementsWindow::TableText(char separator) const {
    std::string text;
    for (unsigned c = 0; c < kColumnCount; ++c)
        text += std::string(c ? 1 : 0, separator) + kColumns[c];
    text += "\n";
    for (unsigned row = 0; row < rows->rowInput.size(); ++row) {
        for (unsigned c = 0; c < kColumnCount; ++c)
            text += std::string(c ? 1 : 0, separator) + table->GetTextValue(row, c).utf8_string();
        text += "\n";
    }
    return text;
}

// Built from the measurements and not from the table, so it is as recent as the last sweep.
// Numbers come without prefix or unit, the unit having a column of its own, and a missing value is
// an empty field where the table has a dash.
std::string MeasurementsWindow::TableCsv() const {
    std::string text = "Input,Reading,Unit,Value,Uncertainty (k=2),Min,Max,Mean,Std dev,Count,Clipped\r\n";
    for (const RowGroup& group : RowGroups()) {
        const InputMeasurements& input = *group.measured;
        for (std::size_t q = 0; q < kQuantities; ++q) {
            const Reading& r = input.readings[q];
            const RunningStatistics& s = input.statistics[q];
            const bool any = s.count() > 0;
            text += group.name + "," + QuantityName(static_cast<Quantity>(q)) + "," +
                    UnitOf(static_cast<Quantity>(q), group.levelUnit) + "," +
                    (r.valid ? Number(r.value) : "") + "," + (r.valid ? Number(r.uncertainty) : "") + "," +
                    (any ? Number(s.min()) : "") + "," + (any ? Number(s.max()) : "") + "," +
                    (any ? Number(s.mean()) : "") + "," + (s.count() > 1 ? Number(s.stddev()) : "") + "," +
                    std::to_string(s.count()) + "," + (input.clipped ? "yes" : "no") + "\r\n";
        }
    }
    return text;
}

void MeasurementsWindow::SetCursorsOn(bool on) {
    cursorsBox->SetValue(on);
    VantorGraphGL* canvas = owner->graphPanel;
    TraceCursors& cursors = canvas->cursors;
    // Only the first time: later the cursors come back where the user left them. On a screen 10 ms
    // wide they start at 2 ms and 8 ms.
    if (on && !cursorsPlaced) {
        // A fifth of the width in from either side, off the graticule's
        // lines, two divisions either side of the chosen input's centre line.
        cursors.seconds[0] = VantorGraphGL::ScreenSeconds() / 5;
        cursors.seconds[1] = VantorGraphGL::ScreenSeconds() * 4 / 5;
        PlaceVoltageCursors();
        cursorsPlaced = true;
    }
    cursors.on = on;
    // As a drag does: this window and any other the cursors gate follow.
    ControlActions::Send(canvas, VANTOR_CURSORS_MOVED, 0);
}

void MeasurementsWindow::OnReset(wxCommandEvent&) {
    ResetStatistics();
    ShowReadings();
}

void MeasurementsWindow::OnCopy(wxCommandEvent&) {
    CopyText(TableText('\t'));
}

void MeasurementsWindow::OnSave(wxCommandEvent&) {
    SaveCsvAs("Save measurements as CSV", "measurements.csv", [this] { return TableCsv(); });
}

void MeasurementsWindow::OnCursorsBox(wxCommandEvent& event) {
    SetCursorsOn(event.IsChecked());
}

void MeasurementsWindow::OnCursorInput(wxCommandEvent&) {
    VantorGraphGL* canvas = owner->graphPanel;
    TraceCursors& cursors = canvas->cursors;
    const int chosen = cursorInput->GetSelection();
    // Entries from 4 on are math traces, kept by name. The channel is not touched when one is
    // chosen, so the cursors have an input to return to once the trace goes off.
    const std::string trace = chosen >= 4 ? cursorInput->GetString(chosen).utf8_string() : std::string();
    if (chosen < 4)
        cursors.channel = chosen + 1;
    // Levels in another unit mean nothing on the new scale: two divisions
    // either side of its centre line, as the cursors first come.
    if (trace != cursors.trace) {
        cursors.trace = trace;
        PlaceVoltageCursors();
    }
    ShowCursorReadouts();
}

void MeasurementsWindow::PlaceVoltageCursors() {
    TraceCursors& cursors = owner->graphPanel->cursors;
    // Taken from the canvas for whatever the cursors are on, so channel and trace must be set
    // before this runs. With 500 mV per division around 1000 mV the cursors go to 0 V and 2 V.
    const auto [mVdiv, mVmid] = owner->graphPanel->VoltageCursorScale(cursors);
    cursors.volts[0] = (mVmid - 2 * mVdiv) / 1000;
    cursors.volts[1] = (mVmid + 2 * mVdiv) / 1000;
}

void MeasurementsWindow::OnCursorsMoved(wxCommandEvent& event) {
    // Regate ends by showing the cursor readouts too, so one branch or the other is enough.
    if (gate == MeasureGate::Cursors)
        Regate();
    else
        ShowCursorReadouts();
    // Passed on, because other handlers on the canvas may be waiting for the same event.
    event.Skip();
}

void MeasurementsWindow::OnSpanChanged(wxCommandEvent& event) {
    // The visible span matters to the screen gate alone; with another gate the readings and
    // statistics stand.
    if (gate == MeasureGate::Screen)
        Regate();
    event.Skip();
}

// Serves callers in code as well as the choice, hence setting the selection, which raises no
// event. Picking the gate already in force returns early and so keeps the statistics.
void MeasurementsWindow::SetGate(MeasureGate to) {
    gateChoice->SetSelection(static_cast<int>(to));
    if (to == gate)
        return;
    gate = to;
    Regate();
}

// Statistics of one stretch of the sweep must not mix with those of another, so they are cleared
// before the last sweep is measured again. Its readings then count as the first, which also works
// while no new sweep arrives.
void MeasurementsWindow::Regate() {
    ResetStatistics();
    MeasureLastSweep();
    ShowReadings();
}

void MeasurementsWindow::OnGateChoice(wxCommandEvent&) {
    SetGate(static_cast<MeasureGate>(gateChoice->GetSelection()));
}
