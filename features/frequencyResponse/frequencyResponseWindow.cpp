/*
 * Measures a circuit's gain and phase frequency by frequency and shows them as a plot, a marker
 * table, a cursor reading and CSV. StartSweep and MeasureSinglePoint check the controls and pass
 * an engine to Begin, which borrows the instrument. RequestNext then asks the main window's
 * acquisition for a capture, and SweepDone feeds it to the engine and requests the next. Every run
 * ends in EndSweep, which gives the instrument back. `sweep` is set only during a run, and
 * `single` tells which kind of run it is.
 */
#include "frequencyResponseWindow.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "VantorAPI.h"
#include "dataManager.h"
#include "fileSave.h"
#include "mainframe.h"

namespace {

// How often FollowControls looks whether the borrowed instrument is still wired as lent, so a
// change in the main window ends the run after about this long.
constexpr int kWatchMs = 200;
/// While sweeping, the picture and progress five times a second at most and
/// the marker table twice: a point can come every few tens of milliseconds,
/// and each frame and table costs the toolkit more than measuring the point.
constexpr long kPictureMs = 200;
constexpr long kTableMs = 500;
// Completes the sentences of the message boxes, which add the full stop themselves.
const char* const kNotReady = "the instrument is not connected and powered";
const char* const kInputNames[] = {"Ch1", "Ch2", "Ch3", "Ch4"};
// Held as UTF-8 bytes, like the other non-ASCII texts here, so it has to go through
// wxString::FromUTF8 to be shown.
const std::string kNone = "\xe2\x80\x94";

/// `value` with `decimals` decimals and a full stop whatever the locale.
std::string Fixed(double value, int decimals) {
    // to_chars writes no terminating null, so the string is cut at the end it returns.
    // Fixed(-0.004, 2) first gives "-0.00", which then loses its minus, while Fixed(-0.06, 1)
    // stays "-0.1".
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    std::string text(digits, end);
    // No minus before a value that rounds to zero.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Uses fewer decimals as the value grows, to keep four or five digits: 5 gives "5.000 Hz", 50
// "50.00 Hz", 440 "440.0 Hz", 1500 "1.500 kHz" and 20000 "20.00 kHz". The unit is chosen before
// rounding, so 999.96 reads "1000.0 Hz".
std::string HertzText(double hz) {
    if (hz >= 1e3)
        return Fixed(hz / 1e3, hz >= 1e4 ? 2 : 3) + " kHz";
    return Fixed(hz, hz >= 100 ? 1 : hz >= 10 ? 2 : 3) + " Hz";
}

/// `values` at `hz` between the points either side of it, on a log-frequency scale.
double Between(const std::vector<double>& hertz, const std::vector<double>& values, double hz) {
    // Both vectors must be equally long and `hertz` ascending. Outside the measured span the end
    // value is held, not extrapolated.
    if (hertz.empty())
        return std::nan("");
    if (hz <= hertz.front())
        return values.front();
    if (hz >= hertz.back())
        return values.back();
    // `hz` now lies strictly between the ends, so the index is at least 1 and both neighbours
    // exist. Between 100 Hz at 0 dB and 1000 Hz at -20 dB, 316.2 Hz gives t = 0.5 and so -10 dB.
    const std::size_t above = std::upper_bound(hertz.begin(), hertz.end(), hz) - hertz.begin();
    const double t = std::log(hz / hertz[above - 1]) / std::log(hertz[above] / hertz[above - 1]);
    return values[above - 1] + t * (values[above] - values[above - 1]);
}

// The parent window owns the field and deletes it, so callers only keep the pointer.
wxSpinCtrlDouble* NumberField(wxWindow* parent, double low, double high, double value, double step,
                              int digits) {
    auto* field = new wxSpinCtrlDouble(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                       wxSP_ARROW_KEYS, low, high, value, step);
    field->SetDigits(digits);
    // Sizes the field by a sample text in its own font, so that it is wide enough for five digits
    // and two decimals.
    field->SetMinSize(field->GetSizeFromTextSize(field->GetTextExtent("88888.88").x));
    return field;
}

// Selects the first name, so GetSelection() gives a usable index from the start. Callers compute
// numbers and an enum value from that index, so the order of the names matters.
wxChoice* Choice(wxWindow* parent, std::initializer_list<const char*> names) {
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (const char* name : names)
        choice->Append(wxString::FromUTF8(name));
    choice->SetSelection(0);
    return choice;
}

}  // namespace

// BuildControls has to run before ShowProgress and ShowPicture, which write to the controls it
// creates. The two timers send their events to this window and are told apart by their ids.
FrequencyResponseWindow::FrequencyResponseWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Frequency Response", home),
      pictureRefresh(kPictureMs,
                     [this] {
                         ShowProgress();
                         ShowPicture();
                     }),
      tableRefresh(kTableMs, [this] { ShowMarkers(); }),
      settleTimer(this),
      watchTimer(this) {
    PlaceBesideOwner(ClientToWindowSize(BuildControls()->GetBestSize()));
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            ++timerTicks;
            if (!sweep || !awaited)
                return;
            // The settling wait is over: the same capture is held again, now with true as its last
            // value where RequestNext passed false, and then asked for.
            this->owner->dManager->HoldSweeps(
                HeldSweeps{awaited->capture.intervalUs, awaited->capture.samples, true});
            this->owner->dManager->MakeRequest();
        },
        settleTimer.GetId());
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            ++timerTicks;
            FollowControls();
        },
        watchTimer.GetId());
    ShowProgress();
    ShowPicture();
}

