// A command tree shaped like a bench scope's, whose handlers log what they
// receive, and a session on it whose answers are collected.
#ifndef VANTOR_SCPI_FIXTURE_H
#define VANTOR_SCPI_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "scpiCommandTree.h"
#include "scpiSession.h"

struct RecordingInstrument {
    RecordingInstrument();

    /// The calls handled so far, " | " between them, then emptied.
    std::string TakeLog();
    /// Everything written to the client so far, then emptied.
    std::string TakeOutput();
    /// Runs one message and reads the whole error queue back through
    /// SYSTem:ERRor?, codes only, oldest first ("" when empty).
    std::string ErrorsOf(const std::string& message);
    /// A query's answer without its LF.
    std::string Ask(const std::string& query);

    ScpiCommandTree tree;
    std::unique_ptr<ScpiSession> session;
    std::vector<std::string> log;
    std::string output;
    int resets = 0;
    /// Finishes every operation a :SINGle started, also those started
    /// meanwhile (they stay listed).
    void FinishSweeps();

    std::vector<ScpiOperation> sweeps;
    double timebase = 1e-3;
};

#endif  // VANTOR_SCPI_FIXTURE_H
