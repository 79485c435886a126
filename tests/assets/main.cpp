// The application's images need an initialised toolkit to load.
#include "wxTestMain.h"

int main(int argc, char** argv) {
    return RunAllTestsInWxApp(argc, argv, [] { return new wxApp(); });
}
