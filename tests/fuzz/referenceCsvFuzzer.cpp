// A reference CSV as Capture > Load Reference reads it: refused with a
// reason, or a sweep of at most four inputs, each of at most a sweep's samples.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "referenceCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReferenceSweep sweep;
    const std::string error =
        ReadReferenceCsv(std::string(reinterpret_cast<const char*>(data), size), &sweep);
    if (!error.empty())
        return 0;
    for (const ReferenceTrace& trace : sweep.traces) {
        if (sweep.traces.size() > 4 || trace.volts.size() > kMostReferenceRows || trace.input < 1 ||
            trace.input > 4) {
            std::fprintf(stderr, "a CSV was read into a sweep it cannot hold\n");
            std::abort();
        }
    }
    return 0;
}
