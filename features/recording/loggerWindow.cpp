/*
 * Turns finished sweeps into CSV rows and trend points. StartLogging freezes the checked readings
 * into `logged` and lays out `columns`; SweepDone then measures the owner's last sweep and either
 * writes a row at once or feeds `interval`, which OnIntervalTimer writes out and empties. Both
 * ways end in WriteRow, which writes the file first and then the trend. An open log is what counts
 * as logging. A failed write closes it, which is why SweepDone tests Logging() again after
 * FollowConnection.
 */
#include "loggerWindow.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <cmath>

#include "common/findFeature.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "measurements/measurementsFeature.h"
#include "onOffButton.h"
#include "powerMonitor.h"
#include "trendCanvas.h"

namespace {

/// The power gauge's full scale, which its smoothed reading is a percentage of.
constexpr double kFullScaleWatts = 2.5;
// Also how often, while a log runs, the connection to the instrument is checked, besides at sweeps
// and control changes.
constexpr int kStatusMs = 500;
constexpr Quantity kDefaultQuantities[] = {Quantity::Frequency, Quantity::Amplitude, Quantity::Mean,
                                           Quantity::Rms};

// The fraction is cut off and hours run on past a day: 90061.9 s gives "25:01:01".
std::string Clock(double seconds) {
    const long whole = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// The unit is chosen before rounding: 1536 gives "1.5 KiB", and 1048575, one byte short of a MiB,
// still gives "1024.0 KiB".
std::string Bytes(std::uintmax_t bytes) {
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%ju bytes", bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

}  // namespace

// `quantity` means nothing when `input` is negative, so `input` is tested first here and in Unit.
std::string LoggedReading::Title() const {
    if (input < 0)
        return "USB power";
    return "Ch" + std::to_string(input + 1) + " " + QuantityName(quantity);
}

const char* LoggedReading::Unit() const {
    return input < 0 ? "W" : QuantityUnit(quantity);
}

// Input by input, then the watts, so a quantity q of input c stands at c * kQuantities + q. The
// check list is filled in this order, and CheckDefaults and StartLogging use one index for both
// the list and `offered`.
std::vector<LoggedReading> LoggerWindow::Offered() {
    std::vector<LoggedReading> readings;
    for (int c = 0; c < 4; ++c) {
        for (std::size_t q = 0; q < kQuantities; ++q)
            readings.push_back({c, static_cast<Quantity>(q)});
    }
    // Quantity::Count only fills the field: the code tests for a negative input before it looks at
    // the quantity.
    readings.push_back({-1, Quantity::Count});
    return readings;
}

// `offered` has to be filled before BuildControls, which makes the list from it, and the controls
// have to exist before CheckDefaults and ShowState set them.
LoggerWindow::LoggerWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Logger", home),
      offered(Offered()),
      intervalTimer(this),
      statusTimer(this),
      trendRefresh(1000, [this] { ShowTrend(); }) {
    wxPanel* panel = BuildControls();
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizer(sizer);
    // Both timers send their events to this window, so the ids are what lead each to its own
    // handler.
    Bind(wxEVT_TIMER, &LoggerWindow::OnIntervalTimer, this, intervalTimer.GetId());
    Bind(wxEVT_TIMER, &LoggerWindow::OnStatusTimer, this, statusTimer.GetId());
    CheckDefaults();
    ShowState();
    PlaceBesideOwner(wxSize(520, 640));
    Show();
}

// Called here, while the log, the timers and the trend still exist. In the base's destructor they
// would be gone, and a virtual call would no longer reach this class's LetGo.
LoggerWindow::~LoggerWindow() {
    Detach();
}

void LoggerWindow::LetGo() {
    intervalTimer.Stop();
    statusTimer.Stop();
    StopLogging();
    // Comes after StopLogging, which may itself draw the last rows, so no refresh is left to call
    // ShowTrend on a window that is going away.
    trendRefresh.Cancel();
}

// Reached both from the throttle's callback and directly from StopLogging, so it reports Done
// itself.
void LoggerWindow::ShowTrend() {
    trendRefresh.Done();
    canvas->HistoryChanged();
}

// The controls are children of the panel, and the panel of this window. wxWidgets destroys them
// with their parents, so the member pointers are never deleted here.
wxPanel* LoggerWindow::BuildControls() {
    wxPanel* panel = new wxPanel(this);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    wxArrayString titles;
    for (const LoggedReading& r : offered)
        titles.Add(wxString::FromUTF8(r.Title() + " (" + r.Unit() + ")"));
    readingsList = new wxCheckListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 160), titles);
    column->Add(new wxStaticText(panel, wxID_ANY, "Readings"), 0, wxLEFT | wxTOP, 6);
    column->Add(readingsList, 0, wxEXPAND | wxALL, 6);

