// A setup file as a user would hand it to File > Load Setup: whatever it
// holds is refused with a reason or read; what is read writes back to a file
// that reads back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "allSetupSections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetupSettings setup;
    const std::string error = ReadSetup(std::string(reinterpret_cast<const char*>(data), size), &setup);
    if (!error.empty())
        return 0;
    const std::string written = WriteSetup(setup);
    SetupSettings again;
    const std::string reread = ReadSetup(written, &again);
    if (!reread.empty() || WriteSetup(again) != written) {
        std::fprintf(stderr, "a setup read does not read back: %s\n%s\n", reread.c_str(), written.c_str());
        std::abort();
    }
    return 0;
}