FrequencyResponseWindow::~FrequencyResponseWindow() {
    Detach();
}

void FrequencyResponseWindow::LetGo() {
    // A window closed mid-sweep gives the instrument back first.
    if (sweep)
        EndSweep(SweepEnding::Stopped);
    // All four call back into this window, so none may still be pending when it goes. They come
    // after EndSweep, which needs the window's controls to show the final result.
    settleTimer.Stop();
    watchTimer.Stop();
    pictureRefresh.Cancel();
    tableRefresh.Cancel();
}

// Creates the controls, lays them out and then connects their events. Other methods rely on the
// order of the choices: Wiring adds 1 to an index, and ShowPicture casts the view's index to a
// ResponseView.
wxPanel* FrequencyResponseWindow::BuildControls() {
    auto* panel = new wxPanel(this);
    auto label = [panel](const char* text) {
        return new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(text));
    };

    outputChoice = Choice(panel, {"A1", "A2"});
    amplitudeField = NumberField(panel, kLowestStimulusVolts, kHighestStimulusVolts, 1.0, 0.05, 2);
    referenceChoice = Choice(panel, {"Ch1", "Ch2", "Ch3", "Ch4"});
    for (int c = 0; c < 4; ++c) {
        responseBoxes[c] = new wxCheckBox(panel, wxID_ANY, kInputNames[c]);
        // Only Ch2 starts ticked. With the reference starting at Ch1, the window opens ready to
        // measure Ch2 against Ch1.
        responseBoxes[c]->SetValue(c == 1);
    }
    startField = NumberField(panel, kResponseLowestHz, kResponseHighestHz, 10.0, 1.0, 1);
    stopField = NumberField(panel, kResponseLowestHz, kResponseHighestHz, 20000.0, 100.0, 1);
    spacingChoice = Choice(panel, {"Logarithmic", "Linear"});
    densityChoice = Choice(panel, {"Per decade", "In all"});
    // One field serves both ways of counting, so it runs from the least per decade to the most in
    // all.
    pointsField = new wxSpinCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                 kMostPoints, 10);
    settlingChoice = Choice(panel, {"Automatic", "Fixed"});
    settlingField = NumberField(panel, 0.0, kLongestSettlingSeconds, 0.1, 0.01, 3);
    // Matches the "Automatic" selected above; the field only counts with "Fixed".
    settlingField->Disable();
    averagesField = new wxSpinCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                   kMostAverages, 1);
    startButton = new wxButton(panel, wxID_ANY, "Start");
    stopButton = new wxButton(panel, wxID_ANY, "Stop");
    stopButton->Disable();
    singleField = NumberField(panel, kResponseLowestHz, kResponseHighestHz, 1000.0, 10.0, 1);
    singleButton = new wxButton(panel, wxID_ANY, "Single point");
    singleButton->SetToolTip("Measure one point at the frequency beside it");
    viewChoice = Choice(panel, {"Bode", "Group delay", "Nyquist", "Nichols"});
    wrapBox = new wxCheckBox(panel, wxID_ANY, "Wrap phase");
    loopBox = new wxCheckBox(panel, wxID_ANY, "Loop gain");
    loopBox->SetToolTip("List the gain and phase margins, which only a loop gain has");
    keepButton = new wxButton(panel, wxID_ANY, "Keep Reference");
    clearButton = new wxButton(panel, wxID_ANY, "Clear Reference");
    copyButton = new wxButton(panel, wxID_ANY, "Copy");
    saveButton = new wxButton(panel, wxID_ANY, "Save...");
    progressGauge = new wxGauge(panel, wxID_ANY, 100);
    progressText = new wxStaticText(panel, wxID_ANY, "");
    cursorText = new wxStaticText(panel, wxID_ANY, "");
    singleText = new wxStaticText(panel, wxID_ANY, "");
    canvas = new ResponseCanvas(panel);
    canvas->SetMinSize(FromDIP(wxSize(560, 240)));
    markerTable = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxDV_ROW_LINES | wxDV_VERT_RULES | wxDV_SINGLE);
    for (const char* column : {"Input", "Marker", "Frequency", "Value"})
        markerTable->AppendTextColumn(column, wxDATAVIEW_CELL_INERT, FromDIP(120));
    markerTable->SetMinSize(FromDIP(wxSize(480, 100)));

    // Two columns of settings over the plot: the window stays narrow enough
    // to stand beside the main one.
    auto* settings = new wxFlexGridSizer(4, FromDIP(4), FromDIP(8));
    // Each call fills two grid columns, a name and a line of controls, so the four columns hold
    // two settings a row: Stimulus beside Start, Reference beside Stop. The order of the calls
    // below is therefore the layout.
    auto cell = [&](const char* name, std::initializer_list<wxWindow*> windows) {
        settings->Add(label(name), 0, wxALIGN_CENTER_VERTICAL);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        for (wxWindow* w : windows)
            line->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
        settings->Add(line, 0, wxRIGHT, FromDIP(12));
    };
    cell("Stimulus", {outputChoice, amplitudeField, label("V")});
    cell("Start", {startField, label("Hz")});
    cell("Reference", {referenceChoice});
    cell("Stop", {stopField, label("Hz")});
    cell("Responses", {responseBoxes[0], responseBoxes[1], responseBoxes[2], responseBoxes[3]});
    cell("Spacing", {spacingChoice});
    cell("Settling", {settlingChoice, settlingField, label("s")});
    cell("Points", {pointsField, densityChoice});
    cell("Averages", {averagesField});
    auto* run = new wxBoxSizer(wxHORIZONTAL);
    run->Add(startButton, 0, wxRIGHT, FromDIP(4));
    run->Add(stopButton, 0, wxRIGHT, FromDIP(8));
    run->Add(singleButton, 0, wxRIGHT, FromDIP(4));
    run->Add(singleField, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    run->Add(label("Hz"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    run->Add(progressGauge, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    run->Add(progressText, 1, wxALIGN_CENTER_VERTICAL);

    auto* viewRow = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{viewChoice, wrapBox, loopBox, keepButton, clearButton,
                                                        copyButton, saveButton})
        viewRow->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(settings, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    whole->Add(run, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    whole->Add(viewRow, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    // The only part with a vertical proportion, so the plot takes all the height gained when the
    // window grows.
    whole->Add(canvas, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    whole->Add(cursorText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    whole->Add(singleText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    whole->Add(markerTable, 0, wxEXPAND | wxALL, FromDIP(8));
    panel->SetSizer(whole);

    startButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartSweep(); });
    stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StopSweep(); });
    singleButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MeasureSinglePoint(); });
    // The same rule as in EnableSettings: the time can be edited only with "Fixed" chosen and no
    // run on.
    settlingChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        settlingField->Enable(!sweep && settlingChoice->GetSelection() == 1);
    });
    for (wxChoice* c : {viewChoice})
        c->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowPicture(); });
    wrapBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowPicture(); });
    // Loop gain adds rows to the table as well as marks to the plot, so both are redone.
    loopBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        ShowMarkers();
        ShowPicture();
    });
    // Copies the curves into traces of their own, so they stay when the next sweep clears
    // `points`. They replace the references kept before.
    keepButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        referenceTraces.clear();
        for (std::size_t r = 0; r < ranWiring.responses.size(); ++r) {
            referenceTraces.push_back(TraceOf(r, owner->chColors[ranWiring.responses[r] - 1]));
            referenceTraces.back().reference = true;
        }
        ShowPicture();
    });
    clearButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        referenceTraces.clear();
        ShowPicture();
    });
    copyButton->Bind(wxEVT_BUTTON, &FrequencyResponseWindow::OnCopy, this);
    saveButton->Bind(wxEVT_BUTTON, &FrequencyResponseWindow::OnSave, this);
    // The frequency travels as text in the event and is read with from_chars, which expects a full
    // stop in every locale. Text that does not parse leaves 0.
    canvas->Bind(VANTOR_RESPONSE_CURSOR_MOVED, [this](wxCommandEvent& event) {
        double hz = 0.0;
        const std::string text = event.GetString().utf8_string();
        std::from_chars(text.data(), text.data() + text.size(), hz);
        cursorHz = hz;
        ShowCursor();
        ShowPicture();
    });
    return panel;
}

