#include "mainframe.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "VantorGraph.h"
#include "aoControl.h"
#include "appImages.h"
#include "colours.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "poControl.h"
#include "powerMonitor.h"
#include "runControl.h"
#include "screenScale.h"
#include "triggerControl.h"
#include "updateCheck.h"

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(Vantor_Quit, MainFrame::OnQuit)
    EVT_MENU(Vantor_About, MainFrame::OnAbout)
    EVT_MENU(Vantor_Save_Screenshot, MainFrame::SaveScreenshot)
    EVT_MENU(Vantor_Save_CSV, MainFrame::SaveCSV)
    EVT_MENU(Vantor_Update, MainFrame::CheckForUpdates)
    EVT_MENU(Vantor_FW_Update, MainFrame::UpdateFirmware)
wxEND_EVENT_TABLE()

MessagePanel::MessagePanel(wxWindow* parent) : wxPanel(parent, wxID_ANY), message("Default") {
    SetBackgroundColour(GraphBackground());
    // With this style wxWidgets does not erase the background first, so render must clear the
    // whole panel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MessagePanel::paintEvent, this);
}

// Puts the message panel in the graph's place. x is the left edge of the text in pixels, or -1 to
// centre it. The changes counter moves on when a message is set or cleared, but not when the same
// one is repeated.
void MessagePanel::SetMessage(const wxString& text, int x) {
    // The same message again (a connection message the acquisition thread
    // queued before it saw this one on show, a repeated power message) needs
    // neither a repaint nor a new layout.
    if (IsShown() && x == msgx && text == message)
        return;
    ++changes;
    msgx = x;
    message = text;
    // Matters when one message follows another on the visible panel. A panel still hidden is
    // skipped here and gets its first picture from the paint event after Show.
    paintNow();
    Show();
    // Finds nothing to replace while a message is already shown.
    VantorFrame->leftMainBox->Replace(VantorFrame->graphPanelContainer, this);
    // Replace swaps the sizer's entry but hides nothing, so the canvas has to be hidden
    // separately.
    VantorFrame->graphPanel->Hide();
    VantorFrame->leftMainBox->Layout();
    VantorFrame->aoPanel->Update();
    VantorFrame->poPanel->Update();
}

// Undoes SetMessage step by step. If no message is up, Replace finds nothing to swap and the graph
// stays in place.
void MessagePanel::ClearMessage() {
    ++changes;
    VantorFrame->graphPanel->Show();
    VantorFrame->leftMainBox->Replace(this, VantorFrame->graphPanelContainer);
    Hide();
    VantorFrame->leftMainBox->Layout();
    VantorFrame->aoPanel->Update();
    VantorFrame->poPanel->Update();
}

void MessagePanel::paintEvent(wxPaintEvent&) {
    wxPaintDC dc(this);
    render(dc);
}

void MessagePanel::paintNow() {
    // GTK draws a hidden window's client DC straight onto the screen.
    if (!IsShown())
        return;
    wxClientDC dc(this);
    render(dc);
}

void MessagePanel::render(wxDC& dc) {
    const wxSize size = GetSize();
    dc.SetBackground(wxBrush(GraphBackground()));
    dc.Clear();
    dc.SetFont(dc.GetFont().Scaled(1.5f));
    wxCoord textWidth = 0;
    wxCoord textHeight = 0;
    dc.GetMultiLineTextExtent(message, &textWidth, &textHeight);
    // Centring uses the measured extent of all lines together: a text 300 pixels wide in an
    // 800-pixel panel starts at 250.
    const int x = msgx == -1 ? static_cast<int>(size.x / 2.0 - textWidth / 2.0) : msgx;
    const int y = static_cast<int>(size.y / 2.0 - textHeight / 2.0);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(message, x, y);
}

// This strip and the one below keep a narrow margin in the graph's colour above and beneath the
// canvas.
TopGraphPanel::TopGraphPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    SetBackgroundColour(GraphBackground());
    SetMinSize(wxSize(0, ScaledY(5)));
}

BottomGraphPanel::BottomGraphPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    SetBackgroundColour(GraphBackground());
    SetMinSize(wxSize(0, ScaledY(5)));
}

