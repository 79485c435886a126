#include "Vantor.h"

#include <wx/cmdline.h>

#include "dataManager.h"
#include "mainframe.h"
#include "powerMonitor.h"
#include "updateCheck.h"

std::atomic<ScopeHandle> Vantor{nullptr};
MainFrame* VantorFrame = nullptr;

wxIMPLEMENT_APP_NO_MAIN(VantorApp);

bool VantorApp::OnInit() {
    if (!wxApp::OnInit())
        return false;
    // Each wake-up of the event loop (60 repaints and 60 power polls a second,
    // a done event per sweep) would otherwise send an idle and an update-UI
    // event to every control of the window. Only the main window handles idle
    // events, and nothing handles update-UI events.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    VantorFrame = new MainFrame("Vantor");
    VantorFrame->Show(true);
    Bind(wxEVT_IDLE, &VantorApp::OnStart, this);
    return true;
}

void VantorApp::OnStart(wxIdleEvent&) {
    Unbind(wxEVT_IDLE, &VantorApp::OnStart, this);
    VantorFrame->Shutdown();
    wxCriticalSectionLocker lock(VantorFrame->dManagerCS);
    VantorFrame->dManager->Start();
    VantorFrame->pmPanel->ActivateRenderLoop(true);
}

void VantorApp::OnInitCmdLine(wxCmdLineParser& parser) {
    wxApp::OnInitCmdLine(parser);
    DescribeFeatureOptions(parser);
}

bool VantorApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (!wxApp::OnCmdLineParsed(parser))
        return false;
    ReadFeatureOptions(parser);
    return true;
}

int VantorApp::OnExit() {
    win_sparkle_cleanup();
    return 0;
}
