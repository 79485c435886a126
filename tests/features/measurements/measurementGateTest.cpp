// The measurements window's gate on a sweep whose signal changes within it:
// the instrument's UART pattern, frames of "U" (a square wave at half the
// baud rate) between idle spells. Gated readings are checked against numpy
// on the same samples of the sweep's CSV.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VantorGraph.h"
#include "VantorSim.h"
#include "appHarness.h"
#include "common/findFeature.h"
#include "dataManager.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "mainframe.h"
#include "measurements/measurementsFeature.h"
#include "measurements/measurementsSetup.h"
#include "measurements/measurementsWindow.h"
#include "pump.h"
#include "runControl.h"
#include "zoom/zoomFeature.h"

namespace {

constexpr int kOneMsPerDiv = 10;
constexpr double kBaud = 9600;
const std::string kNone = "\xe2\x80\x94";

/// numpy's frequency (Hz) and duty (%) of a part of a sweep; none without a whole period.
struct Oracle {
    std::optional<double> hz, duty;
};

Oracle Numpy(const std::filesystem::path& csv, std::size_t first, std::size_t last) {
    const std::string command = std::string(VANTOR_PYTHON) + " " + VANTOR_GATE_REFERENCE + " '" +
                                csv.string() + "' 1 " + std::to_string(first) + " " + std::to_string(last);
    Oracle oracle;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << command;
        return oracle;
    }
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(::pclose(pipe), 0) << command;
    EXPECT_TRUE(read) << command;
    std::istringstream words(line);
    std::string hz, duty;
    words >> hz >> duty;
    if (hz != "none") {
        oracle.hz = std::stod(hz);
        oracle.duty = std::stod(duty);
    }
    return oracle;
}

class MeasurementGate : public AppTest {
protected:
    /// Input 3 on the UART pattern, one sweep at 1 ms/div taken, measured and saved as CSV.
    void SetUpSweep() {
        ASSERT_NO_FATAL_FAILURE(Launch("noise=0"));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 U"), "ok");
        StopWithInputsOn({3});
        ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
        window = MeasurementsOf(frame);
        ASSERT_NE(window, nullptr);
        SetTimeBase(kOneMsPerDiv);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
        ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
        volts = frame->lastSweep.volts[2];
        ASSERT_GT(volts.size(), 1000u);
        intervalS = frame->lastSweep.IntervalS();

        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(csv.string()));
        ASSERT_TRUE(RunMenu(frame, Vantor_Save_CSV));
        ASSERT_TRUE(std::filesystem::exists(csv));
    }

    /// The first sample of a frame's start bit after at least `idleBits` of idle.
    std::size_t FrameStart(std::size_t from, double idleBits = 15) const {
        std::size_t high = 0;
        for (std::size_t i = from; i < volts.size(); ++i) {
            if (volts[i] > 1.65) {
                ++high;
            } else {
                if (high >= idleBits * SamplesPerBit())
                    return i;
                high = 0;
            }
        }
        return volts.size();
    }
    double SamplesPerBit() const { return 1 / (kBaud * intervalS); }

    /// Seconds from the graph's left edge of the sample `index`, as the cursors count them.
    double CursorSeconds(double index) const {
        const double n = static_cast<double>(volts.size());
        return index * intervalS * n / (n - 1);
    }

    const Reading& ReadingOf(Quantity q) const { return ::ReadingOf(window->inputs[2].readings, q); }

    /// The gated frequency and duty as numpy has them for [first, last].
    void ExpectAsNumpy(std::size_t first, std::size_t last) {
        const Oracle oracle = Numpy(csv, first, last);
        ASSERT_TRUE(oracle.hz && oracle.duty);
        const Reading& hz = ReadingOf(Quantity::Frequency);
        const Reading& duty = ReadingOf(Quantity::DutyCycle);
        ASSERT_TRUE(hz.valid && duty.valid);
        EXPECT_NEAR(hz.value, *oracle.hz, hz.uncertainty);
        EXPECT_NEAR(duty.value, *oracle.duty, duty.uncertainty);
    }

    MeasurementsWindow* window = nullptr;
    std::vector<double> volts;
    double intervalS = 0;
    TempFolder folder;
    const std::filesystem::path csv = folder.path / "uart.csv";
};

}  // namespace

