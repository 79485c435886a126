// Reads and has-data questions take the live sweep's samples without the instrument's lock.
// Whatever ends or interrupts a sweep may come while one is under way in another thread: the
// read then takes a sample the sweep really had, in its order, or fails with the status that
// names what happened; and once the call that did it has returned, nothing succeeds on the
// request any more. The counts of the state report stay true meanwhile.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "simTestSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int kSamples = 19200;
constexpr int kRounds = 8;
// Outputs off: every value is noise, a pure function of the seed, the sweep's serial, the input
// and the sample index, so a value from any other sweep shows.
const char* const kOptions = "unpaced,seed=11,noise=0.5";
const char* const kOtherSeed = "unpaced,seed=12,noise=0.5";

/// Opens the instrument when `handle` is null, then has a new sweep captured whole into the
/// storage the reads of the old one may still be loading from.
void reuseStorage(ScopeHandle& handle) {
    if (handle == nullptr) {
        ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    }
    for (int input = 1; input <= 4; ++input) {
        Vantor_set_ChX_on(handle, input, true);
    }
    Request next = nullptr;
    ASSERT_EQ(Vantor_request_data(handle, &next, kSamples, 1), SUCCESS);
    simState();  // the state report captures what is due: unpaced, the whole sweep
}

struct Race {
    const char* name;
    std::function<void(ScopeHandle&, Request&)> act;
    ErrorType after;  ///< what the old request answers once the act has returned
};

std::ostream& operator<<(std::ostream& out, const Race& race) {
    return out << race.name;
}

const Race kRaces[] = {
    {"Stop", [](ScopeHandle& h, Request& r) { Vantor_stop_request(h, r); }, INTERRUPT_STOPPED},
    {"Sleep", [](ScopeHandle&, Request&) { vantor_sim::command("sleep"); }, VANTOR_POWER_OFF},
    {"NewRequest", [](ScopeHandle& h, Request&) { reuseStorage(h); }, INTERRUPT_STOPPED},
    {"Release", [](ScopeHandle& h, Request& r) { Vantor_release_request(h, &r); }, INVALID_REQUEST},
    {"ReleaseAndANewSweep",
     [](ScopeHandle& h, Request& r) {
         Vantor_release_request(h, &r);
         reuseStorage(h);
     },
     INVALID_REQUEST},
    {"Close", [](ScopeHandle& h, Request&) { Vantor_close(&h); }, VANTOR_NOT_OPEN},
    {"Unplug", [](ScopeHandle&, Request&) { vantor_sim::command("unplug"); }, COMM_ERROR},
    {"UnplugAndANewSession",
     [](ScopeHandle& h, Request&) {
         vantor_sim::command("unplug");
         vantor_sim::command("plug");
         h = nullptr;  // lost with the instrument
         reuseStorage(h);
     },
     COMM_ERROR},
    {"Reset", [](ScopeHandle&, Request&) { vantor_sim::reset(kOtherSeed); }, VANTOR_NOT_OPEN},
    {"ResetAndANewSession",
     [](ScopeHandle& h, Request&) {
         vantor_sim::reset(kOtherSeed);
         h = nullptr;
         reuseStorage(h);
     },
     VANTOR_NOT_OPEN},
};

struct ReaderOutcome {
    ErrorType ending = SUCCESS;
    int lateSuccesses = 0;  ///< reads or has-data answers that succeeded after the act returned
    int wrongValues = 0;    ///< values that are not the sweep's next sample of their input
};

