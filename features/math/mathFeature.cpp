/*
 * Evaluates the math traces from the inputs' samples and hands the results to the graph layer, the
 * math window, the X-Y pickers, exports and setups. PrepareSweep only notes a sweep; the first
 * call that reaches ComputePending runs Compute, which fills shownInputs and shown and ends in
 * Changed. Setters that alter what the engine computes call ComputePending before their change, so
 * the noted sweep is still evaluated under the old settings. While acquisition is stopped,
 * ComputeIfStopped evaluates the canvas's sweep again, as no new one would bring the change in.
 */
#include "mathFeature.h"

#include <wx/menu.h>

#include "VantorGraph.h"
#include "common/controlActions.h"
#include "common/findFeature.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "mathLayer.h"
#include "mathSetup.h"
#include "onOffButton.h"
#include "runControl.h"
#include "scaleFit.h"

const int Vantor_Math = wxWindow::NewControlId();

namespace {

const char* const kMenuItem = "Math...";
const char* const kMenuHelp = "Traces computed from the inputs";

/// Apart from the inputs' colours and the cursors' violet.
const wxColour kTraceColours[kMathTraces] = {wxColour(255, 140, 0), wxColour(255, 255, 255),
                                             wxColour(120, 160, 255), wxColour(255, 90, 150)};

/// Divisions the graticule shows top to bottom.
constexpr int kDivisions = 8;

/// The inputs the trace lists hold now, those that are off empty.
CompleteSweep CanvasSweep(MainFrame& frame) {
    // The frame's own sweep is used when it has one; otherwise a sweep is put together from the
    // samples in the graph's trace lists and the last timing.
    if (const CompleteSweep* shown = frame.ShownSweep())
        return *shown;
    CompleteSweep sweep;
    sweep.timing = frame.dManager->LastSweepTiming();
    for (int c = 0; c < 4; ++c) {
        if (frame.icPanels[c]->ooButton->GetValue())
            frame.graphPanel->newTraceData[c].copy_volts(sweep.volts[c]);
    }
    return sweep;
}

}  // namespace

MathFeature::MathFeature(MainFrame& frame)
    : AnalysisWindowFeatureOf(frame, Vantor_Math, kMenuItem, kMenuHelp) {
    for (int k = 0; k < kMathTraces; ++k)
        looks[k].colour = kTraceColours[k];
    frame.graphPanel->AddLayer(std::make_unique<MathLayer>(*this), LayerPlace::OverTraces);
}

void MathFeature::AppendMenuItems(wxMenuBar& menus) {
    // The group of windows that follows the design's items ends at the first separator.
    wxMenu* capture = menus.GetMenu(menus.FindMenu("Capture"));
    std::size_t at = 0;
    capture->FindChildItem(Vantor_Save_Screenshot, &at);
    // The increment comes before the test, so the search starts just below the screenshot item.
    // With that item at 3, windows at 4 and 5 and a separator at 6, it stops at 6 and the new item
    // goes in above the separator; without a separator it stops at the item count, which appends.
    while (++at < capture->GetMenuItemCount() && !capture->FindItemByPosition(at)->IsSeparator()) {
    }
    capture->Insert(at, menuId, kMenuItem, kMenuHelp);
}

bool MathFeature::WantsSweeps() const {
    return home.window != nullptr || AnyOn();
}

bool MathFeature::AnyOn() const {
    for (const MathTraceLook& look : looks) {
        if (look.on)
            return true;
    }
    return false;
}

std::string MathFeature::Label(int trace) const {
    return looks[trace].name.empty() ? MathTraces::Name(trace) : looks[trace].name;
}

void MathFeature::PrepareSweep(CompleteSweep& sweep) {
    // Only the address is kept, so the sweep must outlive its computation. A noted sweep that
    // nothing has read is simply replaced here and never evaluated.
    pending = &sweep;
    // Taken now because the buttons may change before the sweep is read: an input switched off in
    // between still counts as on for this sweep.
    pendingInputsOn = InputsOn();
}

void MathFeature::ComputePending() const {
    if (!pending)
        return;
    // Readers hold the feature const; the feature itself never is.
    MathFeature& self = const_cast<MathFeature&>(*this);
    self.Compute(*pending, pendingInputsOn);
}

std::array<bool, kMathInputs> MathFeature::InputsOn() const {
    std::array<bool, kMathInputs> on{};
    for (int c = 0; c < kMathInputs; ++c)
        on[c] = frame.icPanels[c]->ooButton->GetValue();
    return on;
}

