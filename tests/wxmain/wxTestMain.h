// The entry point every wx test binary shares: the suite runs inside one
// initialised wx application.
#ifndef VANTOR_WX_TEST_MAIN_H
#define VANTOR_WX_TEST_MAIN_H

#include <wx/app.h>

#include <functional>

/// Runs every test with `makeApp()` as the wx application, an active event
/// loop (Yield and CallAfter need one; tests pump it themselves) and failed
/// toolkit assertions reported as test failures. `ready` runs once the
/// toolkit is up. Listing the tests needs no display and starts no toolkit.
int RunAllTestsInWxApp(int argc, char** argv, const std::function<wxApp*()>& makeApp,
                       const std::function<void()>& ready = {});

#endif
