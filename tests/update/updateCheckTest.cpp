// The update check against feeds served on the loopback interface: what it
// tells the user, what it refuses, and when it goes on the network at all.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "dialogs.h"
#include "files.h"
#include "loopbackServer.h"
#include "pump.h"
#include "updateCheckTesting.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

/// A check's outcome on a busy machine: the loopback transfer and the dialog.
constexpr double kOutcomeSeconds = 20.0;

// The notes sit in CDATA, so they can hold HTML tags and entities unescaped, but not the sequence
// "]]>". The url is pasted into an attribute as it is.
std::string Item(const std::string& version, const std::string& url, const std::string& notes = "") {
    return "<item><title>Vantor " + version + "</title><description><![CDATA[" + notes +
           "]]></description><enclosure url=\"" + url + "\" sparkle:version=\"" + version +
           "\" length=\"1000\" type=\"application/octet-stream\"/></item>";
}

// Binds the sparkle prefix that the items use for their version attribute. The items go in
// unchecked, so a test can pass fragments that are no release at all.
std::string Feed(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Vantor</title>" +
           items + "</channel></rss>";
}

const std::string kDownload = "https://downloads.example.org/vantor-0.9.0.tar.gz";

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Nested("x", 2, "z") gives <x><x>z</x></x>.
std::string Nested(const std::string& name, int depth, const std::string& inside = "") {
    return Repeated("<" + name + ">", depth) + inside + Repeated("</" + name + ">", depth);
}

/// A feed whose channel holds an element nested `depth` below it, through an
/// entity that the parser expands, so that the bytes alone nest far less.
std::string FeedNestingThroughAnEntity(int depth) {
    // For depth 70 the entity holds 35 x elements and 35 y elements surround its reference. The
    // document body then nests 37 deep with rss and channel, but 72 deep once the entity is
    // expanded. An odd depth gives the extra level to y.
    return "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY deep \"" + Nested("x", depth / 2) +
           "\">]><rss><channel>" + Nested("y", depth - depth / 2, "&deep;") + "</channel></rss>";
}

}  // namespace

// Gives each test an empty settings folder of its own and a browser that only records addresses,
// and puts the module's global settings back afterwards. The helpers pump the GUI loop themselves,
// because the outcome of a check appears as a dialog there.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the settings at the temporary folder, so that no test reads or changes those of
        // the user running it. The last argument replaces a value already set.
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        // The callback holds the fixture's address, so TearDown has to take it out before the
        // fixture goes away. Returning true reports that the page was opened.
        vantor_update::setBrowser([this](const wxString& url) {
            opened.push_back(url.ToStdString());
            return true;
        });
    }
    void TearDown() override {
        // Comes first, so that a check a failed test left running has ended before the browser and
        // the timeout under it change. Some tests have already cleaned up, so a repeated call must
        // work.
        win_sparkle_cleanup();
        vantor_update::setBrowser(nullptr);
        vantor_update::setTransferTimeout(30s);
        win_sparkle_set_appcast_url("");
    }
    /// A check by hand against `url`, until its outcome has been shown.
    std::vector<ShownDialog> CheckNow(const std::string& url, int answer = wxID_OK) {
        // The recorder lives only as long as this call. Waiting for the check to end as well as
        // for a dialog keeps the check from outliving it.
        DialogRecorder dialogs;
        dialogs.Answer(answer);
        win_sparkle_set_appcast_url(url.c_str());
        win_sparkle_check_update_with_ui();
        EXPECT_TRUE(PumpUntil([&] { return !dialogs.shown.empty() && !vantor_update::checkInProgress(); },
                              kOutcomeSeconds))
            << "no outcome from " << url;
        return dialogs.shown;
    }
    /// A check by hand against a server that takes the request and never
    /// answers, returned once the request has arrived.
    void StartCheckThatHangs(LoopbackServer& silent, std::chrono::milliseconds timeout) {
        // Set before the check starts, so that the transfer runs under this limit.
        vantor_update::setTransferTimeout(timeout);
        win_sparkle_set_appcast_url(silent.Url().c_str());
        win_sparkle_check_update_with_ui();
        // A failed ASSERT leaves only this helper, which is why its callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(PumpUntil([&] { return silent.Requests() == 1; }));
    }

    // Must stay above `settings`, which is initialised from it: members are built in the order
    // they are declared.
    TempFolder settingsFolder;
    const fs::path settings = settingsFolder.path;
    std::vector<std::string> opened;
};

