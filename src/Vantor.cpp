#include "Vantor.h"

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

int VantorApp::OnExit() {
    win_sparkle_cleanup();
    return 0;
}
