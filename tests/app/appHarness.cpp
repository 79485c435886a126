/*
 * Opens a test's main window on request and closes it in teardown unless the test already has.
 */
#include "appHarness.h"

void AppTest::Launch(const std::string& simOptions) {
    frame = OpenMainWindow(simOptions);
    // A failure returns only from Launch, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(frame, nullptr) << "could not open the main window with \"" << simOptions << "\"";
}

bool AppTest::CloseWindow(double seconds) {
    if (!frame)
        return true;
    const bool closed = CloseMainWindow(seconds);
    // After a timeout the pointer stays, so TearDown tries again.
    if (closed)
        frame = nullptr;
    return closed;
}

void AppTest::TearDown() {
    EXPECT_TRUE(CloseWindow()) << "the window did not close";
}

bool AppTest::WaitRequests(size_t n, double seconds) {
    return PumpUntil([n] { return CallsNamed("Vantor_request_data").size() >= n; }, seconds);
}
