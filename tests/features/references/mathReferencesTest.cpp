// References of math traces on the simulated instrument's known signals: kept
// from the screen with the trace's name, unit, scale and colour, drawn where
// the trace was, and read back from the program's own CSV; and a reference
// taken while sweeping measures the last whole sweep.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "dataManager.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "onOffButton.h"
#include "pump.h"
#include "references/referenceLayer.h"
#include "references/references.h"
#include "runControl.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTenMsPerDiv = 7;
constexpr int kOneMsPerDiv = 10;

class MathReferences : public AppTest {
protected:
    /// Connected and stopped with inputs 1 and 2 on, A1's 1 kHz, 2 V sine and
    /// A2's 1 kHz, 1 V triangle on them, one sweep taken at 1 ms/div, and M1 =
    /// Ch1 − Ch2 on at 1 V/div about 0.
    void TakeM1() {
        ASSERT_NO_FATAL_FAILURE(Launch("seed=11"));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({1, 2});
        for (int n : {1, 2}) {
            Vantor_set_AX_frequency_in_hz(Vantor, n, 1000);
            Vantor_set_AX_amplitude(Vantor, n, n == 1 ? 2.0 : 1.0);
            Vantor_set_AX_wave_type(Vantor, n, n == 1 ? SINE_WAVE : TRIANGLE_WAVE);
            Vantor_set_AX_unipolar(Vantor, n, false);
            Vantor_set_AX_on(Vantor, n, true);
        }
        SetTimeBase(kOneMsPerDiv);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
        math = MathOf(*frame);
        ASSERT_NE(math, nullptr);
        ASSERT_FALSE(math->SetExpression(0, "ch1 - ch2"));
        math->SetOn(0, true);
        math->SetScale(0, 1.0, 0.0);
        ASSERT_TRUE(math->Shown(0).available);
    }

    ReferenceLayer& Layer() { return *ReferenceTracesOf(frame)->layer; }

    /// What the canvas shows of input `c` (0 for Ch1): stopped, the sweep taken.
    std::vector<double> OnCanvas(int c) {
        std::vector<double> volts;
        frame->graphPanel->newTraceData[c].copy_volts(volts);
        return volts;
    }
    double IntervalS() const { return frame->dManager->LastSweepTiming().intervalUs * 1e-6; }

    /// The reference's math trace `trace` (1 for M1), or null.
    const ReferenceInput* MathOfReference(int index, int trace) {
        for (const ReferenceInput& input : Layer().Get(index).inputs) {
            if (input.math == trace)
                return &input;
        }
        return nullptr;
    }

    MathFeature* math = nullptr;
    TempFolder folder;
};

}  // namespace

// Kept from the screen, M1 is the math trace's samples of the sweep, the
// difference of the inputs', with its name, unit, scale and colour; it is
// drawn dimmed in that colour where the trace was, after the trace and the
// inputs are off.
TEST_F(MathReferences, AReferenceOfM1HoldsItsSamplesAndIsDrawnWhereTheTraceWas) {
    ASSERT_NO_FATAL_FAILURE(TakeM1());
    ASSERT_TRUE(ReferenceTracesOf(frame)->SaveAs(0));
    EXPECT_EQ(Layer().Label(0), "Ref A: Ch1 Ch2 M1, 1 ms/div");
    const ReferenceInput* m1 = MathOfReference(0, 1);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->input, 0);
    EXPECT_EQ(m1->name, "M1");
    EXPECT_EQ(m1->unit, "V");
    EXPECT_EQ(m1->colour, math->Look(0).colour);
    EXPECT_EQ(m1->mVdiv, 1000);
    EXPECT_EQ(m1->mVmid, 0);
    const std::vector<double> ch1 = OnCanvas(0);
    const std::vector<double> ch2 = OnCanvas(1);
    ASSERT_GT(ch1.size(), 1000u);
    ASSERT_EQ(m1->volts.size(), ch1.size());
    double largest = 0;
    for (std::size_t i = 0; i < ch1.size(); ++i) {
        ASSERT_NEAR(m1->volts[i], ch1[i] - ch2[i], 1e-12) << i;
        largest = std::max(largest, std::fabs(m1->volts[i]));
    }
    EXPECT_GT(largest, 1.0) << "the inputs carry their signals";
    EXPECT_DOUBLE_EQ(m1->intervalSeconds, IntervalS());

    math->SetOn(0, false);
    for (int c : {0, 1})
        ASSERT_TRUE(Click(frame->icPanels[c]->ooButton));
    const Frame picture(frame->graphPanel);
    VantorGraphGL* canvas = frame->graphPanel;
    const wxColour& colour = math->Look(0).colour;
    const wxColour dimmed(colour.Red() / 2, colour.Green() / 2, colour.Blue() / 2);
    const std::size_t last = m1->volts.size() - 1;
    int drawn = 0, points = 0;
    for (std::size_t i = last / 40; i < last; i += last / 20, ++points) {
        const int x = static_cast<int>(canvas->PositionToX(static_cast<double>(i) / last));
        const int y = static_cast<int>(std::floor(canvas->VoltsToY(m1->volts[i], 1000, 0)));
        bool found = false;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -2; dy <= 2; ++dy)
                found = found || picture.IsTint(x + dx, y + dy, dimmed);
        }
        drawn += found;
    }
    // Where Ref A's inputs cross it, theirs may lie over it.
    EXPECT_GE(drawn, points - 2) << drawn << " of " << points;
}

