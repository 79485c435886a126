// The VANTOR_SIM options a user starts the program with: refused, or an
// instrument that starts with them and reports its state.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VantorSim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (vantor_sim::reset(std::string(reinterpret_cast<const char*>(data), size))) {
        const std::string state = vantor_sim::command("state");
        if (state.empty() || state.front() != '{') {
            std::fprintf(stderr, "the instrument started but reports no state: %s\n", state.c_str());
            std::abort();
        }
    }
    return 0;
}
