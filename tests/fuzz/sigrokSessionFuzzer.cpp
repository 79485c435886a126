// A sigrok session's bytes as Capture > Load Reference reads them: mostly
// not a zip at all, or a damaged one.
#include <cstdint>
#include <string>

#include "sigrokSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionContent content;
    ReadSigrokSession(std::string(reinterpret_cast<const char*>(data), size), &content);
    return 0;
}
