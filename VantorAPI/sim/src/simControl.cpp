// The in-process control of VantorSim.h, and what the library does when it loads and unloads:
// read VANTOR_SIM, and listen on VANTOR_SIM_CONTROL until unloaded.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "VantorSim.h"
#include "armedCommand.h"
#include "callLog.h"
#include "controlCommands.h"
#include "controlServer.h"
#include "instrument.h"
#include "simOptions.h"

namespace vantor_sim {
namespace {

using detail::CallLog;
using detail::ControlServer;
using detail::Instrument;

// Holds at most one control server for the process; the mutex keeps concurrent starts and stops
// from interleaving.
class ControlSocketSlot {
public:
    static ControlSocketSlot& instance() {
        static ControlSocketSlot slot;  // destroyed at unload, which removes the socket
        return slot;
    }

    bool start(const std::string& path, std::string& why) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The old server is destroyed first so that its socket is gone before a new one starts,
        // perhaps on the same path. If the start then fails, no server is left running.
        server_.reset();
        server_ = ControlServer::start(
            path, [](std::string_view line) { return command(std::string(line)); }, why);
        return server_ != nullptr;
    }

    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        server_.reset();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<ControlServer> server_;
};

// A variable set to an empty string counts as unset, so callers need test for null alone.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Runs when the library loads; a bad setting is reported and the instrument keeps its defaults.
struct LoadTimeSetup {
    // Options are applied before the socket opens, so a restart from VANTOR_SIM cannot undo a
    // command that arrived over it.
    LoadTimeSetup() {
        if (const char* text = environment("VANTOR_SIM")) {
            std::string why;
            if (const std::optional<detail::SimOptions> options = detail::parseSimOptions(text, why)) {
                Instrument::instance().restart(*options);
            } else {
                std::fprintf(stderr, "vantor sim: ignoring VANTOR_SIM: %s\n", why.c_str());
            }
        }
        if (const char* path = environment("VANTOR_SIM_CONTROL")) {
            std::string why;
            if (!ControlSocketSlot::instance().start(path, why)) {
                std::fprintf(stderr, "vantor sim: no control socket: %s\n", why.c_str());
            }
        }
    }
};

// Exists for its constructor, which runs during the library's static initialisation; nothing else
// refers to it.
const LoadTimeSetup loadTimeSetup;

}  // namespace

// Parses before touching anything, so a bad option string returns false with the instrument, armed
// command and call log as they were. The reason is dropped.
bool reset(const std::string& options) {
    std::string why;
    const std::optional<detail::SimOptions> parsed = detail::parseSimOptions(options, why);
    if (!parsed) {
        return false;
    }
    // Disarmed ahead of the restart so that a command armed for the earlier session does not carry
    // over into the new one.
    detail::ArmedCommand::instance().disarm();
    Instrument::instance().restart(*parsed);
    CallLog::instance().startEpoch();
    // Undoes an earlier setCallLog: recording is on again, without reads.
    CallLog::instance().setRecording(true, false);
    return true;
}

// Socket lines come through here too, so both routes act on the same instrument and get the same
// answers.
std::string command(const std::string& line) {
    return detail::runControlCommand(Instrument::instance(), line);
}

void commandBeforeCall(const std::string& function, int nth, const std::string& line) {
    detail::ArmedCommand::instance().arm(function, nth, line);
}

std::string commandBeforeCallAnswer() {
    return detail::ArmedCommand::instance().answer();
}

std::vector<Call> callLog() {
    return CallLog::instance().calls();
}

void clearCallLog() {
    CallLog::instance().clear();
}

void setCallLog(bool enabled, bool withReads) {
    CallLog::instance().setRecording(enabled, withReads);
}

// A null `why` is allowed; otherwise its text is overwritten on success as well as on failure. A
// server already running is replaced.
bool startControlSocket(const std::string& path, std::string* why) {
    std::string reason;
    const bool started = ControlSocketSlot::instance().start(path, reason);
    if (why != nullptr) {
        *why = reason;
    }
    return started;
}

// Does nothing when no server is running.
void stopControlSocket() {
    ControlSocketSlot::instance().stop();
}

}  // namespace vantor_sim
