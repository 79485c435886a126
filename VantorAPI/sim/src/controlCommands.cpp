/*
 * Turns one line of control text into a call on the Instrument and a one-line answer. The line is
 * split into words and the first picks the command: fw, pattern, dut and replug parse an argument
 * first and call the instrument only if that succeeds, so a malformed line leaves it unchanged.
 * Other verbs come from a table whose entries take no argument. Failures come back as text
 * beginning with "error: ", never as exceptions raised here.
 */
#include "controlCommands.h"

#include <optional>
#include <vector>

#include "circuitUnderTest.h"
#include "patternSource.h"
#include "simOptions.h"
#include "stateReport.h"

namespace vantor_sim::detail {
namespace {

const std::string kOk = "ok";

// The views point into the caller's buffer and copy nothing, so they live only as long as it does.
// runControlCommand relies on this when it turns a word's address back into an offset in the line.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = line.find_first_of(" \t", at);
        found.push_back(line.substr(at, end - at));
        // After the last word this is npos, and a search starting there finds nothing, which ends
        // the loop.
        at = end;
    }
    return found;
}

std::string powerCommand(Instrument& instrument, PowerState state) {
    return instrument.setPower(state) ? kOk : "error: no instrument attached";
}

struct BareCommand {
    std::string_view verb;
    std::string (*run)(Instrument&);
};

// A drop off the bus mid-transfer looks to the host exactly like a pulled cable.
const BareCommand kBareCommands[] = {
    {"plug",
     [](Instrument& i) {
         i.plug();
         return kOk;
     }},
    {"unplug",
     [](Instrument& i) {
         i.unplug();
         return kOk;
     }},
    {"comm-error",
     [](Instrument& i) {
         i.unplug();
         return kOk;
     }},
    {"sleep", [](Instrument& i) { return powerCommand(i, POWER_OFF); }},
    {"wake", [](Instrument& i) { return powerCommand(i, POWER_ON); }},
    {"short", [](Instrument& i) { return powerCommand(i, SHORTED); }},
    {"overcurrent", [](Instrument& i) { return powerCommand(i, OVERCURRENT); }},
    {"state", [](Instrument& i) { return stateReport(i.snapshot()).dump(); }},
};

std::string runFirmwareCommand(Instrument& instrument, const std::vector<std::string_view>& parts) {
    const std::optional<double> version = parts.size() == 2 ? parseFirmwareVersion(parts[1]) : std::nullopt;
    if (!version) {
        return "error: fw wants one version such as 1.00";
    }
    instrument.setFirmware(*version);
    return kOk;
}

std::string runReplugCommand(Instrument& instrument, const std::vector<std::string_view>& parts) {
    const std::optional<double> delay = parts.size() == 2 ? parseReplugDelay(parts[1]) : std::nullopt;
    if (!delay) {
        return "error: replug wants seconds from 0 to 3600";
    }
    instrument.replug(*delay);
    return kOk;
}

}  // namespace

std::string runControlCommand(Instrument& instrument, std::string_view line) {
    // A client that ends lines with CR LF leaves the CR here, because the server cuts only at the
    // newline.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::vector<std::string_view> parts = words(line);
    if (parts.empty()) {
        return "error: empty command";
    }
    if (parts[0] == "fw") {
        return runFirmwareCommand(instrument, parts);
    }
    if (parts[0] == "pattern") {
        std::string why;
        // The rest of the line is cut from the original text rather than rejoined from the words,
        // so spacing inside the argument survives: "dut  a  b" hands on "a  b".
        const std::string_view rest = parts.size() > 1 ? line.substr(parts[1].data() - line.data()) : "";
        const std::optional<PatternWiring> wiring = parsePattern(rest, why);
        if (!wiring) {
            return "error: " + why;
        }
        instrument.setPatterns(*wiring);
        return kOk;
    }
    if (parts[0] == "dut") {
        std::string why;
        const std::string_view rest = parts.size() > 1 ? line.substr(parts[1].data() - line.data()) : "";
        const std::optional<CircuitCommand> circuit = parseCircuitCommand(rest, why);
        if (!circuit) {
            return "error: " + why;
        }
        instrument.setCircuit(*circuit);
        return kOk;
    }
    if (parts[0] == "replug") {
        return runReplugCommand(instrument, parts);
    }
    for (const BareCommand& command : kBareCommands) {
        if (command.verb == parts[0]) {
            // Extra words are refused rather than ignored, so "unplug now" leaves the cable in.
            if (parts.size() != 1) {
                return "error: " + std::string(command.verb) + " takes no argument";
            }
            return command.run(instrument);
        }
    }
    return "error: unknown command";
}

}  // namespace vantor_sim::detail
