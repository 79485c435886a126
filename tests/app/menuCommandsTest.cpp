// The About box, the forced firmware update and the update check as the
// menus run them.
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "appHarness.h"
#include "dataManager.h"
#include "dialogs.h"
#include "files.h"
#include "mainframe.h"
#include "updateCheck.h"

namespace fs = std::filesystem;

namespace {

// Queues an OK answer before running the menu, so the recorder can close the box without a user.
// Only a single dialog yields its message. Otherwise the text gives the count, such as "(0
// dialogs)", and the caller's failed comparison shows what went wrong.
std::string AboutText(MainFrame* frame) {
    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK);
    RunMenu(frame, Vantor_About);
    return dialogs.shown.size() == 1 ? dialogs.shown[0].message
                                     : "(" + std::to_string(dialogs.shown.size()) + " dialogs)";
}

// Asks the library for its own version and build, so the expected About text follows whichever
// library is linked. The %.2g rounds to two significant digits, so 1.07 would print as 1.1.
std::string LibraryLine() {
    double version = 0;
    int build = 0;
    Vantor_check_API_version(&version);
    Vantor_check_API_build(&build);
    return wxString::Format("VantorAPI v%.2g: build %d", version, build).ToStdString();
}

/// A menu's items as labelled, "-" for a separator, "Name >" for a submenu.
std::vector<std::string> Items(MainFrame* frame, const char* title) {
    std::vector<std::string> items;
    // FindMenu ignores mnemonics, so callers pass plain titles such as "Help". The title must name
    // a menu that exists, because the result is used as an index straight away.
    const wxMenu* menu = frame->GetMenuBar()->GetMenu(frame->GetMenuBar()->FindMenu(title));
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        // GetItemLabel keeps the "&" mnemonic and the tab with its shortcut, so the expected lists
        // must spell them out, as in "E&xit\tAlt-X".
        std::string label = item->IsSeparator() ? "-" : item->GetItemLabel().ToStdString();
        if (item->IsSubMenu())
            label += " >";
        items.push_back(label);
    }
    return items;
}

const char* const kSearching = "updating firmware...\nsearching for firmware loader...";
// Begins with the whole of kSearching and adds the request to re-plug.
const char* const kSearchingLong =
    "updating firmware...\nsearching for firmware loader...\nplease unplug Vantor and re-plug while holding "
    "button";
const char* const kWriting = "updating firmware...\nwriting firmware to device...";
const char* const kCompleted = "firmware update completed.\nunplug and re-plug Vantor";

}  // namespace

using MenuCommands = AppTest;

TEST_F(MenuCommands, AboutShowsTheFirmwareOnlyWithAnInstrument) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    EXPECT_EQ(AboutText(frame),
              "Vantor v0.8.2: build 149\n" + LibraryLine() + "\nMade by the Vantor developers.");

    vantor_sim::command("plug");
    // The box gains its firmware line only with an open instrument, so the connection must be
    // complete before About is run again.
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(AboutText(frame), "Vantor v0.8.2: build 149\n" + LibraryLine() +
                                    "\nfirmware version 1\n\nMade by the Vantor developers.");
    // The version changes with no re-plug or relaunch in between, so the box has to show the
    // present value, not the 1 it showed a moment ago.
    vantor_sim::command("fw 1.07");
    EXPECT_EQ(AboutText(frame), "Vantor v0.8.2: build 149\n" + LibraryLine() +
                                    "\nfirmware version 1.1\n\nMade by the Vantor developers.")
        << "two significant digits";
}

TEST_F(MenuCommands, UpdateFirmwareWithAnInstrumentRewritesItAndReconnects) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=20,replug-after=1"));
    ASSERT_TRUE(WaitConnected());
    // Created before the menu runs, so that the update's first message can't slip past it.
    QueuedCallLog log;
    // Drops the calls made while launching and connecting, so the close and write calls found
    // below belong to the update.
    vantor_sim::clearCallLog();
    RunMenu(frame, Vantor_FW_Update);
    // Checked before any events are pumped: the instrument pointer must already be null when the
    // menu command returns.
    EXPECT_EQ(Vantor.load(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.Find(kCompleted) >= 0; }, 20)) << RecentCalls();
    const int searching = log.Find(kSearching);
    const int writing = log.Find(kWriting);
    // Find gives -1 for a message that never came. Without this check, a missing search message
    // would let a write at index 0 pass the order test below, since 0 > -1.
    ASSERT_GE(searching, 0);
    EXPECT_GT(writing, searching);
    EXPECT_GT(log.Find(kCompleted), writing);
    EXPECT_FALSE(CallsNamed("Vantor_close").empty());
    EXPECT_FALSE(CallsNamed("Vantor_write_to_loader").empty());
    // The request must be used up by the one update it asked for.
    EXPECT_FALSE(frame->dManager->fwUpdateRequest);
    EXPECT_TRUE(WaitConnected(20)) << "the instrument opens again after its reboot";
}

