// The spectrum window's gate on a sweep whose signal changes within it: A1's
// frequency is changed halfway through a single sweep. Each part, gated by
// the time cursors or by the part on screen, peaks at its own frequency with
// the bins of its own length, level for level as numpy has the spectrum of
// the same samples of the sweep's CSV.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "common/findFeature.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "fourierAnalysis.h"
#include "mainframe.h"
#include "measurements.h"
#include "measurements/measurementsFeature.h"
#include "measurements/measurementsWindow.h"
#include "pump.h"
#include "runControl.h"
#include "spectrum/spectrumFeature.h"
#include "spectrum/spectrumSetup.h"
#include "spectrum/spectrumWindow.h"
#include "zoom/zoomFeature.h"

namespace {

constexpr int kHundredMsPerDiv = 4;
constexpr double kFirstHz = 200;
constexpr double kSecondHz = 730;
const std::string kNone = "\xe2\x80\x94";

/// numpy's mean square volts per bin of `volts` through the Hann window, DC removed.
std::vector<double> NumpySpectrum(const std::vector<double>& volts, const std::filesystem::path& folder) {
    const std::filesystem::path input = folder / "case.txt";
    {
        std::ofstream out(input);
        out.precision(17);
        out << "Hann 1\n";
        for (double v : volts)
            out << v << ' ';
        out << '\n';
    }
    const std::string command =
        std::string(VANTOR_PYTHON) + " " + VANTOR_SPECTRUM_REFERENCE + " < '" + input.string() + "'";
    std::vector<double> power;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << command;
        return power;
    }
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    std::istringstream words(text);
    for (double p; words >> p;)
        power.push_back(p);
    return power;
}

/// The CSV's second column, the volts of the one input saved.
std::vector<double> SavedVolts(const std::filesystem::path& csv) {
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<double> volts;
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos)
            volts.push_back(std::stod(line.substr(comma + 1)));
    }
    return volts;
}

