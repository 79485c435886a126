// Shared helpers of the device library's tests: a fixture that resets and opens the simulated
// instrument, and readers that take sweeps the way the application's acquisition thread does.
#ifndef VANTOR_TESTS_API_SIM_TEST_SUPPORT_H
#define VANTOR_TESTS_API_SIM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorSim.h"

using Traces = std::array<std::vector<double>, 4>;  ///< volts per input, index 0 = input 1

/// The instrument's state as the control socket reports it.
nlohmann::json simState();

/// Waits until the instrument's state shows `predicate` true, or fails after 10 s saying `what`.
::testing::AssertionResult waitForState(const std::function<bool(const nlohmann::json&)>& predicate,
                                        const std::string& what);
/// Waits until `count` calls are blocked in the instrument (waiting for samples, for the end of
/// a sweep or for a firmware write), so that what is done next is done to a waiting call.
::testing::AssertionResult waitForBlockedCalls(int count);

class SimTest : public ::testing::Test {
protected:
    void TearDown() override;

    /// Resets the instrument with `options` and opens it into `handle`.
    void start(const std::string& options);
    void switchInputsOn(std::initializer_list<int> inputs);
    /// Requests a sweep of `samples` and reads it as the application does.
    Traces capture(int samples);

    ScopeHandle handle = nullptr;
};

/// How a sweep read the application's way ended, and what it read.
struct AppSweep {
    Traces traces;
    ErrorType ending = SUCCESS;  ///< SUCCESS after wait_for_request_finish, else the status that ended it
};

/// The application's acquisition loop for one request: while has_data, read inputs 1..4 in turn
/// for each sample index, reacting to each status as the application does; at the end of a
/// complete sweep wait for it to finish; a failed read, question or wait ends the sweep with its
/// status; always release the request.
AppSweep readLikeTheApp(ScopeHandle handle, Request& request);

/// Volts of the 12-bit step and the bottom of the window for an input set to gain and level.
struct Window {
    double low;
    double step;
};
Window converterWindow(double gain, double level);

#endif  // VANTOR_TESTS_API_SIM_TEST_SUPPORT_H
