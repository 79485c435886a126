// One wx application per test binary: the real VantorApp, initialised once;
// each test opens and closes its own main window.
#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include <cstdio>
#include <cstring>

#include "Vantor.h"

namespace {

bool ListingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

// A failed toolkit assertion fails the test instead of opening a dialog that
// would wait for a click forever.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion " << cond << " in " << func << ": " << msg;
}

}  // namespace

int main(int argc, char** argv) {
    // Test discovery may run where there is no display. Asked before
    // InitGoogleTest, which takes its own flags out of argv.
    const bool listingOnly = ListingOnly(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly)
        return RUN_ALL_TESTS();

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new VantorApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise the window system (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }
    // Yield and CallAfter need an active event loop; tests pump it themselves.
    wxEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    const int result = RUN_ALL_TESTS();
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
    return result;
}
