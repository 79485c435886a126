/*
 * Writes the window's settings to a file the user picks and puts such a file's settings back
 * through the window's own controls. Saving goes from Capture(), which reads the controls, through
 * WriteSetup() to disk; loading goes from ReadUserFile() through the checks in Load() to Apply().
 * Sections(), Capture() and Apply() share one order, the instrument first and then the features
 * that have a setup part, and nothing but position ties a block of settings to its owner. Apply()
 * takes inputs, display, trigger, outputs, features and run mode in that order, since later steps
 * depend on earlier ones.
 */
#include "setups.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <iterator>

#include "VantorGraph.h"
#include "aoControl.h"
#include "common/controlActions.h"
#include "dataManager.h"
#include "fileSave.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "runControl.h"
#include "triggerControl.h"
#include "userFile.h"

// The ids come from the toolkit's automatic range, so they cannot clash with ids given by hand
// elsewhere.
const int Vantor_Save_Setup = wxWindow::NewControlId();
const int Vantor_Load_Setup = wxWindow::NewControlId();
const char* const Setups::kWildcard = "Vantor setups (*.vantor)|*.vantor";

namespace {

using namespace ControlActions;

/// A setup is a few kilobytes: anything much larger is not one.
constexpr std::size_t kLargestSetup = 1 << 20;

// The position of `value` in `table`: 20 in {10, 20, 30} gives 1. A value that is not there gives
// N, one past the last entry, so callers pass values taken from the table.
template <class T, size_t N>
int IndexOf(const T (&table)[N], T value) {
    return static_cast<int>(std::find(table, table + N, value) - table);
}

void ApplyInputs(MainFrame& frame, const InstrumentSetup& setup) {
    // Inputs switched on first, so that an input going off never leaves the
    // window with none on for a moment (which would stop the sweeps).
    for (bool on : {true, false}) {
        for (int i = 0; i < 4; ++i) {
            // An empty optional equals neither true nor false, so an input the setup says nothing
            // about is skipped in both passes.
            if (setup.inputs[i].on == on)
                SwitchTo(frame.icPanels[i]->ooButton, on);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const SetupInput& input = setup.inputs[i];
        InputControl* control = frame.icPanels[i];
        // The slider works in positions in the zoom table, not in millivolts. A sensitivity
        // already in force is left alone, so its handler does not run for nothing.
        if (input.millivoltsPerDivision && *input.millivoltsPerDivision != control->mVdiv)
            Release(control->zSlider->slider, IndexOf(ZoomSlider::zoom, *input.millivoltsPerDivision));
        if (input.level)
            DragTab(frame, frame.channelTabs[i], *input.level);
    }
}

void ApplyDisplay(MainFrame& frame, const InstrumentSetup& setup) {
    HorizontalControl* horizontal = frame.hcPanel;
    if (setup.microsecondsPerDivision) {
        const int index = IndexOf(TimeSlider::uSecDiv, *setup.microsecondsPerDivision);
        // The inner slider has ten positions to a time base step: index 4 is released at 40.
        // GetValue() gives the step itself, which is why the comparison uses the bare index.
        if (index != horizontal->tSlider->GetValue())
            Release(horizontal->tSlider->slider, 10 * index);
    }
    if (setup.xyDisplay)
        Choose(*setup.xyDisplay ? horizontal->xyButton : horizontal->ytButton);
    // The file counts inputs from 1 and the choices from 0: input 3 is xyChoices[2].
    if (setup.xInput)
        Pick(horizontal->xDataChoice, horizontal->xyChoices[*setup.xInput - 1]);
    if (setup.yInput)
        Pick(horizontal->yDataChoice, horizontal->xyChoices[*setup.yInput - 1]);
}

/// After the inputs and the display: the source must be an input that is on,
/// and X-Y display holds the trigger off.
void ApplyTrigger(MainFrame& frame, const InstrumentSetup& setup) {
    TriggerControl* trigger = frame.tcPanel;
    const SetupTrigger& to = setup.trigger;
    // The display step may have left the button disabled; the setup's on or off is then passed
    // over.
    if (to.on && trigger->ooButton->IsEnabled())
        SwitchTo(trigger->ooButton, *to.on);
    // A source whose input is off is passed over too, and the trigger keeps the source it had.
    if (to.source && frame.icPanels[*to.source - 1]->ooButton->GetValue())
        Choose(trigger->chButtons[*to.source - 1]);
    if (to.risingEdge)
        Choose(*to.risingEdge ? trigger->risingEdgeButton : trigger->fallingEdgeButton);
    if (to.level)
        DragTab(frame, frame.triggerTab, *to.level);
}

/// An output going on gets its settings first and one going off loses its
/// signal first: it never puts out what the setup does not hold.
void ApplyOutputs(MainFrame& frame, const InstrumentSetup& setup) {
    for (int i = 0; i < 2; ++i) {
        const SetupAnalogOutput& to = setup.analogOutputs[i];
        AoControl* control = frame.aoPanel->aoControls[i];
        // True only where the setup holds false. With `on` missing, neither this switch nor the
        // one at the end of the loop runs, and the other settings go to the output in the state it
        // is in.
        if (to.on == false)
            SwitchTo(control->ooButton, false);
        if (to.triangle)
            Choose(*to.triangle ? control->triButton : control->sinButton);
        if (to.unipolar)
            Choose(*to.unipolar ? control->uniButton : control->biButton);
        if (to.frequencyHz && *to.frequencyHz != control->fSlider->GetValue())
            control->fSlider->EnterValue(*to.frequencyHz);
        if (to.amplitudeVolts && *to.amplitudeVolts != control->aSlider->GetValue())
            control->aSlider->EnterValue(*to.amplitudeVolts);
        if (to.on == true)
            SwitchTo(control->ooButton, true);
    }
    for (int i = 0; i < 2; ++i) {
        const SetupPulseOutput& to = setup.pulseOutputs[i];
        PoControl* control = frame.poPanel->poControls[i];
        // The same order as for the analog outputs: off first, settings next, on last.
        if (to.on == false)
            SwitchTo(control->ooButton, false);
        if (to.frequencyHz && *to.frequencyHz != control->pfSlider->GetValue())
            control->pfSlider->EnterValue(*to.frequencyHz);
        if (to.dutyPercent && *to.dutyPercent != control->dSlider->slider->GetValue())
            control->dSlider->EnterValue(*to.dutyPercent);
        if (to.on == true)
            SwitchTo(control->ooButton, true);
    }
}

}  // namespace

// The menu events arrive at the frame, so the handlers are bound there with this object as their
// target.
Setups::Setups(MainFrame& frame) : frame(frame) {
    frame.Bind(wxEVT_MENU, &Setups::OnSave, this, Vantor_Save_Setup);
    frame.Bind(wxEVT_MENU, &Setups::OnLoad, this, Vantor_Load_Setup);
}

// Unbind finds a handler by its event, method, object and id, so these must match the
// constructor's.
Setups::~Setups() {
    frame.Unbind(wxEVT_MENU, &Setups::OnLoad, this, Vantor_Load_Setup);
    frame.Unbind(wxEVT_MENU, &Setups::OnSave, this, Vantor_Save_Setup);
}

void Setups::AppendMenuItems(wxMenuBar& menus) {
    wxMenu* file = menus.GetMenu(menus.FindMenu("File"));
    // The index of the last item, "E&xit". With five items it is 4: the new ones go in at 4 and 5,
    // and the last moves to 6. The menu bar must already hold a "File" menu with that item in it.
    const size_t exit = file->GetMenuItemCount() - 1;
    file->Insert(exit, Vantor_Save_Setup, "Save Setup...", "Save every setting of the window to a file");
    file->Insert(exit + 1, Vantor_Load_Setup, "Load Setup...", "Put back the settings saved in a file");
}

// The pointers lead into this object and the frame's features, so they last only as long as those
// do.
std::vector<const SetupSection*> Setups::Sections() const {
    std::vector<const SetupSection*> sections{&instrument};
    for (const std::unique_ptr<Feature>& feature : frame.features) {
        if (const SetupSection* section = feature->SetupPart())
            sections.push_back(section);
    }
    return sections;
}

// Takes the features by the same test and in the same order as Sections(), so that settings[i]
// belongs to sections[i].
std::vector<std::any> Setups::Capture() const {
    std::vector<std::any> settings{CaptureInstrument()};
    for (const std::unique_ptr<Feature>& feature : frame.features) {
        if (feature->SetupPart())
            settings.push_back(feature->CaptureSetup());
    }
    return settings;
}

InstrumentSetup Setups::CaptureInstrument() const {
    InstrumentSetup setup;
    for (int i = 0; i < 4; ++i) {
        const InputControl* input = frame.icPanels[i];
        setup.inputs[i].on = input->ooButton->GetValue();
        setup.inputs[i].millivoltsPerDivision = static_cast<int>(input->mVdiv);
        setup.inputs[i].level = frame.channelTabs[i]->level;
    }
    HorizontalControl* horizontal = frame.hcPanel;
    setup.microsecondsPerDivision = TimeSlider::uSecDiv[horizontal->tSlider->GetValue()];
    setup.xyDisplay = horizontal->xyButton->GetValue();
    // The X-Y picks are left out in Y-T display, and a pick of 0 is left out as well; loading such
    // a setup leaves the picks as they are.
    if (*setup.xyDisplay) {
        if (const int x = horizontal->GetXData())
            setup.xInput = x;
        if (const int y = horizontal->GetYData())
            setup.yInput = y;
    }
    TriggerControl* trigger = frame.tcPanel;
    setup.trigger.on = trigger->IsOn();
    // 0 means no source is selected, and the field stays empty.
    if (const int source = trigger->GetSelectedSource())
        setup.trigger.source = source;
    setup.trigger.risingEdge = trigger->GetSelectedEdge() == RISING_EDGE;
    setup.trigger.level = frame.triggerTab->level;
    setup.runMode = frame.rcPanel->GetSelection();
    for (int i = 0; i < 2; ++i) {
        AoControl* analog = frame.aoPanel->aoControls[i];
        // Filled by position: the values must follow the order of the fields in SetupAnalogOutput.
        // Swapping two of the bools there would still compile and save them under each other's
        // names.
        setup.analogOutputs[i] = {analog->ooButton->GetValue(), analog->triButton->GetValue(),
                                  analog->uniButton->GetValue(), analog->fSlider->GetValue(),
                                  analog->aSlider->GetValue()};
        PoControl* pulse = frame.poPanel->poControls[i];
        setup.pulseOutputs[i] = {pulse->ooButton->GetValue(), pulse->pfSlider->GetValue(),
                                 pulse->dSlider->slider->GetValue()};
    }
    return setup;
}

// `settings` must be laid out as Capture() returns it. A missing block or a first one of another
// type throws, from at() or any_cast, rather than being skipped.
void Setups::Apply(const std::vector<std::any>& settings) {
    const InstrumentSetup& setup = std::any_cast<const InstrumentSetup&>(settings.at(0));
    ApplyInputs(frame, setup);
    ApplyDisplay(frame, setup);
    ApplyTrigger(frame, setup);
    ApplyOutputs(frame, setup);
    size_t next = 1;
    for (const std::unique_ptr<Feature>& feature : frame.features) {
        // `next` moves on only for features with a part. If the first and third of three have one,
        // they take settings[1] and settings[2].
        if (feature->SetupPart())
            feature->ApplySetup(settings.at(next++));
    }
    // Last, so that a setup saved on Single takes its one sweep with every
    // setting in place.
    if (setup.runMode) {
        RunControl* run = frame.rcPanel;
        // In the order of the runMode numbers 0, 1 and 2; the index is used as it comes, so it
        // must be one of these.
        wxRadioButton* const buttons[] = {run->continuousButton, run->singleButton, run->stopButton};
        Choose(buttons[*setup.runMode]);
    }
}

// The settings collect in a local vector and Apply() runs only after the whole text has passed, so
// a file refused halfway leaves the window as it was.
std::string Setups::Load(const wxString& path) {
    if (!Vantor.load())
        return "No instrument is connected: a setup can be loaded once one is.";
    std::string text;
    const std::string unread =
        ReadUserFile(std::string(path.fn_str()), kLargestSetup, "It is far too large to be a setup.", &text);
    if (!unread.empty())
        return unread;
    std::vector<std::any> settings;
    std::string why = Utf8Fault(text);
    if (why.empty())
        why = ReadSetup(text, Sections(), &settings);
    // The reasons from Utf8Fault() and ReadSetup() get their full stop here; ReadUserFile()'s goes
    // back as it is.
    if (!why.empty())
        return why + ".";
    Apply(settings);
    return std::string();
}

void Setups::OnSave(wxCommandEvent&) {
    wxFileDialog dialog(&frame, "Save setup", "", "", kWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The settings are read once the dialog is accepted, so cancelling it costs nothing.
    const std::string text = WriteSetup(Sections(), Capture());
    SaveOrReport(&frame, dialog.GetPath(), text.data(), text.size());
}

void Setups::OnLoad(wxCommandEvent&) {
    // Asked before the dialog so that the user does not pick a file in vain. Load() asks again, as
    // the answer may change while the dialog is open.
    if (!Vantor.load()) {
        wxMessageBox("No instrument is connected: a setup can be loaded once one is.", "Vantor",
                     wxOK | wxICON_INFORMATION, &frame);
        return;
    }
    wxFileDialog dialog(&frame, "Load setup", "", "", kWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string why = Load(dialog.GetPath());
    if (!why.empty())
        wxMessageBox(
            wxString::Format("Could not load \"%s\":\n%s", dialog.GetPath(), wxString::FromUTF8(why)),
            "Vantor", wxOK | wxICON_ERROR, &frame);
}