// Whole sweep, then one frame between the time cursors (a square wave at
// half the baud rate, half the time high), then the part on screen zoomed
// into the idle spell, which has no period to read.
TEST_F(MeasurementGate, FrameBetweenCursorsAndIdleOnScreenReadAsNumpyHasThem) {
    ASSERT_NO_FATAL_FAILURE(SetUpSweep());
    const std::size_t n = volts.size();
    ASSERT_TRUE(ReadingOf(Quantity::Frequency).valid) << "the whole sweep's edges";
    const double wholeDuty = ReadingOf(Quantity::DutyCycle).value;

    const std::size_t start = FrameStart(0);
    ASSERT_LT(start + 11 * SamplesPerBit(), n);
    const double bit = SamplesPerBit();
    window->SetCursorsOn(true);
    VantorGraphGL* canvas = frame->graphPanel;
    canvas->cursors.seconds[0] = CursorSeconds(start - bit / 2);
    canvas->cursors.seconds[1] = CursorSeconds(start + 9.5 * bit);
    wxCommandEvent moved(VANTOR_CURSORS_MOVED, canvas->GetId());
    canvas->ProcessWindowEvent(moved);
    window->SetGate(MeasureGate::Cursors);
    EXPECT_EQ(window->gateChoice->GetStringSelection(), "Between time cursors");
    const GatedRange frameRange =
        GateSamples(MeasureGate::Cursors, n, intervalS, canvas->VisibleSpan(), canvas->ClampedCursors());
    ASSERT_FALSE(frameRange.Empty());
    EXPECT_NEAR(static_cast<double>(frameRange.first), start - bit / 2, 1.0);
    ExpectAsNumpy(frameRange.first, frameRange.last);
    EXPECT_NEAR(ReadingOf(Quantity::Frequency).value, kBaud / 2, ReadingOf(Quantity::Frequency).uncertainty);
    EXPECT_GT(std::fabs(wholeDuty - ReadingOf(Quantity::DutyCycle).value), 10)
        << "the idle spells count no more";
    EXPECT_EQ(window->inputs[2].statistics[static_cast<std::size_t>(Quantity::Frequency)].count(), 1u)
        << "a new gate starts the statistics again";

    // The idle spell after the frame's stop bit, alone on screen.
    ZoomFeature* zoom = FindFeature<ZoomFeature>(*frame);
    ASSERT_NE(zoom, nullptr);
    const double idleFrom = (start + 11 * bit) / (n - 1.0);
    const double idleTo = (start + 28 * bit) / (n - 1.0);
    window->SetGate(MeasureGate::Screen);
    zoom->ZoomAt(idleFrom, 1 / (idleTo - idleFrom));
    zoom->MoveTo(idleFrom);
    ASSERT_NEAR(canvas->VisibleSpan().begin, idleFrom, 1e-12);
    const GatedRange idle =
        GateSamples(MeasureGate::Screen, n, intervalS, canvas->VisibleSpan(), canvas->ClampedCursors());
    EXPECT_FALSE(Numpy(csv, idle.first, idle.last).hz);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_FALSE(ReadingOf(Quantity::Frequency).valid) << "no whole period inside the gate";
    unsigned frequencyRow = static_cast<unsigned>(Quantity::Frequency);
    EXPECT_EQ(window->table->GetTextValue(frequencyRow, 2).utf8_string(), kNone);
    EXPECT_NEAR(ReadingOf(Quantity::Mean).value, 3.3, 0.01) << "what is inside it still reads";

    // Panned back over the frame, the part on screen reads it.
    zoom->MoveTo((start - bit / 2) / (n - 1.0));
    ASSERT_TRUE(PumpUntilIdle());
    const GatedRange back =
        GateSamples(MeasureGate::Screen, n, intervalS, canvas->VisibleSpan(), canvas->ClampedCursors());
    ExpectAsNumpy(back.first, back.last);

    window->SetGate(MeasureGate::Sweep);
    EXPECT_DOUBLE_EQ(ReadingOf(Quantity::DutyCycle).value, wholeDuty) << "the whole sweep again";
}

// The gate of each kind of range, at the edges that matter.
TEST(MeasurementGateRange, SamplesEachGateLetsThrough) {
    TraceCursors cursors;
    cursors.on = true;
    cursors.seconds[0] = 30e-6;  // samples at 10 µs, 101 of them: a sample is at (n-1)/n of 10 µs
    cursors.seconds[1] = 0.0;
    struct Case {
        const char* name;
        MeasureGate gate;
        std::size_t n;
        SweepSpan span;
        bool cursorsOn;
        std::size_t first, last;  ///< first > last for none
    };
    for (const Case& c : {
             Case{"whole", MeasureGate::Sweep, 101, {}, true, 0, 100},
             Case{"no samples", MeasureGate::Sweep, 0, {}, true, 1, 0},
             Case{"screen", MeasureGate::Screen, 101, {0.25, 0.5}, true, 25, 50},
             Case{"screen between two samples", MeasureGate::Screen, 101, {0.251, 0.259}, true, 1, 0},
             Case{"cursors either way round", MeasureGate::Cursors, 101, {}, true, 0, 2},
             Case{"cursors off", MeasureGate::Cursors, 101, {}, false, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        cursors.on = c.cursorsOn;
        const GatedRange range = GateSamples(c.gate, c.n, 10e-6, c.span, cursors);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

// The gate is kept in a setup and put back from it.
TEST_F(MeasurementGate, KeptInASetup) {
    ASSERT_NO_FATAL_FAILURE(SetUpSweep());
    MeasurementsFeature* feature = FindFeature<MeasurementsFeature>(*frame);
    ASSERT_NE(feature, nullptr);
    window->SetGate(MeasureGate::Screen);
    const SetupMeasurements kept = std::any_cast<SetupMeasurements>(feature->CaptureSetup());
    EXPECT_EQ(kept.gate, static_cast<int>(MeasureGate::Screen));
    window->SetGate(MeasureGate::Sweep);
    feature->ApplySetup(kept);
    EXPECT_EQ(window->Gate(), MeasureGate::Screen);
}