TEST(UpdateVersions, CompareByTheirParts) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 0.8.10 follows 0.8.9, and missing parts count as zero. A letter
    // marks a version before the plain one: 1.0b1 comes before 1.0. The twenty-digit part does not
    // fit in 64 bits, so a comparison through a built-in integer would not do.
    const Case cases[] = {
        {"0.8.2", "0.8.2", 0},
        {"0.9.0", "0.8.2", 1},
        {"0.8.10", "0.8.9", 1},
        {"1.0", "1.0.0", 0},
        {"0.8.1", "0.8.2", -1},
        {"1.0b1", "1.0", -1},
        {"1.0b2", "1.0b1", 1},
        {"2", "10", -1},
        {"1.0.1", "1.0b1", 1},
        {"00012", "12", 0},
        {"99999999999999999999.1", "99999999999999999999", 1},
    };
    for (const Case& c : cases) {
        const int order = vantor_update::compareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so only its sign matters. Swapping the arguments below
        // must turn the sign round.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
        const int reverse = vantor_update::compareVersions(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.b << " vs " << c.a;
    }
    // The feeds in the tests below are older, equal or newer relative to this number, so a new
    // release has to change them together with it.
    EXPECT_EQ(vantor_update::ownVersion(), "0.8.2");
}

// Each case serves one body and expects exactly one dialog. The message is compared whole, the
// details only by a part of their text.
TEST_F(UpdateCheck, EachOutcomeHasItsDialog) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        const char* message;
        const char* details;
    };
    // The size case is one byte over the limit. The depth cases stand on either side of theirs:
    // channel at level 2 plus 62 makes 64 and passes, plus 63 makes 65 and fails.
    const Case cases[] = {
        {"same version", 200, Feed(Item("0.8.2", kDownload) + Item("0.8.1", kDownload)), "You're up to date!",
         "0.8.2 is the newest version available."},
        {"only older", 200, Feed(Item("0.7", kDownload)), "You're up to date!", "0.8.2"},
        {"malformed", 200, "<rss><channel><item><title>broken</channel>", "Checking for updates failed.",
         "not well-formed XML"},
        {"not a feed", 200, "<html><body/></html>", "Checking for updates failed.", "not an appcast"},
        {"no release", 200, Feed("<item><title>no enclosure</title></item>"), "Checking for updates failed.",
         "lists no release"},
        {"missing", 404, "<html>gone</html>", "Checking for updates failed.", "HTTP status 404"},
        {"too large", 200, std::string(vantor_update::maxFeedSize() + 1, ' '), "Checking for updates failed.",
         "larger than 1024 KiB"},
        // The channel is two deep: an element 62 below it is the deepest a feed may hold.
        {"deepest allowed", 200, Feed(Item("0.8.2", kDownload) + Nested("x", 62)), "You're up to date!",
         "0.8.2 is the newest"},
        {"one too deep", 200, Feed(Item("0.8.2", kDownload) + Nested("x", 63)),
         "Checking for updates failed.", "nests its elements more than 64 deep"},
        // Freeing a tree this deep overflowed the worker's stack.
        {"unclosed and deep", 200, "<rss><channel>" + Repeated("<a>", 200000), "Checking for updates failed.",
         "nests its elements more than 64 deep"},
        {"deep through an entity", 200, FeedNestingThroughAnEntity(70), "Checking for updates failed.",
         "nests its elements more than 64 deep"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.status, c.body);
        const std::vector<ShownDialog> shown = CheckNow(server.Url());
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].message, c.message) << c.what;
        EXPECT_NE(shown[0].extended.find(c.details), std::string::npos)
            << c.what << ": " << shown[0].extended;
        // One request also means that a failed check is not retried by itself.
        EXPECT_EQ(server.Requests(), 1) << c.what;
    }
    // None of these outcomes may lead to the browser, although the dialogs were answered with OK.
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheck, NewerVersionIsOfferedWithItsNotesAndDownloadPage) {
    // The newest release stands between two others, so taking the first or the last item would
    // offer the wrong one.
    LoopbackServer server(
        200, Feed(Item("0.8.1", "https://old.example.org/") +
                  Item("0.9.0", kDownload, "<p>Faster sweeps &amp; more</p><ul><li>Less noise</li></ul>") +
                  Item("0.8.2", "https://same.example.org/")));
    std::vector<ShownDialog> shown = CheckNow(server.Url(), wxID_NO);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].message.find("is available: 0.9.0 (you have 0.8.2)"), std::string::npos)
        << shown[0].message;
    // The notes are turned from HTML into plain text: &amp; becomes &, and a list item becomes a
    // line with a dash. The other items' versions do not appear.
    EXPECT_EQ(shown[0].extended, "Vantor 0.9.0\n\nFaster sweeps & more\n- Less noise");
    EXPECT_EQ(shown[0].yesLabel, "Open Download Page");
    EXPECT_TRUE(opened.empty()) << "\"Not Now\" opens nothing";

    // Declining the offer does not silence it: a second check by hand shows it again, and this
    // time the page opens.
    shown = CheckNow(server.Url(), wxID_YES);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(opened, std::vector<std::string>{kDownload});
}

