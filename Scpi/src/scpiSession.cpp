/*
 * Runs SCPI messages: bytes enter through Receive, are cut into lines, parsed into units and run
 * in order, and the answers of one message leave as a single line through write_. A message can
 * stop midway at *WAI or *OPC? while operations are pending. Then current_ keeps its place, later
 * messages queue in held_, and FinishOperation resumes them when the last operation ends.
 * ReportError feeds the error queue and the event register together.
 */
#include "scpiSession.h"

#include <cmath>

#include "scpiError.h"
#include "scpiResponse.h"

namespace {

std::uint8_t RegisterValue(const ScpiCall& call) {
    // Rounded before the range test, so 255.4 passes as 255, while 255.5 becomes 256 and is
    // refused.
    double value = std::round(call.Number(0, ""));
    if (value < 0 || value > 255) {
        throw ScpiError(ScpiCode::kDataOutOfRange, "0 to 255");
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

ScpiSession::ScpiSession(const ScpiCommandTree& commands, ScpiInstrumentHooks hooks, Writer write,
                         std::size_t maxLine)
    : commands_(commands),
      hooks_(std::move(hooks)),
      write_(std::move(write)),
      input_(maxLine),
      self_(std::make_shared<ScpiSession*>(this)) {
    RegisterCommonCommands();
}

ScpiSession::~ScpiSession() = default;

void ScpiSession::RegisterCommonCommands() {
    builtIn_.Register("*IDN?", ScpiArity::None(),
                      [this](ScpiCall& call) { call.Respond(hooks_.identify()); });
    builtIn_.Register("*RST", ScpiArity::None(), [this](ScpiCall&) {
        // Disarmed before the hook runs: if the reset ends pending operations, FinishOperation
        // must not raise the event for an earlier *OPC.
        completionArmed_ = false;
        hooks_.reset();
    });
    builtIn_.Register("*CLS", ScpiArity::None(), [this](ScpiCall&) {
        status_.ClearEvents();
        errors_.Clear();
        completionArmed_ = false;
    });
    builtIn_.Register("*ESR?", ScpiArity::None(),
                      [this](ScpiCall& call) { call.Respond(FormatScpiNr1(status_.TakeEvents())); });
    builtIn_.Register("*ESE", ScpiArity::Exactly(1),
                      [this](ScpiCall& call) { status_.SetEventEnable(RegisterValue(call)); });
    builtIn_.Register("*ESE?", ScpiArity::None(),
                      [this](ScpiCall& call) { call.Respond(FormatScpiNr1(status_.eventEnable())); });
    builtIn_.Register("*SRE", ScpiArity::Exactly(1),
                      [this](ScpiCall& call) { status_.SetServiceEnable(RegisterValue(call)); });
    builtIn_.Register("*SRE?", ScpiArity::None(),
                      [this](ScpiCall& call) { call.Respond(FormatScpiNr1(status_.serviceEnable())); });
    builtIn_.Register("*STB?", ScpiArity::None(), [this](ScpiCall& call) {
        // Counts the answers of earlier units in this message; the one built here is added after
        // the handler returns.
        bool answersWaiting = !current_->answers.empty();
        call.Respond(FormatScpiNr1(status_.StatusByte(!errors_.empty(), answersWaiting)));
    });
    builtIn_.Register("*OPC", ScpiArity::None(), [this](ScpiCall&) {
        // With operations pending, the event is left to FinishOperation, which raises it when the
        // last one ends.
        if (pending_.empty()) {
            status_.Raise(ScpiEvent::kOperationComplete);
        } else {
            completionArmed_ = true;
        }
    });
    // Reached only once no operation is pending (see WaitsForOperations).
    builtIn_.Register("*OPC?", ScpiArity::None(), [](ScpiCall& call) { call.Respond("1"); });
    builtIn_.Register("*WAI", ScpiArity::None(), [](ScpiCall&) {});
    builtIn_.Register(":SYSTem:ERRor[:NEXT]?", ScpiArity::None(),
                      [this](ScpiCall& call) { call.Respond(errors_.Pop()); });
}

void ScpiSession::Receive(const char* bytes, std::size_t length) {
    input_.Append(bytes, length);
    ScpiInputLine line;
    while (input_.Next(&line)) {
        if (line.tooLong) {
            ReportError(ScpiCode::kTooMuchData, "line longer than the input bound");
        } else {
            Execute(line.text);
        }
    }
}

void ScpiSession::Execute(const std::string& message) {
    // A message is still running or waiting, so this one queues behind it to keep the order of
    // arrival. Beyond kMostHeldMessages it is dropped with an error.
    if (current_) {
        if (held_.size() >= kMostHeldMessages) {
            ReportError(ScpiCode::kTooMuchData, "too many messages while waiting");
            return;
        }
        held_.push_back(message);
        return;
    }
    Start(message);
    RunHeldMessages();
}

void ScpiSession::Start(const std::string& message) {
    current_ = RunningMessage{ParseScpiMessage(message), 0, {}};
    Continue();
}

void ScpiSession::Continue() {
    running_ = true;
    const std::vector<ScpiProgramUnit>& units = current_->message.units;
    while (current_->next < units.size()) {
        const ScpiProgramUnit& unit = units[current_->next];
        // The position has not advanced yet, so the waiting unit itself runs on resumption. A
        // cleared running_ with current_ set tells FinishOperation that a message waits.
        if (WaitsForOperations(unit) && !pending_.empty()) {
            running_ = false;
            return;
        }
        ++current_->next;
        if (!RunUnit(unit)) {
            // The units after the failed one are dropped, and so is the parser's error, which
            // Finish would otherwise report as well.
            current_->message.errorCode = 0;
            break;
        }
    }
    running_ = false;
    Finish();
}

bool ScpiSession::WaitsForOperations(const ScpiProgramUnit& unit) const {
    if (!unit.common) {
        return false;
    }
    const std::string name = ScpiUpper(unit.header.front());
    return name == "WAI" || (name == "OPC" && unit.query);
}

bool ScpiSession::RunUnit(const ScpiProgramUnit& unit) {
    const ScpiCommand* command = nullptr;
    std::vector<int> suffixes;
    ScpiCommandTree::Lookup lookup = builtIn_.Find(unit, &command, &suffixes);
    // Built-in commands win. If commands_ does not know the header either, the built-in result
    // stays, so an OtherFormOnly found there is not lost.
    if (lookup != ScpiCommandTree::Lookup::Found) {
        ScpiCommandTree::Lookup own = commands_.Find(unit, &command, &suffixes);
        if (own != ScpiCommandTree::Lookup::Undefined) {
            lookup = own;
        }
    }
    if (lookup == ScpiCommandTree::Lookup::Undefined) {
        ReportError(ScpiCode::kUndefinedHeader);
        return false;
    }
    if (lookup == ScpiCommandTree::Lookup::OtherFormOnly) {
        ReportError(ScpiCode::kCommandError, unit.query ? "not a query" : "query only");
        return false;
    }
    if (unit.arguments.size() < command->arity.fewest) {
        ReportError(ScpiCode::kMissingParameter);
        return false;
    }
    if (unit.arguments.size() > command->arity.most) {
        ReportError(ScpiCode::kParameterNotAllowed);
        return false;
    }
    ScpiCall call(*this, unit, std::move(suffixes));
    try {
        command->handler(call);
    } catch (const ScpiError& error) {
        ReportError(error.code(), error.detail());
        // Codes -100 to -199 end the message; others, such as -222, are reported and the next unit
        // still runs.
        return error.code() > -100 || error.code() <= -200;
    } catch (const std::exception& error) {
        ReportError(ScpiCode::kExecutionError, error.what());
        return true;
    }
    if (call.responded()) {
        current_->answers.push_back(call.response());
    }
    return true;
}

void ScpiSession::Finish() {
    // Taken out and cleared first, so the session already counts as idle while write_ runs.
    RunningMessage done = std::move(*current_);
    current_.reset();
    if (done.message.errorCode != 0) {
        ReportError(done.message.errorCode, done.message.errorDetail);
    }
    // A message without answers sends nothing, not even an empty line; the answers 1 and 5 leave
    // as 1;5 and a line break.
    if (done.answers.empty()) {
        return;
    }
    std::string reply;
    for (const std::string& answer : done.answers) {
        if (!reply.empty()) {
            reply += ';';
        }
        reply += answer;
    }
    write_(reply + "\n");
}

void ScpiSession::RunHeldMessages() {
    // Stops as soon as a started message has to wait; the rest stay queued.
    while (!current_ && !held_.empty()) {
        std::string next = std::move(held_.front());
        held_.pop_front();
        Start(next);
    }
}

void ScpiSession::ReportError(int code, const std::string& detail) {
    errors_.Push(code, detail);
    status_.RaiseForError(code);
}

ScpiOperation ScpiSession::BeginOperation() {
    unsigned long id = nextOperation_++;
    pending_.insert(id);
    return ScpiOperation(self_, id);
}

void ScpiSession::FinishOperation(unsigned long id) {
    // An unknown or already finished id changes nothing, and only the end of the last pending
    // operation gets past this test.
    if (pending_.erase(id) == 0 || !pending_.empty()) {
        return;
    }
    if (completionArmed_) {
        completionArmed_ = false;
        status_.Raise(ScpiEvent::kOperationComplete);
    }
    // If running_ is set, a handler ended the operation itself: the loop in Continue is still
    // active and will find pending_ empty.
    if (current_ && !running_) {
        Continue();
        RunHeldMessages();
    }
}
