/*
 * Polls the simulated instrument's state as JSON, gives a test a freshly reset and opened session,
 * and reads sweeps through the library's calls. A test calls start first, because the other
 * fixture helpers use the handle it fills, and TearDown cleans that handle up. capture makes a
 * request and hands it to readLikeTheApp, which releases it on each way out.
 */
#include "simTestSupport.h"

#include <chrono>
#include <thread>

nlohmann::json simState() {
    return nlohmann::json::parse(vantor_sim::command("state"));
}

::testing::AssertionResult waitForState(const std::function<bool(const nlohmann::json&)>& predicate,
                                        const std::string& what) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate(simState())) {
        // The deadline is checked only after a failed look, so a state that is already right
        // passes at once. The failure text fetches the state anew, so it may differ from the one
        // just judged.
        if (std::chrono::steady_clock::now() > giveUp) {
            return ::testing::AssertionFailure() << "no " << what << " within 10 s: " << simState().dump();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForBlockedCalls(int count) {
    return waitForState([count](const nlohmann::json& state) { return state["blocked_calls"] == count; },
                        std::to_string(count) + " blocked call(s)");
}

void SimTest::TearDown() {
    if (handle != nullptr) {
        Vantor_clean(&handle);
    }
}

void SimTest::start(const std::string& options) {
    // A failed assertion leaves only this helper; the body of the calling test still runs on.
    ASSERT_TRUE(vantor_sim::reset(options)) << options;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
}

void SimTest::switchInputsOn(std::initializer_list<int> inputs) {
    for (int input : inputs) {
        ASSERT_EQ(Vantor_set_ChX_on(handle, input, true), SUCCESS);
    }
}

Traces SimTest::capture(int samples) {
    Request request = nullptr;
    EXPECT_EQ(Vantor_request_data(handle, &request, samples, 1), SUCCESS);
    AppSweep sweep = readLikeTheApp(handle, request);
    EXPECT_EQ(sweep.ending, SUCCESS);
    return sweep.traces;
}

AppSweep readLikeTheApp(ScopeHandle handle, Request& request) {
    AppSweep sweep;
    bool hasData = false;
    ErrorType asked = SUCCESS;
    while ((asked = Vantor_request_has_data(handle, request, &hasData)) == SUCCESS && hasData) {
        for (int channel = 1; channel <= 4; ++channel) {
            double volts = 0.0;
            const ErrorType status = Vantor_read_data(handle, request, channel, &volts);
            if (status == SUCCESS) {
                sweep.traces[channel - 1].push_back(volts);
            } else if (status == VANTOR_CHANNEL_OFF) {
                // The trace of an input that is off stays empty, while the inputs after it are
                // still read in this round.
                continue;
            } else if (status == NO_DATA_AVAILABLE) {
                break;
            } else {
                if (status == VANTOR_POWER_OFF) {
                    Vantor_stop_request(handle, request);
                }
                Vantor_release_request(handle, &request);
                sweep.ending = status;
                return sweep;
            }
        }
    }
    // A question that fails ends the sweep as a failed read does.
    sweep.ending = asked != SUCCESS ? asked : Vantor_wait_for_request_finish(handle, request);
    Vantor_release_request(handle, &request);
    return sweep;
}

// Gain 2 and level 1 give a low end of 1 - 2.5 = -1.5 V and a step of 5 / 4096, about 0.0012 V.
Window converterWindow(double gain, double level) {
    return {level - 5.0 / gain, 10.0 / gain / 4096.0};
}
