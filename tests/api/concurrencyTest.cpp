// Every call from several threads at once: the application's acquisition and GUI threads,
// outside control and a reset, all racing. Under the thread sanitizer any data race, and under
// the address sanitizer any use of a freed handle or request, fails the test; in any build, a
// status the application is not told to expect, or a thread that never returns, fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "simTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void configure(ScopeHandle handle) {
    for (int n = 1; n <= 4; ++n) {
        Vantor_set_ChX_on(handle, n, true);
    }
    Vantor_set_time_between_samples_in_us(handle, 10.0);
    Vantor_set_AX_on(handle, 1, true);
    Vantor_set_PX_on(handle, 1, true);
}

// Shared as the application shares them: the acquisition thread connects and reconnects, the
// GUI thread may stop the current request or close the handle at any moment.
struct Shared {
    std::atomic<ScopeHandle> handle{nullptr};
    std::atomic<Request> current{nullptr};
    std::atomic<bool> done{false};
    std::atomic<bool> stormOver{false};  ///< the GUI and outside control stop interfering
    std::atomic<int> completeSweeps{0};
    std::atomic<int> controlSteps{0};
    std::mutex endingsMutex;
    std::set<ErrorType> endings;

    /// Drops `lost` unless another thread already did.
    void disconnect(ScopeHandle lost) {
        if (handle.compare_exchange_strong(lost, nullptr)) {
            Vantor_clean(&lost);
        }
    }
};

void acquire(Shared& shared) {
    while (!shared.done) {
        ScopeHandle h = shared.handle.load();
        if (h == nullptr) {
            if (Vantor_open(1, &h) == SUCCESS) {
                configure(h);
                shared.handle = h;
            } else {
                std::this_thread::sleep_for(1ms);
            }
            continue;
        }
        Request r = nullptr;
        const ErrorType requested = Vantor_request_data(h, &r, 500, 1);
        if (requested != SUCCESS) {
            if (requested == COMM_ERROR || requested == VANTOR_NOT_OPEN) {
                shared.disconnect(h);
            }
            std::this_thread::sleep_for(1ms);
            continue;
        }
        shared.current = r;
        const AppSweep sweep = readLikeTheApp(h, r);
        shared.current = nullptr;
        if (sweep.ending == COMM_ERROR || sweep.ending == VANTOR_NOT_OPEN) {
            shared.disconnect(h);
        }
        shared.completeSweeps += sweep.ending == SUCCESS ? 1 : 0;
        std::lock_guard<std::mutex> lock(shared.endingsMutex);
        shared.endings.insert(sweep.ending);
    }
}

void operateGui(Shared& shared) {
    for (int step = 0; !shared.stormOver; ++step) {
        const ScopeHandle h = shared.handle.load();
        Vantor_set_AX_frequency_in_hz(h, 1, 100.0 + step % 900);
        Vantor_set_ChX_gain(h, 1 + step % 4, 1.0 + step % 20);
        Vantor_set_trigger_on(h, step % 3 == 0);
        Vantor_set_trigger_level(h, 0.5);
        PowerState power = NOT_CONNECTED;
        Vantor_get_power_state(h, &power);
        double watts = 0.0;
        Vantor_get_power_usage(h, &watts);
        if (step % 100 == 99) {
            Vantor_stop_request(h, shared.current.load());
        }
        if (step % 500 == 499) {
            ScopeHandle closing = shared.handle.exchange(nullptr);
            Vantor_close(&closing);
        }
        std::this_thread::sleep_for(200us);
    }
}

void controlFromOutside(Shared& shared) {
    const char* commands[] = {"sleep", "wake",       "unplug", "plug", "short",
                              "wake",  "comm-error", "plug",   "state"};
    for (int step = 0; !shared.stormOver; ++step) {
        vantor_sim::command(commands[step % 9]);
        if (step == 12) {
            vantor_sim::reset("speed=20,seed=1");
            vantor_sim::setCallLog(true, true);
        }
        ++shared.controlSteps;
        std::this_thread::sleep_for(10ms);
    }
}

TEST(ConcurrencyTest, AcquisitionGuiAndOutsideControlCanAllCallAtOnce) {
    ASSERT_TRUE(vantor_sim::reset("speed=20,seed=1"));
    vantor_sim::setCallLog(true, true);  // recording is on the racing path too
    Shared shared;
    auto acquisition = std::async(std::launch::async, [&] { acquire(shared); });
    auto gui = std::async(std::launch::async, [&] { operateGui(shared); });
    auto control = std::async(std::launch::async, [&] { controlFromOutside(shared); });

    // Until every kind of interference has had its turn, the reset included. How many sweeps
    // get through meanwhile depends on the machine, so only their endings are checked.
    const auto deadline = Clock::now() + 120s;
    while (shared.controlSteps < 30 && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    shared.stormOver = true;
    for (std::future<void>* thread : {&gui, &control}) {
        ASSERT_EQ(thread->wait_for(10s), std::future_status::ready);
        thread->get();
    }
    ASSERT_GE(shared.controlSteps.load(), 30);

    // Once the storm is over, an instrument plugged in and awake gets sweeps through again.
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    ASSERT_EQ(vantor_sim::command("wake"), "ok");
    const int sweepsAfterStorm = shared.completeSweeps;
    const auto recoveryDeadline = Clock::now() + 60s;
    while (shared.completeSweeps < sweepsAfterStorm + 3 && Clock::now() < recoveryDeadline) {
        std::this_thread::sleep_for(5ms);
    }
    shared.done = true;
    ASSERT_EQ(acquisition.wait_for(10s), std::future_status::ready);
    acquisition.get();
    EXPECT_GE(shared.completeSweeps.load(), sweepsAfterStorm + 3);

    const std::set<ErrorType> expected = {SUCCESS,    INTERRUPT_STOPPED, INVALID_REQUEST,
                                          COMM_ERROR, VANTOR_POWER_OFF,  VANTOR_NOT_OPEN};
    for (ErrorType ending : shared.endings) {
        EXPECT_EQ(expected.count(ending), 1u) << "unexpected ending " << ending;
    }
    ScopeHandle last = shared.handle.exchange(nullptr);
    Vantor_clean(&last);
}

}  // namespace
