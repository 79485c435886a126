/*
 * Computes and shows the spectra of the inputs and math traces, with their markers and distortion
 * figures. SweepDone either adds the sweep to the averages at once or leaves it waiting for the
 * next frame; ShowSpectrum then finds the peaks, converts the levels, hands the canvas a picture
 * and asks for the tables, which follow on a slower timer. Spectra are kept as mean squares and
 * converted to the unit only for display. Sources 0 to 3 are the inputs and those from 4 the math
 * traces. A moved marker is kept as a bin number, so it is dropped when the bins come to stand for
 * other frequencies.
 */
#include "spectrumWindow.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/channelRows.h"
#include "common/numberText.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "fileSave.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "measurements.h"
#include "onOffButton.h"

namespace {

/// At most 20 pictures a second: the sweep rate of a fast time base is far
/// beyond what an eye follows, and each frame costs the renderer.
constexpr long kFrameMs = 50;
/// The tables twice a second at most, as the measurements window's: a
/// screen reader would only be flooded, and the toolkit's redrawing them
/// would cost more than the spectra.
constexpr long kTableMs = 500;
// Used both for the averages the constructor sets up and for the sweeps field, so the two agree
// from the start.
constexpr int kDefaultSweeps = 16;
/// Around a cell's text: the cell's own padding and the rules between cells;
/// a title's button has wider margins.
constexpr int kCellPadding = 8;
constexpr int kTitlePadding = 24;
/// Rows of a table that stay in view however small the window.
constexpr int kLeastTableHeight = 160;
/// The marker table grows to show this many rows, then scrolls.
constexpr int kMostMarkerRows = 10;
constexpr double kLeastProminenceDb = 6.0;
constexpr double kMostProminenceDb = 60.0;
const char* const kFiguresMethod =
    "Figures: least-squares fit of the fundamental and its harmonics to the last sweep, "
    "the same through every window";
const char* const kNone = "\xe2\x80\x94";  // an em dash: nothing to show
// A level that cannot be given, such as one relative to a largest peak that is not there.
// LevelText shows it as a dash and the CSV leaves its cell empty.
constexpr double kNoLevel = -std::numeric_limits<double>::infinity();

// In the order of LevelUnit: the choice's index is cast to the unit, and the unit is the index
// into kUnitColumns, kUnitScales and `scales`. A unit added or moved must be so in all of them.
const char* const kUnitNames[] = {"dBV", "Vrms", "dBr (largest peak)"};
const char* const kUnitColumns[] = {"dBV", "Vrms", "dBr"};
// In the order of Averaging, as the choice's index is cast to it.
const char* const kAveragingNames[] = {"Off", "Linear", "Exponential", "Peak hold"};

/// Where each unit's scale starts, and how its fields step.
struct UnitScale {
    SpectrumScale start;
    double increment;
    unsigned digits;
};
// One row per LevelUnit, in its order. The first plots from 20 down to 20 - 120 = -100 dBV, the
// second from 4 V down to 0, the third from 10 down to -110 dB.
const UnitScale kUnitScales[] = {
    {{20.0, 120.0}, 10.0, 1},
    {{4.0, 4.0}, 0.1, 3},
    {{10.0, 120.0}, 10.0, 1},
};

std::string Number(double value, int digits = 9) {
    return NumberText(value, digits);
}

std::string Fixed(double value, int decimals, bool sign = false) {
    std::string s = FixedText(value, decimals);
    // Whatever rounds to zero reads as plain zero, with no sign.
    if (s.find_first_not_of("-0.") == std::string::npos)
        return s[0] == '-' ? s.substr(1) : s;
    return sign && s[0] != '-' ? "+" + s : s;
}

/// A frequency with an SI prefix and the digits of a tenth of a bin: what
/// a peak placed between bins is good to.
std::string FrequencyText(double hz, double binHz) {
    static const char* const names[] = {"Hz", "kHz", "MHz"};
    // Decimals that show a tenth of a bin in the given prefix. With bins of 12.5 Hz the tenth is
    // 1.25 Hz: none in Hz, and in kHz 0.00125, whose -log10 is 2.9, so three. Without a bin width
    // it falls back to three.
    auto decimalsAt = [binHz](double prefix) {
        const double resolution = binHz / 10 / prefix;
        return resolution > 0 ? std::clamp(static_cast<int>(std::ceil(-std::log10(resolution))), 0, 6) : 3;
    };
    int p = hz >= 1e6 ? 2 : hz >= 1e3 ? 1 : 0;
    // 999.7 Hz shown to a hertz is 1.000 kHz.
    const double digits = std::pow(10.0, decimalsAt(std::pow(1000.0, p)));
    if (p < 2 && std::round(hz / std::pow(1000.0, p) * digits) / digits >= 1000)
        ++p;
    const double prefix = std::pow(1000.0, p);
    return Fixed(hz / prefix, decimalsAt(prefix)) + " " + names[p];
}

/// A ratio in percent to three significant digits, never in exponents.
std::string Percent(double ratio) {
    const double percent = 100 * ratio;
    // The place of the first digit: 0.123 % has magnitude -1 and gets 2 + 1 = 3 decimals, 12.3 %
    // has 1 and gets one. Zero has no logarithm and counts as magnitude 0. The limit of five
    // decimals means that values below 0.001 % show fewer than three digits.
    const int magnitude = percent > 0 ? static_cast<int>(std::floor(std::log10(percent))) : 0;
    return Fixed(percent, std::clamp(2 - magnitude, 0, 5)) + " %";
}

/// Rows of one per `wanted` source, named by `name`, every cell but the
/// first "—", made again when the sources differ or `changed`; true when
/// they were.
template <class Name>
bool RebuildRows(wxDataViewListCtrl* table, ChannelRowsStore* rows, const std::vector<int>& wanted, Name name,
                 bool changed = false) {
    // Rows that still fit are kept, and the caller only writes new texts into them.
    if (wanted == rows->rowInput && !changed)
        return false;
    table->DeleteAllItems();
    // From here on rowInput[row] is the source of table row `row`; MarkerRow and FiguresText look
    // rows up by it.
    rows->rowInput = wanted;
    for (int input : wanted) {
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(wxString::FromUTF8(name(input))));
        for (unsigned c = 1; c < table->GetColumnCount(); ++c)
            cells.push_back(wxVariant(wxString::FromUTF8(kNone)));
        table->AppendItem(cells);
    }
    return true;
}