class SpectrumGate : public AppTest {
protected:
    /// Input 1 on A1's sine, whose frequency goes from kFirstHz to kSecondHz
    /// near the middle of one single sweep at 100 ms/div, saved as CSV; the
    /// spectrum and measurements windows open.
    void SetUpSweep() {
        ASSERT_NO_FATAL_FAILURE(Launch("seed=11"));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({1});
        ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
        ASSERT_TRUE(RunMenu(frame, Vantor_Spectrum));
        measurements = MeasurementsOf(frame);
        window = SpectrumOf(frame);
        ASSERT_TRUE(measurements && window);
        Vantor_set_AX_frequency_in_hz(Vantor, 1, kFirstHz);
        Vantor_set_AX_amplitude(Vantor, 1, 2.0);
        Vantor_set_AX_wave_type(Vantor, 1, SINE_WAVE);
        Vantor_set_AX_unipolar(Vantor, 1, false);
        Vantor_set_AX_on(Vantor, 1, true);
        SetTimeBase(kHundredMsPerDiv);

        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        auto captured = [] {
            const nlohmann::json state = SimState();
            return state["sweep"].is_object() ? state["sweep"]["captured"].get<double>() : -1.0;
        };
        auto length = [] {
            const nlohmann::json state = SimState();
            return state["sweep"].is_object() ? state["sweep"]["samples"].get<double>() : 0.0;
        };
        ASSERT_TRUE(PumpUntil([&] { return length() > 0 && captured() >= length() * 0.45; }, 20));
        // The change lands between the samples passed before and after it.
        changedFrom = captured() / length();
        Vantor_set_AX_frequency_in_hz(Vantor, 1, kSecondHz);
        changedTo = captured() / length();
        ASSERT_LT(changedTo, 0.75) << "the change came late in the sweep";
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
        ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
        n = frame->lastSweep.volts[0].size();
        intervalS = frame->lastSweep.IntervalS();
        ASSERT_GT(n, 2000u);

        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(csv.string()));
        ASSERT_TRUE(RunMenu(frame, Vantor_Save_CSV));
        saved = SavedVolts(csv);
        ASSERT_EQ(saved.size(), n);
    }

    /// Seconds from the graph's left edge of the sample `index`, as the cursors count them.
    double CursorSeconds(double index) const {
        return index * intervalS * static_cast<double>(n) / static_cast<double>(n - 1);
    }

    void PlaceCursors(double fromIndex, double toIndex) {
        measurements->SetCursorsOn(true);
        VantorGraphGL* canvas = frame->graphPanel;
        canvas->cursors.seconds[0] = CursorSeconds(fromIndex);
        canvas->cursors.seconds[1] = CursorSeconds(toIndex);
        wxCommandEvent moved(VANTOR_CURSORS_MOVED, canvas->GetId());
        canvas->ProcessWindowEvent(moved);
        ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    }

    GatedRange Gated() const { return GateOnCanvas(window->Gate(), n, intervalS, *frame->graphPanel); }

    /// The spectrum shown is that of the gated samples alone: their length
    /// and bin width, its largest peak at `hz`, and every bin numpy has
    /// above the CSV's rounding at numpy's level.
    void ExpectSpectrumOfGate(double hz) {
        const GatedRange range = Gated();
        ASSERT_FALSE(range.Empty());
        const double binHz = 1 / (static_cast<double>(range.Size()) * intervalS);
        EXPECT_EQ(window->Shape().samples, range.Size());
        EXPECT_NEAR(window->Shape().binHz, binHz, binHz * 1e-12);
        EXPECT_NE(window->info->GetLabel().utf8_string().find("bins of " + FormatSI(binHz, "Hz")),
                  std::string::npos)
            << window->info->GetLabel();

        double markerHz = 0, level = 0;
        ASSERT_TRUE(window->Marker(0, 0, &markerHz, &level));
        EXPECT_NEAR(markerHz, hz, binHz / 4);

        const std::vector<double> part(saved.begin() + static_cast<std::ptrdiff_t>(range.first),
                                       saved.begin() + static_cast<std::ptrdiff_t>(range.last) + 1);
        const std::vector<double> numpy = NumpySpectrum(part, folder.path);
        ASSERT_EQ(numpy.size(), range.Size() / 2 + 1);
        std::size_t top = 3;
        for (std::size_t k = 3; k < numpy.size(); ++k)
            top = numpy[k] > numpy[top] ? k : top;
        EXPECT_NEAR(static_cast<double>(top) * binHz, markerHz, binHz) << "numpy's largest bin";

        const std::vector<double>& shown = window->inputs[0].average.Result();
        ASSERT_EQ(shown.size(), numpy.size());
        std::size_t compared = 0;
        for (std::size_t k = 0; k < numpy.size(); ++k) {
            // The CSV's volts are rounded to 0.1 mV: its spectrum holds down to about -80 dBV.
            if (PowerDecibels(numpy[k]) < -50)
                continue;
            ASSERT_NEAR(PowerDecibels(shown[k]), PowerDecibels(numpy[k]), 0.01) << "bin " << k;
            ++compared;
        }
        EXPECT_GE(compared, 3u);
    }

    MeasurementsWindow* measurements = nullptr;
    SpectrumWindow* window = nullptr;
    std::size_t n = 0;
    double intervalS = 0;
    /// Where in the sweep the frequency changed, as fractions of it: between these.
    double changedFrom = 0, changedTo = 0;
    std::vector<double> saved;
    TempFolder folder;
    const std::filesystem::path csv = folder.path / "sweep.csv";
};

}  // namespace

