/*
 * Holds the instrument for a sweep from construction to GiveBack. The constructor locks the main
 * window's controls first, then sets trigger, inputs and stimulus; Tune moves only the frequency
 * in between, and StillWired reads the hardware's own state. No earlier settings are saved:
 * GiveBack reads the main window's widgets again, which the lock has kept from being changed by
 * hand. The destructor calls it too, so leaving early still restores everything.
 */
#include "instrumentLoan.h"

#include <wx/statbox.h>

#include <algorithm>

#include "VantorAPI.h"
#include "aoControl.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "triggerControl.h"

const wxString InstrumentLoan::kNotice =
    "The frequency response analyser has the instrument.\nStop its sweep to use the controls.";

InstrumentLoan::InstrumentLoan(MainFrame& frame, const StimulusWiring& wiring, double firstHz)
    : frame(frame), wiring(wiring) {
    EnableMainControls(false);
    frame.mPanel->SetMessage(kNotice, -1);
    Vantor_set_trigger_on(Vantor, false);
    for (int input = 1; input <= 4; ++input) {
        // The reference may also be listed as a response without harm. With reference 1 and
        // responses 2 and 3, inputs 1 to 3 go on and 4 goes off.
        const bool measured = input == wiring.reference ||
                              std::count(wiring.responses.begin(), wiring.responses.end(), input) > 0;
        Vantor_set_ChX_on(Vantor, input, measured);
        if (measured) {
            // The widest window: a stimulus of up to 4.75 V fits unclipped.
            Vantor_set_ChX_gain(Vantor, input, 1.0);
            Vantor_set_ChX_level(Vantor, input, 0.0);
        }
    }
    const int output = wiring.output;
    Vantor_set_AX_wave_type(Vantor, output, SINE_WAVE);
    Vantor_set_AX_unipolar(Vantor, output, false);
    Vantor_set_AX_amplitude(Vantor, output, wiring.amplitudeVolts);
    Vantor_set_AX_frequency_in_hz(Vantor, output, firstHz);
    // Switched on last, so the output does not start with a wave, amplitude or frequency left from
    // before.
    Vantor_set_AX_on(Vantor, output, true);
}

InstrumentLoan::~InstrumentLoan() {
    GiveBack();
}

void InstrumentLoan::Tune(double hertz) {
    Vantor_set_AX_frequency_in_hz(Vantor, wiring.output, hertz);
}

bool InstrumentLoan::StillWired() const {
    // Starts as not connected, and a null handle ends the test before any call is made with it.
    PowerState power = NOT_CONNECTED;
    if (!Vantor || Vantor_get_power_state(Vantor, &power) != SUCCESS || power != POWER_ON)
        return false;
    for (int input = 1; input <= 4; ++input) {
        const bool measured = input == wiring.reference ||
                              std::count(wiring.responses.begin(), wiring.responses.end(), input) > 0;
        // A failed read counts as switched off, so an input that cannot be asked ends the loan's
        // validity.
        bool on = false;
        if (measured && (Vantor_get_ChX_on(Vantor, input, &on) != SUCCESS || !on))
            return false;
    }
    return true;
}

void InstrumentLoan::GiveBack() {
    if (given)
        return;
    // Set before the work, so the destructor does nothing after an explicit call.
    given = true;
    // With no instrument these calls change nothing; the next one to open
    // is sent the controls by the window's Startup.
    const AoControl* ao = frame.aoPanel->aoControls[wiring.output - 1];
    // Outputs count from 1 and the control array from 0: output 2 is restored from aoControls[1].
    const int output = wiring.output;
    Vantor_set_AX_frequency_in_hz(Vantor, output, ao->fSlider->GetValue());
    Vantor_set_AX_amplitude(Vantor, output, ao->aSlider->GetValue());
    Vantor_set_AX_unipolar(Vantor, output, ao->uniButton->GetValue());
    Vantor_set_AX_wave_type(Vantor, output, ao->triButton->GetValue() ? TRIANGLE_WAVE : SINE_WAVE);
    Vantor_set_AX_on(Vantor, output, ao->ooButton->GetValue());
    for (int input = 1; input <= 4; ++input) {
        const InputControl* control = frame.icPanels[input - 1];
        Vantor_set_ChX_gain(Vantor, input, control->Gain());
        // The tab's level goes out with its sign turned: a tab at 0.5 sets the input to -0.5.
        Vantor_set_ChX_level(Vantor, input, -frame.channelTabs[input - 1]->level);
        Vantor_set_ChX_on(Vantor, input, control->ooButton->GetValue());
    }
    TriggerControl* trigger = frame.tcPanel;
    // With no source selected the instrument keeps the one it has; the loan itself only switched
    // the trigger off.
    if (trigger->GetSelectedSource() > 0)
        Vantor_set_trigger_source(Vantor, trigger->GetSelectedSource());
    Vantor_set_trigger_edge(Vantor, trigger->GetSelectedEdge());
    Vantor_set_trigger_level(Vantor, frame.triggerTab->level);
    // The slider holds an index into the table of microseconds, not a time.
    Vantor_set_trigger_delay_us(Vantor, TimeSlider::uSecDiv[frame.hcPanel->tSlider->GetValue()]);
    // After source, edge, level and delay, so the trigger does not come on with half its settings.
    Vantor_set_trigger_on(Vantor, trigger->IsOn());
    EnableMainControls(true);
    // Only the loan's own line: a loss's message stays up.
    if (frame.mPanel->IsShown() && frame.mPanel->message == kNotice)
        frame.mPanel->ClearMessage();
}

void InstrumentLoan::EnableMainControls(bool enable) {
    // The boxes hold the controls: disabling a box disables everything in it.
    frame.rcPanel->rcPanelBox->Enable(enable);
    frame.aoPanel->aoBox->Enable(enable);
    frame.hcPanel->GetStaticBox()->Enable(enable);
    frame.tcPanel->GetStaticBox()->Enable(enable);
    for (InputControl* input : frame.icPanels)
        input->GetStaticBox()->Enable(enable);
    frame.leftShifterPanel->Enable(enable);
    frame.rightShifterPanel->Enable(enable);
}