/// The figures of one input in the distortion table's order, THD first.
std::array<const Figure*, 5> FiguresInOrder(const DistortionFigures& f) {
    return {&f.thd, &f.snr, &f.sinad, &f.sfdr, &f.enob};
}
// In the order of FiguresInOrder, and of the distortion table's columns after the first: the three
// are paired by index.
const char* const kFigureNames[] = {"THD", "SNR", "SINAD", "SFDR", "ENOB"};

/// The fewest samples a gated spectrum is made of: fewer leave no bin
/// beyond DC's main lobe through `window`, so no tone (none with a whole
/// period in the gate) to read.
std::size_t LeastGatedSamples(WindowFunction window) {
    // N samples give the bins 0 to N/2. With a main lobe of 2 bins that is 6 samples and the bins
    // 0 to 3, of which bin 3 alone lies beyond DC's lobe.
    return 2 * (FiguresOf(window).mainLobeBins + 1);
}

}  // namespace

// Math traces are numbered from 0 in their own feature, hence the `source - 4` here and in the
// methods below. Without that feature the name is empty and the source counts as off.
std::string SpectrumWindow::SourceName(int source) const {
    if (source < 4)
        return "Ch" + std::to_string(source + 1);
    const MathFeature* math = MathOf(*owner);
    return math ? math->Label(source - 4) : std::string();
}

bool SpectrumWindow::SourceOn(int source) const {
    if (source < 4)
        return owner->icPanels[source]->ooButton->GetValue();
    const MathFeature* math = MathOf(*owner);
    return math && math->Look(source - 4).on;
}

// Returns a reference, so the empty list for a math trace that is not available is static and
// outlives the call.
const std::vector<double>& SpectrumWindow::SourceSamples(int source) const {
    static const std::vector<double> none;
    if (source < 4)
        return owner->lastSweep.volts[source];
    const MathFeature* math = MathOf(*owner);
    if (!math || !math->Shown(source - 4).available)
        return none;
    return math->Shown(source - 4).samples;
}

// Whether the samples a source holds now are still those TakeLastSweep made its spectrum of.
// Inputs are judged by the sweep's revision, math traces by the count of computations. The
// distortion table asks before fitting, so that it does not pair new samples with an old spectrum.
bool SpectrumWindow::StillTaken(int source) const {
    if (source < 4)
        return owner->LastSweepRevision() == takenRevision;
    const MathFeature* math = MathOf(*owner);
    return math && math->Computations() == takenComputations;
}

// With a gate set, the result is the member `gated`, which the next call overwrites: use one
// source's samples before asking for another's. The gate is read off the graph at the time of the
// call, so cursors or a span that move afterwards need Regate.
const std::vector<double>& SpectrumWindow::GatedSamples(int source) {
    const std::vector<double>& samples = SourceSamples(source);
    if (gate == MeasureGate::Sweep)
        return samples;
    CopyGated(samples, GateOnCanvas(gate, samples.size(), owner->lastSweep.IntervalS(), *owner->graphPanel),
              gated);
    // Too short a gate shows nothing rather than a spectrum of what lies outside it.
    if (gated.size() < LeastGatedSamples(settings.window)) {
        // Gathered over all the sources until TakeLastSweep clears it. A source with no samples at
        // all does not count, as the gate is not to blame for that.
        gateTooShort = gateTooShort || !samples.empty();
        gated.clear();
    }
    return gated;
}

wxColour SpectrumWindow::SourceColour(int source) const {
    if (source < 4)
        return owner->chColors[source];
    return MathOf(*owner)->Look(source - 4).colour;
}

SpectrumWindow::SpectrumWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Spectrum", home),
      frameRefresh(kFrameMs, [this] { ShowSpectrum(); }),
      // A sweep waiting is taken first, as the figures are fitted to the sweep
      // the main window holds; the spectrum shows it with them.
      tableRefresh(kTableMs, [this] { sweepWaiting ? ShowSpectrum() : ShowTables(); }) {
    // Every unit starts with its own scale and keeps it while another is shown, so switching back
    // finds it as it was left.
    for (std::size_t u = 0; u < scales.size(); ++u)
        scales[u] = kUnitScales[u].start;
    for (InputSpectrum& input : inputs)
        input.average.SetMode(Averaging::Off, kDefaultSweeps);
    // The controls and the canvas must exist before the three calls that follow, which set or read
    // them.
    PlaceBesideOwner(ClientToWindowSize(BuildControls()->GetBestSize()));
    SetFieldsForUnit();
    canvas->SetScale(scales[0]);
    FollowControls();

    // Bound on the main window's graph panel, not on this window, so they do not go away with it;
    // LetGo has to unbind them.
    owner->graphPanel->Bind(VANTOR_CURSORS_MOVED, &SpectrumWindow::OnCursorsMoved, this);
    owner->graphPanel->Bind(VANTOR_SPAN_CHANGED, &SpectrumWindow::OnSpanChanged, this);
}

SpectrumWindow::~SpectrumWindow() {
    Detach();
}

// Undoes what can still call this window from outside: the two timers, whose callbacks run its
// methods, and the handlers on the graph panel. An Unbind takes effect only with the same event,
// method and object as its Bind, so the pairs must be changed together.
void SpectrumWindow::LetGo() {
    frameRefresh.Cancel();
    tableRefresh.Cancel();
    owner->graphPanel->Unbind(VANTOR_CURSORS_MOVED, &SpectrumWindow::OnCursorsMoved, this);
    owner->graphPanel->Unbind(VANTOR_SPAN_CHANGED, &SpectrumWindow::OnSpanChanged, this);
}

