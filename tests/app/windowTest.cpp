// The main window's size on plain and scaled screens, its layout, menus and
// the message strip.
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "VantorGraph.h"
#include "appHarness.h"
#include "featureAccess.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "screenScale.h"

namespace {

// Drives the real main window and checks its geometry, menu tables, exit path and message strip.
// Tests that need no instrument launch with "absent", while the others launch and wait for the
// connection before measuring. Sizes and pointers are read after the event loop has been pumped,
// because a resize or a close takes effect there and not in the call that asks for it. The layout
// tests take rectangles first, disturb the window, then compare. The helper below walks the window
// tree depth first and returns the first static bitmap, or null when a subtree has none.
wxStaticBitmap* FindLogo(wxWindow* root) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
            return bitmap;
        if (wxStaticBitmap* found = FindLogo(child))
            return found;
    }
    return nullptr;
}

}  // namespace

using Window = AppTest;

TEST_F(Window, OpensCentredAtItsMinimumSize) {
    // A fatal assertion inside a helper returns from the helper alone; this wrapper also ends the
    // test, so frame is not used after a failed launch.
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    const wxSize expected(ScaledX(1110), ScaledY(690));
    EXPECT_EQ(expected, wxSize(1110, 690)) << "the suite runs at 96 dpi";
    EXPECT_EQ(frame->GetSize(), expected);
    EXPECT_EQ(frame->GetMinSize(), expected);
    const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
    const wxRect placed = frame->GetScreenRect();
    // Left margin against right margin, then top against bottom. GetRight is the last pixel inside
    // the rectangle, so on a 1920 wide screen a left edge at 405 gives a right edge at 1514, and
    // both margins are 405. The tolerance of 2 covers an odd pixel left over by halving.
    EXPECT_NEAR(placed.GetLeft() - screen.GetLeft(), screen.GetRight() - placed.GetRight(), 2);
    EXPECT_NEAR(placed.GetTop() - screen.GetTop(), screen.GetBottom() - placed.GetBottom(), 2);

    // Smaller than the minimum in both directions, so each axis has to be held by its own limit.
    frame->SetSize(wxSize(800, 500));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_GE(frame->GetSize().x, expected.x);
    EXPECT_GE(frame->GetSize().y, expected.y);
}

TEST_F(Window, GrowingGivesAllExtraRoomToTheCanvas) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(PumpUntilIdle());
    const wxSize canvasBefore = frame->graphPanel->GetSize();
    const wxSize leftStripBefore = frame->leftShifterPanel->GetSize();
    const wxSize rightStripBefore = frame->rightShifterPanel->GetSize();
    // The search takes whichever static bitmap comes first, so the size check below also guards
    // against having found a different picture.
    wxStaticBitmap* logo = FindLogo(frame);
    ASSERT_NE(logo, nullptr);
    const wxSize logoSize = logo->GetSize();
    EXPECT_EQ(logoSize, wxSize(150, 50));
    const wxPoint logoFromCorner = frame->GetClientRect().GetBottomRight() - logo->GetRect().GetBottomRight();
    // The panel's static box is the window that can be measured, so its rectangle stands for the
    // channel's place in the right column.
    const wxRect channelBefore = frame->icPanels[1]->GetStaticBox()->GetRect();

    frame->SetSize(frame->GetSize() + wxSize(300, 200));
    // SetSize is a request that the window system answers later. Waiting for the canvas to grow
    // shows the answer has arrived, and idling then lets the rest of the layout settle before it
    // is measured.
    ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->GetSize().x > canvasBefore.x; }));
    ASSERT_TRUE(PumpUntilIdle());

    EXPECT_EQ(frame->graphPanel->GetSize(), canvasBefore + wxSize(300, 200));
    EXPECT_EQ(frame->leftShifterPanel->GetSize().x, leftStripBefore.x);
    EXPECT_EQ(frame->rightShifterPanel->GetSize().x, rightStripBefore.x);
    // The strips keep their width but run the full height of the canvas, so they take the 200
    // extra pixels downwards.
    EXPECT_EQ(frame->leftShifterPanel->GetSize().y, leftStripBefore.y + 200);
    const wxRect channelAfter = frame->icPanels[1]->GetStaticBox()->GetRect();
    EXPECT_EQ(channelAfter.GetSize(), channelBefore.GetSize()) << "the right column keeps its size";
    EXPECT_EQ(channelAfter.x, channelBefore.x + 300) << "and moves right";
    EXPECT_EQ(frame->GetClientRect().GetBottomRight() - logo->GetRect().GetBottomRight(), logoFromCorner)
        << "the logo stays at the bottom right";
}

