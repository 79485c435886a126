/*
 * Ties the frequency response window to the menus, the sweeps and saved setups. Window() gives the
 * window, or null when there is none, so each method tests it before use. Setups pass through as a
 * SetupFrequencyResponse inside a std::any.
 */
#include "frequencyResponseFeature.h"

#include "common/controlActions.h"
#include "frequencyResponseSetup.h"

const int Vantor_Frequency_Response = wxWindow::NewControlId();

FrequencyResponseFeature::FrequencyResponseFeature(MainFrame& frame)
    : AnalysisWindowFeatureOf(frame, Vantor_Frequency_Response, "Frequency Response...\tCtrl+R",
                              "Measure a circuit's gain and phase with the analog output and the inputs") {}

void FrequencyResponseFeature::AppendMenuItems(wxMenuBar& menus) {
    NewCaptureGroup(menus);
    AnalysisWindowFeature::AppendMenuItems(menus);
}

bool FrequencyResponseFeature::WantsSweeps() const {
    return Window() && Window()->Sweeping();
}

const SetupSection* FrequencyResponseFeature::SetupPart() const {
    return &kFrequencyResponseSection;
}

// Without a window only `open` is set, to false; the other settings stay unset.
std::any FrequencyResponseFeature::CaptureSetup() const {
    if (const FrequencyResponseWindow* window = Window())
        return window->Settings();
    SetupFrequencyResponse closed;
    closed.open = false;
    return closed;
}

// Window() is asked after OpenOrClose, because that call decides whether there is a window to take
// the settings.
void FrequencyResponseFeature::ApplySetup(const std::any& settings) {
    const SetupFrequencyResponse& to = std::any_cast<const SetupFrequencyResponse&>(settings);
    ControlActions::OpenOrClose(frame, to.open, home.window, Vantor_Frequency_Response);
    if (FrequencyResponseWindow* window = Window())
        window->ApplySettings(to);
}