MainFrame::MainFrame(const wxString& title) : wxFrame(nullptr, wxID_ANY, title) {
    win_sparkle_set_appcast_url(AppcastUrl().c_str());
    win_sparkle_init();

    // Registered before the icon is decoded from its embedded PNG, and only
    // once however many windows a process opens.
    static const bool imageHandlersRegistered = (wxInitAllImageHandlers(), true);
    (void)imageHandlersRegistered;
    SetIcons(VantorIcons());

    const wxSize size(ScaledX(1110), ScaledY(690));
    SetSize(size);
    Centre(wxBOTH);
    SetMinSize(size);

    BuildMenus();

    chColors[0] = wxColour(233, 102, 86, 255);
    chColors[1] = wxColour(52, 210, 146, 255);
    chColors[2] = wxColour(58, 176, 226, 255);
    chColors[3] = wxColour(246, 216, 97, 255);

    auto* background = new wxPanel(this);
    auto* mainBox = new wxBoxSizer(wxHORIZONTAL);
    auto* rightMainBox = new wxBoxSizer(wxVERTICAL);
    leftMainBox = new wxBoxSizer(wxVERTICAL);

    BuildGraphArea(background);
    triggerTab = new LevelShifterTab("Trig", 0, *wxWHITE);
    BuildBottomRow(background);
    BuildRightColumn(background, rightMainBox);

    mainBox->Add(leftMainBox, 1, wxEXPAND | wxTOP | wxBOTTOM | wxLEFT, ScaledX(10));
    mainBox->Add(rightMainBox, 0, wxEXPAND | wxALL, ScaledX(10));
    background->SetSizer(mainBox);

    hasConnected = false;
    dManager = new DataManager(graphPanel);
    features = InstallFeatures(*this);
    for (const std::unique_ptr<Feature>& feature : features)
        feature->AppendMenuItems(*GetMenuBar());
    SizeEverything();

    Bind(wxEVT_SIZE, &MainFrame::OnResize, this);
    Bind(wxEVT_MAXIMIZE, &MainFrame::OnResize, this);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);  // idle events are sent only where asked for
    Bind(wxEVT_IDLE, &MainFrame::FinalResize, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(VANTOR_DATA_MANAGER_DONE, &MainFrame::OnDataDone, this);
}

MainFrame::~MainFrame() {
    // Before the canvas they draw on goes with the other children.
    for (const std::unique_ptr<Feature>& feature : features)
        feature->MainWindowClosing();
    // A window destroyed without its close sequence still must not leave the
    // thread running on the canvas it is about to lose.
    if (!dManager->stopped) {
        dManager->Stop();
        dManager->Wait();
    }
    delete dManager;
    features.clear();
    delete triggerTab;
    for (LevelShifterTab* tab : channelTabs)
        delete tab;
}

void MainFrame::BuildMenus() {
    auto* fileMenu = new wxMenu;
    fileMenu->Append(Vantor_Update, "Check For &Updates...\tCtrl-U", "Check for updates");
    fileMenu->Append(Vantor_FW_Update, "Update firmware...", "Force a firmware update");
    fileMenu->Append(Vantor_Quit, "E&xit\tAlt-X", "Quit this program");

    auto* captureMenu = new wxMenu;
    captureMenu->Append(Vantor_Save_CSV, "Save CSV...", "Save as CSV");
    captureMenu->Append(Vantor_Save_Screenshot, "Save Screenshot...", "Save a screeshot");

    auto* helpMenu = new wxMenu;
    helpMenu->Append(Vantor_About, "&About\tF1", "Show about dialog");

    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(captureMenu, "&Capture");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);
}

void MainFrame::BuildGraphArea(wxWindow* background) {
    graphPanelContainer = new wxPanel(background);
    leftShifterPanel = new LevelShifter(graphPanelContainer, true);
    rightShifterPanel = new LevelShifter(graphPanelContainer, false);
    tGraphPanel = new TopGraphPanel(graphPanelContainer);
    bGraphPanel = new BottomGraphPanel(graphPanelContainer);
    // Attribute list for the GL canvas, ended by the 0: RGBA, double buffering, one multisample
    // buffer and a depth buffer of at least 16 bits.
    int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_SAMPLE_BUFFERS, 1, WX_GL_DEPTH_SIZE, 16, 0};
    graphPanel = new VantorGraphGL(graphPanelContainer, chColors, attributes);

    // A child of the background rather than of the graph container, because it takes the
    // container's place in leftMainBox. It stays hidden until SetMessage.
    mPanel = new MessagePanel(background);
    mPanel->Hide();

    graphSizer = new wxBoxSizer(wxHORIZONTAL);
    graphSizer->Add(leftShifterPanel, 0, wxEXPAND);
    graphSizer->Add(graphPanel, 1, wxEXPAND);
    graphSizer->Add(rightShifterPanel, 0, wxEXPAND);
    vertGraphSizer = new wxBoxSizer(wxVERTICAL);
    vertGraphSizer->Add(tGraphPanel, 0, wxEXPAND);
    vertGraphSizer->Add(graphSizer, 1, wxEXPAND);
    vertGraphSizer->Add(bGraphPanel, 0, wxEXPAND);
    graphPanelContainer->SetSizer(vertGraphSizer);
    leftMainBox->Add(graphPanelContainer, 1, wxEXPAND | wxBOTTOM, ScaledY(10));
}

