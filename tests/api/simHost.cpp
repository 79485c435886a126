// Stands in for a program that uses the library, for tests of what happens when it loads and
// unloads: prints the instrument's state and how many calls the log holds after one call,
// then keeps the library loaded until its standard input closes.
#include <cstdio>

#include "VantorAPI.h"
#include "VantorSim.h"

int main() {
    double version = 0.0;
    Vantor_check_API_version(&version);
    std::printf("%s\n%zu\n", vantor_sim::command("state").c_str(), vantor_sim::callLog().size());
    std::fflush(stdout);
    char buffer[256];
    while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
    }
    return 0;
}
