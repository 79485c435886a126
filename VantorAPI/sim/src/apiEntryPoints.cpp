// The C entry points of VantorAPI.h: each records itself in the call log when asked to and
// hands over to the instrument.
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "VantorAPI.h"
#include "armedCommand.h"
#include "callLog.h"
#include "configuration.h"
#include "instrument.h"
#include "tokens.h"

namespace {

using vantor_sim::Call;
using vantor_sim::detail::CallLog;
using vantor_sim::detail::Configuration;
using vantor_sim::detail::Instrument;

// Held here so that the read path does not call out to the singletons on every call.
Instrument& instrument() {
    // The reference is bound on the first call, under the language's thread-safe initialisation of
    // local statics, so threads may make their first library call at the same time. Later calls
    // reuse it, which relies on the singleton staying one object for the life of the process.
    static Instrument& instance = Instrument::instance();
    return instance;
}

CallLog& callLog() {
    static CallLog& instance = CallLog::instance();
    return instance;
}

vantor_sim::detail::ArmedCommand& armedCommand() {
    static vantor_sim::detail::ArmedCommand& instance = vantor_sim::detail::ArmedCommand::instance();
    return instance;
}

/// A C caller may pass any int for an enumeration. Read back as the enumeration in C++ a
/// value outside the enumerators' range is undefined, so the raw value is taken bytewise.
template <class Enum>
int rawValue(const Enum& value) {
    // The copy goes through the underlying type so that source and destination have the same size.
    // A caller's 7 for a two-valued enumeration arrives as 7, and if the underlying type is
    // unsigned, the cast turns the bits of -1 back into -1.
    std::underlying_type_t<Enum> raw;
    std::memcpy(&raw, &value, sizeof(raw));
    return static_cast<int>(raw);
}

/// A pointer the call writes a result through: the log shows only whether it is null.
struct Out {
    // Compared with null but not dereferenced, because the caller's variable may still be
    // uninitialised. As `const void*` it takes a pointer to any result type.
    const void* pointer;
};
/// A handle or request the call reads and then nulls: the log shows the value it held.
template <class Opaque>
struct InOut {
    // Dereferenced when described, so the description has to be made before the call nulls the
    // variable.
    const Opaque* pointer;
};

// Turns a token into its log form: serial 3 of the current generation with kind 'h' gives "h3",
// while a token that cannot be split or comes from another generation gives "h?".
std::string describeToken(char kind, std::uintptr_t token) {
    if (token == 0) {
        // Tested first so that null stays distinct in the log from a dead handle or request.
        return "null";
    }
    const auto parts = vantor_sim::detail::splitToken(token);
    // The order matters: `parts` may be empty, and its generation may be read only once that is
    // ruled out.
    const bool current =
        parts && vantor_sim::detail::sameGeneration(parts->generation, instrument().generation());
    // The one-character string is needed: `kind + "?"` would add a number to a pointer instead of
    // joining text.
    return current ? kind + std::to_string(parts->serial) : std::string(1, kind) + "?";
}

std::string describe(int value) {
    return std::to_string(value);
}
// A separate overload keeps flags from being promoted to int and logged as 1 or 0.
std::string describe(bool value) {
    return value ? "true" : "false";
}
std::string describe(double value) {
    // %g keeps six significant digits, so 2400.0 logs as "2400" and 1234567.0 as "1.23457e+06".
    // The longest results, such as "-1.23457e-308", fit easily in 32 bytes.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
// Handles and requests need overloads of their own: a pointer converts implicitly to bool and
// would otherwise be logged as "true".
std::string describe(ScopeHandle handle) {
    return describeToken('h', vantor_sim::detail::tokenOf(handle));
}
std::string describe(Request request) {
    return describeToken('r', vantor_sim::detail::tokenOf(request));
}
std::string describe(Out out) {
    return out.pointer != nullptr ? "out" : "null";
}
template <class Opaque>
std::string describe(InOut<Opaque> inOut) {
    // A null pointer and a pointer to a null handle both show as "null", so the log does not tell
    // them apart.
    return inOut.pointer != nullptr ? describe(*inOut.pointer) : "null";
}

// Serves the calls without arguments, such as the firmware loader ones, which log as an empty
// argument list.
std::string describeAll() {
    return {};
}
template <class First, class... Rest>
std::string describeAll(const First& first, const Rest&... rest) {
    // The first argument goes in bare and the fold over the comma operator appends the others from
    // left to right, each with its separator: h1, 2400 and 1 become "h1, 2400, 1". An overload of
    // `describe` for a built-in type must be declared above this template, since
    // argument-dependent lookup finds nothing for such types.
    std::string text = describe(first);
    ((text += ", " + describe(rest)), ...);
    return text;
}

/// Runs `call`, after any command armed for it, recording it with its arguments and status when
/// the log wants it.
template <class Call_, class... Args>
ErrorType recorded(const char* name, CallLog::Rate rate, Call_&& call, const Args&... args) {
    // Runs ahead of the log's check, so armed commands also meet calls that are not being
    // recorded. Whatever the command changes is already in force when the arguments are described
    // and the call is made.
    armedCommand().beforeCall(name);
    CallLog& log = callLog();
    // Leaves before any text is formatted, which keeps high-rate reads cheap while they are not
    // recorded.
    if (!log.wants(rate)) {
        return call();
    }
    // Taken before the call and handed back with the entry, so that the log can relate the entry
    // to the moment the call began. A reset on another thread may come in between, for instance
    // while a read is blocked.
    const std::uint64_t epoch = log.epoch();
    std::string described = describeAll(args...);  // before the call: close and release null their argument
    const ErrorType status = call();
    // The entry is added once the call has returned, because it carries the status. With several
    // threads, a long wait therefore appears after shorter calls that began later but finished
    // first.
    log.add(epoch, Call{name, std::move(described), status});
    return status;
}

// High rate is for Vantor_request_has_data and Vantor_read_data, which are recorded only when
// reads are asked for; every other entry point is ordinary.
constexpr CallLog::Rate kOrdinary = CallLog::Rate::Ordinary;
constexpr CallLog::Rate kHighRate = CallLog::Rate::High;

template <class Change>
ErrorType configure(ScopeHandle handle, Change&& change) {
    // The instrument calls `change` with the configuration and a time in seconds of its choosing;
    // the status `change` returns tells whether the value was accepted. Most setters ignore the
    // time.
    return instrument().configure(handle, std::forward<Change>(change));
}

/// A getter: a null result pointer is refused before the instrument is asked.
template <class Result, class Look>
ErrorType inspect(ScopeHandle handle, Result* result, Look&& look) {
    // Comes ahead of any check of the handle, so a null result pointer gives UNKNOWN_ERROR even
    // when the handle is dead too. The lambda below dereferences `result` and relies on this.
    if (result == nullptr) {
        return UNKNOWN_ERROR;
    }
    return instrument().inspect(handle, [&](const Configuration& config) { return look(config, *result); });
}

/// A getter of one setting as the configuration holds it, recorded as `name`.
template <class Result, class Setting>
ErrorType readSetting(const char* name, ScopeHandle handle, Result* result, Setting&& setting) {
    // The name comes from the entry point because `__func__` here would give "readSetting", which
    // matches neither the log's names nor an armed command's.
    return recorded(
        name, kOrdinary,
        [&] {
            // `setting` just returns a value and has no way to report failure. A getter that must
            // check an argument, such as a channel number, uses `inspect` directly.
            return inspect(handle, result, [&](const Configuration& c, Result& out) {
                out = setting(c);
                return SUCCESS;
            });
        },
        handle, Out{result});
}

}  // namespace

extern "C" {

// As in the other entry points, `__func__` is passed from the function body: inside the lambda it
// would name the lambda's call operator. The handle is described as `Out` because its old value
// means nothing to an open.
ErrorType Vantor_open(int deviceNumber, ScopeHandle* handle) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().open(deviceNumber, handle); }, deviceNumber,
        Out{handle});
}

