// The application object.
#ifndef VANTOR_APP_H
#define VANTOR_APP_H

#include <wx/app.h>

class VantorApp : public wxApp {
public:
    /// Builds and shows the main window; the rest starts on the first idle event.
    bool OnInit() override;
    int OnExit() override;
    /// wx's own options and the features'.
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    /// First idle event: disconnected state, then the acquisition thread starts.
    void OnStart(wxIdleEvent& event);
};

wxDECLARE_APP(VantorApp);

#endif  // VANTOR_APP_H
