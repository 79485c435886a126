// Versions, and the firmware update: finding the loader, writing to it, the replug after.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "simTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Checks the version calls and the firmware update against a simulator whose options set the
// loader's misses, the clock speed and the replug delay. An update runs in a fixed order: find the
// loader, repeating after each miss, write to it, then wait for the instrument to return or plug
// it in by command. Until then version checks and opens give COMM_ERROR. firmwareVersion()
// supplies the before and after readings, with the call's status on request.
double firmwareVersion(ErrorType* status = nullptr) {
    // Differs from the 0.0 reported when no instrument answers, so a result that was never written
    // can be told apart.
    double version = -1.0;
    const ErrorType result = Vantor_check_FW_version(&version);
    if (status != nullptr) {
        *status = result;
    }
    return version;
}

TEST(VersionTest, ApiVersionAndBuildAreConstantsOfTheLibrary) {
    // With no instrument attached, success here shows that the API version and build do not depend
    // on one.
    ASSERT_TRUE(vantor_sim::reset("absent"));
    double version = 0.0;
    int build = 0;
    EXPECT_EQ(Vantor_check_API_version(&version), SUCCESS);
    EXPECT_EQ(version, 1.0);
    EXPECT_EQ(Vantor_check_API_build(&build), SUCCESS);
    EXPECT_GT(build, 0);
    EXPECT_EQ(Vantor_check_API_version(nullptr), UNKNOWN_ERROR);
    EXPECT_EQ(Vantor_check_API_build(nullptr), UNKNOWN_ERROR);
    // A null pointer is reported ahead of the missing instrument, which would give COMM_ERROR.
    EXPECT_EQ(Vantor_check_FW_version(nullptr), UNKNOWN_ERROR);
}

TEST(VersionTest, FirmwareVersionIsTheAttachedInstrumentsAndZeroWhenNoneAnswers) {
    ASSERT_TRUE(vantor_sim::reset(""));
    EXPECT_EQ(firmwareVersion(), 1.0);
    ASSERT_TRUE(vantor_sim::reset("fw=0.95"));
    EXPECT_EQ(firmwareVersion(), 0.95);
    ASSERT_EQ(vantor_sim::command("fw 1.25"), "ok");
    EXPECT_EQ(firmwareVersion(), 1.25);

    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    ErrorType status = SUCCESS;
    EXPECT_EQ(firmwareVersion(&status), 0.0);
    EXPECT_EQ(status, COMM_ERROR);
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    // Unlike the power state, the firmware version set by command survives an unplug.
    EXPECT_EQ(firmwareVersion(), 1.25);
}

TEST(LoaderTest, FindFailsTheConfiguredNumberOfTimesOnlyWhileAttached) {
    // With loader-after=2 the first two calls miss for want of an instrument and use up nothing;
    // after the plug two more miss, and the fifth call finds the loader.
    ASSERT_TRUE(vantor_sim::reset("absent,loader-after=2"));
    EXPECT_LT(Vantor_find_firmware_loader(), 0) << "no instrument, no loader";
    EXPECT_LT(Vantor_find_firmware_loader(), 0);
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    EXPECT_LT(Vantor_find_firmware_loader(), 0);
    EXPECT_LT(Vantor_find_firmware_loader(), 0);
    EXPECT_GE(Vantor_find_firmware_loader(), 0) << "the misses while absent did not count";
    EXPECT_TRUE(simState()["loader_found"].get<bool>());
}

TEST(LoaderTest, WritingNeedsAFoundLoader) {
    ASSERT_TRUE(vantor_sim::reset("loader-after=0,fw=0.95,speed=100"));
    EXPECT_LT(Vantor_write_to_loader(), 0);
    EXPECT_EQ(firmwareVersion(), 0.95);
    ASSERT_GE(Vantor_find_firmware_loader(), 0);
    ASSERT_GE(Vantor_write_to_loader(), 0);
    // Plugged in again so that the refusal below comes from the missing find and not from an
    // instrument that is still rebooting.
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    EXPECT_LT(Vantor_write_to_loader(), 0) << "each write needs its own find";
}