wxPanel* SpectrumWindow::BuildControls() {
    auto* panel = new wxPanel(this);
    auto label = [panel](const char* text) { return new wxStaticText(panel, wxID_ANY, text); };
    auto choice = [panel](std::initializer_list<const char*> names) {
        auto* c = new wxChoice(panel, wxID_ANY);
        for (const char* name : names)
            c->Append(wxString::FromUTF8(name));
        c->SetSelection(0);
        return c;
    };

    windowChoice = new wxChoice(panel, wxID_ANY);
    // In the enum's order, so that OnWindowChoice can cast the index back.
    for (std::size_t w = 0; w < kWindowFunctions; ++w)
        windowChoice->Append(WindowFunctionName(static_cast<WindowFunction>(w)));
    windowChoice->SetSelection(static_cast<int>(settings.window));
    unitChoice = choice({kUnitNames[0], kUnitNames[1], kUnitNames[2]});
    axisChoice = choice({"Linear", "Logarithmic"});
    dcBox = new wxCheckBox(panel, wxID_ANY, "Remove DC");
    dcBox->SetValue(settings.removeDc);
    averagingChoice =
        choice({kAveragingNames[0], kAveragingNames[1], kAveragingNames[2], kAveragingNames[3]});
    averagingSweeps = new wxSpinCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                     2, 256, kDefaultSweeps);
    // Averaging starts at Off, where there is neither a count to choose nor an average to reset.
    // OnAveraging enables both controls as the mode asks for them.
    averagingSweeps->Disable();
    resetButton = new wxButton(panel, wxID_ANY, "Reset");
    resetButton->Disable();
    topField = new wxSpinCtrlDouble(panel, wxID_ANY);
    rangeField = new wxSpinCtrlDouble(panel, wxID_ANY);
    // GTK draws the buttons wider than the size wx asks for them: room for
    // the longest value, and the buttons, as the toolkit counts them.
    for (wxSpinCtrlDouble* field : {topField, rangeField})
        field->SetMinSize(field->GetSizeFromTextSize(field->GetTextExtent("-188.888").x));
    peaksButton = new wxButton(panel, wxID_ANY, "Peaks");
    peaksButton->SetToolTip("Put every marker back on the peaks");
    copyButton = new wxButton(panel, wxID_ANY, "Copy");
    saveButton = new wxButton(panel, wxID_ANY, "Save...");
    prominenceField =
        new wxSpinCtrlDouble(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                             kLeastProminenceDb, kMostProminenceDb, kDefaultProminenceDb, 1.0);
    prominenceField->SetDigits(1);
    prominenceField->SetMinSize(
        prominenceField->GetSizeFromTextSize(prominenceField->GetTextExtent("88.8").x));
    prominenceField->SetToolTip(
        "How far a peak must stand out of the noise floor, and out of the skirts "
        "of larger peaks, to be marked");
    gateChoice = NewGateChoice(panel);
    info = new wxStaticText(panel, wxID_ANY, "");

    canvas = new SpectrumCanvas(panel);
    canvas->SetMinSize(FromDIP(wxSize(560, 300)));
    // Each column as wide as its widest cell: the widest prefix, digits and
    // signs a value takes.
    markerTable = BuildTable(
        panel, &markerRows,
        {{"Input", "Ch4"}, {"Marker", "M5, moved"}, {"Frequency", "88.888 kHz"}, {"Level", "-188.88 dBV"}});
    distortionTable = BuildTable(panel, &distortionRows,
                                 {{"Input", "Ch4"},
                                  {"THD", "0.00888 %"},
                                  {"SNR", "-88.88 dB"},
                                  {"SINAD", "-88.88 dB"},
                                  {"SFDR", "188.88 dBc"},
                                  {"ENOB", "-18.88 bits"}});
    figuresNote = new wxStaticText(panel, wxID_ANY, kFiguresMethod);

    const int gap = FromDIP(6);
    // A null among the windows stands for a wider gap between groups of controls.
    auto row = [&](std::initializer_list<wxWindow*> windows) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        for (wxWindow* w : windows) {
            if (w)
                sizer->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
            else
                sizer->AddSpacer(2 * gap);
        }
        return sizer;
    };
    auto* firstRow = row({label("Window"), windowChoice, nullptr, label("Level"), unitChoice, nullptr,
                          label("Frequency"), axisChoice, nullptr, dcBox});
    auto* secondRow = row({label("Averaging"), averagingChoice, averagingSweeps, resetButton, nullptr,
                           label("Top"), topField, label("Range"), rangeField});
    auto* thirdRow = row({label("Spectrum of"), gateChoice, nullptr});
    // The one item of the row that stretches, which pushes the buttons to the right edge and gives
    // the text the width left over.
    thirdRow->Add(info, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    for (wxWindow* w : std::initializer_list<wxWindow*>{peaksButton, copyButton, saveButton})
        thirdRow->Add(w, 0, wxLEFT, gap);
    auto* tables = new wxBoxSizer(wxHORIZONTAL);
    // The markers' prominence over their table, which it decides.
    auto* markerColumn = new wxBoxSizer(wxVERTICAL);
    markerColumn->Add(row({label("Prominence"), prominenceField, label("dB")}), 0, wxBOTTOM, FromDIP(4));
    markerColumn->Add(markerTable, 1, wxEXPAND);
    tables->Add(markerColumn, 0, wxEXPAND | wxRIGHT, FromDIP(8));
    tables->Add(distortionTable, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(firstRow, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    column->Add(secondRow, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    // The only part of the column with a share of the spare height, so a taller window means a
    // taller plot.
    column->Add(canvas, 1, wxEXPAND | wxALL, FromDIP(8));
    column->Add(thirdRow, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    column->Add(tables, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    column->Add(figuresNote, 0, wxEXPAND | wxALL, FromDIP(8));
    panel->SetSizer(column);

    // The events are bound last, when every control exists: a handler such as Recompute reads
    // several of them, whichever one was changed.
    windowChoice->Bind(wxEVT_CHOICE, &SpectrumWindow::OnWindowChoice, this);
    unitChoice->Bind(wxEVT_CHOICE, &SpectrumWindow::OnUnitChoice, this);
    axisChoice->Bind(wxEVT_CHOICE, &SpectrumWindow::OnAxisChoice, this);
    dcBox->Bind(wxEVT_CHECKBOX, &SpectrumWindow::OnDcBox, this);
    averagingChoice->Bind(wxEVT_CHOICE, &SpectrumWindow::OnAveraging, this);
    averagingSweeps->Bind(wxEVT_SPINCTRL, &SpectrumWindow::OnAveraging, this);
    resetButton->Bind(wxEVT_BUTTON, &SpectrumWindow::OnReset, this);
    topField->Bind(wxEVT_SPINCTRLDOUBLE, &SpectrumWindow::OnScaleField, this);
    rangeField->Bind(wxEVT_SPINCTRLDOUBLE, &SpectrumWindow::OnScaleField, this);
    peaksButton->Bind(wxEVT_BUTTON, &SpectrumWindow::OnPeaks, this);
    copyButton->Bind(wxEVT_BUTTON, &SpectrumWindow::OnCopy, this);
    saveButton->Bind(wxEVT_BUTTON, &SpectrumWindow::OnSave, this);
    prominenceField->Bind(wxEVT_SPINCTRLDOUBLE, &SpectrumWindow::OnProminence, this);
    gateChoice->Bind(wxEVT_CHOICE, &SpectrumWindow::OnGateChoice, this);
    // Bound on the window, as a char hook travels up from whichever child has the focus.
    // OnTableKey must therefore pass on the keys it does not want.
    Bind(wxEVT_CHAR_HOOK, &SpectrumWindow::OnTableKey, this);
    canvas->Bind(VANTOR_SPECTRUM_SCALE_CHANGED, &SpectrumWindow::OnScaleDragged, this);
    canvas->Bind(VANTOR_SPECTRUM_MARKER_DRAGGED, &SpectrumWindow::OnMarkerDragged, this);
    return panel;
}

// Makes a table whose rows live in a ChannelRowsStore and returns the store through `store`. Each
// column comes with its title and a sample of its widest text, which only serves to measure the
// width.
wxDataViewListCtrl* SpectrumWindow::BuildTable(
    wxWindow* parent, ChannelRowsStore** store,
    const std::vector<std::pair<const char*, const char*>>& columns) {
    auto* table = new wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxDV_ROW_LINES | wxDV_VERT_RULES | wxDV_SINGLE);
    *store = new ChannelRowsStore(owner->chColors);
    // The table takes a reference of its own, so the one from `new` is given back below and the
    // table keeps the store alive; `*store` is only borrowed. It must be done before columns are
    // appended, as the list control adds them to its store too.
    table->AssociateModel(*store);
    (*store)->DecRef();
    // The toolkit asks no room for the columns (it knows their widths only
    // once shown): every column in view, and the scroll bar beside them.
    int tableWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, table) + FromDIP(4);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // As wide as its title's button and its widest cell.
        const int width =
            std::max(table->GetTextExtent(columns[c].first).x + FromDIP(kTitlePadding),
                     table->GetTextExtent(wxString::FromUTF8(columns[c].second)).x + FromDIP(kCellPadding));
        table->AppendTextColumn(columns[c].first, wxDATAVIEW_CELL_INERT, width,
                                c == 0 ? wxALIGN_LEFT : wxALIGN_RIGHT);
        tableWidth += width;
    }
    table->SetMinSize(wxSize(tableWidth, FromDIP(kLeastTableHeight)));
    return table;
}

void SpectrumWindow::SweepDone() {
    haveSweep = true;
    // A sweep goes on while an input is switched on or off: those on now
    // are those the sweep took.
    for (int c = 0; c < kSpectrumSources; ++c)
        swept[c] = inputs[c].on;
    // Before the sweep is taken, so that one of another time base is never averaged with those
    // before it. All the inputs have the same averaging mode, which is why the first one's speaks
    // for them below.
    ResetOnPictureChange();
    // Averages take every sweep; a spectrum on its own only the one shown.
    if (inputs[0].average.Mode() != Averaging::Off)
        TakeLastSweep();
    else
        sweepWaiting = true;
    // Only the drawing waits for the timer. With averaging off, sweeps that end before the next
    // frame replace one another and just the last is computed.
    ScheduleDisplay();
}

void SpectrumWindow::ResetOnPictureChange() {
    // A copy, not a reference: SeenTiming is asked again after PictureChanged, and the two are
    // compared.
    const SweepTiming before = SeenTiming();
    if (!PictureChanged())
        return;
    // A marker moved to a bin stays on it while the bins stand for the
    // same frequencies.
    const SweepTiming& timing = SeenTiming();
    // Both the interval and the number of samples go into the width of a bin. A change that
    // touches neither starts the averages over but leaves moved markers in place.
    if (timing.intervalUs != before.intervalUs || timing.samplesPerDiv != before.samplesPerDiv) {
        for (InputSpectrum& input : inputs)
            input.markerBin.fill(-1);
    }
    ResetAveraging();
}

// Makes a spectrum of each source that is on from the sweep the main window holds, and adds it to
// that source's average. Every call adds, so taking the same sweep twice would count it twice:
// callers clear sweepWaiting before, lest ShowSpectrum take it again.
void SpectrumWindow::TakeLastSweep() {
    if (!haveSweep)
        return;
    const CompleteSweep& sweep = owner->lastSweep;
    // Cleared here, then set by GatedSamples if the gate cuts any source too short.
    gateTooShort = false;
    for (int c = 0; c < kSpectrumSources; ++c) {
        InputSpectrum& input = inputs[c];
        // Nothing of an input off or switched on since (its list holds an
        // older sweep), nor of one with a sample that is no number.
        if (!input.on || !swept[c]) {
            Forget(c);
            continue;
        }
        const std::vector<double>& samples = GatedSamples(c);
        if (!analyser.Compute(samples, settings, power)) {
            Forget(c);
            continue;
        }
        // `power` is one buffer reused for each source in turn, so it is added before the next
        // Compute. It holds mean squares rather than levels, and so a change of unit leaves the
        // averages as they are.
        input.average.Add(power);
        const double interval = sweep.IntervalS();
        // The width of a bin is one over the time spanned: 1000 samples 1 µs apart span 1 ms and
        // give bins of 1 kHz. Without an interval the shape stays as it was, rather than dividing
        // by zero.
        if (interval > 0)
            shape = SpectrumShape{settings.window, samples.size(),
                                  1.0 / (interval * static_cast<double>(samples.size()))};
    }
    // Noted for StillTaken, which tells by them whether the samples have been replaced since.
    takenRevision = owner->LastSweepRevision();
    const MathFeature* math = MathOf(*owner);
    takenComputations = math ? math->Computations() : 0;
}

// Drops what was computed for an input but not where its markers were moved to, so that a sweep it
// misses does not lose them. FollowControls clears those itself when the input is switched off.
void SpectrumWindow::Forget(int input) {
    inputs[input].average.Reset();
    inputs[input].peaks.clear();
    inputs[input].distortion = DistortionFigures{};
}

// Brings `on` into line with the main window's switches and the math traces', then shows the
// result at once. The old value of `on` is needed to tell a switch from no change, so it is
// overwritten last.
void SpectrumWindow::FollowControls() {
    for (int c = 0; c < kSpectrumSources; ++c) {
        InputSpectrum& input = inputs[c];
        const bool on = SourceOn(c);
        // Switched on again, an input starts afresh, its markers too, and
        // waits for a sweep of its own: the last one did not take it.
        if (input.on && !on) {
            Forget(c);
            input.markerBin.fill(-1);
        }
        if (!input.on && on)
            swept[c] = false;
        input.on = on;
    }
    ShowSpectrum();
    ShowTables();
}

// Leaves the moved markers, and the distortion figures too, which ShowDistortionTable clears when
// it finds no spectrum.
void SpectrumWindow::ResetAveraging() {
    for (InputSpectrum& input : inputs) {
        input.average.Reset();
        input.peaks.clear();
    }
}

// For settings that change the spectrum itself. The mode goes to every source before the sweep is
// taken, so that the sweep is added under the new one.
void SpectrumWindow::Recompute() {
    const Averaging mode = static_cast<Averaging>(averagingChoice->GetSelection());
    for (InputSpectrum& input : inputs)
        input.average.SetMode(mode, averagingSweeps->GetValue());
    // The sweep is taken on the next line; left waiting, it would be added a second time by
    // ShowSpectrum.
    sweepWaiting = false;
    TakeLastSweep();
    ShowSpectrum();
    ShowTables();
}

void SpectrumWindow::ScheduleDisplay() {
    frameRefresh.Request();
}

// The reference of dBr levels. The first peak is taken as the largest, so `peaks` must be up to
// date and in falling order. 0 stands for no peak, which InUnit turns into kNoLevel.
double SpectrumWindow::LargestPeak(int input) const {
    const std::vector<SpectralPeak>& peaks = inputs[input].peaks;
    return peaks.empty() ? 0.0 : peaks[0].meanSquare;
}

// `largest` matters only in dBr. A mean square of 4 V² is 2 Vrms; against a largest peak of 16 V²
// its dBr level is that of the ratio 0.25.
double SpectrumWindow::InUnit(double meanSquare, double largest) const {
    switch (unit) {
        case LevelUnit::Vrms:
            return std::sqrt(meanSquare);
        case LevelUnit::Dbr:
            return largest > 0 ? PowerDecibels(meanSquare / largest) : kNoLevel;
        case LevelUnit::Dbv:
            break;
    }
    return PowerDecibels(meanSquare);
}

std::string SpectrumWindow::LevelText(double level) const {
    if (!std::isfinite(level))
        return kNone;
    switch (unit) {
        case LevelUnit::Vrms:
            return FormatSI(level, "V");
        case LevelUnit::Dbr:
            return Fixed(level, 2, true) + " dB";
        case LevelUnit::Dbv:
            break;
    }
    return Fixed(level, 2, true) + " dBV";
}

// Finds a marker's frequency and mean square: from its bin if the user has moved it, else from the
// peak that falls to it. On false there is no such marker and the outputs are left untouched.
bool SpectrumWindow::MarkerAt(int inputIndex, std::size_t marker, double* hz, double* meanSquare) const {
    const InputSpectrum& input = inputs[inputIndex];
    const std::vector<double>& shown = input.average.Result();
    // Written as a negation so that a bin width that is not a number is turned away as well.
    if (!input.on || shown.empty() || !(shape.binHz > 0))
        return false;
    if (input.markerBin[marker] >= 0) {
        // A bin beyond the end of the spectrum shown is held to the last one.
        const std::size_t bin = std::min(static_cast<std::size_t>(input.markerBin[marker]), shown.size() - 1);
        *hz = static_cast<double>(bin) * shape.binHz;
        *meanSquare = shown[bin];
        return true;
    }
    // The markers that follow the peaks take them in the order of their
    // numbers, passing over none for one the user has moved.
    std::size_t peak = 0;
    // Counts the markers before this one that follow peaks. With M2 moved, M1 takes the largest
    // peak and M3 the second, not the third.
    for (std::size_t m = 0; m < marker; ++m)
        peak += input.markerBin[m] < 0 ? 1 : 0;
    if (peak >= input.peaks.size())
        return false;
    *hz = input.peaks[peak].hz;
    *meanSquare = input.peaks[peak].meanSquare;
    return true;
}

bool SpectrumWindow::Marker(int input, std::size_t marker, double* hz, double* level) const {
    double meanSquare = 0.0;
    if (!MarkerAt(input, marker, hz, &meanSquare))
        return false;
    *level = InUnit(meanSquare, LargestPeak(input));
    return true;
}

// Draws the spectra anew from the averages, without touching their contents unless a sweep is
// waiting. It also renews `peaks`, on which the markers, the dBr levels and the tables rest, so
// anything that alters a spectrum has to come through here before ShowTables.
void SpectrumWindow::ShowSpectrum() {
    frameRefresh.Done();
    if (sweepWaiting) {
        sweepWaiting = false;
        TakeLastSweep();
    }
    SpectrumPicture picture;
    picture.binHz = shape.binHz;
    // Samples of a real signal give half as many bins and one more, DC and the highest frequency
    // included: 1000 samples make 501.
    picture.bins = shape.samples / 2 + 1;
    picture.logFrequency = axisChoice->GetSelection() == 1;
    picture.decibels = unit != LevelUnit::Vrms;
    picture.unit = kUnitColumns[static_cast<int>(unit)];
    bool any = false;
    for (int c = 0; c < kSpectrumSources; ++c) {
        InputSpectrum& input = inputs[c];
        const std::vector<double>& shown = input.average.Result();
        if (!input.on || shown.empty()) {
            input.peaks.clear();
            continue;
        }
        any = true;
        // Found in the averaged spectrum, and before the levels and marks below: LargestPeak and
        // Marker both read them.
        input.peaks = FindPeaks(shown, shape, kMarkers, prominenceField->GetValue());
        SpectrumTrace trace;
        trace.input = c;
        trace.colour = SourceColour(c);
        trace.levels.resize(shown.size());
        const double largest = LargestPeak(c);
        for (std::size_t k = 0; k < shown.size(); ++k)
            trace.levels[k] = InUnit(shown[k], largest);
        picture.traces.push_back(std::move(trace));
        for (std::size_t m = 0; m < kMarkers; ++m) {
            SpectrumMark mark;
            // The input and number travel with the mark, as markers that are not there are left
            // out and its place in the list does not tell which it is. OnMarkerDragged reads them
            // back.
            mark.input = c;
            mark.number = static_cast<int>(m) + 1;
            if (Marker(c, m, &mark.hz, &mark.level))
                picture.marks.push_back(mark);
        }
    }
    // Tells the canvas that there is nothing to show; `shape` itself keeps its last value.
    if (!any)
        picture.binHz = 0.0;
    canvas->SetPicture(std::move(picture));

    tableRefresh.Request();
}

void SpectrumWindow::ShowTables() {
    tableRefresh.Done();
    // Math traces can change colour, so the stores get them afresh each time. They follow the
    // inputs' colours, in the order of the sources from 4 on.
    for (ChannelRowsStore* rows : {markerRows, distortionRows}) {
        rows->moreColours.clear();
        for (int k = 0; k < kMathTraces; ++k)
            rows->moreColours.push_back(SourceColour(4 + k));
    }
    ShowMarkerTable();
    ShowDistortionTable();
    ShowInfo();
}

void SpectrumWindow::ShowMarkerTable() {
    // A row for each marker there is, and one for an input with none, so
    // that every input on is in the table.
    std::vector<int> rowInputs;
    // Runs beside rowInputs, one entry a row; -1 marks the row of an input that has no marker.
    std::vector<int> rowMarkers;
    for (int c = 0; c < kSpectrumSources; ++c) {
        if (!inputs[c].on)
            continue;
        const std::size_t before = rowInputs.size();
        for (std::size_t m = 0; m < kMarkers; ++m) {
            double hz = 0.0;
            double level = 0.0;
            if (Marker(c, m, &hz, &level)) {
                rowInputs.push_back(c);
                rowMarkers.push_back(static_cast<int>(m));
            }
        }
        if (rowInputs.size() == before) {
            rowInputs.push_back(c);
            rowMarkers.push_back(-1);
        }
    }
    // RebuildRows compares only the inputs, and the same inputs can come with other markers. Two
    // rows of Ch1 may go from M1 and M2 to M1 and M3, when M2 loses its peak and M3 has been moved
    // to a bin.
    const bool otherMarkers = rowMarkers != markerRowNumbers;
    markerRowNumbers = rowMarkers;
    if (RebuildRows(
            markerTable, markerRows, rowInputs, [this](int c) { return SourceName(c); }, otherMarkers))
        FitMarkerTable();
    for (unsigned row = 0; row < rowInputs.size(); ++row) {
        const int c = rowInputs[row];
        const int m = rowMarkers[row];
        double hz = 0.0;
        double level = 0.0;
        if (m < 0 || !Marker(c, static_cast<std::size_t>(m), &hz, &level)) {
            markerRows->SetRowTexts(row, {SourceName(c), kNone, kNone, kNone});
            continue;
        }
        const std::string name = "M" + std::to_string(m + 1) + (inputs[c].markerBin[m] >= 0 ? ", moved" : "");
        markerRows->SetRowTexts(row, {SourceName(c), name, FrequencyText(hz, shape.binHz), LevelText(level)});
    }
}

// Gives the marker table a least height that shows its rows, up to kMostMarkerRows.
void SpectrumWindow::FitMarkerTable() {
    const int rows = std::clamp(markerTable->GetItemCount(), 1, kMostMarkerRows);
    // A line of text and its padding, or what the toolkit says a row takes
    // if more: it tells the height of rows only once they are laid out, and
    // less before.
    int rowHeight = markerTable->GetCharHeight() + FromDIP(8);
    int titleHeight = rowHeight + FromDIP(8);
    if (markerTable->GetItemCount() > 0) {
        const wxRect first = markerTable->GetItemRect(markerTable->RowToItem(0));
        rowHeight = std::max(rowHeight, first.height);
        titleHeight = std::max(titleHeight, first.y);
    }
    // With a text height of 16 at normal scale, a row is 24 and the title 32: ten rows need 32 +
    // 240 + 4 = 276, while three need 108 and get the least height of 160.
    const int height = std::max(FromDIP(kLeastTableHeight), titleHeight + rows * rowHeight + FromDIP(4));
    // The parent is laid out again only when the height differs, as that moves everything below
    // and beside the table.
    if (markerTable->GetMinSize().y == height)
        return;
    markerTable->SetMinSize(wxSize(markerTable->GetMinSize().x, height));
    markerTable->GetParent()->Layout();
}

// Fits and shows the figures of each input that is on, then lists under the table why any are
// missing. An input that has no spectrum loses its figures; one whose samples were replaced since
// keeps the old ones.
void SpectrumWindow::ShowDistortionTable() {
    std::vector<int> distortionInputs;
    for (int c = 0; c < kSpectrumSources; ++c) {
        if (inputs[c].on)
            distortionInputs.push_back(c);
    }
    RebuildRows(distortionTable, distortionRows, distortionInputs, [this](int c) { return SourceName(c); });
    std::string note = kFiguresMethod;
    for (unsigned row = 0; row < distortionInputs.size(); ++row) {
        const int c = distortionInputs[row];
        InputSpectrum& input = inputs[c];
        const std::vector<double>& shown = input.average.Result();
        // Fitted to the sweep itself, with no copy of it kept: once it is
        // replaced outside a sweep's end (taken anew while stopped), the
        // figures stay those of the sweep they were fitted to.
        if (shown.empty())
            input.distortion = DistortionFigures{};
        else if (StillTaken(c))
            input.distortion = Distortion(GatedSamples(c), shown, shape);
        const DistortionFigures& f = input.distortion;
        auto decibels = [](const Figure& figure, const char* unit) {
            return figure.valid ? Fixed(figure.value, 2) + " " + unit : std::string(kNone);
        };
        const std::string thd = f.thd.valid ? Percent(f.thd.value) : std::string(kNone);
        distortionRows->SetRowTexts(row, {SourceName(c), thd, decibels(f.snr, "dB"), decibels(f.sinad, "dB"),
                                          decibels(f.sfdr, "dBc"), decibels(f.enob, "bits")});
        // The toolkit's table has no tooltip of its own for a cell: the
        // reasons go under it, each once, with the figures it holds back.
        std::vector<std::pair<std::string, std::string>> reasons;
        const std::array<const Figure*, 5> figures = FiguresInOrder(f);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            if (figures[i]->valid || figures[i]->reason.empty())
                continue;
            // Figures that fail for the same reason share a line: THD and SINAD held back alike
            // read "Ch1 THD, SINAD:" and then the reason once.
            auto same = std::find_if(reasons.begin(), reasons.end(),
                                     [&](const auto& r) { return r.second == figures[i]->reason; });
            if (same == reasons.end())
                reasons.emplace_back(kFigureNames[i], figures[i]->reason);
            else
                same->first += std::string(", ") + kFigureNames[i];
        }
        for (const auto& [names, reason] : reasons)
            note += "\n" + SourceName(c) + " " + names + ": " + reason;
    }
    const wxString text = wxString::FromUTF8(note);
    if (figuresNote->GetLabel() != text) {
        // A new text is set only if it differs, and the window is laid out again only if the
        // number of lines changed, as the note then needs another height.
        const int lines = figuresNote->GetLabel().Freq('\n');
        figuresNote->SetLabel(text);
        if (text.Freq('\n') != lines)
            figuresNote->GetParent()->Layout();
    }
}

// The distortion table as text with tabs between cells, each missing figure followed by its reason
// in brackets.
std::string SpectrumWindow::FiguresText() const {
    std::string text = "Input";
    for (const char* name : kFigureNames)
        text += std::string("\t") + name;
    text += "\n";
    for (unsigned row = 0; row < distortionRows->rowInput.size(); ++row) {
        const int c = distortionRows->rowInput[row];
        text += SourceName(c);
        const std::array<const Figure*, 5> figures = FiguresInOrder(inputs[c].distortion);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            // Read from the table, so that the copy says just what is on the screen. Column 0 is
            // the input's name, hence the `i + 1`.
            std::string cell = distortionTable->GetTextValue(row, static_cast<unsigned>(i + 1)).utf8_string();
            if (!figures[i]->valid && !figures[i]->reason.empty())
                cell += " (" + figures[i]->reason + ")";
            text += "\t" + cell;
        }
        text += "\n";
    }
    return text + kFiguresMethod + "\n";
}

