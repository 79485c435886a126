/*
 * Stands in for an instrument under a SCPI session: handlers registered in a command tree mostly
 * append a short line to a log instead of driving hardware. Text given to the session reaches
 * those handlers, and what the session sends back collects in one output string. Tests then take
 * the log or the output, which empties it, so each check sees just what came since the last take.
 * Sweeps stay pending until they are finished explicitly, which lets a test decide when an
 * operation completes.
 */
#include "scpiFixture.h"

#include <cstdio>

#include "scpiError.h"
#include "scpiResponse.h"

namespace {

// Nine significant digits without trailing zeros hide rounding noise in log entries: 0.001 gives
// `0.001`, 2e6 gives `2000000` and 5e-6 gives `5e-06`.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

RecordingInstrument::RecordingInstrument() {
    // Each handler copies this lambda and with it the pointer to this object, so the instrument
    // must stay at the same address for as long as the tree can call its handlers.
    auto record = [this](const std::string& what) { log.push_back(what); };
    tree.Register(":TIMebase[:MAIN]:SCALe", ScpiArity::Exactly(1), [this, record](ScpiCall& call) {
        timebase = call.Number(0, "S", {5e-6, 5.0, 1e-3});
        record("TIM:SCAL " + Number(timebase));
    });
    // Answers from the value the setter stored and logs nothing, so a query leaves the log as it
    // was.
    tree.Register(":TIMebase[:MAIN]:SCALe?", ScpiArity::None(),
                  [this](ScpiCall& call) { call.Respond(FormatScpiNr3(timebase)); });
    tree.Register(":CHANnel#:SCALe", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        record("CHAN" + std::to_string(call.Suffix(0)) + ":SCAL " + Number(call.Number(0, "V")));
    });
    tree.Register(":CHANnel#:OFFSet", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        record("CHAN" + std::to_string(call.Suffix(0)) + ":OFFS " + Number(call.Number(0, "V")));
    });
    tree.Register(":CHANnel#:DISPlay", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        if (call.Suffix(0) < 1 || call.Suffix(0) > 4) {
            // Thrown before recording, so a refused suffix such as 0 or 5 leaves no log entry.
            throw ScpiError(ScpiCode::kHeaderSuffixOutOfRange);
        }
        record("CHAN" + std::to_string(call.Suffix(0)) + ":DISP " + (call.Boolean(0) ? "ON" : "OFF"));
    });
    tree.Register(":TRIGger:EDGE:LEVel", ScpiArity::Exactly(1),
                  [record](ScpiCall& call) { record("TRIG:LEV " + Number(call.Number(0, "V"))); });
    tree.Register(":TRIGger:EDGE:SOURce", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        int input = 0;
        // With a single choice the returned index says nothing; the channel number arrives through
        // `input`.
        call.Choice(0, {"CHANnel#"}, &input);
        record("TRIG:SOUR " + std::to_string(input));
    });
    tree.Register(":TRIGger:SWEep", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        static const std::vector<std::string> kModes = {"AUTO", "NORMal", "SINGle"};
        // Logs the spelling in the table, not the one sent: index 1 always appears as `TRIG:SWE
        // NORMal`.
        record("TRIG:SWE " + kModes[call.Choice(0, kModes)]);
    });
    tree.Register(":SOURce#:FREQuency", ScpiArity::Exactly(1), [this, record](ScpiCall& call) {
        double hertz = call.Number(0, "HZ", {0.1, 2e6, 1e3});
        if (hertz > 2e6) {
            hertz = 2e6;
            // The error is reported rather than thrown, so the command still takes effect: 3 MHz
            // on source 1 logs `SOUR1:FREQ 2000000` as well as raising the error.
            call.ReportError(ScpiCode::kDataOutOfRange, "clamped");
        }
        record("SOUR" + std::to_string(call.Suffix(0)) + ":FREQ " + Number(hertz));
    });
    tree.Register(":OUTPut#[:STATe]", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        record("OUTP" + std::to_string(call.Suffix(0)) + " " + (call.Boolean(0) ? "ON" : "OFF"));
    });
    tree.Register(":WAVeform:SOURce", ScpiArity::Exactly(1), [record](ScpiCall& call) {
        int index = 0;
        static const std::vector<std::string> kSources = {"CHANnel#", "MATH#"};
        const std::string& source = kSources[call.Choice(0, kSources, &index)];
        // The pattern and its number are logged apart, so `MATH2` gives `WAV:SOUR MATH# 2`.
        record("WAV:SOUR " + source + " " + std::to_string(index));
    });
    tree.Register(":MEASure:VPP?", ScpiArity::Between(0, 1), [](ScpiCall& call) {
        int input = 1;
        if (call.argumentCount() == 1) {
            call.Choice(0, {"CHANnel#"}, &input);
        }
        // The answer reveals which input was chosen: 0.25 for input 1, the default without an
        // argument, and 0.75 for input 3.
        call.Respond(FormatScpiNr3(input * 0.25));
    });
    tree.Register(":WAVeform:DATA?", ScpiArity::None(), [](ScpiCall& call) {
        // The explicit length keeps the bytes after the embedded NUL. Newline, semicolon and quote
        // have meaning in SCPI text, so they show whether a block passes through unaltered.
        const std::string codes("a\n;\0\r\"b", 7);
        call.Respond(FormatScpiBlock(codes));
    });
    tree.Register(":DISPlay:TEXT", ScpiArity::Exactly(1),
                  [record](ScpiCall& call) { record("TEXT " + call.String(0)); });
    tree.Register(":RUN", ScpiArity::None(), [record](ScpiCall&) { record("RUN"); });
    tree.Register(":SINGle", ScpiArity::None(), [this, record](ScpiCall& call) {
        // The operation is kept unfinished until FinishSweeps, so commands that wait for
        // completion can be tested.
        sweeps.push_back(call.BeginOperation());
        record("SINGLE");
    });
    // Deliberately not a ScpiError, so it exercises how a handler's other exceptions are treated.
    tree.Register(":FAIL", ScpiArity::None(), [](ScpiCall&) { throw std::runtime_error("instrument lost"); });

    ScpiInstrumentHooks hooks;
    hooks.identify = [] { return std::string("Vantor,Test,SN1,0.1"); };
    // A reset is only counted; the timebase and the log keep their contents.
    hooks.reset = [this] { ++resets; };
    session = std::make_unique<ScpiSession>(tree, hooks, [this](const std::string& text) { output += text; });
}

