/*
 * Saves the window's settings as a setup file and puts them back. Capture reads the widgets into a
 * SetupSettings, which WriteSetup turns into text; Load reads and parses a file completely before
 * Apply changes anything. Apply mostly works the widgets as a user would, setting a value and then
 * sending the matching event, so the usual handlers do the real work. A setting that is absent
 * from the setup leaves its control as it is. The order of the steps in Apply matters, as some
 * settings depend on earlier ones.
 */
#include "setups.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>

#include "VantorGraph.h"
#include "aoControl.h"
#include "dataManager.h"
#include "decodersWindow.h"
#include "displayModes.h"
#include "fileSave.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "measurementsWindow.h"
#include "onOffButton.h"
#include "poControl.h"
#include "protocolDecoding.h"
#include "runControl.h"
#include "spectrumWindow.h"
#include "triggerControl.h"
#include "userFile.h"

const char* const Setups::kWildcard = "Vantor setups (*.vantor)|*.vantor";

namespace {

/// A setup is a few kilobytes: anything much larger is not one.
constexpr std::size_t kLargestSetup = 1 << 20;

// What a user's click, release or menu choice raises, sent to the same handlers.

void Send(wxWindow* widget, wxEventType type, int value) {
    // Setting a wx widget's value from code raises no command event, so the helpers below set the
    // value first and then send the event by hand. ProcessEvent runs the handlers before it
    // returns, so one setting has been handled before the next is touched.
    wxCommandEvent event(type, widget->GetId());
    event.SetEventObject(widget);
    event.SetInt(value);
    widget->GetEventHandler()->ProcessEvent(event);
}

void SwitchTo(wxToggleButton* button, bool on) {
    // Without this test, loading a setup that matches the window would run the handler for
    // nothing. The other helpers that compare first do so for the same reason.
    if (button->GetValue() == on)
        return;
    button->SetValue(on);
    Send(button, wxEVT_TOGGLEBUTTON, on);
}

void Choose(wxRadioButton* button) {
    if (button->GetValue())
        return;
    // wx clears the rest of the group by itself, and as with a real click the event comes from the
    // newly chosen button alone.
    button->SetValue(true);
    Send(button, wxEVT_RADIOBUTTON, 1);
}

/// The thumb let go at `position`.
void Release(wxSlider* slider, int position) {
    // Has no test for an unchanged position, so the callers compare first. wxEVT_SCROLL_CHANGED is
    // sent because it marks the end of a movement.
    slider->SetValue(position);
    wxScrollEvent release(wxEVT_SCROLL_CHANGED, slider->GetId(), position,
                          slider->GetWindowStyle() & wxSL_VERTICAL ? wxVERTICAL : wxHORIZONTAL);
    release.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(release);
}

void PickIndex(wxChoice* choice, int index) {
    // wxNOT_FOUND comes from Pick when the list has no such text; the choice then stays as it was.
    if (index == wxNOT_FOUND || index == choice->GetSelection())
        return;
    choice->SetSelection(index);
    Send(choice, wxEVT_CHOICE, index);
}

void Pick(wxChoice* choice, const wxString& text) {
    // The true asks for a match in the same case.
    PickIndex(choice, choice->FindString(text, true));
}

void Tick(wxCheckBox* box, bool on) {
    if (box->GetValue() == on)
        return;
    box->SetValue(on);
    Send(box, wxEVT_CHECKBOX, on);
}

/// The field's arrows or typing leave it at `value`.
void Spin(wxSpinCtrl* field, int value) {
    if (field->GetValue() == value)
        return;
    field->SetValue(value);
    wxSpinEvent spin(wxEVT_SPINCTRL, field->GetId());
    spin.SetEventObject(field);
    spin.SetPosition(value);
    field->GetEventHandler()->ProcessEvent(spin);
}

/// A number as a user types it: a full stop, every digit it needs to read back the same.
wxString Typed(double value) {
    // to_chars ignores the locale and gives the shortest text that reads back as the same double,
    // so 0.1 becomes the three characters "0.1". That form always fits in 64 characters. It writes
    // no terminating zero, which is why the length is taken from the end pointer.
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return wxString::FromAscii(digits, static_cast<size_t>(end - digits));
}

/// Text typed into the field and entered.
void Enter(wxTextCtrl* field, const wxString& text) {
    // ChangeValue, unlike SetValue, raises no text event, so the Enter below is the one event the
    // field's handlers get.
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(text);
    field->GetEventHandler()->ProcessEvent(enter);
}

/// A menu item chosen: a radio item goes on, a check item to `checked`.
void ChooseMenuItem(MainFrame* frame, int id, bool checked = true) {
    wxMenuItem* item = frame->GetMenuBar()->FindItem(id);
    if (!item)
        return;
    // A checkable item already in the wanted state is left alone, and otherwise is switched before
    // the command goes out, as wx does for a real choice. A plain item has no state to compare, so
    // its command is sent whenever this is called.
    if (item->IsCheckable()) {
        if (item->IsChecked() == checked)
            return;
        item->Check(checked);
    }
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetInt(checked ? 1 : 0);
    frame->GetEventHandler()->ProcessEvent(command);
}

/// A tab dragged to `level` and let go.
void DragTab(MainFrame* frame, LevelShifterTab* tab, double level) {
    // A tab's level is set directly, with no event sent, so the redraws and the interrupt that
    // follow a new level are made here.
    if (tab->level == level)
        return;
    tab->SetLevel(level);
    frame->leftShifterPanel->Refresh();
    frame->rightShifterPanel->Refresh();
    frame->graphPanel->Refresh();
    frame->dManager->Interrupt();
}

template <class T, size_t N>
int IndexOf(const T (&table)[N], T value) {
    // A value that is not in the table gives N, one past the last index, so callers must pass one
    // that is in it.
    return static_cast<int>(std::find(table, table + N, value) - table);
}

void ApplyInputs(MainFrame* frame, const SetupSettings& setup) {
    // Inputs switched on first, so that an input going off never leaves the
    // window with none on for a moment (which would stop the sweeps).
    for (bool on : {true, false}) {
        // For example, with input 1 on and a setup that wants only input 2, the first pass
        // switches 2 on and the second switches 1 off.
        for (int i = 0; i < 4; ++i) {
            if (setup.inputs[i].on == on)
                SwitchTo(frame->icPanels[i]->ooButton, on);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const SetupInput& input = setup.inputs[i];
        InputControl* control = frame->icPanels[i];
        // The zoom slider's positions are indices into ZoomSlider::zoom, so the scale is looked up
        // there to find where the thumb goes.
        if (input.millivoltsPerDivision && *input.millivoltsPerDivision != control->mVdiv)
            Release(control->zSlider->slider, IndexOf(ZoomSlider::zoom, *input.millivoltsPerDivision));
        if (input.level)
            DragTab(frame, frame->channelTabs[i], *input.level);
    }
}

void ApplyDisplay(MainFrame* frame, const SetupSettings& setup) {
    HorizontalControl* horizontal = frame->hcPanel;
    if (setup.microsecondsPerDivision) {
        // The slider has ten positions to a step while tSlider->GetValue() gives the step itself:
        // index 3 is compared with 3 but released at position 30.
        const int index = IndexOf(TimeSlider::uSecDiv, *setup.microsecondsPerDivision);
        if (index != horizontal->tSlider->GetValue())
            Release(horizontal->tSlider->slider, 10 * index);
    }
    if (setup.xyDisplay)
        Choose(*setup.xyDisplay ? horizontal->xyButton : horizontal->ytButton);
    // Setups count inputs from 1 and the array from 0, so input 1 takes xyChoices[0]. Capture
    // stores the two axes only in X-Y display.
    if (setup.xInput)
        Pick(horizontal->xDataChoice, horizontal->xyChoices[*setup.xInput - 1]);
    if (setup.yInput)
        Pick(horizontal->yDataChoice, horizontal->xyChoices[*setup.yInput - 1]);
}

/// After the inputs and the display: the source must be an input that is on,
/// and X-Y display holds the trigger off.
void ApplyTrigger(MainFrame* frame, const SetupSettings& setup) {
    TriggerControl* trigger = frame->tcPanel;
    const SetupTrigger& to = setup.trigger;
    // A greyed button is skipped on purpose: an event sent by hand would reach its handler even
    // though a user could not click it.
    if (to.on && trigger->ooButton->IsEnabled())
        SwitchTo(trigger->ooButton, *to.on);
    // Reads the input's button as ApplyInputs left it. A source whose input is off is passed over
    // and the present source stays.
    if (to.source && frame->icPanels[*to.source - 1]->ooButton->GetValue())
        Choose(trigger->chButtons[*to.source - 1]);
    if (to.risingEdge)
        Choose(*to.risingEdge ? trigger->risingEdgeButton : trigger->fallingEdgeButton);
    if (to.level)
        DragTab(frame, frame->triggerTab, *to.level);
}

/// An output going on gets its settings first and one going off loses its
/// signal first: it never puts out what the setup does not hold.
void ApplyOutputs(MainFrame* frame, const SetupSettings& setup) {
    for (int i = 0; i < 2; ++i) {
        const SetupAnalogOutput& to = setup.analogOutputs[i];
        AoControl* control = frame->aoPanel->aoControls[i];
        if (to.on == false)
            SwitchTo(control->ooButton, false);
        if (to.triangle)
            Choose(*to.triangle ? control->triButton : control->sinButton);
        if (to.unipolar)
            Choose(*to.unipolar ? control->uniButton : control->biButton);
        // EnterValue is called directly rather than through the slider's events. The comparison
        // spares the output a fresh send of a value it already has.
        if (to.frequencyHz && *to.frequencyHz != control->fSlider->GetValue())
            control->fSlider->EnterValue(*to.frequencyHz);
        if (to.amplitudeVolts && *to.amplitudeVolts != control->aSlider->GetValue())
            control->aSlider->EnterValue(*to.amplitudeVolts);
        if (to.on == true)
            SwitchTo(control->ooButton, true);
    }
    for (int i = 0; i < 2; ++i) {
        const SetupPulseOutput& to = setup.pulseOutputs[i];
        PoControl* control = frame->poPanel->poControls[i];
        if (to.on == false)
            SwitchTo(control->ooButton, false);
        // EnterValue works although a pulse output that is off has its sliders greyed.
        if (to.frequencyHz && *to.frequencyHz != control->pfSlider->GetValue())
            control->pfSlider->EnterValue(*to.frequencyHz);
        if (to.dutyPercent && *to.dutyPercent != control->dSlider->slider->GetValue())
            control->dSlider->EnterValue(*to.dutyPercent);
        if (to.on == true)
            SwitchTo(control->ooButton, true);
    }
}

void ApplyCaptureModes(MainFrame* frame, const SetupSettings& setup) {
    if (setup.normalTriggerMode)
        ChooseMenuItem(frame, *setup.normalTriggerMode ? Vantor_Trigger_Normal : Vantor_Trigger_Auto);
    if (setup.persistenceSeconds) {
        // Runs parallel to kSetupPersistences: entry i here is the menu item for entry i there, so
        // a new persistence must be added to both at the same place. A value found in neither
        // chooses nothing.
        const int ids[] = {Vantor_Persistence_Off, Vantor_Persistence_Half_Second,
                           Vantor_Persistence_Two_Seconds, Vantor_Persistence_Ten_Seconds,
                           Vantor_Persistence_Infinite};
        for (size_t i = 0; i < kSetupPersistences.size(); ++i) {
            if (kSetupPersistences[i] == *setup.persistenceSeconds)
                ChooseMenuItem(frame, ids[i]);
        }
    }
    if (setup.averageDepth) {
        // Must keep the order and length of kSetupAverageDepths, for the same pairing by index.
        const int ids[] = {Vantor_Average_Off, Vantor_Average_2,  Vantor_Average_4,  Vantor_Average_8,
                           Vantor_Average_16,  Vantor_Average_64, Vantor_Average_256};
        for (size_t i = 0; i < kSetupAverageDepths.size(); ++i) {
            if (kSetupAverageDepths[i] == *setup.averageDepth)
                ChooseMenuItem(frame, ids[i]);
        }
    }
    // Passes the wanted state on, as this item can also be switched off; the calls above rely on
    // the default of true.
    if (setup.roll)
        ChooseMenuItem(frame, Vantor_Roll, *setup.roll);
}

/// Opens or closes an analysis window as the setup says, through its menu
/// item and its own Close; the window if it is open then.
template <typename Window>
Window* OpenOrClose(MainFrame* frame, const std::optional<bool>& open, Window* MainFrame::*window,
                    int menuItem) {
    // An empty optional equals neither true nor false, so a setup that does not mention the window
    // passes both tests and leaves it as it is. The true given to Close means the window cannot
    // refuse.
    if (open == false && frame->*window)
        (frame->*window)->Close(true);
    if (open == true && !(frame->*window))
        ChooseMenuItem(frame, menuItem);
    // Read again rather than kept from above, since opening or closing changes the member. The
    // callers stop at null, so a closed window's other settings are not applied.
    return frame->*window;
}

void ApplyMeasurements(MainFrame* frame, const SetupSettings& setup) {
    const SetupMeasurements& to = setup.measurements;
    MeasurementsWindow* window = OpenOrClose(frame, to.open, &MainFrame::measurements, Vantor_Measurements);
    if (!window)
        return;
    if (to.cursorInput)
        Pick(window->cursorInput, wxString::Format("Ch%d", *to.cursorInput));
    if (to.cursors)
        Tick(window->cursorsBox, *to.cursors);
    // As a drag of each cursor leaves them.
    TraceCursors& cursors = frame->graphPanel->cursors;
    // Both pairs are written straight into the graph's cursors before the single event goes out,
    // so its handlers never see new times beside old voltages.
    if (to.cursorSeconds || to.cursorVolts) {
        if (to.cursorSeconds)
            std::copy(to.cursorSeconds->begin(), to.cursorSeconds->end(), cursors.seconds);
        if (to.cursorVolts)
            std::copy(to.cursorVolts->begin(), to.cursorVolts->end(), cursors.volts);
        Send(frame->graphPanel, VANTOR_CURSORS_MOVED, 0);
        frame->graphPanel->Refresh();
    }
}

void ApplySpectrum(MainFrame* frame, const SetupSettings& setup) {
    const SetupSpectrum& to = setup.spectrum;
    SpectrumWindow* window = OpenOrClose(frame, to.open, &MainFrame::spectrum, Vantor_Spectrum);
    if (!window)
        return;
    if (to.window)
        PickIndex(window->windowChoice, *to.window);
    // The unit before its scale: each unit keeps a scale of its own.
    if (to.unit)
        PickIndex(window->unitChoice, *to.unit);
    if (to.logarithmicAxis)
        PickIndex(window->axisChoice, *to.logarithmicAxis ? 1 : 0);
    if (to.removeDc)
        Tick(window->dcBox, *to.removeDc);
    if (to.averagingSweeps)
        Spin(window->averagingSweeps, *to.averagingSweeps);
    if (to.averaging)
        PickIndex(window->averagingChoice, *to.averaging);
    // Setting the fields from code raises no event. One is sent by hand after both are filled, so
    // no handler runs with the new top beside the old range; it goes through topField even when
    // only the range was given.
    if (to.top || to.range) {
        if (to.top)
            window->topField->SetValue(*to.top);
        if (to.range)
            window->rangeField->SetValue(*to.range);
        wxSpinDoubleEvent typed(wxEVT_SPINCTRLDOUBLE, window->topField->GetId(),
                                window->topField->GetValue());
        typed.SetEventObject(window->topField);
        window->topField->GetEventHandler()->ProcessEvent(typed);
    }
}

/// The window's decoders replaced by the setup's, each added, set up and
/// switched as the window's own controls do it.
void ApplyDecoderList(DecodersWindow* window, const std::vector<SetupDecoder>& decoders) {
    // Removal works on the list's selection, so the first row is selected anew on each turn.
    // Starting from an empty list gives each decoder added below the same index as in the setup,
    // which stackedOn and the calls taking an index rely on.
    while (!window->Setups().empty()) {
        window->decoderList->SetSelection(0);
        window->RemoveSelected();
    }
    for (std::size_t i = 0; i < decoders.size(); ++i) {
        const SetupDecoder& to = decoders[i];
        const int index = static_cast<int>(i);
        const DecoderInfo* info = FindDecoder(to.id);
        // Stops instead of skipping: with one decoder left out, the later ones would move down an
        // index and stackedOn would point at the wrong one. Those already added stay.
        if (!info || !window->AddDecoder(to.id, to.stackedOn))
            return;
        // A negative stackedOn means the decoder takes its signals from the inputs; one stacked on
        // another has no inputs to map.
        if (to.stackedOn < 0) {
            for (const DecoderChannelInfo& channel : info->channels) {
                const auto wanted = to.channels.find(channel.id);
                // -1 stands for no input. If the setup leaves a channel out but the new decoder
                // has mapped it to input 2, then 2 differs from -1 and the mapping is removed.
                const int input = wanted == to.channels.end() ? -1 : wanted->second;
                // Fetched on each turn, as MapChannel below may have changed it on the last one.
                const auto& mapped = window->Setups()[i].channels;
                const auto now = mapped.find(channel.id);
                if ((now == mapped.end() ? -1 : now->second) != input)
                    window->MapChannel(index, channel.id, input);
            }
        }
        for (const auto& [option, value] : to.options)
            window->SetOption(index, option, value);
        // The setup names hidden rows by id while SetRowShown wants a position, hence the walk
        // over the decoder's rows. Rows are only ever hidden here, and decoders below only
        // switched off, which relies on a new decoder starting with its rows shown and itself on.
        for (std::size_t r = 0; r < info->rows.size(); ++r) {
            if (std::find(to.hiddenRows.begin(), to.hiddenRows.end(), info->rows[r].id) !=
                to.hiddenRows.end())
                window->SetRowShown(index, static_cast<int>(r), false);
        }
        if (!to.on)
            window->SetDecoderOn(index, false);
    }
}

void ApplyDecoders(MainFrame* frame, const SetupSettings& setup) {
    const SetupDecoders& to = setup.decoders;
    DecodersWindow* window = OpenOrClose(frame, to.open, &MainFrame::decoders, Vantor_Decoders);
    if (!window)
        return;
    if (to.decoders)
        ApplyDecoderList(window, *to.decoders);
    for (int input = 0; input < 4; ++input) {
        const SetupThresholds& thresholds = to.thresholds[input];
        if (!thresholds.preset)
            continue;
        // The preset goes first so that the typed voltages below are the last word.
        PickIndex(window->presetChoice[input], *thresholds.preset);
        if (thresholds.lowVolts && thresholds.highVolts) {
            // The high voltage is put in silently and the low one entered, so the handler runs
            // once, with both texts in place.
            window->highText[input]->ChangeValue(Typed(*thresholds.highVolts));
            Enter(window->lowText[input], Typed(*thresholds.lowVolts));
        }
    }
}

}  // namespace

Setups::Setups(MainFrame* frame) : frame(frame) {
    frame->Bind(wxEVT_MENU, &Setups::OnSave, this, Vantor_Save_Setup);
    frame->Bind(wxEVT_MENU, &Setups::OnLoad, this, Vantor_Load_Setup);
}

Setups::~Setups() {
    // Uses the frame, so a Setups must be destroyed before its frame is. Unbind needs the same
    // event, method, object and id as the Bind it undoes.
    frame->Unbind(wxEVT_MENU, &Setups::OnLoad, this, Vantor_Load_Setup);
    frame->Unbind(wxEVT_MENU, &Setups::OnSave, this, Vantor_Save_Setup);
}

SetupSettings Setups::Capture() const {
    SetupSettings setup;
    for (int i = 0; i < 4; ++i) {
        const InputControl* input = frame->icPanels[i];
        setup.inputs[i].on = input->ooButton->GetValue();
        // The cast drops any fraction; ApplyInputs later looks for the whole number in the zoom
        // table.
        setup.inputs[i].millivoltsPerDivision = static_cast<int>(input->mVdiv);
        setup.inputs[i].level = frame->channelTabs[i]->level;
    }
    HorizontalControl* horizontal = frame->hcPanel;
    setup.microsecondsPerDivision = TimeSlider::uSecDiv[horizontal->tSlider->GetValue()];
    setup.xyDisplay = horizontal->xyButton->GetValue();
    // The axes are stored in X-Y display alone. A 0 from GetXData or GetYData means no input and
    // leaves the setting out, since ApplyDisplay subtracts 1 to get an index.
    if (*setup.xyDisplay) {
        if (const int x = horizontal->GetXData())
            setup.xInput = x;
        if (const int y = horizontal->GetYData())
            setup.yInput = y;
    }
    TriggerControl* trigger = frame->tcPanel;
    setup.trigger.on = trigger->IsOn();
    // 0 means no source is selected, and is left out for the same reason.
    if (const int source = trigger->GetSelectedSource())
        setup.trigger.source = source;
    setup.trigger.risingEdge = trigger->GetSelectedEdge() == RISING_EDGE;
    setup.trigger.level = frame->triggerTab->level;
    setup.runMode = frame->rcPanel->GetSelection();
    for (int i = 0; i < 2; ++i) {
        AoControl* analog = frame->aoPanel->aoControls[i];
        // Filled by position: on, triangle, unipolar, frequency, amplitude. Reordering the
        // struct's fields would mix these up, and likewise the on, frequency and duty of the pulse
        // outputs below.
        setup.analogOutputs[i] = {analog->ooButton->GetValue(), analog->triButton->GetValue(),
                                  analog->uniButton->GetValue(), analog->fSlider->GetValue(),
                                  analog->aSlider->GetValue()};
        PoControl* pulse = frame->poPanel->poControls[i];
        setup.pulseOutputs[i] = {pulse->ooButton->GetValue(), pulse->pfSlider->GetValue(),
                                 pulse->dSlider->slider->GetValue()};
    }
    const DisplayModes* modes = frame->displayModes;
    setup.normalTriggerMode = modes->NormalTrigger();
    setup.persistenceSeconds = modes->Persistence();
    setup.averageDepth = modes->AverageDepth();
    setup.roll = modes->Roll();
    // Stored even when the window is closed, so loading such a setup closes it. The cursors are
    // stored only while the window is open.
    setup.measurements.open = frame->measurements != nullptr;
    if (frame->measurements) {
        const TraceCursors& cursors = frame->graphPanel->cursors;
        setup.measurements.cursors = frame->measurements->cursorsBox->GetValue();
        setup.measurements.cursorInput = cursors.channel;
        setup.measurements.cursorSeconds = std::array<double, 2>{cursors.seconds[0], cursors.seconds[1]};
        setup.measurements.cursorVolts = std::array<double, 2>{cursors.volts[0], cursors.volts[1]};
    }
    CaptureSpectrum(setup.spectrum);
    CaptureDecoders(setup.decoders);
    return setup;
}

void Setups::CaptureSpectrum(SetupSpectrum& to) const {
    to.open = frame->spectrum != nullptr;
    const SpectrumWindow* window = frame->spectrum;
    if (!window)
        return;
    to.window = window->windowChoice->GetSelection();
    to.unit = window->unitChoice->GetSelection();
    // Entry 1 of the axis list is the logarithmic one; ApplySpectrum uses the same numbering.
    to.logarithmicAxis = window->axisChoice->GetSelection() == 1;
    to.removeDc = window->dcBox->GetValue();
    to.top = window->topField->GetValue();
    to.range = window->rangeField->GetValue();
    to.averaging = window->averagingChoice->GetSelection();
    to.averagingSweeps = window->averagingSweeps->GetValue();
}

void Setups::CaptureDecoders(SetupDecoders& to) const {
    to.open = frame->decoders != nullptr;
    const DecodersWindow* window = frame->decoders;
    if (!window)
        return;
    std::vector<SetupDecoder> decoders;
    for (std::size_t i = 0; i < window->Setups().size(); ++i) {
        const DecoderSetup& decoder = window->Setups()[i];
        // The empty braces are the hidden rows, collected below.
        SetupDecoder entry{decoder.id, decoder.stackedOn, decoder.channels, decoder.options, {}, decoder.on};
        const DecoderInfo* info = FindDecoder(decoder.id);
        const std::vector<bool>& shown = window->RowsShown()[i];
        // Row r of RowsShown() belongs to row r of the decoder's description. With no description
        // there are no ids to store, so the loop does not start, but the decoder itself is still
        // saved.
        for (std::size_t r = 0; info && r < shown.size(); ++r) {
            if (!shown[r])
                entry.hiddenRows.push_back(info->rows[r].id);
        }
        decoders.push_back(std::move(entry));
    }
    to.decoders = std::move(decoders);
    for (int input = 0; input < 4; ++input) {
        SetupThresholds& thresholds = to.thresholds[input];
        thresholds.preset = window->presetChoice[input]->GetSelection();
        // The other presets are stored by their index alone; voltages left unset make
        // ApplyDecoders choose the preset and type nothing.
        if (*thresholds.preset == static_cast<int>(ThresholdPreset::Custom)) {
            thresholds.lowVolts = window->ThresholdsOf(input).lowV;
            thresholds.highVolts = window->ThresholdsOf(input).highV;
        }
    }
}

void Setups::Apply(const SetupSettings& setup) {
    // Inputs and display come before the trigger, whose source must be an input that is on and
    // whose button may be greyed by the display.
    ApplyInputs(frame, setup);
    ApplyDisplay(frame, setup);
    ApplyTrigger(frame, setup);
    ApplyOutputs(frame, setup);
    ApplyCaptureModes(frame, setup);
    ApplyMeasurements(frame, setup);
    ApplySpectrum(frame, setup);
    ApplyDecoders(frame, setup);
    // Last, so that a setup saved on Single takes its one sweep with every
    // setting in place.
    if (setup.runMode) {
        RunControl* run = frame->rcPanel;
        // In the order of the numbers GetSelection returns: 0 continuous, 1 single, 2 stop.
        wxRadioButton* const buttons[] = {run->continuousButton, run->singleButton, run->stopButton};
        Choose(buttons[*setup.runMode]);
    }
}

// Returns an empty string on success and otherwise the reason, as text for the user. Every failure
// returns before Apply, so a bad file changes no setting.
std::string Setups::Load(const wxString& path) {
    if (!Vantor.load())
        return "No instrument is connected: a setup can be loaded once one is.";
    std::string text;
    const std::string unread =
        ReadUserFile(std::string(path.fn_str()), kLargestSetup, "It is far too large to be a setup.", &text);
    if (!unread.empty())
        return unread;
    SetupSettings setup;
    // Checked before parsing, so ReadSetup is given only valid UTF-8.
    std::string why = Utf8Fault(text);
    if (why.empty())
        why = ReadSetup(text, &setup);
    if (!why.empty())
        return why + ".";
    Apply(setup);
    return std::string();
}

void Setups::OnSave(wxCommandEvent&) {
    wxFileDialog dialog(frame, "Save setup", "", "", kWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Captured after the dialog closes, so the file holds the settings of that moment and a
    // cancelled save does no work.
    const std::string text = WriteSetup(Capture());
    SaveOrReport(frame, dialog.GetPath(), text.data(), text.size());
}

void Setups::OnLoad(wxCommandEvent&) {
    // Asked before the dialog so that nobody picks a file in vain. Load asks again, because the
    // instrument may be unplugged while the dialog is open.
    if (!Vantor.load()) {
        wxMessageBox("No instrument is connected: a setup can be loaded once one is.", "Vantor",
                     wxOK | wxICON_INFORMATION, frame);
        return;
    }
    wxFileDialog dialog(frame, "Load setup", "", "", kWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string why = Load(dialog.GetPath());
    if (!why.empty())
        wxMessageBox(
            wxString::Format("Could not load \"%s\":\n%s", dialog.GetPath(), wxString::FromUTF8(why)),
            "Vantor", wxOK | wxICON_ERROR, frame);
}