    wxBoxSizer* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(new wxStaticText(panel, wxID_ANY, "Interval"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    intervalChoice = new wxChoice(panel, wxID_ANY);
    intervalChoice->Append("Each sweep");
    intervalChoice->Append("Every N seconds (min, max, mean)");
    // The indexes matter: StartLogging takes 0 as each sweep, and ShowState enables the seconds
    // only at 1.
    intervalChoice->SetSelection(0);
    intervalRow->Add(intervalChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // From 0.1 s to 86400 s, one day. In milliseconds that is 100 to 86400000, which fits the int
    // the timer takes.
    intervalSeconds = new wxSpinCtrlDouble(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                           wxSP_ARROW_KEYS, 0.1, 86400, 10, 0.1);
    intervalSeconds->SetDigits(1);
    intervalSeconds->Enable(false);
    intervalRow->Add(intervalSeconds, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    intervalRow->Add(new wxStaticText(panel, wxID_ANY, "s"), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(intervalRow, 0, wxLEFT | wxRIGHT, 6);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    startButton = new wxButton(panel, wxID_ANY, "Start...");
    pauseButton = new wxButton(panel, wxID_ANY, "Pause");
    stopButton = new wxButton(panel, wxID_ANY, "Stop");
    for (wxButton* button : {startButton, pauseButton, stopButton})
        buttons->Add(button, 0, wxRIGHT, 6);
    column->Add(buttons, 0, wxALL, 6);

    fileText = new wxStaticText(panel, wxID_ANY, "");
    statusText = new wxStaticText(panel, wxID_ANY, "");
    column->Add(fileText, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
    column->Add(statusText, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);

    canvas = new TrendCanvas(panel);
    canvas->SetMinSize(wxSize(-1, 200));
    column->Add(canvas, 1, wxEXPAND | wxALL, 6);
    cursorText = new wxStaticText(panel, wxID_ANY, "Click the plot to read a time.");
    column->Add(cursorText, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 6);
    panel->SetSizer(column);

    startButton->Bind(wxEVT_BUTTON, &LoggerWindow::OnStart, this);
    pauseButton->Bind(wxEVT_BUTTON, &LoggerWindow::OnPause, this);
    stopButton->Bind(wxEVT_BUTTON, &LoggerWindow::OnStop, this);
    intervalChoice->Bind(wxEVT_CHOICE, &LoggerWindow::OnIntervalChoice, this);
    canvas->Bind(VANTOR_TREND_CURSOR_MOVED, [this](wxCommandEvent&) { ShowCursor(); });
    return panel;
}

// Sets every item on or off, so a choice made by hand is overwritten. The readings of an input
// that is off are all unchecked; the watts are checked whatever the inputs do.
void LoggerWindow::CheckDefaults() {
    for (unsigned i = 0; i < offered.size(); ++i) {
        const LoggedReading& r = offered[i];
        bool on = r.input < 0;
        if (r.input >= 0 && owner->icPanels[r.input]->ooButton->GetValue()) {
            for (Quantity q : kDefaultQuantities)
                on = on || r.quantity == q;
        }
        readingsList->Check(i, on);
    }
}

// Taken from the steady clock, so setting the computer's time does not shift the rows. Pauses
// count too, as `started` is not moved on resuming.
double LoggerWindow::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Ends a running log first, so its file is closed before `logged`, `columns` and `path` change
// under it. The controls are read once, here, and ShowState keeps them disabled until the log
// ends.
bool LoggerWindow::StartLogging(const std::string& file) {
    StopLogging();
    logged.clear();
    for (unsigned i = 0; i < offered.size(); ++i) {
        if (readingsList->IsChecked(i))
            logged.push_back(offered[i]);
    }
    perSweep = intervalChoice->GetSelection() == 0;
    // `columns` and `titles` grow in step, and each row's values follow the same order. With Ch1
    // Frequency and the watts checked, each sweep gives three columns: value and uncertainty of
    // reading 0, value of reading 1. Over intervals there are six, a minimum, maximum and mean for
    // each.
    columns.clear();
    std::vector<std::string> titles;
    for (std::size_t r = 0; r < logged.size(); ++r) {
        const std::string name = logged[r].Title();
        const std::string unit = std::string(" (") + logged[r].Unit() + ")";
        if (perSweep) {
            columns.push_back({r, Figure::Value});
            titles.push_back(name + unit);
            // The watts come with no stated uncertainty.
            if (logged[r].input >= 0) {
                columns.push_back({r, Figure::Uncertainty});
                titles.push_back(name + " uncertainty k=2" + unit);
            }
        } else {
            for (auto [figure, word] :
                 {std::pair{Figure::Minimum, " min"}, std::pair{Figure::Maximum, " max"},
                  std::pair{Figure::Mean, " mean"}}) {
                columns.push_back({r, figure});
                titles.push_back(name + word + unit);
            }
        }
    }
    const double every = intervalSeconds->GetValue();
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"Vantor logger", "started " + Iso8601(MeasurementLog::Clock::now())},
        {"interval",
         perSweep ? std::string("each sweep") : CsvNumber(every) + " s (min, max, mean of its sweeps)"},
        {"time base at the start",
         CsvNumber(TimeSlider::uSecDiv[owner->hcPanel->tSlider->GetValue()] * 1e-6) + " s/div"},
    };
    // Set before opening, since Failed names it in its message.
    path = file;
    if (!log.Open(path, settings, titles)) {
        Failed();
        return false;
    }
    started = std::chrono::steady_clock::now();
    paused = false;
    // The state now is the starting point, so an event is written only when it changes.
    connected = Vantor.load() != nullptr;
    // One for each column, not for each reading: OnIntervalTimer resets a column's statistics as
    // soon as it has read them. If a reading's three columns shared one, the minimum's reset would
    // leave the maximum and mean empty.
    interval.assign(columns.size(), RunningStatistics{});
    history.Reset(logged.size());
    // Each input's colour, lighter for each further reading of it.
    std::vector<wxColour> colours;
    // Counts the readings given a colour so far, by input. They get lightness 100 (unchanged),
    // 125, 150 and 175, and the fifth starts again at 100.
    std::array<int, 4> shown{};
    for (const LoggedReading& r : logged)
        colours.push_back(r.input >= 0
                              ? owner->chColors[r.input].ChangeLightness(100 + 25 * (shown[r.input]++ % 4))
                              : *wxWHITE);
    canvas->Show(&history, colours);
    // Rounded, so a product that falls just below a whole number does not lose a millisecond.
    if (!perSweep)
        intervalTimer.Start(static_cast<int>(std::lround(every * 1000)));
    statusTimer.Start(kStatusMs);
    ShowState();
    return true;
}

// Asking for the state it already has does nothing, so there is one event row for each change. If
// writing that row fails, the log is already closed and `paused` cleared when WriteEvent returns;
// the rest then does no harm.
void LoggerWindow::SetPaused(bool pause) {
    if (!Logging() || pause == paused)
        return;
    paused = pause;
    WriteEvent(paused ? "paused" : "resumed");
    // Sweeps from before the pause are dropped, so no row mixes them with later ones. The interval
    // timer runs on through the pause, so the first row after it may cover less than a full
    // interval.
    for (RunningStatistics& s : interval)
        s.Reset();
    ShowState();
}

// Also called with no log open, as at each start. Sweeps gathered for an unfinished interval get
// no row. `logged`, `history` and `path` are kept, so the trend can still be read at the cursor
// and the file's name stays shown.
void LoggerWindow::StopLogging() {
    intervalTimer.Stop();
    statusTimer.Stop();
    log.Close();
    paused = false;
    // The rows the trend had still to show.
    if (trendRefresh.Pending()) {
        trendRefresh.Cancel();
        ShowTrend();
    }
    if (startButton)
        ShowState();
}

// Gives one entry for each of `logged`, in its order, so that Column::reading indexes the result.
// A reading that cannot be made is an empty entry, never a missing one. `measured` keeps an
// input's results, so four readings of one input need only one measurement.
std::vector<std::optional<Reading>> LoggerWindow::ReadLastSweep() const {
    const CompleteSweep& sweep = owner->lastSweep;
    // The measurements window, open, has measured the same sweep already.
    const MeasurementsFeature* measurements = FindFeature<MeasurementsFeature>(*owner);
    const MeasurementsWindow* window = measurements ? measurements->Window() : nullptr;
    std::array<std::optional<Readings>, 4> measured;
    std::vector<std::optional<Reading>> readings;
    for (const LoggedReading& r : logged) {
        if (r.input < 0) {
            const std::optional<double> watts = Watts();
            // The zero uncertainty is never written: StartLogging makes no uncertainty column for
            // the watts.
            readings.push_back(watts ? std::optional<Reading>(Reading{*watts, 0.0, true}) : std::nullopt);
            continue;
        }
        const int c = r.input;
        if (!owner->icPanels[c]->ooButton->GetValue() || sweep.volts[c].empty()) {
            readings.push_back(std::nullopt);
            continue;
        }
        // When that window has no readings for this input, the sweep is measured below instead.
        if (!measured[c] && window && window->WholeSweepReadings(c))
            measured[c] = *window->WholeSweepReadings(c);
        if (!measured[c]) {
            const InputControl* control = owner->icPanels[c];
            const double gain = control->Gain();
            // The instrument's level is the volts at the converter's middle
            // code, as the measurements window takes it.
            measured[c] = Measure(sweep.volts[c], SweepFacts{sweep.IntervalS(), ResolutionAtGain(gain),
                                                             ConverterEdges(gain, control->mVmid / 1000)})
                              .readings;
        }
        const Reading& reading = ReadingOf(*measured[c], r.quantity);
        readings.push_back(reading.valid ? std::optional<Reading>(reading) : std::nullopt);
    }
    return readings;
}

// A smoothed reading of 40 gives 40 / 100 * 2.5 = 1 W. Without an instrument, or with the power
// not on, there is no value rather than a zero, which would pull down an interval's minimum and
// mean.
std::optional<double> LoggerWindow::Watts() const {
    const PowerMonitor* power = owner->pmPanel;
    if (!Vantor.load() || power->thisPowerState != POWER_ON)
        return std::nullopt;
    return power->smoothedUsage / 100 * kFullScaleWatts;
}

void LoggerWindow::SweepDone() {
    if (!Logging() || paused)
        return;
    // Comes before the row, so that a change of connection stands in the file ahead of the sweep
    // that follows it. Writing the event can fail and close the log, hence the second test.
    FollowConnection();
    if (!Logging())
        return;
    const std::vector<std::optional<Reading>> readings = ReadLastSweep();
    if (perSweep) {
        std::vector<std::optional<double>> values;
        for (const Column& column : columns) {
            const std::optional<Reading>& r = readings[column.reading];
            if (!r)
                values.push_back(std::nullopt);
            else
                values.push_back(column.figure == Figure::Value ? r->value : r->uncertainty);
        }
        WriteRow(values, Seconds());
        return;
    }
    // A sweep without the reading adds nothing: 2, none and 4 give a mean of 3, not 2.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (readings[columns[c].reading])
            interval[c].Add(readings[columns[c].reading]->value);
    }
}

// Values 1, 2 and 6 give 1, 6 and 3 in the reading's three columns. An interval without sweeps
// still makes a row, with its values empty.
void LoggerWindow::OnIntervalTimer(wxTimerEvent&) {
    if (!Logging() || paused)
        return;
    std::vector<std::optional<double>> values;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const RunningStatistics& s = interval[c];
        if (s.count() == 0) {
            values.push_back(std::nullopt);
            continue;
        }
        switch (columns[c].figure) {
            case Figure::Minimum:
                values.push_back(s.min());
                break;
            case Figure::Maximum:
                values.push_back(s.max());
                break;
            // Only Mean is left here, as the other figures belong to rows written each sweep.
            default:
                values.push_back(s.mean());
        }
        interval[c].Reset();
    }
    WriteRow(values, Seconds());
}

// `values` holds one entry for each column, in the order of `columns`. A row that could not be
// written returns before the trend is touched, so the trend shows only rows the file took.
void LoggerWindow::WriteRow(const std::vector<std::optional<double>>& values, double seconds) {
    if (!log.WriteRow(MeasurementLog::Clock::now(), seconds, values)) {
        Failed();
        return;
    }
    // The trend draws each reading's value, or the mean of its interval.
    std::vector<std::optional<double>> trend(logged.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].figure == Figure::Value || columns[c].figure == Figure::Mean)
            trend[columns[c].reading] = values[c];
    }
    // The trend's time is in hours, as ShowCursor reads it: 1800 s is 0.5.
    history.Add(seconds / 3600, trend);
    trendRefresh.Request();
}