TEST_F(UpdateCheck, DownloadAddressesThatAreNotWebAddressesAreNeverOpened) {
    for (const char* address : {"file:///bin/sh", "javascript:alert(1)", "ftp://example.org/vantor.tar.gz"}) {
        LoopbackServer server(200, Feed(Item("0.9.0", address)));
        DialogRecorder dialogs;
        // Yes is queued twice, so that an offer shown after the first dialog would be accepted and
        // would show up in `opened`. The count of one dialog below rules that out too.
        dialogs.Answer(wxID_YES);
        dialogs.Answer(wxID_YES);
        win_sparkle_set_appcast_url(server.Url().c_str());
        win_sparkle_check_update_with_ui();
        ASSERT_TRUE(PumpUntil([&] { return !dialogs.shown.empty() && !vantor_update::checkInProgress(); },
                              kOutcomeSeconds));
        ASSERT_EQ(dialogs.shown.size(), 1u) << address;
        EXPECT_NE(dialogs.shown[0].extended.find("is not an http or https address"), std::string::npos)
            << dialogs.shown[0].extended;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheck, FeedAddressesOffThisMachineMustUseHttps) {
    // A name is not an address: only numeric loopback addresses and localhost are this machine.
    for (const char* feed :
         {"http://updates.example.org/appcast.xml", "ftp://127.0.0.1/appcast.xml",
          "file://server.example.org/appcast.xml", "http://127.attacker.example/appcast.xml",
          "http://127.0.0.1.attacker.example/appcast.xml", "http://localhost.attacker.example/appcast.xml",
          "http://128.0.0.1/appcast.xml", "http://[::ffff:8.8.8.8]/appcast.xml",
          "http://[::2]/appcast.xml"}) {
        const std::vector<ShownDialog> shown = CheckNow(feed);
        ASSERT_EQ(shown.size(), 1u) << feed;
        EXPECT_EQ(shown[0].message, "Checking for updates failed.") << feed;
        // The headline alone would also fit a failed transfer, so the details must name the quoted
        // address as the thing at fault.
        EXPECT_NE(shown[0].extended.find(std::string("\"") + feed + "\" is"), std::string::npos)
            << feed << ": " << shown[0].extended;
        // The https wording is expected for plain http only; for the ftp and file addresses just
        // the refusal is checked.
        if (std::string(feed).rfind("http:", 0) == 0) {
            EXPECT_NE(shown[0].extended.find("feeds are read over https only"), std::string::npos);
        }
    }
    const fs::path local = settings / "appcast.xml";
    WriteFile(local, Feed(Item("0.8.2", kDownload)));
    // The path is absolute, so the address has three slashes and an empty host, unlike the refused
    // file address that names a server.
    const std::vector<ShownDialog> shown = CheckNow("file://" + local.string());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "You're up to date!") << "a local feed file is read";
}

TEST_F(UpdateCheck, LoopbackAddressesAndLocalhostMayUsePlainHttp) {
    LoopbackServer server(200, Feed(Item("0.8.2", kDownload)));
    // An empty path leaves just scheme, host and port, so cutting off the known beginning yields
    // the port digits.
    const std::string port = server.Url("").substr(std::string("http://127.0.0.1:").size());
    struct Case {
        std::string host;
        bool served;  ///< the server listens on 127.0.0.1 only
    };
    // The last two are loopback addresses where this server does not listen. Their checks may fail
    // to connect, so the loop only requires that the address was not refused.
    const Case cases[] = {{"localhost", true}, {"127.0.0.1", true}, {"127.45.6.7", false}, {"[::1]", false}};
    for (const Case& c : cases) {
        const std::string url = "http://" + c.host + ":" + port + "/appcast.xml";
        const std::vector<ShownDialog> shown = CheckNow(url);
        ASSERT_EQ(shown.size(), 1u) << url;
        EXPECT_EQ(shown[0].extended.find("is refused"), std::string::npos)
            << url << ": " << shown[0].extended;
        if (c.served) {
            EXPECT_EQ(shown[0].message, "You're up to date!") << url << ": " << shown[0].extended;
        }
    }
}

TEST_F(UpdateCheck, ServerThatNeverAnswersTimesOutWhileTheWindowGoesOn) {
    LoopbackServer silent(0, "");
    // Created before the check starts, so that the timeout's dialog lands in it.
    DialogRecorder dialogs;
    // The call has returned while the server still holds the request.
    ASSERT_NO_FATAL_FAILURE(StartCheckThatHangs(silent, 1500ms));
    EXPECT_TRUE(vantor_update::checkInProgress());
    bool handled = false;
    // Queued for the GUI thread, so it can run only if the event loop is free while the transfer
    // hangs.
    wxTheApp->CallAfter([&] { handled = true; });
    EXPECT_TRUE(PumpUntil([&] { return handled; })) << "the GUI thread goes on handling events";
    EXPECT_TRUE(dialogs.shown.empty());

    ASSERT_TRUE(PumpUntil([&] { return !dialogs.shown.empty() && !vantor_update::checkInProgress(); },
                          kOutcomeSeconds));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].extended, "The update server did not answer in time.");
}

