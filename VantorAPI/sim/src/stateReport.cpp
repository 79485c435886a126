/*
 * Converts an instrument snapshot into one JSON object. stateReport assembles the top level and
 * hands each nested part to a helper, while enum values pass through small functions that turn
 * them into fixed words. The helpers keep no state and read only their arguments, so the report is
 * drawn entirely from the snapshot passed in. Settings and wiring come from its config, and the
 * simulation's own setup from its options.
 */
#include "stateReport.h"

namespace vantor_sim::detail {
namespace {

const char* linkName(Instrument::Link link) {
    switch (link) {
        case Instrument::Link::Attached:
            return "attached";
        case Instrument::Link::Absent:
            return "absent";
        case Instrument::Link::Flashing:
            return "flashing";
        case Instrument::Link::Rebooting:
            return "rebooting";
    }
    // Reached only by a value that no case lists, since every case above returns; without a
    // default label, compilers can warn when a new link state is not handled.
    return "absent";
}

const char* powerName(PowerState state) {
    switch (state) {
        case POWER_ON:
            return "on";
        case SHORTED:
            return "shorted";
        case OVERCURRENT:
            return "overcurrent";
        // Both states leave the switch and read as off, so this word alone does not tell them
        // apart; the link is reported separately.
        case POWER_OFF:
        case NOT_CONNECTED:
            break;
    }
    return "off";
}

nlohmann::json inputsReport(const SignalPath& path) {
    // An explicit array keeps the result [] rather than null if nothing is appended.
    nlohmann::json inputs = nlohmann::json::array();
    for (const InputSettings& input : path.inputs) {
        inputs.push_back({{"on", input.on}, {"gain", input.gain}, {"level", input.level}});
    }
    return inputs;
}

nlohmann::json triggerReport(const TriggerSettings& trigger) {
    return {{"on", trigger.on},
            {"source", trigger.source},
            {"edge", trigger.edge == RISING_EDGE ? "rising" : "falling"},
            {"level", trigger.level},
            {"delay_us", trigger.delayUs}};
}

nlohmann::json analogReport(const SignalPath& path) {
    nlohmann::json outputs = nlohmann::json::array();
    for (const AnalogOutput& output : path.analog) {
        // The frequency comes from the output's hertz(), not from its settings like the fields
        // around it.
        outputs.push_back({{"on", output.settings.on},
                           {"freq", output.hertz()},
                           {"amp", output.settings.amplitude},
                           {"wave", output.settings.wave == TRIANGLE_WAVE ? "triangle" : "sine"},
                           {"unipolar", output.settings.unipolar}});
    }
    return outputs;
}

nlohmann::json pulseReport(const SignalPath& path) {
    nlohmann::json outputs = nlohmann::json::array();
    for (const PulseOutput& output : path.pulse) {
        outputs.push_back(
            {{"on", output.settings.on}, {"freq", output.hertz()}, {"duty", output.settings.dutyPercent}});
    }
    return outputs;
}

nlohmann::json circuitsReport(const SignalPath& path) {
    nlohmann::json circuits = nlohmann::json::array();
    for (const std::optional<CircuitWiring>& wiring : path.circuits) {
        if (!wiring) {
            // An empty slot still takes its place as null, so a circuit's array index matches its
            // slot: with only the second of two slots wired, the first element is null and the
            // second is the circuit.
            circuits.push_back(nullptr);
            continue;
        }
        nlohmann::json circuit = {{"output", wiring->output() == 0 ? "a1" : "a2"},
                                  {"kind", wiring->circuit().name()}};
        // Parameters go beside output and kind in the same object, so one with either of those
        // names would overwrite that entry.
        for (const auto& [name, value] : wiring->circuit().parameters()) {
            circuit[name] = value;
        }
        circuits.push_back(circuit);
    }
    return circuits;
}

const char* startName(Sweep::Start start) {
    switch (start) {
        case Sweep::Start::Waiting:
            return "waiting";
        case Sweep::Start::Immediate:
            return "immediate";
        case Sweep::Start::Triggered:
            return "triggered";
        case Sweep::Start::Auto:
            return "auto";
    }
    return "waiting";
}

nlohmann::json sweepReport(const std::optional<Instrument::SweepProgress>& sweep) {
    if (!sweep) {
        // A null value keeps the sweep key present in the report when there is no sweep.
        return nullptr;
    }
    return {{"samples", sweep->samples}, {"captured", sweep->captured}, {"start", startName(sweep->start)}};
}

// The power-on pattern and circuit lists are left out here; dut reports the wiring that the
// snapshot holds.
nlohmann::json simReport(const SimOptions& options) {
    return {{"speed", options.speed},
            {"unpaced", options.unpaced},
            {"seed", options.seed},
            {"noise", options.noiseRms},
            {"loader_after", options.loaderAfter},
            {"replug_after", options.replugAfterS}};
}

}  // namespace

// Both attached and link derive from the same value, so a flashing instrument reports attached as
// false and link as flashing.
nlohmann::json stateReport(const Instrument::Snapshot& snapshot) {
    return {{"attached", snapshot.link == Instrument::Link::Attached},
            {"link", linkName(snapshot.link)},
            {"open", snapshot.open},
            {"power", powerName(snapshot.power)},
            {"fw", snapshot.firmware},
            {"loader_found", snapshot.loaderFound},
            {"interval_us", snapshot.config.intervalUs},
            {"channels", inputsReport(snapshot.config.path)},
            {"trigger", triggerReport(snapshot.config.trigger)},
            {"analog", analogReport(snapshot.config.path)},
            {"pulse", pulseReport(snapshot.config.path)},
            {"dut", circuitsReport(snapshot.config.path)},
            {"requests", snapshot.counters.requests},
            {"active_requests", snapshot.activeRequests},
            {"sweeps_completed", snapshot.counters.sweepsCompleted},
            {"samples_read", snapshot.counters.samplesRead},
            {"sweep", sweepReport(snapshot.sweep)},
            {"blocked_calls", snapshot.blockedCalls},
            {"sim", simReport(snapshot.options)}};
}

}  // namespace vantor_sim::detail