// The table row of a marker, or -1 if it has none. It relies on markerRowNumbers and the store's
// rowInput being of one length, which ShowMarkerTable sees to by setting both.
int SpectrumWindow::MarkerRow(int input, std::size_t marker) const {
    for (std::size_t row = 0; row < markerRowNumbers.size(); ++row) {
        if (markerRows->rowInput[row] == input && markerRowNumbers[row] == static_cast<int>(marker))
            return static_cast<int>(row);
    }
    return -1;
}

// Shows the resolution bandwidth: the window's noise bandwidth in bins times the width of a bin,
// so 1.5 bins of 1 kHz make 1.5 kHz. Until there is a spectrum, only the figure in bins can be
// given.
void SpectrumWindow::ShowInfo() {
    const WindowFigures figures = FiguresOf(settings.window);
    wxString text = wxString::Format("ENBW %s bins", Fixed(figures.enbwBins, 3));
    bool any = false;
    int count = 0;
    for (const InputSpectrum& input : inputs) {
        if (input.on && !input.average.Result().empty()) {
            any = true;
            // Each input with a spectrum overwrites it, so the count shown is that of the last
            // one.
            count = input.average.Count();
        }
    }
    // Said only when no source has a spectrum; as long as one has, the usual text stands.
    if (!any && gateTooShort) {
        text =
            wxString::FromUTF8(std::string("RBW ") + kNone + ": too few samples in the gate for a spectrum");
    } else if (any && shape.binHz > 0) {
        text =
            wxString::FromUTF8("RBW " + FormatSI(figures.enbwBins * shape.binHz, "Hz") + " (ENBW " +
                               Fixed(figures.enbwBins, 3) + " bins of " + FormatSI(shape.binHz, "Hz") + ")");
        const Averaging mode = inputs[0].average.Mode();
        if (mode == Averaging::Linear || mode == Averaging::Exponential)
            text += wxString::Format(", %d of %d sweeps averaged", count, inputs[0].average.Sweeps());
        else if (mode == Averaging::PeakHold)
            text += wxString::Format(", peaks of %d sweeps", count);
    }
    if (info->GetLabel() != text)
        info->SetLabel(text);
}