// On failure the log is closed by the time this returns, so a caller that goes on to write must
// test Logging() again.
void LoggerWindow::WriteEvent(const std::string& event) {
    if (!log.WriteEvent(MeasurementLog::Clock::now(), Seconds(), event))
        Failed();
}

void LoggerWindow::Failed() {
    // Put together before StopLogging closes the log, so closing cannot change the error it
    // quotes. The call deferred below takes its own copy, as it runs after this method has
    // returned.
    const wxString message = wxString::Format("Logging to \"%s\" stopped:\n%s", wxString::FromUTF8(path),
                                              wxString::FromUTF8(log.Error()));
    StopLogging();
    // Not from within the sweep's hand-over, which the next request waits on.
    CallAfter([this, message] { wxMessageBox(message, "Vantor", wxOK | wxICON_ERROR, this); });
}

// Sweeps, control changes and the status timer all lead here, and the first to see a change
// records it. The callers test Logging() but not all test `paused`, so a loss during a pause is
// written too.
void LoggerWindow::FollowConnection() {
    const bool now = Vantor.load() != nullptr;
    if (now == connected)
        return;
    // Stored before writing, so the same change is not written again by the next caller.
    connected = now;
    WriteEvent(now ? "instrument found" : "instrument lost");
}

void LoggerWindow::FollowControls() {
    if (Logging())
        FollowConnection();
}