// The first part between the time cursors, the second alone on screen, too
// short a gate, and the whole sweep again.
TEST_F(SpectrumGate, EachPartPeaksAtItsOwnFrequencyWithTheBinsOfItsLength) {
    ASSERT_NO_FATAL_FAILURE(SetUpSweep());
    EXPECT_EQ(window->gateChoice->GetStringSelection(), "Whole sweep");
    ASSERT_EQ(window->Shape().samples, n) << "the whole sweep by default";
    const double wholeBinHz = window->Shape().binHz;

    const double last = static_cast<double>(n - 1);
    window->SetGate(MeasureGate::Cursors);
    EXPECT_EQ(window->gateChoice->GetStringSelection(), "Between time cursors");
    ASSERT_NO_FATAL_FAILURE(PlaceCursors(0.05 * last, (changedFrom - 0.05) * last));
    {
        SCOPED_TRACE("the first part, between the cursors");
        ExpectSpectrumOfGate(kFirstHz);
        EXPECT_GT(window->Shape().binHz, 2 * wholeBinHz) << "a shorter gate, wider bins";
    }

    ZoomFeature* zoom = FindFeature<ZoomFeature>(*frame);
    ASSERT_NE(zoom, nullptr);
    window->SetGate(MeasureGate::Screen);
    const double from = changedTo + 0.05;
    zoom->ZoomAt(from, 1 / (0.97 - from));
    zoom->MoveTo(from);
    ASSERT_NEAR(frame->graphPanel->VisibleSpan().begin, from, 1e-12);
    ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    {
        SCOPED_TRACE("the second part, on screen");
        ExpectSpectrumOfGate(kSecondHz);
    }

    // Three samples between the cursors: no spectrum, not one of outside them.
    window->SetGate(MeasureGate::Cursors);
    ASSERT_NO_FATAL_FAILURE(PlaceCursors(100, 102));
    double hz = 0, level = 0;
    EXPECT_FALSE(window->Marker(0, 0, &hz, &level));
    EXPECT_TRUE(window->inputs[0].average.Result().empty());
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    EXPECT_EQ(window->markerTable->GetTextValue(0, 2).utf8_string(), kNone);
    EXPECT_EQ(window->distortionTable->GetTextValue(0, 1).utf8_string(), kNone);
    EXPECT_EQ(window->info->GetLabel().utf8_string().rfind("RBW " + kNone, 0), 0u)
        << window->info->GetLabel();
    // The cursors off: nothing lies between them.
    measurements->SetCursorsOn(false);
    wxCommandEvent moved(VANTOR_CURSORS_MOVED, frame->graphPanel->GetId());
    frame->graphPanel->ProcessWindowEvent(moved);
    ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    EXPECT_TRUE(window->inputs[0].average.Result().empty());

    window->SetGate(MeasureGate::Sweep);
    ASSERT_TRUE(PumpUntil([&] { return !window->DisplayPending(); }));
    EXPECT_EQ(window->Shape().samples, n);
    EXPECT_DOUBLE_EQ(window->Shape().binHz, wholeBinHz);
}

// The gate is kept in the spectrum's part of a setup and put back from it.
TEST_F(SpectrumGate, KeptInASetup) {
    ASSERT_NO_FATAL_FAILURE(Launch("seed=11"));
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(RunMenu(frame, Vantor_Spectrum));
    window = SpectrumOf(frame);
    ASSERT_NE(window, nullptr);
    SpectrumFeature* feature = FindFeature<SpectrumFeature>(*frame);
    ASSERT_NE(feature, nullptr);
    ASSERT_TRUE(Choose(window->gateChoice, static_cast<int>(MeasureGate::Screen)));
    EXPECT_EQ(window->Gate(), MeasureGate::Screen) << "the choice takes";
    const SetupSpectrum kept = std::any_cast<SetupSpectrum>(feature->CaptureSetup());
    EXPECT_EQ(kept.gate, static_cast<int>(MeasureGate::Screen));
    window->SetGate(MeasureGate::Sweep);
    feature->ApplySetup(kept);
    EXPECT_EQ(window->Gate(), MeasureGate::Screen);
    EXPECT_EQ(window->gateChoice->GetStringSelection(), "Part on screen");
}