void MainFrame::BuildBottomRow(wxWindow* background) {
    const int gapX = ScaledX(3);
    const int gapY = ScaledY(3);
    bottomPanelGrid = new wxFlexGridSizer(1, 4, gapY, gapX);
    aoPanel = new AoPanel(background);
    poPanel = new PoPanel(background);
    hcPanel = new HorizontalControl(background);
    tcPanel = new TriggerControl(background);
    bottomPanelGrid->Add(aoPanel, 0, wxEXPAND);
    bottomPanelGrid->Add(poPanel, 0, wxEXPAND);
    // Horizontal and trigger controls share the third column, one above the other.
    auto* bottomRightGrid = new wxFlexGridSizer(2, 1, gapY, gapX);
    bottomRightGrid->Add(hcPanel, 0, wxEXPAND);
    bottomRightGrid->Add(tcPanel, 1, wxEXPAND);
    bottomPanelGrid->Add(bottomRightGrid, 0, wxEXPAND);
    leftMainBox->Add(bottomPanelGrid, 0, 0);
}

// Fills a grid of four rows and two columns from left to right: run control and power monitor, the
// four channels in two rows, then a filler and the version.
void MainFrame::BuildRightColumn(wxWindow* background, wxBoxSizer* rightMainBox) {
    rightPanelGrid = new wxFlexGridSizer(4, 2, ScaledY(3), ScaledX(3));
    rcPanel = new RunControl(background);
    pmPanel = new PowerMonitor(background);
    rightPanelGrid->Add(rcPanel, 0, 0);
    rightPanelGrid->Add(pmPanel, 0, wxEXPAND);
    for (int n = 1; n <= 4; ++n) {
        // Channel numbers start at 1 and the arrays at 0, so channel 3 is icPanels[2] and
        // channelTabs[2]. InputControl and LevelShifterTab rely on this offset.
        channelTabs[n - 1] = new LevelShifterTab(wxString::Format("Ch%d", n), n, chColors[n - 1]);
        icPanels[n - 1] = new InputControl(background, wxString::Format("Channel %d", n), n, chColors[n - 1]);
        rightPanelGrid->Add(icPanels[n - 1], 0, 0);
    }

    auto* version = new wxStaticText(background, wxID_ANY, wxString::Format("v%s", VANTOR_VERSION));
    version->SetFont(version->GetFont().Scaled(0.8f));
    // An empty cell that pushes the version text into the right column.
    rightPanelGrid->Add(new wxPanel(background), 0, 0);
    rightPanelGrid->Add(version, 1, wxALIGN_RIGHT);

    rightMainBox->Add(rightPanelGrid, 0, 0);
    rightMainBox->AddStretchSpacer(1);
    rightMainBox->Add(new wxStaticBitmap(background, wxID_ANY, VantorLogo()), 0, wxALIGN_RIGHT);
}

// Does nothing but lay out the window when no device is open. The channels come last because
// switching them on or off reaches into the trigger and horizontal panels, which must have had
// their own Startup by then.
void MainFrame::Startup() {
    if (Vantor) {
        dManager->MakeRequest();
        rcPanel->Startup();
        aoPanel->Startup();
        poPanel->Startup();
        hcPanel->Startup();
        tcPanel->Startup();
        for (InputControl* channel : icPanels)
            channel->Startup();
    }
    SizeEverything();
}

void MainFrame::Shutdown() {
    // Taking the handle and leaving null is one step, so a second call gets null and does not
    // clean the same device again. Everything below runs with Vantor already null.
    ScopeHandle handle = Vantor.exchange(nullptr);
    if (handle)
        Vantor_clean(&handle);
    for (InputControl* channel : icPanels)
        channel->Shutdown();
    // Emptied here because InputControl::Shutdown, unlike TurnOff, leaves the tabs in the strips.
    leftShifterPanel->RemoveTabs();
    rightShifterPanel->RemoveTabs();
    rcPanel->Shutdown();
    aoPanel->Shutdown();
    poPanel->Shutdown();
    hcPanel->Shutdown();
    tcPanel->Shutdown();
    pmPanel->lossReported = false;
    dManager->NotifyAll();
    SizeEverything();
}