// Logged with the handle it was given, as "h1", although the caller's variable is null afterwards.
// Closing and cleaning share one instrument method and differ in the mode passed.
ErrorType Vantor_close(ScopeHandle* handle) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().close(handle, Instrument::CloseMode::Close); },
        InOut<ScopeHandle>{handle});
}

ErrorType Vantor_clean(ScopeHandle* handle) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().close(handle, Instrument::CloseMode::Clean); },
        InOut<ScopeHandle>{handle});
}

// Answered from a constant without asking the instrument, so it needs no open handle.
ErrorType Vantor_check_API_version(double* version) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            // Checked here because this call does not pass through `inspect`.
            if (version == nullptr) {
                return UNKNOWN_ERROR;
            }
            *version = vantor_sim::detail::kApiVersion;
            return SUCCESS;
        },
        Out{version});
}

ErrorType Vantor_check_FW_version(double* version) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().firmwareVersion(version); }, Out{version});
}

ErrorType Vantor_check_API_build(int* build) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            if (build == nullptr) {
                return UNKNOWN_ERROR;
            }
            *build = vantor_sim::detail::kApiBuild;
            return SUCCESS;
        },
        Out{build});
}

ErrorType Vantor_find_firmware_loader(void) {
    return recorded(__func__, kOrdinary, [] { return instrument().findLoader(); });
}