// One row per bin and one column per input that is on, in the unit shown. Lines end in CR and LF,
// as is usual for CSV.
std::string SpectrumWindow::SpectrumCsv() const {
    std::string text = "Frequency (Hz)";
    std::vector<int> columns;
    for (int c = 0; c < kSpectrumSources; ++c) {
        if (!inputs[c].on)
            continue;
        columns.push_back(c);
        text += "," + SourceName(c) + " (" + kUnitColumns[static_cast<int>(unit)] + ")";
    }
    text += "\r\n";
    // The longest spectrum sets the number of rows. An input with fewer bins, or none, has empty
    // cells in the rest, as does a bin with no finite level.
    std::size_t bins = 0;
    for (int c : columns)
        bins = std::max(bins, inputs[c].average.Result().size());
    for (std::size_t k = 0; k < bins; ++k) {
        text += Number(static_cast<double>(k) * shape.binHz, 10);
        for (int c : columns) {
            const std::vector<double>& shown = inputs[c].average.Result();
            const double level = k < shown.size() ? InUnit(shown[k], LargestPeak(c)) : kNoLevel;
            text += "," + (std::isfinite(level) ? Number(level) : std::string());
        }
        text += "\r\n";
    }
    return text;
}

void SpectrumWindow::SetFieldsForUnit() {
    const UnitScale& steps = kUnitScales[static_cast<int>(unit)];
    const LevelScaleLimits& limits = kLevelScaleLimits[static_cast<int>(unit)];
    const SpectrumScale& scale = scales[static_cast<int>(unit)];
    for (wxSpinCtrlDouble* field : {topField, rangeField}) {
        field->SetDigits(steps.digits);
        field->SetIncrement(steps.increment);
    }
    // The limits go in before the values, since a field holds its value to the range it has at the
    // time: a top in dBV could be cut to the limits of Vrms.
    topField->SetRange(limits.lowestTop, limits.highestTop);
    rangeField->SetRange(limits.smallestRange, limits.largestRange);
    topField->SetValue(scale.top);
    rangeField->SetValue(scale.range);
}