// Builds the wiring from the controls, with outputs and inputs numbered from 1. A ticked reference
// input is left out: with reference Ch1 and Ch1, Ch2 and Ch4 ticked, the responses are {2, 4}. The
// list may come out empty, which EngineSettings refuses.
StimulusWiring FrequencyResponseWindow::Wiring() const {
    StimulusWiring wiring;
    wiring.output = outputChoice->GetSelection() + 1;
    wiring.amplitudeVolts = amplitudeField->GetValue();
    wiring.reference = referenceChoice->GetSelection() + 1;
    for (int c = 0; c < 4; ++c) {
        if (responseBoxes[c]->GetValue() && c + 1 != wiring.reference)
            wiring.responses.push_back(c + 1);
    }
    return wiring;
}

std::optional<ResponseSettings> FrequencyResponseWindow::EngineSettings(
    std::string* why, std::optional<double> singleHz) const {
    // On success `*why` is empty; otherwise it holds the reason and nothing is returned. `why`
    // must not be null. With `singleHz` the settings are checked for that one frequency instead of
    // a whole sweep.
    ResponseSettings settings;
    settings.plan.startHz = startField->GetValue();
    settings.plan.stopHz = stopField->GetValue();
    settings.plan.spacing =
        spacingChoice->GetSelection() == 1 ? FrequencySpacing::Linear : FrequencySpacing::Logarithmic;
    // Only the count that applies is set; the other keeps its default from ResponseSettings.
    if (densityChoice->GetSelection() == 1) {
        settings.plan.points = pointsField->GetValue();
    } else {
        settings.plan.pointsPerDecade = pointsField->GetValue();
    }
    settings.settling = settlingChoice->GetSelection() == 1 ? SettlingMode::Fixed : SettlingMode::Automatic;
    settings.fixedSettlingSeconds = settlingField->GetValue();
    settings.averages = averagesField->GetValue();
    *why = singleHz ? CheckSinglePointSettings(settings, *singleHz) : CheckResponseSettings(settings);
    // The wiring is looked at only when the settings passed, so that the first reason found is the
    // one reported.
    const StimulusWiring wiring = Wiring();
    if (why->empty() && (wiring.responses.empty() || wiring.responses.size() > 3))
        *why = "measure one to three response inputs, none of them the reference";
    if (!why->empty())
        return std::nullopt;
    return settings;
}

