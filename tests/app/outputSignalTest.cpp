// The outputs as the inputs see them: the bench wires A1 to input 1 and P1 to
// input 3, so what the window sets comes back in the trace lists.
#include <algorithm>
#include <utility>
#include <vector>

#include "VantorGraph.h"
#include "aoControl.h"
#include "appHarness.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "runControl.h"
#include "sliderEvents.h"

namespace {

// Sets a sine and a pulse train through the window's controls, takes one sweep and measures the
// traces that come back. The simulator's state is checked before the sweep, so a setting that
// never arrived is told apart from a bad trace. A trace pairs a fraction of the screen's width
// with volts; RisingEdges scales the fraction to divisions, and the gaps between its edges give
// the period and the windows for the duty cycle. The 10 is the time base's setting number, not a
// time.
constexpr int kOneMsPerDiv = 10;
constexpr double kDivisions = 12.0;

/// Positions in divisions where the trace rises through `level`, having been
/// below `level - margin` since the previous one (noise makes no extra edges).
std::vector<double> RisingEdges(const std::vector<std::pair<double, double>>& trace, double level,
                                double margin) {
    std::vector<double> edges;
    bool armed = false;
    for (size_t i = 1; i < trace.size(); ++i) {
        // With level 1.65 and margin 1.0 the trace must drop below 0.65 before another rise
        // counts. A trace that starts high gives no edge until it has done so.
        if (trace[i].second < level - margin)
            armed = true;
        if (armed && trace[i - 1].second < level && trace[i].second >= level) {
            // Takes the first sample at or above the level, without interpolating. Samples lie
            // about 12 / 1200 = 0.01 divisions apart, which stays within the 0.02 allowed for a
            // period.
            edges.push_back(trace[i].first * kDivisions);
            armed = false;
        }
    }
    return edges;
}

}  // namespace

using OutputSignals = AppTest;

TEST_F(OutputSignals, SineOnA1AndPulsesOnP1ComeBackOnInputsOneAndThree) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    frame->rcPanel->SetSelection(2);
    SetTimeBase(kOneMsPerDiv);
    InputControl* channel1 = frame->icPanels[0];
    channel1->mVdiv = 1000;
    frame->icPanels[2]->TurnOn();

    AoControl* a1 = frame->aoPanel->aoControls[0];
    Click(a1->ooButton);
    DragThumb(a1->fSlider->slider, {300});  // 10^3 Hz
    DragThumb(a1->aSlider->slider, {8});    // 2 V
    Click(a1->biButton);
    ASSERT_EQ(a1->fSlider->valueLabel->label, "1 kHz");
    ASSERT_EQ(a1->aSlider->valueLabel->label, "2.00 V");

    PoPanel* pulses = frame->poPanel;
    PoControl* p1 = pulses->poControls[0];
    Click(p1->ooButton);
    DragThumb(p1->pfSlider->slider, {300});
    DragThumb(p1->dSlider->slider, {30});
    // The simulator's pulse state is read only after the settings have gone out; earlier it could
    // still hold the old values.
    ASSERT_TRUE(WaitPulsesSent());
    const auto& state = SimState();
    ASSERT_DOUBLE_EQ(state["pulse"][0]["duty"].get<double>(), 30);
    ASSERT_DOUBLE_EQ(state["pulse"][0]["freq"].get<double>(), 1000);
    ASSERT_FALSE(state["analog"][0]["unipolar"].get<bool>());

    // Started last, so that the single sweep sees both outputs already set.
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); })) << "one sweep:\n" << RecentCalls();

    const auto sine = CopyPairs(frame->graphPanel->newTraceData[0]);
    const auto pulse = CopyPairs(frame->graphPanel->newTraceData[2]);
    ASSERT_EQ(sine.size(), 1200u) << "two inputs on: 24 × 50 samples";
    ASSERT_EQ(pulse.size(), 1200u);

    // About ±2 divisions at 1 V/div.
    double top = -1e9;
    double bottom = 1e9;
    for (const auto& pair : sine) {
        top = std::max(top, pair.second * 1000 / channel1->mVdiv);
        bottom = std::min(bottom, pair.second * 1000 / channel1->mVdiv);
    }
    EXPECT_NEAR(top, 2.0, 0.05);
    EXPECT_NEAR(bottom, -2.0, 0.05);

    // One period per division.
    const std::vector<double> sineEdges = RisingEdges(sine, 0.0, 1.0);
    // Twelve divisions hold about twelve periods; one edge may be missing because the trace begins
    // unarmed.
    ASSERT_GE(sineEdges.size(), 11u);
    for (size_t i = 1; i < sineEdges.size(); ++i)
        EXPECT_NEAR(sineEdges[i] - sineEdges[i - 1], 1.0, 0.02) << "period " << i;

    // High (3.3 V) for 30 % of each period.
    const std::vector<double> pulseEdges = RisingEdges(pulse, 1.65, 1.0);
    ASSERT_GE(pulseEdges.size(), 11u);
    for (size_t i = 1; i < pulseEdges.size(); ++i) {
        int high = 0;
        int all = 0;
        for (const auto& pair : pulse) {
            const double at = pair.first * kDivisions;
            // Half-open, so the sample on the closing edge counts for the next period only. About
            // 100 samples fall in a period, some 30 of them high; the opening edge's own sample
            // keeps `all` above zero.
            if (at >= pulseEdges[i - 1] && at < pulseEdges[i]) {
                ++all;
                high += pair.second > 1.65;
            }
        }
        EXPECT_NEAR(pulseEdges[i] - pulseEdges[i - 1], 1.0, 0.02) << "period " << i;
        EXPECT_NEAR(double(high) / all, 0.30, 0.02) << "period " << i;
    }
}