ErrorType Vantor_write_to_loader(void) {
    return recorded(__func__, kOrdinary, [] { return instrument().writeLoader(); });
}

// The old content of `*request` is not read, so it may be uninitialised. A sweep of 2400 samples
// on the first handle logs as "h1, out, 2400, 1".
ErrorType Vantor_request_data(ScopeHandle handle, Request* request, int samples, int mode) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().requestData(handle, request, samples, mode); }, handle,
        Out{request}, samples, mode);
}

// Callers poll this in a loop, hence the high rate. Armed commands still count each call, whether
// or not it is recorded.
ErrorType Vantor_request_has_data(ScopeHandle handle, Request request, bool* hasData) {
    return recorded(
        __func__, kHighRate, [&] { return instrument().hasData(handle, request, hasData); }, handle, request,
        Out{hasData});
}

ErrorType Vantor_read_data(ScopeHandle handle, Request request, int channel, double* volts) {
    return recorded(
        __func__, kHighRate, [&] { return instrument().read(handle, request, channel, volts); }, handle,
        request, channel, Out{volts});
}

ErrorType Vantor_wait_for_request_finish(ScopeHandle handle, Request request) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().waitForFinish(handle, request); }, handle, request);
}

// Takes the request by value, so the caller's variable keeps it after the stop;
// Vantor_release_request is the call that nulls it.
ErrorType Vantor_stop_request(ScopeHandle handle, Request request) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().stop(handle, request); }, handle, request);
}

ErrorType Vantor_release_request(ScopeHandle handle, Request* request) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().release(handle, request); }, handle,
        InOut<Request>{request});
}

// The pattern of the setters: the lambdas capture by reference, which is sound because they run
// before this function returns. `setInputOn` and its siblings are found through the namespace of
// their Configuration argument. The channel is passed on as given, counted from 1, and a refused
// call is recorded with its status.
ErrorType Vantor_set_ChX_on(ScopeHandle handle, int channel, bool on) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle, [&](Configuration& c, double) { return setInputOn(c, channel, on); });
        },
        handle, channel, on);
}

// Uses `inspect` rather than `readSetting` because `getInputOn` returns a status of its own.
ErrorType Vantor_get_ChX_on(ScopeHandle handle, int channel, bool* on) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return inspect(handle, on, [&](const Configuration& c, bool& result) {
                return getInputOn(c, channel, result);
            });
        },
        handle, channel, Out{on});
}

// Counts the inputs on in the present configuration. A sweep already requested keeps the set it
// started with, so the two can differ.
ErrorType Vantor_get_num_channels_on(ScopeHandle handle, int* count) {
    return readSetting(__func__, handle, count, [](const Configuration& c) { return inputsOn(c); });
}

ErrorType Vantor_set_ChX_gain(ScopeHandle handle, int channel, double gain) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle,
                             [&](Configuration& c, double) { return setInputGain(c, channel, gain); });
        },
        handle, channel, gain);
}

ErrorType Vantor_set_ChX_level(ScopeHandle handle, int channel, double volts) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle,
                             [&](Configuration& c, double) { return setInputLevel(c, channel, volts); });
        },
        handle, channel, volts);
}

ErrorType Vantor_set_trigger_on(ScopeHandle handle, bool on) {
    return recorded(
        __func__, kOrdinary,
        [&] { return configure(handle, [&](Configuration& c, double) { return setTriggerOn(c, on); }); },
        handle, on);
}

ErrorType Vantor_get_trigger_on(ScopeHandle handle, bool* on) {
    return readSetting(__func__, handle, on, [](const Configuration& c) { return c.trigger.on; });
}

ErrorType Vantor_set_trigger_source(ScopeHandle handle, int channel) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle, [&](Configuration& c, double) { return setTriggerSource(c, channel); });
        },
        handle, channel);
}

// The source is held counting from 1, as callers give it; the sweep subtracts 1 where it needs an
// index.
ErrorType Vantor_get_trigger_source(ScopeHandle handle, int* channel) {
    return readSetting(__func__, handle, channel, [](const Configuration& c) { return c.trigger.source; });
}

ErrorType Vantor_set_trigger_edge(ScopeHandle handle, TriggerEdge edge) {
    // Setter and log both work from this number, so an edge outside the enumeration reaches
    // `setTriggerEdge` as it was passed. RISING_EDGE on the first handle logs as "h1, 2".
    const int raw = rawValue(edge);
    return recorded(
        __func__, kOrdinary,
        [&] { return configure(handle, [&](Configuration& c, double) { return setTriggerEdge(c, raw); }); },
        handle, raw);
}