// Returns true once the sweep has begun. It returns false without a message if a run is already
// on, and after a message if the settings or the instrument do not allow one.
bool FrequencyResponseWindow::StartSweep() {
    if (sweep)
        return false;
    std::string why;
    const std::optional<ResponseSettings> settings = EngineSettings(&why);
    // The instrument is asked only when the settings are good, so a wrong setting is reported
    // first.
    if (settings && !InstrumentReady())
        why = kNotReady;
    if (!settings || !why.empty()) {
        wxMessageBox("The sweep cannot start: " + wxString::FromUTF8(why) + ".", "Frequency Response",
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    // The run's own copies: the plot, table and CSV label the points from these and not from the
    // controls, which may change afterwards. Each point holds one value per entry of
    // ranWiring.responses, so `points` has to be cleared whenever this wiring is replaced.
    ran = *settings;
    ranWiring = Wiring();
    single = false;
    auto run = std::make_unique<FrequencyResponseSweep>(ran, static_cast<int>(ranWiring.responses.size()));
    // Counted before the engine is moved into Begin, after which `run` is empty.
    plannedPoints = run->Frequencies().size();
    points.clear();
    ending = SweepEnding::Running;
    Begin(std::move(run), ranWiring);
    return true;
}

// Works like StartSweep but keeps its wiring, result and ending apart, so the last sweep's points
// stay on show beside the single one.
bool FrequencyResponseWindow::MeasureSinglePoint() {
    if (sweep)
        return false;
    const double hertz = singleField->GetValue();
    std::string why;
    const std::optional<ResponseSettings> settings = EngineSettings(&why, hertz);
    if (settings && !InstrumentReady())
        why = kNotReady;
    if (!settings || !why.empty()) {
        wxMessageBox("The point cannot be measured: " + wxString::FromUTF8(why) + ".", "Frequency Response",
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    singleWiring = Wiring();
    single = true;
    singlePoint.reset();
    singleEnding = SweepEnding::Running;
    Begin(std::make_unique<FrequencyResponseSweep>(*settings, static_cast<int>(singleWiring.responses.size()),
                                                   hertz),
          singleWiring);
    return true;
}

// Shared start of both kinds of run; the caller has already set `single` and cleared the old
// result. The engine must have at least one frequency.
void FrequencyResponseWindow::Begin(std::unique_ptr<FrequencyResponseSweep> run,
                                    const StimulusWiring& wiring) {
    sweep = std::move(run);
    startedAt = std::chrono::steady_clock::now();
    // The loan starts out at the first frequency and tunedHz records it, so RequestNext does not
    // tune again for the first point. The loan must exist before RequestNext, which may tune
    // through it.
    tunedHz = sweep->Frequencies().front();
    loan = std::make_unique<InstrumentLoan>(*owner, wiring, tunedHz);
    EnableSettings(false);
    watchTimer.Start(kWatchMs);
    RequestNext(false);
    ShowProgress();
    ShowPicture();
    ShowMarkers();
}

void FrequencyResponseWindow::StopSweep() {
    if (sweep)
        EndSweep(SweepEnding::Stopped);
}

// Asks the engine for its next capture and has the acquisition take it. When there is none left,
// EndSweep destroys the engine, so a caller must not use `sweep` after this without testing it.
void FrequencyResponseWindow::RequestNext(bool fromSweepDone) {
    awaited = sweep->NextRequest();
    if (!awaited) {
        EndSweep(SweepEnding::Finished);
        return;
    }
    // Only a new frequency: the circuit settles again after every change.
    if (awaited->hertz != tunedHz) {
        loan->Tune(awaited->hertz);
        tunedHz = awaited->hertz;
    }
    DataManager* acquisition = owner->dManager;
    // With a settling wait the acquisition is held with false as the last value, and the
    // settleTimer handler repeats the hold with true once the wait is over. Without a wait it is
    // true at once.
    const bool waits = awaited->waitSeconds > 0;
    acquisition->HoldSweeps(HeldSweeps{awaited->capture.intervalUs, awaited->capture.samples, !waits});
    // Each capture a picture of its own: nothing averages it with the one before.
    ++acquisition->pictureChanges;
    // From a sweep's end the main window asks for the next itself; at the
    // start the main window's own sweep in progress is stopped.
    if (!fromSweepDone)
        acquisition->Interrupt();
    // Whole milliseconds and at least one: 0.25 s becomes 250, while 0.0003 s would round to 0 and
    // is raised to 1.
    if (waits)
        settleTimer.StartOnce(std::max(1, static_cast<int>(std::lround(awaited->waitSeconds * 1000))));
}

// Takes the main window's last sweep as the awaited capture, if it is that one. Without a run
// there is nothing to do.
void FrequencyResponseWindow::SweepDone() {
    if (!sweep || !awaited)
        return;
    const CompleteSweep& taken = owner->lastSweep;
    const auto samples = static_cast<std::size_t>(awaited->capture.samples);
    // A sweep asked for before this capture (the main window's, or one
    // begun before a settling wait) is not the capture.
    const StimulusWiring& wiring = RunWiring();
    // A capture is recognised by its shape: the interval asked for, to within one part in 1e9
    // because it is a double, and the right number of samples on the reference and every response.
    // Anything else is dropped while `awaited` stays set, so the right capture can still follow.
    auto fits = [&](int input) { return taken.volts[input - 1].size() == samples; };
    const bool asked = std::fabs(taken.timing.intervalUs - awaited->capture.intervalUs) <=
                           1e-9 * awaited->capture.intervalUs &&
                       fits(wiring.reference) &&
                       std::all_of(wiring.responses.begin(), wiring.responses.end(), fits);
    if (!asked)
        return;
    // In the order of wiring.responses, the order by which each point's values are indexed later.
    std::vector<std::vector<double>> responses;
    for (int input : wiring.responses)
        responses.push_back(taken.volts[input - 1]);
    // A point can need more than one capture, so the display is only refreshed when one is
    // complete. TakePoints comes first, because the refreshes draw from the window's copy.
    const bool pointDone = sweep->CaptureArrived(taken.volts[wiring.reference - 1], responses) ==
                           FrequencyResponseSweep::Step::PointDone;
    if (pointDone) {
        TakePoints();
        pictureRefresh.Request();
        tableRefresh.Request();
    }
    // Comes last, since it may end the run and destroy the engine.
    RequestNext(true);
}

// Called by watchTimer. If the instrument is no longer wired as lent, the run ends, and the power
// state tells a lost instrument from a setting changed in the main window.
void FrequencyResponseWindow::FollowControls() {
    if (!sweep || loan->StillWired())
        return;
    EndSweep(InstrumentReady() ? SweepEnding::SettingChanged : SweepEnding::InstrumentLost);
}

// A failed query counts as not ready, and so does a missing handle, which is tested before it is
// used.
bool FrequencyResponseWindow::InstrumentReady() {
    PowerState power = NOT_CONNECTED;
    return Vantor && Vantor_get_power_state(Vantor, &power) == SUCCESS && power == POWER_ON;
}

// Ends either kind of run for any reason and keeps the points measured so far. There must be a
// run, which is why callers test `sweep` first. The points are copied before the engine is
// destroyed, and `single` has to stay as it is until both they and the reason are stored.
void FrequencyResponseWindow::EndSweep(SweepEnding why) {
    sweep->Stop();
    TakePoints();
    sweep.reset();
    awaited.reset();
    settleTimer.Stop();
    watchTimer.Stop();
    (single ? singleEnding : ending) = why;
    DataManager* acquisition = owner->dManager;
    // The hold is lifted and the loan returned before the interrupt below, so the main window's
    // next sweep finds its own settings back.
    acquisition->HoldSweeps(std::nullopt);
    loan->GiveBack();
    loan.reset();
    // The capture in flight goes; the main window's own sweeps take over.
    if (Vantor)
        acquisition->Interrupt();
    // Reset before the display calls, so ShowProgress describes the last sweep again rather than a
    // single point being measured.
    single = false;
    EnableSettings(true);
    // The whole result at once, and nothing left to show after.
    pictureRefresh.Cancel();
    tableRefresh.Cancel();
    ShowProgress();
    ShowPicture();
    ShowMarkers();
}

// Copies the engine's results so that they outlast it. A single run without a result leaves
// singlePoint empty, by which ShowSinglePoint knows that nothing was measured.
void FrequencyResponseWindow::TakePoints() {
    if (!single) {
        points = sweep->Points();
    } else if (!sweep->Points().empty()) {
        singlePoint = sweep->Points().front();
    }
}

// Locks what defines a run while one is on. The view, loop gain, reference, copy and save controls
// are not listed, so they work during a sweep.
void FrequencyResponseWindow::EnableSettings(bool enable) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{outputChoice, amplitudeField, referenceChoice,
                                                        startField, stopField, spacingChoice, densityChoice,
                                                        pointsField, settlingChoice, averagesField,
                                                        startButton, singleField, singleButton})
        w->Enable(enable);
    for (wxCheckBox* box : responseBoxes)
        box->Enable(enable);
    // Needs both conditions: enabling it with the rest would open it under "Automatic" too.
    settlingField->Enable(enable && settlingChoice->GetSelection() == 1);
    stopButton->Enable(!enable);
}

// During a single point only the text changes; the gauge keeps the last sweep's state.
void FrequencyResponseWindow::ShowProgress() {
    if (single) {
        progressText->SetLabel(wxString::FromUTF8("Measuring a single point at " + HertzText(tunedHz)));
        return;
    }
    const std::size_t done = points.size();
    // Before the first sweep nothing is planned, and the gauge still gets a range of at least 1.
    progressGauge->SetRange(static_cast<int>(std::max<std::size_t>(plannedPoints, 1)));
    progressGauge->SetValue(static_cast<int>(done));
    std::string text;
    const std::string count = std::to_string(done) + " of " + std::to_string(plannedPoints) + " points";
    switch (ending) {
        case SweepEnding::Running: {
            text = count;
            if (done > 0) {
                // Assumes the remaining points take as long on average as those done: 20 of 60
                // points after 30 s leave 30 / 20 * 40 = 60 s. It needs one finished point, or it
                // would divide by zero.
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
                const double left = elapsed / done * (plannedPoints - done);
                text += ", " + Fixed(left, 0) + " s left";
            }
            break;
        }
        case SweepEnding::Finished:
            text = plannedPoints ? count : "";
            break;
        case SweepEnding::Stopped:
            text = "Stopped: " + count;
            break;
        case SweepEnding::InstrumentLost:
            text = "Instrument lost: " + count + " kept";
            break;
        case SweepEnding::SettingChanged:
            text = "A setting changed in the main window: " + count + " kept";
            break;
    }
    progressText->SetLabel(wxString::FromUTF8(text));
}

ResponseTrace FrequencyResponseWindow::TraceOf(std::size_t response, const wxColour& colour) const {
    return TraceOfPoints(points, response, colour);
}

// Dereferences singlePoint, so the caller has to make sure there is one.
ResponseTrace FrequencyResponseWindow::SingleTrace(std::size_t response, const wxColour& colour) const {
    return TraceOfPoints({*singlePoint}, response, colour);
}

// Splits the points into parallel vectors in which one index means the same point throughout.
// `response` is a position in the wiring's list, not an input number: with responses {2, 4},
// position 1 is Ch4.
ResponseTrace FrequencyResponseWindow::TraceOfPoints(const std::vector<ResponsePoint>& points,
                                                     std::size_t response, const wxColour& colour) {
    ResponseTrace trace;
    trace.colour = colour;
    for (const ResponsePoint& point : points) {
        const ResponseValue& value = point.responses[response];
        trace.hertz.push_back(point.hertz);
        trace.gainDb.push_back(value.gainDb);
        trace.phaseDeg.push_back(value.phaseDeg);
        trace.groupDelayS.push_back(value.groupDelayS);
        trace.real.push_back(value.h.real());
        trace.imaginary.push_back(value.h.imag());
        trace.lowSnr.push_back(value.lowSnr);
    }
    return trace;
}

// Builds the whole picture anew from the stored points and the view controls, so it can be called
// after any change.
void FrequencyResponseWindow::ShowPicture() {
    ResponsePicture picture;
    picture.view = static_cast<ResponseView>(viewChoice->GetSelection());
    picture.wrapPhase = wrapBox->GetValue();
    // During a sweep or with points kept, the axis follows the settings they were measured with.
    // Otherwise it previews the controls.
    const ResponseSettings& span = sweep || !points.empty() ? ran : ResponseSettings{};
    picture.startHz = span.plan.startHz;
    picture.stopHz = span.plan.stopHz;
    picture.linearFrequency = span.plan.spacing == FrequencySpacing::Linear;
    if (!sweep && points.empty()) {
        picture.startHz = startField->GetValue();
        // Gives the preview at least a decade even when the fields are out of order: start 1000
        // and stop 500 show 1000 to 10000.
        picture.stopHz = std::max(stopField->GetValue(), picture.startHz * 10);
        picture.linearFrequency = spacingChoice->GetSelection() == 1;
    }
    picture.traces = referenceTraces;
    for (std::size_t r = 0; r < ranWiring.responses.size() && !points.empty(); ++r)
        picture.traces.push_back(TraceOf(r, owner->chColors[ranWiring.responses[r] - 1]));
    if (singlePoint) {
        // The point shows however far it lies from the sweep.
        picture.startHz = std::min(picture.startHz, singlePoint->hertz / 2);
        // The point gets a factor of two of room on either side. With a sweep from 10 to 20000 Hz,
        // a point at 50000 Hz moves the stop to 100000 and leaves the start at 10.
        picture.stopHz = std::max(picture.stopHz, singlePoint->hertz * 2);
        for (std::size_t r = 0; r < singleWiring.responses.size(); ++r)
            picture.traces.push_back(SingleTrace(r, owner->chColors[singleWiring.responses[r] - 1]));
    }
    pictureRefresh.Done();
    picture.cursorHz = cursorHz;
    for (std::size_t r = 0; r < ranWiring.responses.size() && !points.empty(); ++r) {
        const ResponseMarkers markers = MarkersOf(r);
        // Markers that were not found are empty and get no mark. The two crossovers join only with
        // loop gain ticked, as in the table.
        std::vector<std::optional<double>> shown = {markers.peakHz, markers.lowerCornerHz,
                                                    markers.upperCornerHz};
        if (loopBox->GetValue())
            shown.insert(shown.end(), {markers.gainCrossoverHz, markers.phaseCrossoverHz});
        for (const std::optional<double>& hz : shown) {
            if (hz)
                picture.markHz.push_back(*hz);
        }
    }
    canvas->SetPicture(std::move(picture));
}

// Empties the table and fills it again, first with the sweep's markers and then with the single
// point.
void FrequencyResponseWindow::ShowMarkers() {
    tableRefresh.Done();
    markerTable->DeleteAllItems();
    for (std::size_t r = 0; r < ranWiring.responses.size() && !points.empty(); ++r) {
        const ResponseMarkers markers = MarkersOf(r);
        const std::string input = kInputNames[ranWiring.responses[r] - 1];
        // Without a frequency both cells show the dash, so the value text passed along does not
        // matter then.
        auto add = [&](const char* name, const std::optional<double>& hz, const std::string& value) {
            wxVector<wxVariant> cells;
            cells.push_back(wxVariant(wxString::FromUTF8(input)));
            cells.push_back(wxVariant(wxString::FromUTF8(name)));
            cells.push_back(wxVariant(wxString::FromUTF8(hz ? HertzText(*hz) : kNone)));
            cells.push_back(wxVariant(wxString::FromUTF8(hz ? value : kNone)));
            markerTable->AppendItem(cells);
        };
        add("Peak", markers.peakHz, Fixed(markers.peakDb, 2) + " dB");
        // Half the power is 10 * log10(2) = 3.01 dB down, so a peak of 12.00 dB lists its corners
        // at 8.99 dB.
        add("-3 dB below", markers.lowerCornerHz, Fixed(markers.peakDb - 3.01, 2) + " dB");
        add("-3 dB above", markers.upperCornerHz, Fixed(markers.peakDb - 3.01, 2) + " dB");
        if (!loopBox->GetValue())
            continue;
        // The phase margin is read where the gain crosses over, and the gain margin where the
        // phase does. Each margin is optional in its own right, so it is tested apart from its
        // frequency.
        add("Phase margin", markers.gainCrossoverHz,
            markers.phaseMarginDeg ? Fixed(*markers.phaseMarginDeg, 1) + "\xc2\xb0" : kNone);
        add("Gain margin", markers.phaseCrossoverHz,
            markers.gainMarginDb ? Fixed(*markers.gainMarginDb, 2) + " dB" : kNone);
    }
    // Has to follow the clearing above, because it appends rows; called on its own it would list
    // the point twice.
    ShowSinglePoint();
}

// Worked out from all points on each call, so the marks and the table follow a sweep as it grows.
// Callers skip it while there are no points.
ResponseMarkers FrequencyResponseWindow::MarkersOf(std::size_t response) const {
    std::vector<double> hertz, gainDb, phaseDeg, gainErrorDb, phaseErrorDeg;
    for (const ResponsePoint& point : points) {
        const ResponseValue& value = point.responses[response];
        hertz.push_back(point.hertz);
        gainDb.push_back(value.gainDb);
        phaseDeg.push_back(value.phaseDeg);
        gainErrorDb.push_back(value.gainErrorDb());
        phaseErrorDeg.push_back(value.phaseErrorDeg());
    }
    return FindMarkers(hertz, gainDb, phaseDeg, gainErrorDb, phaseErrorDeg);
}

void FrequencyResponseWindow::ShowSinglePoint() {
    if (!singlePoint) {
        // Only an early ending has a reason to show. While the point is being measured `why` is
        // null and the line is cleared.
        const char* why = singleEnding == SweepEnding::Stopped          ? "stopped"
                          : singleEnding == SweepEnding::InstrumentLost ? "the instrument was lost"
                          : singleEnding == SweepEnding::SettingChanged
                              ? "a setting changed in the main window"
                              : nullptr;
        singleText->SetLabel(why ? wxString::FromUTF8(std::string("Single point not measured: ") + why)
                                 : wxString());
        return;
    }
    std::string text = "Single point " + HertzText(singlePoint->hertz) + ":";
    for (std::size_t r = 0; r < singleWiring.responses.size(); ++r) {
        const ResponseValue& value = singlePoint->responses[r];
        const std::string input = kInputNames[singleWiring.responses[r] - 1];
        // The same reading goes into the text line and the table row, each value followed by its
        // error.
        const std::string reading = Fixed(value.gainDb, 2) + " dB \xc2\xb1" + Fixed(value.gainErrorDb(), 3) +
                                    ", " + Fixed(value.phaseDeg, 1) + "\xc2\xb0 \xc2\xb1" +
                                    Fixed(value.phaseErrorDeg(), 2) + "\xc2\xb0" +
                                    (value.lowSnr ? " (low SNR)" : "");
        text += "  " + input + " " + reading;
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(wxString::FromUTF8(input)));
        cells.push_back(wxVariant("Single point"));
        cells.push_back(wxVariant(wxString::FromUTF8(HertzText(singlePoint->hertz))));
        cells.push_back(wxVariant(wxString::FromUTF8(reading)));
        markerTable->AppendItem(cells);
    }
    singleText->SetLabel(wxString::FromUTF8(text));
}

// Reads each response at the cursor by interpolating between measured points. The phase is taken
// as stored, whatever "Wrap phase" says.
void FrequencyResponseWindow::ShowCursor() {
    if (!cursorHz || points.empty()) {
        cursorText->SetLabel("");
        return;
    }
    std::string text = HertzText(*cursorHz) + ":";
    for (std::size_t r = 0; r < ranWiring.responses.size(); ++r) {
        // Only the numbers of this trace are used, so any colour does.
        const ResponseTrace trace = TraceOf(r, *wxBLACK);
        text += std::string("  ") + kInputNames[ranWiring.responses[r] - 1] + " " +
                Fixed(Between(trace.hertz, trace.gainDb, *cursorHz), 2) + " dB, " +
                Fixed(Between(trace.hertz, trace.phaseDeg, *cursorHz), 1) + "\xc2\xb0";
    }
    cursorText->SetLabel(wxString::FromUTF8(text));
}

// Describes and lists the last sweep with the settings it ran with; the single point is not part
// of it. The stimulus and reference lines go in front of the engine's own description.
std::string FrequencyResponseWindow::Csv() const {
    std::vector<std::string> header = DescribeSettings(ran);
    header.insert(header.begin(), {std::string("stimulus A") + std::to_string(ranWiring.output) + " " +
                                       Fixed(ranWiring.amplitudeVolts, 3) + " V sine bipolar",
                                   std::string("reference ") + kInputNames[ranWiring.reference - 1]});
    // A partial result says so in its header, for example "ended early (stopped) after 12 of 31
    // points". A sweep still running is not marked.
    if (ending != SweepEnding::Finished && ending != SweepEnding::Running) {
        const char* why = ending == SweepEnding::Stopped          ? "stopped"
                          : ending == SweepEnding::InstrumentLost ? "instrument lost"
                                                                  : "a setting changed in the main window";
        header.push_back(std::string("ended early (") + why + ") after " + std::to_string(points.size()) +
                         " of " + std::to_string(plannedPoints) + " points");
    }
    // The column names follow the wiring's order, which is also the order of each point's values.
    std::vector<std::string> names;
    for (int input : ranWiring.responses)
        names.push_back(kInputNames[input - 1]);
    return ResponseCsv(points, header, names);
}

void FrequencyResponseWindow::OnCopy(wxCommandEvent&) {
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here. Close() must
    // follow every successful Open(), or other programs stay locked out.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(Csv())));
    wxTheClipboard->Close();
}

void FrequencyResponseWindow::OnSave(wxCommandEvent&) {
    wxFileDialog dialog(this, "Save frequency response as CSV", "", "response.csv", "CSV files (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Made after the dialog closes: events are still handled while it is open, so a running sweep
    // may have added points by then.
    const std::string text = Csv();
    SaveOrReport(this, dialog.GetPath(), text.data(), text.size());
}

SetupFrequencyResponse FrequencyResponseWindow::Settings() const {
    SetupFrequencyResponse to;
    to.open = true;
    to.output = outputChoice->GetSelection() + 1;
    to.amplitude = amplitudeField->GetValue();
    to.reference = referenceChoice->GetSelection() + 1;
    // Taken from Wiring() and not from the boxes, so a ticked reference input is left out;
    // ReadFrequencyResponse would refuse a setup that lists it.
    to.responses = Wiring().responses;
    to.startHz = startField->GetValue();
    to.stopHz = stopField->GetValue();
    to.linear = spacingChoice->GetSelection() == 1;
    to.pointsInAll = densityChoice->GetSelection() == 1;
    to.points = pointsField->GetValue();
    to.fixedSettling = settlingChoice->GetSelection() == 1;
    to.settlingSeconds = settlingField->GetValue();
    to.averages = averagesField->GetValue();
    return to;
}

// Sets only the controls the setup speaks of; an unset field leaves its control as it is. Names
// and numbers from 1 become indexes from 0 here, the reverse of Settings().
void FrequencyResponseWindow::ApplySettings(const SetupFrequencyResponse& to) {
    // A setup loaded mid-sweep has changed the main window under it.
    if (sweep)
        EndSweep(SweepEnding::SettingChanged);
    if (to.output)
        outputChoice->SetSelection(*to.output - 1);
    if (to.amplitude)
        amplitudeField->SetValue(*to.amplitude);
    if (to.reference)
        referenceChoice->SetSelection(*to.reference - 1);
    if (to.responses) {
        // Sets all four boxes, so inputs missing from the list are unticked.
        for (int c = 0; c < 4; ++c)
            responseBoxes[c]->SetValue(std::count(to.responses->begin(), to.responses->end(), c + 1) > 0);
    }
    if (to.startHz)
        startField->SetValue(*to.startHz);
    if (to.stopHz)
        stopField->SetValue(*to.stopHz);
    if (to.linear)
        spacingChoice->SetSelection(*to.linear ? 1 : 0);
    if (to.pointsInAll)
        densityChoice->SetSelection(*to.pointsInAll ? 1 : 0);
    if (to.points)
        pointsField->SetValue(*to.points);
    if (to.fixedSettling)
        settlingChoice->SetSelection(*to.fixedSettling ? 1 : 0);
    if (to.settlingSeconds)
        settlingField->SetValue(*to.settlingSeconds);
    if (to.averages)
        averagesField->SetValue(*to.averages);
    // Setting a choice from code sends no event, so the settling time field has to be enabled or
    // disabled here to suit the new mode.
    EnableSettings(true);
    // With no points measured, the axes come from the start, stop and spacing just set.
    ShowPicture();
}
