// One client's conversation: its bytes read into messages, each message's
// commands run in order through the program's command tree, the answers
// written back, and the client's own status registers and error queue with
// the common commands that read them. One thread only (the GUI thread).
//
// A command error (-1xx) drops the rest of its line, as the parser cannot
// trust what follows; an execution error (-2xx) drops only its command.
#ifndef VANTOR_SCPI_SESSION_H
#define VANTOR_SCPI_SESSION_H

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scpiCall.h"
#include "scpiCommandTree.h"
#include "scpiErrorQueue.h"
#include "scpiInputBuffer.h"
#include "scpiProgramMessage.h"
#include "scpiStatusRegisters.h"

/// What the common commands ask of the program.
struct ScpiInstrumentHooks {
    /// The *IDN? answer: maker, model, serial and versions, comma separated.
    std::function<std::string()> identify;
    /// *RST: the settings a new connection gives.
    std::function<void()> reset;
};

class ScpiSession {
public:
    /// Whole answers, each ending in LF, go to `write`.
    using Writer = std::function<void(const std::string&)>;

    /// Messages a client may send ahead while *WAI or *OPC? waits; more are
    /// refused with -223 rather than held without bound.
    static constexpr std::size_t kMostHeldMessages = 256;

    ScpiSession(const ScpiCommandTree& commands, ScpiInstrumentHooks hooks, Writer write,
                std::size_t maxLine = ScpiInputBuffer::kDefaultMaxLine);
    ~ScpiSession();
    ScpiSession(const ScpiSession&) = delete;
    ScpiSession& operator=(const ScpiSession&) = delete;

    /// Bytes as they arrive; every message they complete runs.
    void Receive(const char* bytes, std::size_t length);
    /// One message without its terminator.
    void Execute(const std::string& message);

    /// Queues an error for SYSTem:ERRor? and sets its event bit.
    void ReportError(int code, const std::string& detail = "");
    ScpiOperation BeginOperation();
    /// Ends an operation (ScpiOperation::Finish calls it); a message waiting
    /// in *WAI or *OPC? resumes when none is left.
    void FinishOperation(unsigned long id);

    /// A message waits for operations to finish; a server may stop reading
    /// the socket meanwhile.
    bool waiting() const { return current_.has_value() && !running_; }
    const ScpiErrorQueue& errors() const { return errors_; }
    const ScpiStatusRegisters& status() const { return status_; }

private:
    struct RunningMessage {
        ScpiProgramMessage message;
        std::size_t next = 0;
        std::vector<std::string> answers;
    };

    void RegisterCommonCommands();
    void Start(const std::string& message);
    void Continue();
    bool RunUnit(const ScpiProgramUnit& unit);
    bool WaitsForOperations(const ScpiProgramUnit& unit) const;
    void Finish();
    void RunHeldMessages();

    const ScpiCommandTree& commands_;
    ScpiCommandTree builtIn_;
    ScpiInstrumentHooks hooks_;
    Writer write_;
    ScpiInputBuffer input_;
    ScpiErrorQueue errors_;
    ScpiStatusRegisters status_;

    std::optional<RunningMessage> current_;
    bool running_ = false;
    std::deque<std::string> held_;

    std::set<unsigned long> pending_;
    unsigned long nextOperation_ = 1;
    bool completionArmed_ = false;  // *OPC sent, operations still pending
    std::shared_ptr<ScpiSession*> self_;
};

#endif  // VANTOR_SCPI_SESSION_H