void MainFrame::OnDataDone(wxCommandEvent& event) {
    // A sweep interrupted since its done event was queued has been replaced
    // by a new request already; taking its end for the new sweep's would cut
    // that one short.
    if (static_cast<unsigned>(event.GetExtraLong()) != dManager->interruptions)
        return;
    // Taken before the next request: until then the lists hold just this
    // sweep. Nothing is copied while nothing reads it.
    ++sweepsEnded;
    const bool wanted =
        std::any_of(features.begin(), features.end(),
                    [](const std::unique_ptr<Feature>& feature) { return feature->WantsSweeps(); });
    if (wanted) {
        TakeLastSweep();
        for (const std::unique_ptr<Feature>& feature : features)
            feature->PrepareSweep(lastSweep);
        for (const std::unique_ptr<Feature>& feature : features)
            feature->SweepDone(lastSweep);
    }
    // Held sweeps are not the run control's: its Single is still to come.
    if (rcPanel->isSingle() && !dManager->Held())
        rcPanel->SetSelection(2);
    dManager->MakeRequest();
}

void MainFrame::TakeLastSweep() {
    lastSweep.TakeFrom(*graphPanel, dManager->LastSweepTiming());
    lastSweepAt = sweepsEnded;
    ++lastSweepRevision;
}

const CompleteSweep* MainFrame::ShownSweep(unsigned long* revision) const {
    for (const std::unique_ptr<Feature>& feature : features) {
        if (const CompleteSweep* shown = feature->ShownSweep(revision))
            return shown;
    }
    return nullptr;
}

std::vector<OfferedTrace> MainFrame::OfferedTraces() const {
    std::vector<OfferedTrace> traces;
    for (const std::unique_ptr<Feature>& feature : features)
        feature->AddOfferedTraces(&traces);
    return traces;
}

void MainFrame::TellFeaturesControlsChanged() {
    for (const std::unique_ptr<Feature>& feature : features)
        feature->ControlsChanged();
}

void MainFrame::OnQuit(wxCommandEvent&) {
    // Forces the close, so the event that reaches OnClose cannot be vetoed.
    Close(true);
}

void MainFrame::OnClose(wxCloseEvent& event) {
    // While a screenshot is pending the close is only noted in closeAfterScreenshotWait. Even a
    // forced close is held back, because returning without Skip keeps the event from the default
    // handler that destroys the frame.
    if (screenshotWaiting) {
        closeAfterScreenshotWait = true;
        if (event.CanVeto())
            event.Veto();
        return;
    }
    pmPanel->ActivateRenderLoop(false);
    poPanel->ActivateUpdateLoop(false);
    {
        wxCriticalSectionLocker lock(dManagerCS);
        // Read before Stop so that Wait is called only for a thread that was still running. The
        // destructor tests the same flag and does not wait a second time.
        const bool running = !dManager->stopped;
        dManager->Stop();
        if (running)
            dManager->Wait();
    }
    // Timers belong to the GUI thread, so the repaint timer is stopped here
    // rather than by the thread on its way out.
    graphPanel->ActivateRenderLoop(false);
    // Passes the event on to the default handler, which destroys the frame; everything that draws
    // has been stopped by then.
    event.Skip();
}

// Repositions what sizers do not manage, such as the slider labels, and repaints the strips. It
// needs every panel to exist, and paintNow does nothing while no message is shown.
void MainFrame::SizeEverything() {
    for (InputControl* channel : icPanels)
        channel->zSlider->UpdateLabel();
    aoPanel->Update();
    poPanel->Update();
    hcPanel->Update();
    mPanel->paintNow();
    leftShifterPanel->Refresh(true);
    rightShifterPanel->Refresh(true);
}

void MainFrame::OnResize(wxEvent& event) {
    SizeEverything();
    // Lets wxWidgets do its own layout, which happens after this handler. The pass above still
    // worked with the old sizes, so another is left for idle time.
    event.Skip();
    resizePending = true;
}

// Runs once the pending events are handled and the new layout is in place. A whole series of size
// events sets one flag and so costs one extra pass, and idle events without a resize return at
// once.
void MainFrame::FinalResize(wxIdleEvent& event) {
    event.Skip();
    if (!resizePending)
        return;
    resizePending = false;
    SizeEverything();
}
