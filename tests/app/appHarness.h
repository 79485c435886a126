// The fixture every application test uses; the driver it drives the window
// with is in tests/driver.
#ifndef VANTOR_APP_HARNESS_H
#define VANTOR_APP_HARNESS_H

#include <gtest/gtest.h>
#include <wx/colour.h>

#include <ostream>
#include <string>

#include "guiDriver.h"
#include "userInput.h"

/// Colours in failure messages as (r, g, b).
inline void PrintTo(const wxColour& colour, std::ostream* os) {
    *os << "(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
}

/// Opens the main window as the application does and closes it after the test.
class AppTest : public ::testing::Test {
protected:
    void Launch(const std::string& simOptions = "");
    bool CloseWindow(double seconds = 10.0);
    void TearDown() override;
    /// Waits until `n` sweeps have been requested since the call log was last cleared.
    bool WaitRequests(size_t n, double seconds = 10.0);

    MainFrame* frame = nullptr;
};

#endif  // VANTOR_APP_HARNESS_H