// Replaces everything the readers see in one go: inputs, results, interval and counters. The
// `sweep` argument may be the noted sweep itself; clearing the pointer to it leaves the reference
// valid.
void MathFeature::Compute(const CompleteSweep& sweep, const std::array<bool, kMathInputs>& inputsOn) {
    // Before anything it tells can read the traces again.
    pending = nullptr;
    for (int c = 0; c < kMathInputs; ++c) {
        if (inputsOn[c])
            shownInputs[c] = sweep.volts[c];
        else
            shownInputs[c].clear();
    }
    std::array<bool, kMathTraces> wanted{};
    for (int k = 0; k < kMathTraces; ++k)
        wanted[k] = looks[k].on;
    shown = engine.Evaluate(shownInputs, sweep.IntervalS(), wanted);
    ++computations;
    shownIntervalS = sweep.IntervalS();
    for (int k = 0; k < kMathTraces; ++k) {
        // A trace that is off or has no result keeps its flag, so the fit waits for the first
        // evaluation that yields samples. FitScale calls ComputePending again, which returns at
        // once because `pending` is already null.
        if (fitPending[k] && shown[k].available) {
            fitPending[k] = false;
            FitScale(k);
        }
    }
    Changed();
}

// During a running acquisition the next sweep picks the new settings up, so only the change is
// announced.
void MathFeature::ComputeIfStopped() {
    if (!frame.rcPanel->isStopped()) {
        Changed();
        return;
    }
    Compute(CanvasSweep(frame), InputsOn());
    // Telling the features comes back through ControlsChanged, which would compute and tell again
    // without end; the flag breaks that loop.
    if (!telling) {
        telling = true;
        frame.TellFeaturesControlsChanged();
        telling = false;
    }
}

void MathFeature::Changed() {
    // Counted before anyone is told, so that a listener asking for the revision during the call
    // gets the new one.
    ++revision;
    frame.graphPanel->ShowLayerChange();
    if (Window())
        Window()->SweepDone();
}

void MathFeature::ControlsChanged() {
    AnalysisWindowFeature::ControlsChanged();
    if (!telling && AnyOn())
        ComputeIfStopped();
}

void MathFeature::AddExportColumns(const CompleteSweep& saved, std::vector<ExportColumn>* columns) {
    // The engine evaluates the sweeps in the order they came.
    ComputePending();
    if (!AnyOn())
        return;
    // The inputs are taken as saved, without asking which are on now, and the results go only to
    // the columns: `shown` and the revision stay as they are.
    MathTraces::Sweep inputs;
    for (int c = 0; c < kMathInputs; ++c)
        inputs[c] = saved.volts[c];
    std::array<bool, kMathTraces> wanted{};
    for (int k = 0; k < kMathTraces; ++k)
        wanted[k] = looks[k].on;
    const std::array<MathTraceResult, kMathTraces>& results =
        engine.Evaluate(inputs, saved.IntervalS(), wanted);
    for (int k = 0; k < kMathTraces; ++k) {
        if (!looks[k].on)
            continue;
        // A trace that cannot be computed still has its column, every cell empty.
        columns->push_back({Label(k) + " (" + Unit(k) + ")",
                            results[k].available ? results[k].samples : std::vector<double>()});
    }
}

void MathFeature::AddOfferedTraces(std::vector<OfferedTrace>* traces) const {
    ComputePending();
    for (int k = 0; k < kMathTraces; ++k) {
        if (!looks[k].on)
            continue;
        // Pointers into this feature's own arrays are handed out, not copies. The next Compute
        // overwrites what they point to, and the revision passed along changes with it. The name
        // is the fixed one, not the user's, matching what the X-Y pickers are given.
        traces->push_back({MathTraces::Name(k), looks[k].perDivision, looks[k].offset,
                           shown[k].available ? &shown[k].samples : nullptr, &shownInputs, revision});
    }
}

void MathFeature::OfferToXY(const std::optional<int>& x, const std::optional<int>& y) {
    HorizontalControl* horizontal = frame.hcPanel;
    // Rebuilt only when what is offered changes: a rebuild in Y-T drops the inputs' picks too.
    std::array<bool, kMathTraces> on{};
    for (int k = 0; k < kMathTraces; ++k)
        on[k] = looks[k].on;
    if (on != offeredToXY) {
        offeredToXY = on;
        horizontal->UpdateChoices();
    }
    // Axis numbers count from 1, so 3 picks the trace at index 2. The picks follow the rebuild
    // because a trace just switched on is not in the choices before it.
    if (x)
        ControlActions::Pick(horizontal->xDataChoice, MathTraces::Name(*x - 1));
    if (y)
        ControlActions::Pick(horizontal->yDataChoice, MathTraces::Name(*y - 1));
}

std::optional<ExpressionError> MathFeature::SetExpression(int trace, const std::string& text) {
    // Unchanged text returns early, which also keeps the present scale from being fitted anew.
    if (text == engine.Expression(trace))
        return std::nullopt;
    // A sweep that ended under the old expression is shown as computed by it.
    ComputePending();
    std::optional<ExpressionError> error;
    if (text.empty())
        engine.ClearExpression(trace);
    else
        error = engine.SetExpression(trace, text);
    if (error)
        return error;
    // Set before the call below: on a stopped sweep the fit happens within that call, otherwise
    // with the next sweep computed. A refused expression has returned already and leaves the scale
    // alone.
    fitPending[trace] = true;
    ComputeIfStopped();
    return std::nullopt;
}

