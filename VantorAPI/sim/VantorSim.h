// In-process control of the simulated instrument, for tests and benchmarks.
// The application never includes this header: it talks to the instrument only
// through VantorAPI.h, exactly as it would to real hardware.
#ifndef VANTOR_SIM_H
#define VANTOR_SIM_H

#include <string>
#include <vector>

#include "VantorAPI.h"

namespace vantor_sim {

/// One library call as the instrument saw it.
struct Call {
    std::string name;  ///< e.g. "Vantor_request_data"
    std::string args;  ///< arguments as "h1, 2400, 1": handles h<n>, requests r<n>,
                       ///< null pointers "null", out-pointers "out", bools true/false, reals %g,
                       ///< enumerations as their number; a handle or request not handed out
                       ///< since the last reset shows as h? or r?
    int status;        ///< the ErrorType the call returned
    std::string text() const { return name + "(" + args + ")"; }
};

/// Puts the instrument back to the state of a freshly loaded library configured
/// with `options` (the VANTOR_SIM syntax, e.g. "absent,seed=3"). Every handle
/// and request handed out before becomes dead, blocked reads wake up, the call
/// log is emptied and switched on (reads excluded). Returns false, changing
/// nothing, when `options` is malformed.
VANTORAPI_EXPORT bool reset(const std::string& options = "");

/// Sends one control command ("plug", "unplug", "state", ...) as a line on the
/// control socket would, and returns the one-line answer.
VANTORAPI_EXPORT std::string command(const std::string& line);

/// The calls recorded since the last reset or clear, in order.
VANTORAPI_EXPORT std::vector<Call> callLog();
VANTORAPI_EXPORT void clearCallLog();

/// Switches recording on or off; `withReads` also records the high-rate calls
/// Vantor_read_data and Vantor_request_has_data.
VANTORAPI_EXPORT void setCallLog(bool enabled, bool withReads = false);

/// Runs the control command `line` on the calling thread just before the `nth` call (1 = the
/// next) of the library function `function` (e.g. "Vantor_request_has_data") made from now
/// on by any thread, so that a fault meets a caller at an exact point of its sequence. One
/// command is armed at a time: arming again replaces it; reset() disarms it.
VANTORAPI_EXPORT void commandBeforeCall(const std::string& function, int nth, const std::string& line);

/// The answer of the command armed by commandBeforeCall once it has run; empty until then.
VANTORAPI_EXPORT std::string commandBeforeCallAnswer();

/// Listens for control commands on a Unix socket at `path`, as VANTOR_SIM_CONTROL makes the
/// library do when it loads, in place of any socket it listened on before. Returns false,
/// with the reason in `why` when given, if it cannot.
VANTORAPI_EXPORT bool startControlSocket(const std::string& path, std::string* why = nullptr);

/// Stops listening and removes the socket.
VANTORAPI_EXPORT void stopControlSocket();

}  // namespace vantor_sim

#endif  // VANTOR_SIM_H
