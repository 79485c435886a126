// Where a window beside the main window opens: the rule on made-up screens,
// then the real measurements window on the test's screen.
#include <wx/display.h>
#include <wx/statbox.h>

#include <ostream>
#include <vector>

#include "appHarness.h"
#include "common/windowPlacement.h"
#include "featureAccess.h"
#include "inputControl.h"
#include "mainframe.h"
#include "measurements/measurementsWindow.h"
#include "powerMonitor.h"
#include "runControl.h"

/// Rectangles in failure messages as (x, y, width x height).
inline void PrintTo(const wxRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

namespace {

/// A 1920 × 1080 screen and the main window's size, its graph 10 pixels in
/// from its top left corner; a window 783 wide that wants the main window's
/// height and needs 450.
PlacementRequest RequestWithOwnerAt(int x, int y, wxRect screen = wxRect(0, 0, 1920, 1080)) {
    PlacementRequest request;
    request.owner = wxRect(x, y, 1110, 690);
    request.screen = screen;
    request.coverable = wxRect(x + 10, y + 10, 760, 450);
    request.size = wxSize(783, 690);
    request.minHeight = 450;
    request.gap = 8;
    return request;
}

struct PlacementCase {
    const char* name;
    PlacementRequest request;
    wxRect free;   ///< empty where there is no room
    wxRect least;  ///< where it goes without room
};

}  // namespace

TEST(PlacementRule, BesideOrBelowWhereThereIsRoomElseCoveringLeastOfTheControls) {
    PlacementRequest wide = RequestWithOwnerAt(0, 0);
    wide.owner = wxRect(0, 0, 1920, 700);
    wide.coverable = wide.owner;
    const PlacementCase cases[] = {
        {"room on the right, level with the owner", RequestWithOwnerAt(0, 100), wxRect(1118, 100, 783, 690),
         wxRect()},
        {"room on the left only", RequestWithOwnerAt(810, 100), wxRect(19, 100, 783, 690), wxRect()},
        {"room below only, as tall as it allows", RequestWithOwnerAt(85, 0, wxRect(0, 0, 1280, 1200)),
         wxRect(85, 698, 783, 502), wxRect()},
        {"the owner low on the screen: the side ones pushed up onto it", RequestWithOwnerAt(405, 700),
         wxRect(), wxRect(0, 390, 783, 690)},
        // The main window as it opens: centred, 404 pixels free either side.
        {"centred: the graph covered, not the controls on the right", RequestWithOwnerAt(405, 195), wxRect(),
         wxRect(0, 195, 783, 690)},
        {"more room on the right, but the controls are there", RequestWithOwnerAt(300, 195), wxRect(),
         wxRect(0, 195, 783, 690)},
        {"a wide owner whose graph is all of it: at the bottom, as low as it may be", wide, wxRect(),
         wxRect(0, 630, 783, 450)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const wxRect free = FreeRoomBeside(c.request);
        EXPECT_EQ(free, c.free);
        if (!free.IsEmpty()) {
            EXPECT_FALSE(free.Intersects(c.request.owner));
            EXPECT_TRUE(c.request.screen.Contains(free));
        } else {
            EXPECT_EQ(LeastCovering(c.request), c.least);
        }
    }
}

namespace {

class Placement : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        const int display = wxDisplay::GetFromWindow(frame);
        screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    }

    /// The main window's top left corner at `at`, laid out and drawn there.
    void MoveMainWindow(const wxPoint& at) {
        frame->Move(at);
        ASSERT_TRUE(PumpUntilIdle());
        ASSERT_EQ(frame->GetScreenRect().GetTopLeft(), at);
    }

    MeasurementsWindow* OpenMeasurements() {
        EXPECT_TRUE(RunMenu(frame, Vantor_Measurements));
        EXPECT_TRUE(PumpUntilIdle());
        return MeasurementsOf(frame);
    }

    void CloseMeasurements() {
        MeasurementsOf(frame)->Close(true);
        ASSERT_TRUE(PumpUntil([this] { return MeasurementsOf(frame) == nullptr; }));
    }

    /// Whether the window covers the run control, the power line or an input.
    bool CoversTheControls(const wxRect& window) const {
        std::vector<wxStaticBox*> boxes{frame->rcPanel->rcPanelBox, frame->pmPanel->pmPanelBox};
        for (InputControl* input : frame->icPanels)
            boxes.push_back(input->GetStaticBox());
        for (wxStaticBox* box : boxes) {
            if (window.Intersects(box->GetScreenRect()))
                return true;
        }
        return false;
    }

    wxRect screen;
};

}  // namespace

TEST_F(Placement, MeasurementsBesideTheMainWindowWhereTheScreenHasRoom) {
    ASSERT_NO_FATAL_FAILURE(MoveMainWindow(screen.GetTopLeft()));
    MeasurementsWindow* window = OpenMeasurements();
    ASSERT_NE(window, nullptr);
    const wxRect rect = window->GetScreenRect();
    EXPECT_FALSE(rect.Intersects(frame->GetScreenRect())) << ::testing::PrintToString(rect);
    EXPECT_TRUE(screen.Contains(rect)) << ::testing::PrintToString(rect);
    EXPECT_EQ(window->GetClientSize().x, window->GetChildren().front()->GetBestSize().x)
        << "as wide as its content";
    EXPECT_EQ(rect.height, frame->GetSize().y) << "as tall as the main window";
}

// The main window as it opens, centred on the screen: where the window
// cannot open without covering part of it, it leaves the inputs and their
// run control in view, and comes back where the user last left it.
TEST_F(Placement, MeasurementsWithoutRoomKeepTheInputsInViewAndTheUsersPlacement) {
    frame->Centre();
    ASSERT_TRUE(PumpUntilIdle());
    MeasurementsWindow* window = OpenMeasurements();
    ASSERT_NE(window, nullptr);
    const wxSize content = window->GetSize();
    ASSERT_TRUE(FreeRoomBeside(BesideMainWindow(*frame, content, content.y)).IsEmpty())
        << "the screen has room beside the centred main window";
    EXPECT_FALSE(CoversTheControls(window->GetScreenRect()))
        << ::testing::PrintToString(window->GetScreenRect());

    const wxRect usersPlacement(screen.x + 40, screen.y + 30, content.x - 60, content.y - 50);
    window->SetSize(usersPlacement);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NO_FATAL_FAILURE(CloseMeasurements());
    window = OpenMeasurements();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetScreenRect(), usersPlacement);
    ASSERT_NO_FATAL_FAILURE(CloseMeasurements());

    // Room again: beside the main window, whatever the user did before.
    ASSERT_NO_FATAL_FAILURE(MoveMainWindow(screen.GetTopLeft()));
    window = OpenMeasurements();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->GetScreenRect().Intersects(frame->GetScreenRect()));
}
