/*
 * Opens one window from a menu item and passes sweeps and control changes on to it. `home.window`
 * links the two: the window sets it when constructed and clears it on detaching, and while it is
 * null the forwarding calls do nothing.
 */
#include "analysisWindowFeature.h"

#include <wx/menu.h>

#include "mainframe.h"

AnalysisWindowFeature::AnalysisWindowFeature(MainFrame& frame, int menuId, const char* item, const char* help)
    : frame(frame), menuId(menuId), item(item), help(help) {
    frame.Bind(wxEVT_MENU, &AnalysisWindowFeature::OnMenu, this, menuId);
}

AnalysisWindowFeature::~AnalysisWindowFeature() {
    // Must name the same handler and id as the Bind, or the frame would go on calling a destroyed
    // feature.
    frame.Unbind(wxEVT_MENU, &AnalysisWindowFeature::OnMenu, this, menuId);
}

void AnalysisWindowFeature::AppendMenuItems(wxMenuBar& menus) {
    menus.GetMenu(menus.FindMenu("Capture"))->Append(menuId, item, help);
}

void AnalysisWindowFeature::Show() {
    if (!home.window) {
        AnalysisWindow* window = Open();
        if (!window)
            return;
        window->Show();
    }
    home.window->Raise();
}

void AnalysisWindowFeature::OnMenu(wxCommandEvent&) {
    Show();
}

void AnalysisWindowFeature::SweepDone(const CompleteSweep&) {
    if (home.window)
        home.window->SweepDone();
}

void AnalysisWindowFeature::ControlsChanged() {
    if (home.window)
        home.window->FollowControls();
}

void AnalysisWindowFeature::MainWindowClosing() {
    // Deleted directly, not at idle time as Destroy would, so the window is gone on return; null
    // is harmless.
    delete home.window;
}

wxMenu* NewCaptureGroup(wxMenuBar& menus) {
    wxMenu* capture = menus.GetMenu(menus.FindMenu("Capture"));
    capture->AppendSeparator();
    return capture;
}
