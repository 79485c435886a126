// A release feed as the update check's worker reads the bytes its server
// sent: refused with a reason, or the newest release it lists.
#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "updateCheckInternal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static wxInitializer wx;
    return wx.IsOk() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vantor_update::FeedReading reading =
        vantor_update::ReadAppcast(std::string(reinterpret_cast<const char*>(data), size));
    if (reading.error.empty() && (reading.newest.version.empty() || reading.newest.downloadUrl.empty())) {
        std::fprintf(stderr, "a release without a version or a download address was offered\n");
        std::abort();
    }
    return 0;
}
