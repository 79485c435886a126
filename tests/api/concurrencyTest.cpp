// Every call from several threads at once: the application's acquisition and GUI threads,
// outside control and a reset, all racing. Run under the thread sanitizer, any data race or
// use of a freed handle or request shows as a failure; in any build, a status outside what
// the application is told to expect, or a thread that never returns, fails.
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

TEST(ConcurrencyTest, AcquisitionGuiAndOutsideControlCanAllCallAtOnce) {
    ASSERT_TRUE(vantor_sim::reset("speed=20,seed=1"));
    vantor_sim::setCallLog(true, true);  // recording is on the racing path too
    std::atomic<ScopeHandle> handle{nullptr};
    std::atomic<Request> current{nullptr};
    std::atomic<bool> done{false};
    std::mutex seenMutex;
    std::set<ErrorType> endings;
    std::atomic<int> completeSweeps{0};
    {
        ScopeHandle opened = nullptr;
        ASSERT_EQ(Vantor_open(1, &opened), SUCCESS);
        configure(opened);
        handle = opened;
    }

    auto acquisition = std::async(std::launch::async, [&] {
        while (!done) {
            const ScopeHandle h = handle.load();
            Request r = nullptr;
            if (Vantor_request_data(h, &r, 500, 1) != SUCCESS) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            current = r;
            const AppSweep sweep = readLikeTheApp(h, r);
            current = nullptr;
            completeSweeps += sweep.ending == SUCCESS ? 1 : 0;
            std::lock_guard<std::mutex> lock(seenMutex);
            endings.insert(sweep.ending);
        }
    });
    auto gui = std::async(std::launch::async, [&] {
        for (int step = 0; !done; ++step) {
            const ScopeHandle h = handle.load();
            Vantor_set_AX_frequency_in_hz(h, 1, 100.0 + step % 900);
            Vantor_set_ChX_gain(h, 1 + step % 4, 1.0 + step % 20);
            Vantor_set_trigger_on(h, step % 3 == 0);
            Vantor_set_trigger_level(h, 0.5);
            PowerState power = NOT_CONNECTED;
            Vantor_get_power_state(h, &power);
            if (step % 40 == 0) {
                Vantor_stop_request(h, current.load());
            }
            if (step % 150 == 0) {
                ScopeHandle closing = handle.exchange(nullptr);
                Vantor_close(&closing);
            }
            if (handle.load() == nullptr) {
                ScopeHandle opened = nullptr;
                if (Vantor_open(1, &opened) == SUCCESS) {
                    configure(opened);
                    handle = opened;
                }
            }
            std::this_thread::sleep_for(200us);
        }
    });
    auto control = std::async(std::launch::async, [&] {
        const char* commands[] = {"sleep", "wake",       "unplug", "plug", "short",
                                  "wake",  "comm-error", "plug",   "state"};
        for (int step = 0; !done; ++step) {
            vantor_sim::command(commands[step % 9]);
            if (step == 12) {
                vantor_sim::reset("speed=20,seed=1");
                vantor_sim::setCallLog(true, true);
            }
            std::this_thread::sleep_for(15ms);
        }
    });

    std::this_thread::sleep_for(600ms);
    done = true;
    for (std::future<void>* thread : {&acquisition, &gui, &control}) {
        ASSERT_EQ(thread->wait_for(10s), std::future_status::ready);
        thread->get();
    }
    const std::set<ErrorType> expected = {SUCCESS,    INTERRUPT_STOPPED, INVALID_REQUEST,
                                          COMM_ERROR, VANTOR_POWER_OFF,  VANTOR_NOT_OPEN};
    for (ErrorType ending : endings) {
        EXPECT_EQ(expected.count(ending), 1u) << "unexpected ending " << ending;
    }
    EXPECT_GT(completeSweeps.load(), 0);
    ScopeHandle last = handle.exchange(nullptr);
    Vantor_clean(&last);
}

}  // namespace