// The one place where a scale is changed within a unit, by field or by drag: it is held to the
// unit's limits, stored for that unit, and then given to both the canvas and the fields. Setting
// the fields raises no event, so this does not come back through OnScaleField.
void SpectrumWindow::ApplyScale(const SpectrumScale& wanted) {
    const LevelScaleLimits& limits = kLevelScaleLimits[static_cast<int>(unit)];
    SpectrumScale scale;
    scale.range = std::clamp(wanted.range, limits.smallestRange, limits.largestRange);
    scale.top = std::clamp(wanted.top, limits.lowestTop, limits.highestTop);
    scales[static_cast<int>(unit)] = scale;
    canvas->SetScale(scale);
    topField->SetValue(scale.top);
    rangeField->SetValue(scale.range);
}

void SpectrumWindow::OnWindowChoice(wxCommandEvent&) {
    settings.window = static_cast<WindowFunction>(windowChoice->GetSelection());
    // TakeLastSweep renews the shape only if some source yields a spectrum, so the window is set
    // here for the case that none does.
    shape.window = settings.window;
    Recompute();
}

// Nothing is computed again, as the averages hold mean squares. The unit must be set first: the
// fields, the scale and all the level texts are chosen by it.
void SpectrumWindow::OnUnitChoice(wxCommandEvent&) {
    unit = static_cast<LevelUnit>(unitChoice->GetSelection());
    SetFieldsForUnit();
    canvas->SetScale(scales[static_cast<int>(unit)]);
    ShowSpectrum();
    ShowTables();
}