/// Reads like the application until a read fails for a reason other than having read all (then
/// it waits for the act and reads on), checking every value against the reference.
ReaderOutcome readThrough(ScopeHandle handle, Request request, const Traces& reference,
                          std::atomic<int>& progress, const std::atomic<bool>& actDone) {
    ReaderOutcome outcome;
    std::array<std::size_t, 4> next{};
    for (;;) {
        const bool lateAsk = actDone.load(std::memory_order_acquire);
        bool hasData = false;
        if (Vantor_request_has_data(handle, request, &hasData) == SUCCESS && hasData && lateAsk) {
            ++outcome.lateSuccesses;
        }
        for (int channel = 1; channel <= 4; ++channel) {
            const bool late = actDone.load(std::memory_order_acquire);
            double volts = 0.0;
            const ErrorType status = Vantor_read_data(handle, request, channel, &volts);
            if (status == SUCCESS) {
                std::size_t& index = next[channel - 1];
                const std::vector<double>& trace = reference[channel - 1];
                outcome.lateSuccesses += late ? 1 : 0;
                outcome.wrongValues += index < trace.size() && trace[index] == volts ? 0 : 1;
                ++index;
                progress.fetch_add(1, std::memory_order_relaxed);
            } else if (status == NO_DATA_AVAILABLE && !late) {
                while (!actDone.load(std::memory_order_acquire)) {
                    std::this_thread::yield();
                }
                break;
            } else {
                outcome.ending = status;
                return outcome;
            }
        }
    }
}

class ReadRaceTest : public SimTest, public ::testing::WithParamInterface<Race> {};

TEST_P(ReadRaceTest, AReadUnderWayTakesARealSampleOrFailsAndNothingSucceedsAfter) {
    const Race& race = GetParam();
    // The first sweep after a reset with kOptions, read alone.
    start(kOptions);
    switchInputsOn({1, 2, 3, 4});
    const Traces reference = capture(kSamples);
    for (int round = 0; round < kRounds; ++round) {
        start(kOptions);
        switchInputsOn({1, 2, 3, 4});
        Request request = nullptr;
        ASSERT_EQ(Vantor_request_data(handle, &request, kSamples, 1), SUCCESS);
        std::atomic<int> progress{0};
        std::atomic<bool> actDone{false};
        auto reader = std::async(std::launch::async, [&, h = handle, r = request] {
            return readThrough(h, r, reference, progress, actDone);
        });
        // A different point of the sweep each round; a reader that has stopped early lets it act.
        const int actAfter = 1 + round * 997;
        while (progress.load(std::memory_order_relaxed) < actAfter &&
               reader.wait_for(0s) != std::future_status::ready) {
            std::this_thread::yield();
        }
        race.act(handle, request);
        actDone.store(true, std::memory_order_release);
        ASSERT_EQ(reader.wait_for(10s), std::future_status::ready) << "round " << round;
        const ReaderOutcome outcome = reader.get();
        EXPECT_EQ(outcome.ending, race.after) << "round " << round;
        EXPECT_EQ(outcome.lateSuccesses, 0) << "round " << round;
        EXPECT_EQ(outcome.wrongValues, 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Races, ReadRaceTest, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

class StopRaceTest : public SimTest {};

TEST_F(StopRaceTest, AStopRacingTheLastSampleLeavesTheCountsTrue) {
    constexpr int kShortSweep = 4;
    constexpr int kStops = 200;
    start("unpaced,seed=3");
    switchInputsOn({1});
    int taken = 0;
    int whole = 0;
    for (int round = 0; round < kStops; ++round) {
        Request request = nullptr;
        ASSERT_EQ(Vantor_request_data(handle, &request, kShortSweep, 1), SUCCESS);
        std::atomic<bool> go{false};
        auto reader = std::async(std::launch::async, [&go, h = handle, r = request] {
            while (!go.load(std::memory_order_acquire)) {
                std::this_thread::yield();
            }
            int got = 0;
            double volts = 0.0;
            while (Vantor_read_data(h, r, 1, &volts) == SUCCESS) {
                ++got;
            }
            return got;
        });
        go.store(true, std::memory_order_release);
        ASSERT_EQ(Vantor_stop_request(handle, request), SUCCESS);
        ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
        const int got = reader.get();
        taken += got;
        whole += got == kShortSweep ? 1 : 0;
        bool hasData = true;
        EXPECT_EQ(Vantor_request_has_data(handle, request, &hasData), INTERRUPT_STOPPED);
        EXPECT_FALSE(hasData);
        ASSERT_EQ(Vantor_release_request(handle, &request), SUCCESS);
    }
    const nlohmann::json state = simState();
    EXPECT_EQ(state["samples_read"], taken);
    EXPECT_EQ(state["sweeps_completed"], whole);
}

}  // namespace
