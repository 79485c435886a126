// A sweep as a sigrok session file (.sr): the zip that libsigrok, sigrok-cli
// and PulseView read, with each input's volts and, when decoders made them,
// the logic levels.
#ifndef VANTOR_SIGROK_SESSION_H
#define VANTOR_SIGROK_SESSION_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SessionChannel {
    std::string name;
    std::vector<double> volts;
};

struct SessionContent {
    double intervalS = 0.0;
    std::vector<SessionChannel> analog;
    /// One byte per sample, bit k for the logic channel named `logicNames[k]`; empty for none.
    std::vector<uint8_t> logic;
    std::vector<std::string> logicNames;
};

/// The file's bytes; empty, with the reason in `error`, when it cannot be made.
std::string SigrokSessionBytes(const SessionContent& content, std::string* error);

/// Reads a session file as this program writes it: the sample rate and the
/// analog channels, each with its name and volts (logic channels are left
/// out). On success fills `content` and returns an empty string; otherwise
/// returns why, naming the member of the archive, and leaves `content` alone.
/// With `reads`, the analog channels whose names it refuses are skipped
/// unread. A sample that is no number is refused, except in the channels
/// `withNoNumbers` takes (math traces, where a value may not be finite),
/// which keep it as NaN.
using ChannelFilter = std::function<bool(const std::string& name)>;
std::string ReadSigrokSession(const std::string& bytes, SessionContent* content,
                              const ChannelFilter& reads = {}, const ChannelFilter& withNoNumbers = {});

#endif  // VANTOR_SIGROK_SESSION_H
