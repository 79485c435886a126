#include "wxTestMain.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include <cstdio>

namespace {

// A failed toolkit assertion fails the test instead of opening a dialog that
// would wait for a click forever.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion " << cond << " in " << func << ": " << msg;
}

}  // namespace

int RunAllTestsInWxApp(int argc, char** argv, const std::function<wxApp*()>& makeApp,
                       const std::function<void()>& ready) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery may run where there is no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(makeApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise the window system (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }
    if (ready)
        ready();
    wxEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    const int result = RUN_ALL_TESTS();
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
    return result;
}
