// One wx application per test binary: the real VantorApp, initialised once;
// each test opens and closes its own main window.
#include "Vantor.h"
#include "wxTestMain.h"

int main(int argc, char** argv) {
    return RunAllTestsInWxApp(argc, argv, [] { return new VantorApp(); });
}