TEST(LoaderTest, WriteInstallsTheApiVersionAndLeavesTheInstrumentOffTheBusUntilPlugged) {
    // At speed 100 the 3600 s delay lasts 36 s of real time, so the instrument does not come back
    // by itself while the test looks at it.
    ASSERT_TRUE(vantor_sim::reset("loader-after=1,fw=0.95,speed=100,replug-after=3600"));
    ASSERT_LT(Vantor_find_firmware_loader(), 0);
    ASSERT_GE(Vantor_find_firmware_loader(), 0);
    ASSERT_GE(Vantor_write_to_loader(), 0);

    ErrorType status = SUCCESS;
    EXPECT_EQ(firmwareVersion(&status), 0.0);
    EXPECT_EQ(status, COMM_ERROR);
    ScopeHandle handle = nullptr;
    EXPECT_EQ(Vantor_open(1, &handle), COMM_ERROR);
    EXPECT_EQ(simState()["link"], "rebooting");

    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    EXPECT_EQ(firmwareVersion(), 1.0);
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    Vantor_close(&handle);

    EXPECT_LT(Vantor_find_firmware_loader(), 0) << "the next update starts its count afresh";
    EXPECT_GE(Vantor_find_firmware_loader(), 0);
}

TEST(LoaderTest, TheInstrumentComesBackByItselfAfterTheReplugDelay) {
    // speed 20: the write's second takes 50 ms and the 3 s replug 150 ms of real time.
    ASSERT_TRUE(vantor_sim::reset("loader-after=0,fw=0.95,speed=20"));
    ASSERT_GE(Vantor_find_firmware_loader(), 0);
    ASSERT_GE(Vantor_write_to_loader(), 0);
    ErrorType status = SUCCESS;
    firmwareVersion(&status);
    EXPECT_EQ(status, COMM_ERROR) << "still rebooting right after the write";

    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    // Stops at the first version that is not zero or after ten seconds; status keeps the result of
    // the last call, so running out of time fails the check that follows.
    while (firmwareVersion(&status) == 0.0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(status, SUCCESS);
    EXPECT_EQ(firmwareVersion(), 1.0);
    ScopeHandle handle = nullptr;
    EXPECT_EQ(Vantor_open(1, &handle), SUCCESS);
    Vantor_close(&handle);
}

TEST(LoaderTest, UnpluggingDuringTheWriteFailsItAndKeepsTheOldFirmware) {
    ASSERT_TRUE(vantor_sim::reset("loader-after=0,fw=0.95"));  // the write takes a real second
    ASSERT_GE(Vantor_find_firmware_loader(), 0);
    // The write blocks for its whole duration, so it runs on another thread while this one pulls
    // the plug.
    auto write = std::async(std::launch::async, [] { return Vantor_write_to_loader(); });
    // Waiting for "flashing" makes sure that the unplug lands during the write and not before it
    // has begun.
    ASSERT_TRUE(waitForState([](const nlohmann::json& state) { return state["link"] == "flashing"; },
                             "write in progress"));
    ASSERT_EQ(vantor_sim::command("unplug"), "ok");
    ASSERT_EQ(write.wait_for(5s), std::future_status::ready);
    EXPECT_LT(write.get(), 0);
    ASSERT_EQ(vantor_sim::command("plug"), "ok");
    EXPECT_EQ(firmwareVersion(), 0.95);
}

TEST(LoaderTest, WritingDropsAnOpenSession) {
    ASSERT_TRUE(vantor_sim::reset("loader-after=0,speed=100"));
    ScopeHandle handle = nullptr;
    ASSERT_EQ(Vantor_open(1, &handle), SUCCESS);
    ASSERT_GE(Vantor_find_firmware_loader(), 0);
    ASSERT_GE(Vantor_write_to_loader(), 0);
    // The handle is still held but its session is gone, so calls on it fail while Vantor_clean()
    // still accepts it.
    EXPECT_EQ(Vantor_set_ChX_on(handle, 1, true), COMM_ERROR);
    EXPECT_EQ(Vantor_clean(&handle), SUCCESS);
}

}  // namespace
