// The persistence picture on the canvas, read back as the canvas tests do: a
// band where a free-running sine's phase moves from sweep to sweep, fading
// with age, kept in Infinite until cleared, and nothing of it while off.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "displayModes/displayModes.h"
#include "displayModes/persistenceLayer.h"
#include "featureAccess.h"
#include "inputControl.h"
#include "mainframe.h"
#include "runControl.h"

namespace {

/// How much of `colour` the pixel shows over the background, however faint; 0
/// for a pixel that is not `colour` laid over it.
double Coverage(const Frame& f, int x, int y, const wxColour& colour) {
    const wxColour p = f.At(x, y);
    const int channels[3][2] = {
        {p.Red(), colour.Red()}, {p.Green(), colour.Green()}, {p.Blue(), colour.Blue()}};
    double coverage = -1;
    for (const auto& c : channels) {
        const double a = double(c[0] - kBackground.Red()) / (c[1] - kBackground.Red());
        if (coverage >= 0 && std::abs(a - coverage) > 0.1)
            return 0;
        coverage = std::max(coverage, a);
    }
    return std::clamp(coverage, 0.0, 1.0);
}

class Persistence : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        StopWithInputsOn({1});
        SetTimeBase(10);  // 1 ms/div: twelve periods of 1 kHz a sweep
        canvas = frame->graphPanel;
        layer = DisplayModesOf(frame)->persistence;
        Sine(true);
        // With the trigger off each sweep starts at another phase.
        ASSERT_TRUE(Click(frame->rcPanel->continuousButton));
        // A column and rows well inside the sine's ±1.5 divisions, away from graticule lines.
        ASSERT_TRUE(Repainted(canvas));
        x = static_cast<int>(canvas->left + 2.5 * canvas->colWidth);
        bandTop = static_cast<int>(Row(2.5));
        bandBottom = static_cast<int>(Row(-2.5));
        probe = static_cast<int>(Row(2.4));
    }

    /// Input 1 sees A1: ±3 V at 1 kHz, or 0 V.
    static void Sine(bool on) {
        Vantor_set_AX_frequency_in_hz(Vantor, 1, 1000);
        Vantor_set_AX_amplitude(Vantor, 1, 3.0);
        Vantor_set_AX_unipolar(Vantor, 1, false);
        Vantor_set_AX_on(Vantor, 1, on);
    }
    double Row(double volts) const {
        const InputControl* input = frame->icPanels[0];
        return canvas->VoltsToY(volts, input->mVdiv, input->mVmid);
    }
    /// Of the band's rows in column `x`, the share that shows input 1's
    /// colour, however faint; the rows of the graticule's lines and the zero line, drawn
    /// over or under it, are left out.
    double BandCovered() const {
        const Frame f(canvas);
        int covered = 0;
        int rows = 0;
        for (int y = bandTop; y <= bandBottom; ++y) {
            const double fromLine = std::fmod(y - canvas->top, canvas->rowHeight);
            if (fromLine < 2 || fromLine > canvas->rowHeight - 2 || std::abs(y - Row(0.0)) < 2)
                continue;
            ++rows;
            covered += Coverage(f, x, y, frame->chColors[0]) > 0.1;
        }
        return double(covered) / rows;
    }
    bool WaitSweeps(int more) {
        const int target = SweepsCompleted() + more;
        return PumpUntil([&] { return SweepsCompleted() >= target; }, 30);
    }

    VantorGraphGL* canvas = nullptr;
    PersistenceLayer* layer = nullptr;
    int x = 0, bandTop = 0, bandBottom = 0, probe = 0;
};

}  // namespace

TEST_F(Persistence, AMovingPhaseShowsAsABandFadingWithAgeAndNothingOfItWhileOff) {
    ASSERT_TRUE(WaitSweeps(5));
    const double single = BandCovered();
    EXPECT_LT(single, 0.3) << "persistence off: the last trace alone";

    // However few sweeps a slow machine takes, they fill a band. Ten seconds
    // of persistence, so that a machine slowed by a sanitizer still finds the
    // traces of the sine lit after switching it off.
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Persistence_Ten_Seconds));
    EXPECT_TRUE(PumpUntil([&] { return BandCovered() > 0.8; }, 30)) << "a band";
    ASSERT_TRUE(PumpUntil([&] { return layer->BrightnessAt(1, x, probe) > 0; }, 30));

    // The sine gone, its traces fade by their age and are gone after 10 s.
    Sine(false);
    ASSERT_TRUE(PumpUntil([&] { return layer->BrightnessAt(1, x, probe) > 0; }));
    const float young = layer->BrightnessAt(1, x, probe);
    const wxColour youngPixel = Frame(canvas).At(x, probe);
    EXPECT_NE(youngPixel, kBackground);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const float b = layer->BrightnessAt(1, x, probe);
            return b > 0 && b < young * 0.8;
        },
        30));
    const wxColour olderPixel = Frame(canvas).At(x, probe);
    EXPECT_LT(olderPixel.Red(), youngPixel.Red()) << "dimmer on the screen too";
    ASSERT_TRUE(PumpUntil([&] { return layer->BrightnessAt(1, x, probe) == 0; }, 30));
    EXPECT_EQ(Frame(canvas).At(x, probe), kBackground);

    Sine(true);
    ASSERT_TRUE(PumpUntil([&] { return BandCovered() > 0.5; }, 30));
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Persistence_Off));
    EXPECT_LT(BandCovered(), 0.3) << "switched off, at once";
}

TEST_F(Persistence, InfiniteKeepsTracesUntilClearedOrThePictureChanges) {
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Persistence_Infinite));
    ASSERT_TRUE(PumpUntil([&] { return BandCovered() > 0.8 && layer->BrightnessAt(1, x, probe) > 0; }, 30));
    Sine(false);
    ASSERT_TRUE(WaitSweeps(30));
    EXPECT_GT(layer->BrightnessAt(1, x, probe), 0) << "never fades";
    EXPECT_GT(BandCovered(), 0.8);

    ASSERT_TRUE(RunMenu(frame, Vantor_Persistence_Clear));
    EXPECT_EQ(layer->BrightnessAt(1, x, probe), 0);
    EXPECT_LT(BandCovered(), 0.3);

    Sine(true);
    ASSERT_TRUE(PumpUntil([&] { return layer->BrightnessAt(1, x, probe) > 0; }, 30));
    Sine(false);
    SetTimeBase(9);  // a setting that changes the picture
    EXPECT_TRUE(PumpUntil([&] { return layer->BrightnessAt(1, x, probe) == 0; }));
}