void RecordingInstrument::FinishSweeps() {
    // By index: finishing one may run a held :SINGle that starts another.
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        // A copy, because finishing may append to `sweeps` and move its elements, which would
        // leave a reference dangling. The loop rereads the size, so a sweep added that way is
        // finished too.
        ScpiOperation sweep = sweeps[i];
        sweep.Finish();
    }
}

// Entries are joined in the order they ran, such as `RUN | SINGLE`; an empty log gives an empty
// string.
std::string RecordingInstrument::TakeLog() {
    std::string joined;
    for (const std::string& entry : log) {
        joined += (joined.empty() ? "" : " | ") + entry;
    }
    log.clear();
    return joined;
}

std::string RecordingInstrument::TakeOutput() {
    std::string taken;
    taken.swap(output);
    return taken;
}

// Replies to the message are dropped first so they cannot mix with the error answers. The queue is
// then read until code 0, so errors queued before the call are included too; entries -222 and -113
// give `-222 -113`.
std::string RecordingInstrument::ErrorsOf(const std::string& message) {
    session->Execute(message);
    TakeOutput();
    std::string codes;
    while (true) {
        std::string entry = Ask("SYST:ERR?");
        std::string code = entry.substr(0, entry.find(','));
        if (code == "0") {
            return codes;
        }
        codes += (codes.empty() ? "" : " ") + code;
    }
}

// Output is not cleared beforehand, so anything left from earlier messages leads the answer. Just
// one trailing newline is removed; no reply gives an empty string.
std::string RecordingInstrument::Ask(const std::string& query) {
    session->Execute(query);
    std::string answer = TakeOutput();
    if (!answer.empty() && answer.back() == '\n') {
        answer.pop_back();
    }
    return answer;
}