void MathFeature::SetOn(int trace, bool on) {
    if (looks[trace].on == on)
        return;
    // Compute reads the on flags to decide what to evaluate, so the noted sweep has to be done
    // before the flag flips.
    ComputePending();
    looks[trace].on = on;
    OfferToXY();
    ComputeIfStopped();
}

void MathFeature::SetName(int trace, const std::string& name) {
    // Names do not enter the evaluation, so a noted sweep can stay pending here.
    looks[trace].name = name;
    Changed();
}

void MathFeature::SetColour(int trace, const wxColour& colour) {
    looks[trace].colour = colour;
    Changed();
}

void MathFeature::SetUnit(int trace, const std::string& unit) {
    ComputePending();
    // The user's text is kept apart from the engine's unit, so that a setup stores what was typed
    // and not a derived unit.
    userUnits[trace] = unit;
    engine.SetUnit(trace, unit);
    Changed();
}

void MathFeature::SetScale(int trace, double perDivision, double offset) {
    // A fit the sweep before would have made is overridden, not made after.
    ComputePending();
    // The flag can outlast ComputePending, for instance while the trace is off; left set, it would
    // overwrite this scale once samples arrive.
    fitPending[trace] = false;
    looks[trace].perDivision = perDivision;
    looks[trace].offset = offset;
    Changed();
}

void MathFeature::FitScale(int trace) {
    ComputePending();
    ScaleFit fit;
    // The global qualifier reaches the free function, which this method's name hides. Without
    // samples, or when that function returns false, the old scale stays.
    if (!shown[trace].available || !::FitScale(shown[trace].samples, kDivisions, &fit))
        return;
    looks[trace].perDivision = fit.perDivision;
    looks[trace].offset = fit.centre;
    Changed();
}

const SetupSection* MathFeature::SetupPart() const {
    return &kMathSection;
}

std::any MathFeature::CaptureSetup() const {
    SetupMath setup;
    bool used = home.window != nullptr;
    for (int k = 0; k < kMathTraces; ++k)
        used = used || looks[k].on || !engine.Expression(k).empty();
    // An untouched feature returns a default SetupMath. One trace that is on or has an expression,
    // or an open window, is enough to store all the traces.
    if (!used)
        return setup;
    setup.open = home.window != nullptr;
    std::array<SetupMathTrace, kMathTraces> traces;
    for (int k = 0; k < kMathTraces; ++k) {
        SetupMathTrace& to = traces[k];
        to.on = looks[k].on;
        to.expression = engine.Expression(k);
        to.name = looks[k].name;
        to.colour = looks[k].colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
        to.unit = userUnits[k];
        to.perDivision = looks[k].perDivision;
        to.offset = looks[k].offset;
    }
    setup.traces = traces;
    for (int k = 0; k < kMathTraces; ++k) {
        const wxString name = MathTraces::Name(k);
        // Picks are stored as index plus one, the form OfferToXY takes back: the trace at index 0
        // is saved as 1. An axis showing something other than a trace that is on stays unset.
        if (looks[k].on && frame.hcPanel->GetXPick() == name)
            setup.xAxis = k + 1;
        if (looks[k].on && frame.hcPanel->GetYPick() == name)
            setup.yAxis = k + 1;
    }
    return setup;
}

void MathFeature::ApplySetup(const std::any& settings) {
    const SetupMath& to = std::any_cast<const SetupMath&>(settings);
    ComputePending();
    if (to.traces) {
        // Every expression first: one may read a trace after it.
        for (int k = 0; k < kMathTraces; ++k)
            engine.ClearExpression(k);
        for (int k = 0; k < kMathTraces; ++k) {
            // An expression that is absent or empty leaves the trace cleared, whereas the other
            // settings below keep their present value when absent. The engine is called directly,
            // so no fit is requested and nothing is recomputed per trace.
            if (const std::optional<std::string>& text = (*to.traces)[k].expression; text && !text->empty())
                engine.SetExpression(k, *text);
        }
        for (int k = 0; k < kMathTraces; ++k) {
            const SetupMathTrace& trace = (*to.traces)[k];
            MathTraceLook& look = looks[k];
            look.on = trace.on.value_or(look.on);
            look.name = trace.name.value_or(look.name);
            if (trace.colour)
                look.colour.Set(*trace.colour);
            if (trace.unit)
                SetUnit(k, *trace.unit);
            look.perDivision = trace.perDivision.value_or(look.perDivision);
            look.offset = trace.offset.value_or(look.offset);
            // Drops a fit still waiting from an earlier expression, which would replace the scale
            // just restored.
            fitPending[k] = false;
        }
    }
    // Needs the on flags set above, since the pickers are rebuilt from them.
    OfferToXY(to.xAxis, to.yAxis);
    ControlActions::OpenOrClose(frame, to.open, home.window, Vantor_Math);
    if (Window())
        Window()->ShowSettings();
    // One evaluation at the end covers all the settings applied above.
    ComputeIfStopped();
}

MathFeature* MathOf(const MainFrame& frame) {
    return FindFeature<MathFeature>(frame);
}