void LoggerWindow::OnStatusTimer(wxTimerEvent&) {
    if (Logging())
        FollowConnection();
    ShowState();
}

std::string LoggerWindow::StatusText() const {
    if (!Logging())
        return "Not logging.";
    return std::string(paused ? "Paused: " : "Logging: ") + Clock(Seconds()) + " logged, " +
           std::to_string(log.Rows()) + " rows, " + Bytes(log.Size());
}

// Run after each change of state and at each status tick. What StartLogging reads can be changed
// only while nothing is logged, so the file's columns stay those of its heading.
void LoggerWindow::ShowState() {
    const bool logging = Logging();
    startButton->Enable(!logging);
    pauseButton->Enable(logging);
    pauseButton->SetLabel(paused ? "Resume" : "Pause");
    stopButton->Enable(logging);
    readingsList->Enable(!logging);
    intervalChoice->Enable(!logging);
    intervalSeconds->Enable(!logging && intervalChoice->GetSelection() == 1);
    fileText->SetLabel(path.empty() ? wxString() : "File: " + wxString::FromUTF8(path));
    statusText->SetLabel(StatusText());
}

// Without a cursor the old text stays. The index into `logged` is also the index of the trend's
// line, as WriteRow fills it.
void LoggerWindow::ShowCursor() {
    double hours = 0;
    if (!canvas->CursorHours(&hours))
        return;
    wxString text = wxString::Format("At %.4f h:", hours);
    for (std::size_t r = 0; r < logged.size(); ++r) {
        double value = 0;
        if (canvas->ValueAtCursor(r, &value))
            text += wxString::FromUTF8("  " + logged[r].Title() + " " + FormatSI(value, logged[r].Unit()));
    }
    cursorText->SetLabel(text);
    // Wrap puts line breaks into the label itself, so it is needed again after each SetLabel.
    // Layout then makes room for the new number of lines.
    cursorText->Wrap(canvas->GetSize().x);
    cursorText->GetParent()->Layout();
}

void LoggerWindow::OnStart(wxCommandEvent&) {
    wxFileDialog dialog(this, "Log measurements to CSV", "", "log.csv", "CSV files (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The result can be ignored, as StartLogging reports a failure itself. The path is held as
    // UTF-8, which is why it is shown through FromUTF8.
    StartLogging(dialog.GetPath().utf8_string());
}

void LoggerWindow::OnPause(wxCommandEvent&) {
    SetPaused(!paused);
}

void LoggerWindow::OnStop(wxCommandEvent&) {
    StopLogging();
}

void LoggerWindow::OnIntervalChoice(wxCommandEvent&) {
    // Enables or disables the seconds to suit the new choice.
    ShowState();
}
