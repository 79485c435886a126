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
#include <string>

#include "VantorAPI.h"
#include "completeSweep.h"
#include "windowPlacement.h"

class AoPanel;
class BottomGraphPanel;
class DataManager;
class DecodersWindow;
class DecoderAnnotationLayer;
class DisplayModes;
class HorizontalControl;
class InputControl;
class LevelShifter;
class LevelShifterTab;
class MainFrame;
class MeasurementsWindow;
class PoPanel;
class PowerMonitor;
class References;
class RunControl;
class SpectrumWindow;
class Setups;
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
    Vantor_Measurements = 5007,
    Vantor_Spectrum = 5008,
    Vantor_Quit = 5006,
    Vantor_About = 5014,
    Vantor_Update = 5050,
    Vantor_FW_Update = 5051,
    Vantor_Decoders = 6201,
    Vantor_Save_Sigrok = 6202,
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
    /// Opens the measurements window beside this one, or raises it.
    void ShowMeasurements(wxCommandEvent& event);
    /// Opens the spectrum window beside this one, or raises it.
    void ShowSpectrum(wxCommandEvent& event);
    /// Stops the acquisition and saves the current sweep as a sigrok session.
    void SaveSigrokSession(wxCommandEvent& event);
    /// The current sweep of every channel that is on, as a sigrok session
    /// file, with the decoders' logic levels while decoders are on. Empty,
    /// with the reason, when there is nothing to save.
    std::string SigrokSessionOfSweep(std::string* error);
    /// Opens the decoders window beside this one, or raises it; where the
    /// decoding library cannot start, says what to install and disables the item.
    void ShowDecoders(wxCommandEvent& event);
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
    /// The measurements window while it is open; it clears this as it goes.
    MeasurementsWindow* measurements = nullptr;
    /// Where the measurements window opens.
    WindowPlacement measurementsPlacement;
    /// The spectrum window while it is open; it clears this as it goes.
    SpectrumWindow* spectrum = nullptr;
    WindowPlacement spectrumPlacement;
    /// The decoders window while it is open; it clears this as it goes.
    DecodersWindow* decoders = nullptr;
    /// Where the decoders window opens.
    WindowPlacement decodersPlacement;
    /// The decoders' annotation rows on the canvas (the canvas owns it).
    DecoderAnnotationLayer* decoderAnnotations = nullptr;
    /// The last complete sweep, taken as it ends while something reads it;
    /// the averaged sweep while averaging is on.
    CompleteSweep lastSweep;
    /// The trigger mode, persistence, averaging and roll of the Capture menu.
    DisplayModes* displayModes;
    /// "Save Setup..." and "Load Setup...".
    Setups* setups;
    /// Ref A and Ref B: the Capture menu's reference traces.
    References* references;
    /// Set by the acquisition thread on every successful open.
    std::atomic<bool> hasConnected{false};

private:
    bool resizePending = false;  ///< a resize awaits its FinalResize
    /// Set while the screenshot waits with the window system's events let
    /// through; a close asked for meanwhile is held until the wait ends.
    bool screenshotWaiting = false;
    bool closeAfterScreenshotWait = false;

    /// The update feed: the environment's VANTOR_APPCAST_URL when set,
    /// otherwise the build's; empty when this build has none.
    static std::string AppcastUrl();
    void BuildMenus();
    /// The protocol decoding items, after every other item of the Capture menu.
    void AppendDecodingMenus();
    void BuildGraphArea(wxWindow* background);
    void BuildBottomRow(wxWindow* background);
    void BuildRightColumn(wxWindow* background, wxBoxSizer* rightMainBox);

    wxDECLARE_EVENT_TABLE();
};

#endif  // VANTOR_MAINFRAME_H