// "Save CSV..." and "Load Reference...": each math trace's column comes back
// as a reference of that trace with its name and unit, its empty cells (no
// finite value) as gaps; a trace with no value at all is left out.
TEST_F(MathReferences, MathTracesComeBackFromTheProgramsOwnCsv) {
    ASSERT_NO_FATAL_FAILURE(TakeM1());
    math->SetName(0, "Diff");
    math->SetUnit(0, "A");
    ASSERT_FALSE(math->SetExpression(1, "1 / (ch1 > 0)"));
    math->SetOn(1, true);
    ASSERT_FALSE(math->SetExpression(2, "1 / (ch1 - ch1)"));
    math->SetOn(2, true);
    const fs::path file = folder.path / "math.csv";
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
        RunMenu(frame, Vantor_Save_CSV);
    }
    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
    dialogs.Answer(wxID_OK);
    RunMenu(frame, Vantor_Load_Reference_B);
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().message;
    EXPECT_EQ(Layer().Label(1).rfind("Ref B: Ch1 Ch2 Diff M2, ", 0), 0u) << Layer().Label(1);
    EXPECT_EQ(MathOfReference(1, 3), nullptr);

    const ReferenceInput* diff = MathOfReference(1, 1);
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(diff->name, "Diff");
    EXPECT_EQ(diff->unit, "A");
    EXPECT_EQ(diff->colour, math->Look(0).colour);
    EXPECT_EQ(diff->mVdiv, 1000);
    const std::vector<double>& shown = math->Shown(0).samples;
    ASSERT_EQ(diff->volts.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        ASSERT_NEAR(diff->volts[i], shown[i], 5.1e-5) << i;  // each cell is rounded to 0.05 mV
    EXPECT_NEAR(diff->intervalSeconds, IntervalS(), 1e-9);

    const ReferenceInput* m2 = MathOfReference(1, 2);
    ASSERT_NE(m2, nullptr);
    const std::vector<double>& halves = math->Shown(1).samples;
    ASSERT_EQ(m2->volts.size(), halves.size());
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < halves.size(); ++i) {
        ASSERT_EQ(std::isfinite(m2->volts[i]), std::isfinite(halves[i])) << i;
        gaps += i > 0 && std::isfinite(halves[i]) && !std::isfinite(halves[i - 1]);
    }
    // A strip from each finite run: two periods and more of the sine.
    EXPECT_GE(gaps, 2u);
    EXPECT_EQ(m2->strips.size(), gaps + (std::isfinite(halves[0]) ? 1 : 0));
}

// Asked for just after a new sweep began, a reference measures a whole sweep
// (the one in progress, once it ends), not the few samples of the new one,
// and nothing is copied for it until it is asked for.
TEST_F(MathReferences, AReferenceAskedForAsASweepBeginsMeasuresAWholeSweep) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    StopWithInputsOn({1});
    Vantor_set_AX_frequency_in_hz(Vantor, 1, 1013);
    Vantor_set_AX_amplitude(Vantor, 1, 2.0);
    Vantor_set_AX_on(Vantor, 1, true);
    SetTimeBase(kTenMsPerDiv);
    const int before = SweepsCompleted();
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() > before + 1; }, 20));
    // One input on: 48 divisions of samples.
    const std::size_t whole = 48 * TimeSlider::sampDiv[kTenMsPerDiv];
    const int now = SweepsCompleted();
    plotDataList& inProgress = frame->graphPanel->newTraceData[0];
    ASSERT_TRUE(PumpUntil(
        [&] {
            return SweepsCompleted() > now && inProgress.size() > 0 &&
                   static_cast<std::size_t>(inProgress.size()) < whole / 4;
        },
        20));
    EXPECT_FALSE(ReferenceTracesOf(frame)->WantsSweeps());
    EXPECT_FALSE(frame->LastSweepCurrent());
    wxCommandEvent keep(wxEVT_MENU, Vantor_Save_Reference_A);
    frame->ProcessWindowEvent(keep);
    ASSERT_TRUE(PumpUntil([&] { return !Layer().Get(0).inputs.empty(); }, 20));
    EXPECT_FALSE(ReferenceTracesOf(frame)->WantsSweeps());
    const ReferenceInput& ch1 = Layer().Get(0).inputs.at(0);
    ASSERT_EQ(ch1.volts.size(), whole);
    EXPECT_EQ(ch1.volts, frame->lastSweep.volts[0]);
    EXPECT_DOUBLE_EQ(ch1.intervalSeconds, frame->lastSweep.IntervalS());

    // A single sweep ends with the canvas holding it whole: that one, not
    // the last one sweeping continuously, is measured.
    const std::vector<double> continuous = frame->lastSweep.volts[0];
    const int single = SweepsCompleted();
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > single; }, 20));
    ASSERT_TRUE(ReferenceTracesOf(frame)->SaveAs(1));
    const std::vector<double>& measured = Layer().Get(1).inputs.at(0).volts;
    EXPECT_EQ(measured, OnCanvas(0));
    EXPECT_EQ(measured.size(), whole);
    EXPECT_NE(measured, continuous) << "the sine is not locked to the sweeps";
}
