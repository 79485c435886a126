// The one main window, the message strip that replaces the graph while the
// program has something to say, and the two process-wide globals.
#ifndef VANTOR_MAINFRAME_H
#define VANTOR_MAINFRAME_H

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "completeSweep.h"
#include "feature.h"

class AoPanel;
class BottomGraphPanel;
class DataManager;
class HorizontalControl;
class InputControl;
class LevelShifter;
class LevelShifterTab;
class MainFrame;
class PoPanel;
class PowerMonitor;
class RunControl;
class TopGraphPanel;
class TriggerControl;
class VantorGraphGL;

/// The open instrument; null while none is open. Written by the acquisition
/// thread and the GUI thread, passed to every device call.
extern std::atomic<ScopeHandle> Vantor;
/// The main window; set right after it is constructed.
extern MainFrame* VantorFrame;

/// Menu command identifiers.
enum {
    Vantor_Save_CSV = 5003,
    Vantor_Save_Screenshot = 5004,
    Vantor_Quit = 5006,
    Vantor_About = 5014,
    Vantor_Update = 5050,
    Vantor_FW_Update = 5051,
};

/// The dark strip that takes the place of the whole graph area while a message
/// is shown.
class MessagePanel : public wxPanel {
public:
    explicit MessagePanel(wxWindow* parent);

    /// Shows `text` starting at x pixels from the left, or centred for x = -1.
    void SetMessage(const wxString& text, int x);
    /// Hides the strip and gives its place back to the graph.
    void ClearMessage();

    void paintEvent(wxPaintEvent& event);
    void paintNow();
    void render(wxDC& dc);

    wxString message;
    int msgx = -1;
    /// Counts the changes of what the strip shows. Written on the GUI thread;
    /// the acquisition thread reads it to leave out a message already on show.
    std::atomic<unsigned> changes{0};
};

/// 5-pixel spacer above the canvas.
class TopGraphPanel : public wxPanel {
public:
    explicit TopGraphPanel(wxWindow* parent);
};

/// 5-pixel spacer below the canvas.
class BottomGraphPanel : public wxPanel {
public:
    explicit BottomGraphPanel(wxWindow* parent);
};

class MainFrame : public wxFrame {
public:
    explicit MainFrame(const wxString& title);
    ~MainFrame() override;

    /// The instrument has been opened: bring every control group to life.
    void Startup();
    /// The instrument is gone (or not yet there): release it, disable every
    /// group and wake the acquisition thread so that it reconnects.
    void Shutdown();

    void OnDataDone(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnAbout(wxCommandEvent& event);
    /// Stops the acquisition and saves the current sweep of every channel
    /// that is on as CSV.
    void SaveCSV(wxCommandEvent& event);
    /// Stops the acquisition and saves the client area, time-stamped, as PNG.
    void SaveScreenshot(wxCommandEvent& event);
    void CheckForUpdates(wxCommandEvent& event);
    /// Makes the acquisition thread rewrite the instrument's firmware.
    void UpdateFirmware(wxCommandEvent& event);

    /// Re-places what does not follow the sizers by itself.
    void SizeEverything();
    void OnResize(wxEvent& event);
    /// Once the sizers have settled after a resize: SizeEverything again.
    void FinalResize(wxIdleEvent& event);

    wxPanel* graphPanelContainer;
    wxBoxSizer* vertGraphSizer;
    wxBoxSizer* graphSizer;
    VantorGraphGL* graphPanel;
    MessagePanel* mPanel;
    LevelShifter* leftShifterPanel;
    LevelShifter* rightShifterPanel;
    TopGraphPanel* tGraphPanel;
    BottomGraphPanel* bGraphPanel;
    LevelShifterTab* triggerTab;
    wxBoxSizer* leftMainBox;
    wxFlexGridSizer* bottomPanelGrid;
    wxFlexGridSizer* rightPanelGrid;
    AoPanel* aoPanel;
    PoPanel* poPanel;
    HorizontalControl* hcPanel;
    TriggerControl* tcPanel;
    RunControl* rcPanel;
    PowerMonitor* pmPanel;
    InputControl* icPanels[4];
    LevelShifterTab* channelTabs[4];
    wxColour chColors[4];
    wxCriticalSection dManagerCS;
    DataManager* dManager;
    /// The last complete sweep, taken as it ends while a feature reads it,
    /// as the features left it (averaged, while averaging is on).
    CompleteSweep lastSweep;
    /// Takes lastSweep from the canvas's lists as they are now: as a sweep
    /// ends, or, stopped, the sweep on show.
    void TakeLastSweep();
    /// Whether lastSweep was taken and no sweep has ended since: false once
    /// one ended while no feature read it.
    bool LastSweepCurrent() const { return lastSweepAt == sweepsEnded; }
    /// Grows with every take of lastSweep, so that a reader can tell whether
    /// it still holds the sweep it read.
    unsigned long LastSweepRevision() const { return lastSweepRevision; }
    /// Every addition beyond the design, in the order of their menu items.
    std::vector<std::unique_ptr<Feature>> features;
    /// The sweep the canvas shows and the exports save in place of the trace
    /// lists, when a feature has one (an average); null otherwise.
    const CompleteSweep* ShownSweep(unsigned long* revision = nullptr) const;
    /// The traces beyond the inputs every feature offers the canvas now.
    std::vector<OfferedTrace> OfferedTraces() const;
    /// Tells every feature at once that the controls changed (an input
    /// switched, the display mode, what the traces are compared with).
    void TellFeaturesControlsChanged();
    /// Set by the acquisition thread on every successful open.
    std::atomic<bool> hasConnected{false};

private:
    unsigned long sweepsEnded = 0;  ///< complete sweeps, whether lastSweep took them or not
    /// sweepsEnded when lastSweep was taken; never, before the first take.
    unsigned long lastSweepAt = ~0ul;
    unsigned long lastSweepRevision = 0;
    bool resizePending = false;  ///< a resize awaits its FinalResize
    /// Set while the screenshot waits with the window system's events let
    /// through; a close asked for meanwhile is held until the wait ends.
    bool screenshotWaiting = false;
    bool closeAfterScreenshotWait = false;

    /// The update feed: the environment's VANTOR_APPCAST_URL when set,
    /// otherwise the build's; empty when this build has none.
    static std::string AppcastUrl();
    void BuildMenus();
    void BuildGraphArea(wxWindow* background);
    void BuildBottomRow(wxWindow* background);
    void BuildRightColumn(wxWindow* background, wxBoxSizer* rightMainBox);

    wxDECLARE_EVENT_TABLE();
};

#endif  // VANTOR_MAINFRAME_H