void SpectrumWindow::OnAxisChoice(wxCommandEvent&) {
    ShowSpectrum();
}

void SpectrumWindow::OnDcBox(wxCommandEvent&) {
    settings.removeDc = dcBox->GetValue();
    Recompute();
}

void SpectrumWindow::OnAveraging(wxCommandEvent&) {
    const auto mode = static_cast<Averaging>(averagingChoice->GetSelection());
    // A peak hold has no number of sweeps to choose, but it can be reset, so the two controls are
    // enabled by different rules.
    averagingSweeps->Enable(mode == Averaging::Linear || mode == Averaging::Exponential);
    resetButton->Enable(mode != Averaging::Off);
    Recompute();
}

// The last sweep is not taken again: the averages begin with the next one.
void SpectrumWindow::OnReset(wxCommandEvent&) {
    ResetAveraging();
    ShowSpectrum();
    ShowTables();
}

void SpectrumWindow::OnScaleField(wxSpinDoubleEvent&) {
    ApplyScale(SpectrumScale{topField->GetValue(), rangeField->GetValue()});
}

void SpectrumWindow::OnScaleDragged(wxCommandEvent& event) {
    // The canvas has already changed its own scale; it goes through ApplyScale to be held to the
    // limits, stored and shown in the fields, and the canvas gets the limited one back.
    ApplyScale(canvas->Scale());
    event.Skip();
}