TEST_F(MenuCommands, UpdateFirmwareWithoutAnInstrumentSearchesForTheLoader) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent,speed=20,replug-after=1"));
    QueuedCallLog log;
    RunMenu(frame, Vantor_FW_Update);
    // Waiting for the longer message first shows that the search has gone on without finding a
    // loader, which gives the check for no write its meaning. Plugging in earlier could let the
    // write begin before that check.
    ASSERT_TRUE(PumpUntil([&] { return log.Find(kSearchingLong) >= 0; }, 20));
    EXPECT_GE(log.Find(kSearching), 0);
    EXPECT_EQ(log.Find(kWriting), -1) << "nothing to write to";
    vantor_sim::command("plug");
    ASSERT_TRUE(PumpUntil([&] { return log.Find(kCompleted) >= 0; }, 20)) << RecentCalls();
    EXPECT_GT(log.Find(kCompleted), log.Find(kWriting));
    EXPECT_TRUE(WaitConnected(20));
}

TEST_F(MenuCommands, CheckForUpdatesWithoutAFeedSaysSo) {
    // A feed address inherited from the shell would replace the message expected here, so the test
    // stops at once if one is set.
    ASSERT_EQ(std::getenv("VANTOR_APPCAST_URL"), nullptr);
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    DialogRecorder dialogs;
    RunMenu(frame, Vantor_Update);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].message.find("has no update feed configured"), std::string::npos)
        << dialogs.shown[0].message;
    // The recorder has caught the dialog that came; no check's outcome follows.
    PumpFor(0.2);
    EXPECT_EQ(dialogs.shown.size(), 1u) << "nothing else follows";
}

// The address in the environment points to a local file whose only item is version 0.8.2, the same
// as the running program's, so the check must report that nothing newer exists. No network is
// needed.
TEST_F(MenuCommands, TheEnvironmentNamesTheUpdateFeed) {
    const TempFolder folder;
    const fs::path feed = folder.path / "appcast.xml";
    WriteFile(feed,
              "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
              "<channel><item><title>Vantor 0.8.2</title><enclosure url=\"https://example.org/v.tar.gz\" "
              "sparkle:version=\"0.8.2\"/></item></channel></rss>");
    // The update settings of this run stay in the test's own folder.
    const char* home = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell whether the variable was set at all.
    const std::string previousHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    // Both variables must be in place before Launch, so that the window starts with this feed and
    // these settings.
    setenv("VANTOR_APPCAST_URL", ("file://" + feed.string()).c_str(), 1);
    Launch("absent");
    // Launch stands outside any assertion, so this line runs even if it fails. A leftover address
    // would stop the test that requires the variable to be unset.
    unsetenv("VANTOR_APPCAST_URL");
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK);
        RunMenu(frame, Vantor_Update);
        // The answer arrives through the event loop after the menu command has returned, so events
        // are pumped until a dialog shows up.
        EXPECT_TRUE(PumpUntil([&] { return !dialogs.shown.empty(); }));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].message, "You're up to date!");
    }
    // Later windows of this process get the build's feed, which is none.
    win_sparkle_set_appcast_url("");
    // An unset variable and an empty one are different states, so a variable that was missing
    // before is removed instead of being set to an empty string.
    if (home)
        setenv("XDG_CONFIG_HOME", previousHome.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// Each feature puts its items where the window has always had them: the
// design's first, then the features' groups in their order; Exit last.
TEST_F(MenuCommands, TheMenusHoldEveryItemInItsPlace) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Vectors compare by length, order and text, so an item that is added, missing, moved or
    // relabelled fails the test. A new menu item needs its entry here at the right position.
    const std::vector<std::string> file{"Check For &Updates...\tCtrl-U",
                                        "Update firmware...",
                                        "Save Setup...",
                                        "Load Setup...",
                                        "Remote Control...",
                                        "E&xit\tAlt-X"};
    EXPECT_EQ(Items(frame, "File"), file);
    // Separators count as entries too, so a group that gains or loses its dividing line also shows
    // up as a difference.
    const std::vector<std::string> capture{"Save CSV...",
                                           "Save Screenshot...",
                                           "Measurements...\tCtrl+M",
                                           "Spectrum...\tCtrl+F",
                                           "Logger...",
                                           "Stream Recorder...",
                                           "Math...",
                                           "-",
                                           "Trigger Mode >",
                                           "Persistence >",
                                           "Average >",
                                           "Roll at Slow Time Bases",
                                           "-",
                                           "Decoders...\tCtrl+D",
                                           "Save sigrok Session...",
                                           "-",
                                           "Frequency Response...\tCtrl+R",
                                           "-",
                                           "Save as Reference >",
                                           "Load Reference... >",
                                           "Clear References",
                                           "-",
                                           "Reset Zoom"};
    EXPECT_EQ(Items(frame, "Capture"), capture);
    const std::vector<std::string> help{"&About\tF1"};
    EXPECT_EQ(Items(frame, "Help"), help);
}