TEST_F(UpdateCheck, CleanupEndsACheckInProgress) {
    LoopbackServer silent(0, "");
    DialogRecorder dialogs;
    // The 120 s limit lies far above the 20 s allowed below, so a quick cleanup can only come from
    // breaking off the transfer.
    ASSERT_NO_FATAL_FAILURE(StartCheckThatHangs(silent, 120s));
    const auto start = std::chrono::steady_clock::now();
    win_sparkle_cleanup();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 20s) << "cleanup waited for the transfer's own timeout";
    EXPECT_FALSE(vantor_update::checkInProgress());
    // The server counts closed connections on a thread of its own, so the count may lag behind the
    // cleanup and is polled.
    EXPECT_TRUE(PumpUntil([&] { return silent.Closed() == 1; })) << "the connection is dropped";
    // Delivers whatever the ended check may still have queued; without this a late dialog would go
    // unnoticed.
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(dialogs.shown.empty()) << "an ended check reports nothing";
}

TEST_F(UpdateCheck, WithoutAFeedNothingRunsAndACheckSaysSo) {
    win_sparkle_set_appcast_url("");
    // Three starts, because with a feed the second one would ask about automatic checks. Without a
    // feed that question must not come up either.
    for (int start = 0; start < 3; ++start) {
        DialogRecorder dialogs;
        win_sparkle_init();
        wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_FALSE(vantor_update::checkInProgress());
        win_sparkle_cleanup();
    }
    // The settings folder is this fixture's own, so even a counter of starts would show up here.
    // It is looked at before the check by hand.
    EXPECT_TRUE(fs::is_empty(settings)) << "no settings are written";
    const std::vector<ShownDialog> shown = CheckNow("");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].message.find("has no update feed configured"), std::string::npos) << shown[0].message;
}

// The parameter is the user's answer to the question about automatic checks: true for yes.
class BackgroundChecks : public UpdateCheck, public ::testing::WithParamInterface<bool> {};

// Each block plays one run of the program, from init to cleanup, with its own recorder. Only the
// settings folder and the server carry over, so what the second and third runs know must come from
// the stored settings.
TEST_P(BackgroundChecks, AreAskedForOnTheSecondStartAndThenAtMostDaily) {
    const bool agree = GetParam();
    LoopbackServer server(200, Feed(Item("0.9.0", kDownload)));
    win_sparkle_set_appcast_url(server.Url().c_str());
    {
        DialogRecorder dialogs;
        win_sparkle_init();
        wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(dialogs.shown.empty()) << "nothing is asked on the first start";
        EXPECT_FALSE(vantor_update::checkInProgress());
        win_sparkle_cleanup();
    }
    {
        DialogRecorder dialogs;
        // Answers are used in the order they are queued: this one for the question, the next for
        // the offer, which comes only after a yes.
        dialogs.Answer(agree ? wxID_YES : wxID_NO);
        dialogs.Answer(wxID_NO);  // "Not Now" to the offer of a background check
        win_sparkle_init();
        ASSERT_TRUE(PumpUntil([&] { return !dialogs.shown.empty(); }));
        EXPECT_NE(dialogs.shown[0].message.find("check for updates automatically?"), std::string::npos)
            << dialogs.shown[0].message;
        if (agree) {
            // Both the question and the offer must have been shown and the check must be over, or
            // the cleanup below would break it off.
            EXPECT_TRUE(
                PumpUntil([&] { return dialogs.shown.size() == 2 && !vantor_update::checkInProgress(); },
                          kOutcomeSeconds));
            EXPECT_NE(dialogs.shown.back().message.find("is available: 0.9.0"), std::string::npos);
            EXPECT_EQ(server.Requests(), 1);
        } else {
            EXPECT_FALSE(vantor_update::checkInProgress()) << "no check follows a no";
        }
        win_sparkle_cleanup();
    }
    {
        DialogRecorder dialogs;
        win_sparkle_init();
        wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(dialogs.shown.empty()) << "asked only once";
        EXPECT_FALSE(vantor_update::checkInProgress())
            << (agree ? "checked less than a day ago" : "declined");
        win_sparkle_cleanup();
    }
    // The total over all three runs: the third adds no request, whichever answer was given.
    EXPECT_EQ(server.Requests(), agree ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answer, BackgroundChecks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs after the answer, so that a failure reads as Yes
                             // or No instead of an index.
                             return info.param ? "Yes" : "No";
                         });
