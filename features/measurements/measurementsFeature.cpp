/*
 * Puts the measurements window into the menu and carries its state to and from a setup. Capture
 * reads the window's controls and the canvas's cursors; apply works the controls as a user would,
 * then writes cursor positions straight to the canvas and announces them.
 */
#include "measurementsFeature.h"

#include <algorithm>

#include "VantorGraph.h"
#include "common/controlActions.h"
#include "mainframe.h"
#include "measurementsSetup.h"
#include "measurementsWindow.h"

// Made at run time, so it cannot clash with another identifier wxWidgets hands out.
const int Vantor_Measurements = wxWindow::NewControlId();

MeasurementsFeature::MeasurementsFeature(MainFrame& frame)
    : AnalysisWindowFeatureOf(frame, Vantor_Measurements, "Measurements...\tCtrl+M",
                              "Measure the traces and place cursors") {}

const SetupSection* MeasurementsFeature::SetupPart() const {
    return &kMeasurementsSection;
}

std::any MeasurementsFeature::CaptureSetup() const {
    SetupMeasurements setup;
    const MeasurementsWindow* window = Window();
    // With the window closed the rest stays empty, so the setup records nothing but that it is
    // closed.
    setup.open = window != nullptr;
    if (window) {
        const TraceCursors& cursors = frame.graphPanel->cursors;
        setup.cursors = window->cursorsBox->GetValue();
        setup.cursorInput = cursors.channel;
        setup.cursorSeconds = std::array<double, 2>{cursors.seconds[0], cursors.seconds[1]};
        // Levels on a math trace are in its unit, not the input's volts.
        if (cursors.trace.empty())
            setup.cursorVolts = std::array<double, 2>{cursors.volts[0], cursors.volts[1]};
        setup.gate = static_cast<int>(window->Gate());
    }
    return setup;
}

void MeasurementsFeature::ApplySetup(const std::any& settings) {
    using namespace ControlActions;
    const SetupMeasurements& to = std::any_cast<const SetupMeasurements&>(settings);
    OpenOrClose(frame, to.open, home.window, Vantor_Measurements);
    MeasurementsWindow* window = Window();
    if (!window)
        return;
    // The order matters: choosing an input or showing the cursors for the first time can put the
    // levels at their default places, so the stored positions are copied in last and win.
    if (to.cursorInput)
        Pick(window->cursorInput, wxString::Format("Ch%d", *to.cursorInput));
    if (to.cursors)
        Tick(window->cursorsBox, *to.cursors);
    if (to.gate)
        PickIndex(window->gateChoice, *to.gate);
    // As a drag of each cursor leaves them.
    TraceCursors& cursors = frame.graphPanel->cursors;
    if (to.cursorSeconds || to.cursorVolts) {
        if (to.cursorSeconds)
            std::copy(to.cursorSeconds->begin(), to.cursorSeconds->end(), cursors.seconds);
        if (to.cursorVolts)
            std::copy(to.cursorVolts->begin(), to.cursorVolts->end(), cursors.volts);
        // The window re-reads its cursor table on this event and, when gated by the cursors,
        // measures again.
        Send(frame.graphPanel, VANTOR_CURSORS_MOVED, 0);
        frame.graphPanel->Refresh();
    }
}