ErrorType Vantor_set_trigger_level(ScopeHandle handle, double volts) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle, [&](Configuration& c, double) { return setTriggerLevel(c, volts); });
        },
        handle, volts);
}

ErrorType Vantor_get_trigger_level(ScopeHandle handle, double* volts) {
    return readSetting(__func__, handle, volts, [](const Configuration& c) { return c.trigger.level; });
}

ErrorType Vantor_set_trigger_delay_us(ScopeHandle handle, double delay) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle, [&](Configuration& c, double) { return setTriggerDelay(c, delay); });
        },
        handle, delay);
}

ErrorType Vantor_get_trigger_delay_us(ScopeHandle handle, double* delay) {
    return readSetting(__func__, handle, delay, [](const Configuration& c) { return c.trigger.delayUs; });
}

ErrorType Vantor_set_time_between_samples_in_us(ScopeHandle handle, double interval) {
    return recorded(
        __func__, kOrdinary,
        [&] { return configure(handle, [&](Configuration& c, double) { return setInterval(c, interval); }); },
        handle, interval);
}

// The configuration holds microseconds, so nothing is converted here. A sweep's plan holds seconds
// instead: 10 here corresponds to 0.00001 there.
ErrorType Vantor_get_time_between_samples_in_us(ScopeHandle handle, double* interval) {
    return readSetting(__func__, handle, interval, [](const Configuration& c) { return c.intervalUs; });
}

ErrorType Vantor_set_AX_on(ScopeHandle handle, int channel, bool on) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle, [&](Configuration& c, double) { return setAnalogOn(c, channel, on); });
        },
        handle, channel, on);
}

ErrorType Vantor_set_AX_frequency_in_hz(ScopeHandle handle, int channel, double hertz) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            // The time is passed on here, unlike for amplitude or wave type, since the phase a
            // wave has reached depends on when its frequency changed.
            return configure(handle, [&](Configuration& c, double now) {
                return setAnalogFrequency(c, channel, hertz, now);
            });
        },
        handle, channel, hertz);
}

ErrorType Vantor_set_AX_amplitude(ScopeHandle handle, int channel, double volts) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle,
                             [&](Configuration& c, double) { return setAnalogAmplitude(c, channel, volts); });
        },
        handle, channel, volts);
}

ErrorType Vantor_set_AX_wave_type(ScopeHandle handle, int channel, WaveType wave) {
    // Read as a raw number for the same reason as the trigger edge; SINE_WAVE logs as 0 and
    // TRIANGLE_WAVE as 1.
    const int raw = rawValue(wave);
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle,
                             [&](Configuration& c, double) { return setAnalogWave(c, channel, raw); });
        },
        handle, channel, raw);
}

ErrorType Vantor_set_AX_unipolar(ScopeHandle handle, int channel, bool unipolar) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(
                handle, [&](Configuration& c, double) { return setAnalogUnipolar(c, channel, unipolar); });
        },
        handle, channel, unipolar);
}

ErrorType Vantor_set_PX_on(ScopeHandle handle, int channel, bool on) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            return configure(handle, [&](Configuration& c, double) { return setPulseOn(c, channel, on); });
        },
        handle, channel, on);
}

ErrorType Vantor_set_P1_P2_frequencies_in_hz(ScopeHandle handle, double hertz1, double hertz2) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            // Both frequencies go into one change with one time, so the setter sees the pair
            // together instead of as two separate changes.
            return configure(handle, [&](Configuration& c, double now) {
                return setPulseFrequencies(c, hertz1, hertz2, now);
            });
        },
        handle, hertz1, hertz2);
}

ErrorType Vantor_set_P1_P2_duty_percentages(ScopeHandle handle, double duty1, double duty2) {
    return recorded(
        __func__, kOrdinary,
        [&] {
            // The duties also travel as a pair in a single change, but need no time.
            return configure(handle,
                             [&](Configuration& c, double) { return setPulseDuties(c, duty1, duty2); });
        },
        handle, duty1, duty2);
}

// Goes to the instrument directly instead of through `inspect`, because a failed read has to
// report NOT_CONNECTED through `state` as well as return an error.
ErrorType Vantor_get_power_state(ScopeHandle handle, PowerState* state) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().powerState(handle, state); }, handle, Out{state});
}

// The pointer is handed on unchecked, so the answer to a null one is the instrument's to give; the
// log shows "null" for it.
ErrorType Vantor_get_power_usage(ScopeHandle handle, double* watts) {
    return recorded(
        __func__, kOrdinary, [&] { return instrument().powerUsage(handle, watts); }, handle, Out{watts});
}

}  // extern "C"
