// One plain wx application for the update-check tests, with its settings in
// a private configuration folder so the user's own are never read or written.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

bool ListingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion " << cond << " in " << func << ": " << msg;
}

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    const bool listingOnly = ListingOnly(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly)
        return RUN_ALL_TESTS();

    char folder[] = "/tmp/vantor-update-config-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    unsetenv("VANTOR_APPCAST_URL");

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new TestApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise the window system (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->SetAppName("vantor-update-tests");
    wxEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    const int result = RUN_ALL_TESTS();
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    return result;
}
