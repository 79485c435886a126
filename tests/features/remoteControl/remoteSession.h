// A client's session on the program's own command tree, run in the test
// as the server runs one, on the real window and simulated instrument.
#ifndef VANTOR_TEST_REMOTE_SESSION_H
#define VANTOR_TEST_REMOTE_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "appHarness.h"
#include "common/findFeature.h"
#include "guiDriver.h"
#include "mainframe.h"
#include "pump.h"
#include "remoteControl/remoteControl.h"
#include "scpiSession.h"

/// A client's session on the program's command tree, as the server runs one.
class RemoteCommands : public AppTest {
protected:
    void LaunchConnected(const std::string& simOptions = "") {
        ASSERT_NO_FATAL_FAILURE(Launch(simOptions));
        ASSERT_TRUE(WaitConnected());
        remote = FindFeature<RemoteControl>(*frame);
        ASSERT_NE(remote, nullptr);
        // Listening, as while a client is served: the sweeps are kept.
        ASSERT_EQ(remote->Start("127.0.0.1", 0), "");
        session =
            std::make_unique<ScpiSession>(remote->commands(), remote->hooks(),
                                          [this](const std::string& answer) { answers.push_back(answer); });
    }
    void TearDown() override {
        session.reset();
        AppTest::TearDown();
    }
    /// The answer of the line's last query, without its LF; empty for none.
    std::string Ask(const std::string& line) {
        answers.clear();
        session->Execute(line);
        if (answers.empty())
            return "";
        std::string answer = answers.back();
        answer.pop_back();
        return answer;
    }
    /// Every error queued, oldest first, as "code" strings; the queue ends empty.
    std::string Errors() {
        std::string codes;
        for (std::string next = Ask(":SYST:ERR?"); next.rfind("0,", 0) != 0; next = Ask(":SYST:ERR?"))
            codes += next.substr(0, next.find(',')) + " ";
        return codes;
    }
    /// :SINGle;*OPC? answered once the sweep is complete.
    bool SingleSweep() {
        answers.clear();
        session->Execute(":SINGle;*OPC?");
        return PumpUntil([this] { return !answers.empty(); }) && answers.back() == "1\n";
    }

    RemoteControl* remote = nullptr;
    std::unique_ptr<ScpiSession> session;
    std::vector<std::string> answers;
};

#endif  // VANTOR_TEST_REMOTE_SESSION_H