void SpectrumWindow::OnMarkerDragged(wxCommandEvent& event) {
    const std::vector<SpectrumMark>& marks = canvas->Picture().marks;
    // The index counts within the picture the canvas holds, so it is checked against that
    // picture's marks.
    if (event.GetInt() < 0 || event.GetInt() >= static_cast<int>(marks.size()))
        return;
    const SpectrumMark& mark = marks[event.GetInt()];
    // From here on the marker stays on this bin and no longer follows a peak. `mark` lies in the
    // canvas's picture, which ShowSpectrum replaces, so it must not be used after that call. The
    // tables are left to their timer, as a drag sends many of these events.
    inputs[mark.input].markerBin[mark.number - 1] = event.GetExtraLong();
    ShowSpectrum();
    event.Skip();
}

// A bin of -1 means that the marker follows the peaks.
void SpectrumWindow::OnPeaks(wxCommandEvent&) {
    for (InputSpectrum& input : inputs)
        input.markerBin.fill(-1);
    ShowSpectrum();
    ShowTables();
}

void SpectrumWindow::OnCopy(wxCommandEvent&) {
    CopyText(SpectrumCsv());
}

void SpectrumWindow::OnSave(wxCommandEvent&) {
    SaveCsvAs("Save spectrum as CSV", "spectrum.csv", [this] { return SpectrumCsv(); });
}

// The peaks are searched for anew in ShowSpectrum, which reads the field itself; the spectra stay
// as they are.
void SpectrumWindow::OnProminence(wxSpinDoubleEvent&) {
    ShowSpectrum();
    ShowTables();
}

void SpectrumWindow::OnTableKey(wxKeyEvent& event) {
    // Ctrl+C on the figures copies them with why any cannot be made: a
    // screen reader's user has no other way to take them along.
    const wxWindow* focus = FindFocus();
    // The focus may be on a child inside the table rather than on the table itself.
    const bool inFigures = focus && (focus == distortionTable || focus->GetParent() == distortionTable);
    if (!inFigures || event.GetKeyCode() != 'C' || event.GetModifiers() != wxMOD_CONTROL) {
        // Without this, keys pressed anywhere in the window would end here and not reach the
        // control they were meant for.
        event.Skip();
        return;
    }
    CopyText(FiguresText());
}

// Brings the window up to date without waiting for the timers. The spectrum comes first, as
// drawing it asks for the tables again; checked in the other order, that request would still be
// pending at the end.
void SpectrumWindow::ShowPendingNow() {
    if (frameRefresh.Pending() || sweepWaiting) {
        frameRefresh.Cancel();
        ShowSpectrum();
    }
    // The spectrum shown may have left the tables to their timer.
    if (tableRefresh.Pending()) {
        tableRefresh.Cancel();
        ShowTables();
    }
}

void SpectrumWindow::SetGate(MeasureGate to) {
    gateChoice->SetSelection(static_cast<int>(to));
    // The same gate again must not start the averages over.
    if (to == gate)
        return;
    gate = to;
    Regate();
}

// Starts the averages over with the samples the gate now covers, as spectra of different stretches
// must not be mixed. The drawing is left to the timer, since dragging a cursor can call this many
// times a second.
void SpectrumWindow::Regate() {
    // Halving the samples from 1000 to 500 at 1 µs widens the bins from 1 to 2 kHz, so a marker
    // left on bin 10 would jump from 10 to 20 kHz.
    const std::size_t before = shape.samples;
    ResetAveraging();
    sweepWaiting = false;
    TakeLastSweep();
    // A marker moved to a bin stays on it only while the bins stand for the
    // same frequencies.
    if (shape.samples != before) {
        for (InputSpectrum& input : inputs)
            input.markerBin.fill(-1);
    }
    ScheduleDisplay();
}

void SpectrumWindow::OnGateChoice(wxCommandEvent&) {
    SetGate(static_cast<MeasureGate>(gateChoice->GetSelection()));
}

// The cursors bound the samples only under their own gate; under another one, moving them must not
// disturb the averages. The event is passed on for whoever else listens to the graph.
void SpectrumWindow::OnCursorsMoved(wxCommandEvent& event) {
    if (gate == MeasureGate::Cursors)
        Regate();
    event.Skip();
}

void SpectrumWindow::OnSpanChanged(wxCommandEvent& event) {
    // Likewise, zooming or scrolling the graph matters only when the gate is what the screen
    // shows.
    if (gate == MeasureGate::Screen)
        Regate();
    event.Skip();
}
