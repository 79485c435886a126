// "Continuous", "Single" or "Stop": whether the acquisition keeps sweeping.
#ifndef VANTOR_RUN_CONTROL_H
#define VANTOR_RUN_CONTROL_H

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

class RunControl : public wxStaticBoxSizer {
public:
    explicit RunControl(wxWindow* parent);

    /// 0 "Continuous", 1 "Single", 2 "Stop".
    int GetSelection();
    /// Selects mode 0, 1 or 2 (other values change nothing), then interrupts
    /// the acquisition.
    void SetSelection(int selection);
    bool isRunning();
    bool isSingle();
    bool isStopped();
    bool shouldSweep();

    void OnClick(wxCommandEvent& event);
    void Startup();
    void Shutdown();

    wxStaticBox* rcPanelBox;
    wxRadioButton* continuousButton;
    wxRadioButton* singleButton;  ///< also the target of the sweep-done event
    wxRadioButton* stopButton;
};

#endif  // VANTOR_RUN_CONTROL_H