TEST_F(Window, MenusCarryTheirTextsHelpAndAccelerators) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Capture");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Help");
    EXPECT_EQ(frame->GetStatusBar(), nullptr);

    // One row for each command. The text is the complete label, with the & mnemonic and the
    // accelerator after the tab, since GetItemLabel returns it unstripped.
    struct Item {
        int id;
        const char* text;
        const char* help;
        int accelFlags;
        int accelKey;  // 0: no accelerator
    };
    const Item items[] = {
        {Vantor_Update, "Check For &Updates...\tCtrl-U", "Check for updates", wxACCEL_CTRL, 'U'},
        {Vantor_FW_Update, "Update firmware...", "Force a firmware update", 0, 0},
        {Vantor_Quit, "E&xit\tAlt-X", "Quit this program", wxACCEL_ALT, 'X'},
        {Vantor_Save_CSV, "Save CSV...", "Save as CSV", 0, 0},
        {Vantor_Save_Screenshot, "Save Screenshot...", "Save a screeshot", 0, 0},
        {Vantor_Measurements, "Measurements...\tCtrl+M", "Measure the traces and place cursors", wxACCEL_CTRL,
         'M'},
        {Vantor_Spectrum, "Spectrum...\tCtrl+F", "Show the spectrum of the traces", wxACCEL_CTRL, 'F'},
        {Vantor_About, "&About\tF1", "Show about dialog", wxACCEL_NORMAL, WXK_F1},
    };
    for (const Item& expected : items) {
        wxMenuItem* item = bar->FindItem(expected.id);
        ASSERT_NE(item, nullptr) << expected.text;
        EXPECT_EQ(item->GetItemLabel(), expected.text);
        EXPECT_EQ(item->GetHelp(), expected.help);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        // GetAccel returns a new object that the caller owns, or null for an item without an
        // accelerator.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (expected.accelKey == 0) {
            EXPECT_EQ(accel, nullptr) << expected.text;
        } else {
            ASSERT_NE(accel, nullptr) << expected.text;
            EXPECT_EQ(accel->GetFlags(), expected.accelFlags) << expected.text;
            EXPECT_EQ(accel->GetKeyCode(), expected.accelKey) << expected.text;
        }
    }
    // FindItem searches the whole bar, so comparing the owning menu is what proves an item hangs
    // under the right title.
    EXPECT_EQ(bar->FindItem(Vantor_Update)->GetMenu(), bar->GetMenu(0));
    EXPECT_EQ(bar->FindItem(Vantor_Save_CSV)->GetMenu(), bar->GetMenu(1));
    // The analysis windows after the design's own commands.
    const wxMenu* capture = bar->GetMenu(1);
    // At least four, so further commands may follow, but the positions read below must exist.
    ASSERT_GE(capture->GetMenuItemCount(), 4u);
    EXPECT_EQ(capture->FindItemByPosition(0)->GetId(), Vantor_Save_CSV);
    EXPECT_EQ(capture->FindItemByPosition(1)->GetId(), Vantor_Save_Screenshot);
    EXPECT_EQ(capture->FindItemByPosition(2)->GetId(), Vantor_Measurements);
    EXPECT_EQ(capture->FindItemByPosition(3)->GetId(), Vantor_Spectrum);
    EXPECT_EQ(bar->FindItem(Vantor_About)->GetMenu(), bar->GetMenu(2));
}

TEST_F(Window, ExitClosesTheWindowAndTheDevice) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(RunMenu(frame, Vantor_Quit));
    // A closed frame is deleted later from the event loop, so the list of top-level windows
    // empties some time after the command has run.
    EXPECT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }));
    // The window is gone and both pointers would dangle, so they are cleared before anything else
    // can use them.
    frame = nullptr;
    VantorFrame = nullptr;
    EXPECT_FALSE(SimState()["open"].get<bool>());
}

