// One plain wx application for the update-check tests, with its settings in
// a private configuration folder so the user's own are never read or written.
#include <cstdlib>
#include <filesystem>

#include "wxTestMain.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/vantor-update-config-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    unsetenv("VANTOR_APPCAST_URL");

    const int result = RunAllTestsInWxApp(
        argc, argv, [] { return new TestApp(); }, [] { wxTheApp->SetAppName("vantor-update-tests"); });
    std::filesystem::remove_all(folder);
    return result;
}
