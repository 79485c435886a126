// :AUToscale on the simulated instrument's known sines and pulses: the
// steps the window shows and the instrument holds afterwards, and the
// sweep taken at them on the screen.
#include <wx/slider.h>

#include <algorithm>
#include <cmath>

#include "VantorSim.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "remoteSession.h"
#include "runControl.h"
#include "triggerControl.h"

namespace {

struct Expected {
    int input;  ///< from 1
    double voltsPerDiv;
    double offset;  ///< the level tab's volts
    int gain;       ///< what the instrument holds for that step
};

}  // namespace

class RemoteAutoscale : public RemoteCommands {
protected:
    /// :AUT;*OPC? answered.
    bool Autoscaled() {
        answers.clear();
        session->Execute(":AUToscale;*OPC?");
        return PumpUntil([this] { return !answers.empty(); }, 30) && answers.back() == "1\n";
    }
};

TEST_F(RemoteAutoscale, EachInputFillsTheScreenAndTheTimeBaseShowsAFewPeriods) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected("seed=5"));
    struct Case {
        const char* what;
        const char* setup;  ///< the signals, and settings far from the right ones
        bool running;
        std::vector<Expected> inputs;
        const char* timeBase;
    };
    const Case cases[] = {
        {"A1's 2 V sine at 1 kHz, running",
         ":CHAN1:DISP ON;:CHAN2:DISP OFF;:CHAN3:DISP OFF;:CHAN4:DISP OFF;:SOUR1:FUNC SIN;:SOUR1:FREQ 1kHz;"
         ":SOUR1:VOLT 2;:SOUR1:POL BIP;:OUTP1 ON;:CHAN1:SCAL 50mV;:CHAN1:OFFS 0.1;:TIM:SCAL 10us;"
         ":TRIG:SWE NORM;:TRIG:EDGE:SOUR CHAN1;:RUN",
         true,
         {{1, 1.0, 0.0, 1}},
         "2.000000E-04"},
        {"and P1's 3.3 V pulses at 100 Hz on input 3, stopped",
         ":CHAN3:DISP ON;:PULS1:FREQ 100;:PULS1:DCYC 25;:PULS1:STAT ON;:CHAN3:SCAL 2;:CHAN3:OFFS 3;"
         ":TIM:SCAL 50ms;:STOP",
         false,
         {{1, 1.0, 0.0, 1}, {3, 1.0, -1.65, 1}},
         "2.000000E-03"},
        // Too few periods at the survey's first time bases: a slower one.
        {"A1's 0.5 V sine at 10 Hz alone",
         ":CHAN3:DISP OFF;:SOUR1:FREQ 10;:SOUR1:VOLT 0.5;:CHAN1:SCAL 2;:TRIG:SWE AUTO;:STOP",
         false,
         {{1, 0.2, 0.0, 5}},
         "2.000000E-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ask(c.setup);
        ASSERT_TRUE(WaitPulsesSent());
        ASSERT_EQ(Errors(), "");
        const std::string trigger = Ask(":TRIG:SWE?");
        ASSERT_TRUE(Autoscaled());
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(Ask(":TIM:SCAL?"), c.timeBase);
        EXPECT_DOUBLE_EQ(TimeSlider::uSecDiv[frame->hcPanel->tSlider->GetValue()] * 1e-6,
                         std::stod(c.timeBase));
        EXPECT_EQ(frame->rcPanel->isRunning(), c.running);
        if (c.running) {
            // Running on, sweeps of the new time base's 12 divisions come.
            EXPECT_TRUE(PumpUntil([&] {
                const CompleteSweep& last = frame->lastSweep;
                return std::abs(last.volts[0].size() * last.IntervalS() - 12 * std::stod(c.timeBase)) < 1e-6;
            }));
        }
        EXPECT_EQ(Ask(":TRIG:SWE?"), trigger) << "the trigger as it was";
        const nlohmann::json state = SimState();
        for (const Expected& e : c.inputs) {
            SCOPED_TRACE(e.input);
            const std::string n = std::to_string(e.input);
            EXPECT_DOUBLE_EQ(std::stod(Ask(":CHAN" + n + ":SCAL?")), e.voltsPerDiv);
            EXPECT_EQ(frame->icPanels[e.input - 1]->mVdiv, e.voltsPerDiv * 1000);
            EXPECT_NEAR(std::stod(Ask(":CHAN" + n + ":OFFS?")), e.offset, 0.05);
            EXPECT_NEAR(frame->channelTabs[e.input - 1]->level, e.offset, 0.05);
            EXPECT_EQ(state["channels"][e.input - 1]["gain"], e.gain);
            EXPECT_NEAR(state["channels"][e.input - 1]["level"].get<double>(), -e.offset, 0.05);
            if (c.running)
                continue;
            // The sweep taken at the new settings: on the screen, on most of it.
            const std::vector<double>& volts = frame->lastSweep.volts[e.input - 1];
            ASSERT_FALSE(volts.empty());
            const auto [lowest, highest] = std::minmax_element(volts.begin(), volts.end());
            const double centre = -frame->channelTabs[e.input - 1]->level;
            EXPECT_LE(*highest - centre, 4 * e.voltsPerDiv);
            EXPECT_GE(*lowest - centre, -4 * e.voltsPerDiv);
            EXPECT_GE(*highest - *lowest, 0.3 * 8 * e.voltsPerDiv);
        }
        if (frame->tcPanel->IsOn()) {
            EXPECT_NEAR(frame->triggerTab->level, 0.0, 0.05) << "on its source's middle";
        }
    }
}

TEST_F(RemoteAutoscale, NothingToScaleOrNoInstrumentIsAnError) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    Ask(":CHAN1:DISP OFF;:CHAN2:DISP OFF;:CHAN3:DISP OFF;:CHAN4:DISP OFF");
    Ask(":AUT");
    EXPECT_EQ(Errors(), "-221 ");
    // Gone in the middle of its survey: *OPC? answers, with the error queued.
    Ask(":CHAN1:DISP ON;:SOUR1:FREQ 10;:OUTP1 ON");
    answers.clear();
    session->Execute(":AUT;*OPC?");
    vantor_sim::command("unplug");
    ASSERT_TRUE(PumpUntil([this] { return !answers.empty(); }));
    EXPECT_EQ(Errors(), "-241 ");
    Ask(":AUT");
    EXPECT_EQ(Errors(), "-241 ");
}