TEST_F(Window, MessageReplacesTheWholeGraphAreaAndClearingBringsItBack) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(PumpUntilIdle());
    MessagePanel* messages = frame->mPanel;
    const wxRect graphArea = frame->graphPanelContainer->GetRect();
    ASSERT_FALSE(messages->IsShown());

    messages->SetMessage("first", -1);
    EXPECT_TRUE(messages->IsShown());
    EXPECT_FALSE(frame->graphPanel->IsShown());
    EXPECT_EQ(messages->GetRect(), graphArea) << "the strip takes the container's slot";
    // Hiding the graph is not enough: its container must also leave the sizer, or both would claim
    // room in the column.
    EXPECT_EQ(frame->leftMainBox->GetItem(frame->graphPanelContainer), nullptr);

    messages->SetMessage("second\nline", 40);
    EXPECT_EQ(messages->message, "second\nline");
    EXPECT_EQ(messages->msgx, 40);
    EXPECT_EQ(messages->GetRect(), graphArea) << "a second message only replaces the text";

    messages->ClearMessage();
    EXPECT_FALSE(messages->IsShown());
    EXPECT_TRUE(frame->graphPanel->IsShown());
    EXPECT_NE(frame->leftMainBox->GetItem(frame->graphPanelContainer), nullptr);
    EXPECT_EQ(frame->graphPanelContainer->GetRect(), graphArea);

    messages->ClearMessage();
    EXPECT_FALSE(messages->IsShown()) << "clearing twice changes nothing";
    EXPECT_TRUE(frame->graphPanel->IsShown());
    EXPECT_EQ(frame->graphPanelContainer->GetRect(), graphArea);
}

// The same message again (a connection message queued before the thread saw
// it on show) must not lay the column out anew, a different one must.
TEST_F(Window, RepeatedMessageIsNotLaidOutAgainButAChangedOneIs) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(PumpUntilIdle());
    MessagePanel* messages = frame->mPanel;
    messages->SetMessage("same", -1);
    const wxRect laidOut = messages->GetRect();
    // Knocked out of place by hand: only a new layout puts it back.
    const wxRect moved(laidOut.x + 7, laidOut.y + 5, laidOut.width - 20, laidOut.height - 20);

    struct Case {
        wxString text;
        int x;
        bool laidOutAgain;
    };
    // The order matters, as each case is judged against the message before it. The first repeats
    // "same" at -1, the second changes just the position, the third repeats that, and the fourth
    // changes just the text.
    const Case cases[] = {{"same", -1, false}, {"same", 40, true}, {"same", 40, false}, {"other", 40, true}};
    for (const Case& c : cases) {
        // Displaced anew in each round, because a case that lays out has put the panel back.
        messages->SetSize(moved);
        messages->SetMessage(c.text, c.x);
        EXPECT_EQ(messages->message, c.text);
        EXPECT_EQ(messages->msgx, c.x);
        EXPECT_TRUE(messages->IsShown());
        EXPECT_EQ(messages->GetRect(), c.laidOutAgain ? laidOut : moved) << c.text << " at " << c.x;
    }

    // Once cleared, the same text shows the panel again.
    messages->ClearMessage();
    // Identical to the last case in text and position, so it is the clearing in between that makes
    // it count as new.
    messages->SetMessage("other", 40);
    EXPECT_TRUE(messages->IsShown());
    EXPECT_FALSE(frame->graphPanel->IsShown());
    EXPECT_EQ(messages->GetRect(), laidOut);
}

// Run at 96 dpi with the whole suite, and again with GDK_SCALE=2 and with
// Xft.dpi 192; VANTOR_EXPECT_DEVICE_SIZE then says what the screen should see.
TEST(Scaling, WindowOpensAtItsDesignSizeInDevicePixels) {
    const char* expectedText = std::getenv("VANTOR_EXPECT_DEVICE_SIZE");
    wxSize expected(1110, 690);
    if (expectedText) {
        // Both numbers must be read: "2220x1380" gives 2220 and 1380, while "2220" alone stops the
        // test.
        ASSERT_EQ(std::sscanf(expectedText, "%dx%d", &expected.x, &expected.y), 2) << expectedText;
    }

    MainFrame* frame = OpenMainWindow("absent");
    ASSERT_NE(frame, nullptr);
    const double scale = frame->GetContentScaleFactor();
    EXPECT_DOUBLE_EQ(scale, ScreenScaleFactor());
    // Window sizes are in toolkit units, and the factor turns them into device pixels. For an
    // expected 2220x1380, a factor of 2 needs a window of 1110x690, while a factor of 1 needs the
    // window itself to be 2220x1380.
    EXPECT_EQ(frame->GetSize() * scale, expected);
    EXPECT_EQ(wxSize(ScaledX(1110), ScaledY(690)) * scale, expected);
    // This test has no fixture, so it closes the window it opened itself.
    EXPECT_TRUE(CloseMainWindow());
}
