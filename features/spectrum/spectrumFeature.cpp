/*
 * Carries the spectrum window's settings to and from a setup. CaptureSetup copies the controls
 * into a SetupSpectrum, and ApplySetup opens or closes the window and then works the controls as a
 * user would, so that the window's own handlers do the rest. A field left unset means "leave it as
 * it is" on the way back.
 */
#include "spectrumFeature.h"

#include <wx/spinctrl.h>

#include "common/controlActions.h"
#include "mainframe.h"
#include "spectrumSetup.h"
#include "spectrumWindow.h"

const int Vantor_Spectrum = wxWindow::NewControlId();

SpectrumFeature::SpectrumFeature(MainFrame& frame)
    : AnalysisWindowFeatureOf(frame, Vantor_Spectrum, "Spectrum...\tCtrl+F",
                              "Show the spectrum of the traces") {}

const SetupSection* SpectrumFeature::SetupPart() const {
    return &kSpectrumSection;
}

// A closed window gives a setup with only `open` set, to false; all the other fields stay unset,
// since there are no controls to read.
std::any SpectrumFeature::CaptureSetup() const {
    SetupSpectrum to;
    const SpectrumWindow* window = Window();
    to.open = window != nullptr;
    if (!window)
        return to;
    to.window = window->windowChoice->GetSelection();
    to.unit = window->unitChoice->GetSelection();
    to.logarithmicAxis = window->axisChoice->GetSelection() == 1;
    to.removeDc = window->dcBox->GetValue();
    to.top = window->topField->GetValue();
    to.range = window->rangeField->GetValue();
    to.averaging = window->averagingChoice->GetSelection();
    to.averagingSweeps = window->averagingSweeps->GetValue();
    to.gate = static_cast<int>(window->Gate());
    return to;
}

void SpectrumFeature::ApplySetup(const std::any& settings) {
    using namespace ControlActions;
    const SetupSpectrum& to = std::any_cast<const SetupSpectrum&>(settings);
    // Comes before Window() is asked for: it may make the window or take it away, and without one
    // there is nothing left to set.
    OpenOrClose(frame, to.open, home.window, Vantor_Spectrum);
    SpectrumWindow* window = Window();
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
    if (to.gate)
        PickIndex(window->gateChoice, *to.gate);
    if (to.top || to.range) {
        if (to.top)
            window->topField->SetValue(*to.top);
        if (to.range)
            window->rangeField->SetValue(*to.range);
        // SetValue on a spin field raises no event, so one is sent by hand. OnScaleField reads
        // both fields, so a single event from the top field brings in the range too.
        wxSpinDoubleEvent typed(wxEVT_SPINCTRLDOUBLE, window->topField->GetId(),
                                window->topField->GetValue());
        typed.SetEventObject(window->topField);
        window->topField->GetEventHandler()->ProcessEvent(typed);
    }
}
