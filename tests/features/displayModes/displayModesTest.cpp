// The display modes of the Capture menu, through its items, the controls and
// the simulated instrument: the trigger mode, averaging and roll. What the
// persistence picture draws is in persistenceLayerTest.cpp.
#include <wx/menu.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "dialogs.h"
#include "displayModes/displayModes.h"
#include "displayModes/triggerStatusLayer.h"
#include "featureAccess.h"
#include "files.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "persistenceImage.h"
#include "runControl.h"
#include "triggerControl.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Status = TriggerStatusLayer::Status;

/// "Off", "-" for a separator, "Normal*" for a checked item.
std::vector<std::string> Labels(const wxMenu* menu) {
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        std::string label = item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string();
        if (item->IsCheckable() && item->IsChecked())
            label += "*";
        labels.push_back(label);
    }
    return labels;
}

const wxMenu* CaptureMenu(MainFrame* frame) {
    const wxMenuBar* bar = frame->GetMenuBar();
    return bar->GetMenu(bar->FindMenu("Capture"));
}

/// The spread of samples around their mean.
double Spread(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= v.size();
    double sum = 0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / (v.size() - 1));
}

/// Input 1 sees A1: a sine of `amplitude` volts either side of 0 at 1 kHz, or 0 V when off.
void Sine(bool on, double amplitude = 1.0) {
    Vantor_set_AX_frequency_in_hz(Vantor, 1, 1000);
    Vantor_set_AX_amplitude(Vantor, 1, amplitude);
    Vantor_set_AX_unipolar(Vantor, 1, false);
    Vantor_set_AX_on(Vantor, 1, on);
}

/// Pixels in the plot area's top right corner, where the trigger status goes,
/// that are nearly white.
int WhiteInTheCorner(const Frame& f, const VantorGraphGL* canvas) {
    int white = 0;
    for (int y = static_cast<int>(canvas->top) + 1; y < canvas->top + 0.6 * canvas->rowHeight; ++y) {
        for (int x = static_cast<int>(canvas->right - 1.5 * canvas->colWidth); x < canvas->right - 1; ++x) {
            const wxColour p = f.At(x, y);
            white += p.Red() > 200 && p.Green() > 200 && p.Blue() > 200;
        }
    }
    return white;
}

}  // namespace

// The modes' items come after everything else in the Capture menu, each at
// its default, which leaves the acquisition and canvas as they always were.
class DisplayModesMenu : public AppTest {};

TEST_F(DisplayModesMenu, ItemsFollowTheAnalysisWindowsAndStartAtTheirDefaults) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    const std::vector<std::string> capture = Labels(CaptureMenu(frame));
    ASSERT_GE(capture.size(), 19u);
    EXPECT_EQ(capture[0], "Save CSV...");
    // The protocol decoding items follow the display modes, the frequency
    // response analyser comes next, then the reference traces' items, and
    // the zoom's close the menu.
    const std::vector<std::string> tail(capture.end() - 16, capture.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "-", "Trigger Mode", "Persistence", "Average", "Roll at Slow Time Bases", "-",
                        "Decoders...", "Save sigrok Session...", "-", "Frequency Response...", "-",
                        "Save as Reference", "Load Reference...", "Clear References", "-", "Reset Zoom"}));
    // The analysis windows' group comes just before.
    EXPECT_EQ(capture[2], "Measurements...") << "after the analysis windows";
    EXPECT_EQ(capture[3], "Spectrum...") << "after the analysis windows";

    const wxMenuItem* trigger = frame->GetMenuBar()->FindItem(Vantor_Trigger_Auto);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(Labels(trigger->GetMenu()), (std::vector<std::string>{"Auto*", "Normal"}));
    EXPECT_EQ(
        Labels(frame->GetMenuBar()->FindItem(Vantor_Persistence_Off)->GetMenu()),
        (std::vector<std::string>{"Off*", "0.5 s", "2 s", "10 s", "Infinite", "-", "Clear Persistence"}));
    EXPECT_EQ(Labels(frame->GetMenuBar()->FindItem(Vantor_Average_Off)->GetMenu()),
              (std::vector<std::string>{"Off*", "2", "4", "8", "16", "64", "256"}));

    DisplayModes* modes = DisplayModesOf(frame);
    EXPECT_FALSE(frame->dManager->onlyTriggeredSweeps);
    EXPECT_FALSE(frame->graphPanel->rollAtSlowTimeBases);
    EXPECT_FALSE(modes->WantsSweeps()) << "no sweep is copied for the modes";
    EXPECT_EQ(modes->ShownSweep(), nullptr) << "the canvas draws the trace lists";

    struct Choice {
        int id;
        std::function<bool()> took;
    };
    const Choice choices[] = {
        {Vantor_Trigger_Normal,
         [&] { return modes->NormalTrigger() && frame->dManager->onlyTriggeredSweeps; }},
        {Vantor_Persistence_Ten_Seconds,
         [&] { return modes->Persistence() == 10.0 && modes->WantsSweeps(); }},
        {Vantor_Persistence_Infinite, [&] { return modes->Persistence() == PersistenceImage::kInfinite; }},
        {Vantor_Average_256, [&] { return modes->AverageDepth() == 256; }},
        {Vantor_Roll, [&] { return modes->Roll(); }},
        {Vantor_Roll, [&] { return !modes->Roll(); }},
        {Vantor_Trigger_Auto,
         [&] { return !modes->NormalTrigger() && !frame->dManager->onlyTriggeredSweeps; }},
        {Vantor_Persistence_Off, [&] { return modes->Persistence() == 0.0; }},
        {Vantor_Average_Off, [&] { return modes->AverageDepth() == 0 && !modes->WantsSweeps(); }},
    };
    for (const Choice& choice : choices) {
        ASSERT_TRUE(ChooseMenuItem(frame, choice.id));
        EXPECT_TRUE(choice.took()) << frame->GetMenuBar()->GetLabel(choice.id);
    }
}

class TriggerMode : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitConnected());
        StopWithInputsOn({1});
        SetTimeBase(12);  // 200 μs/div: a sweep takes 2.4 ms
        Sine(true);
        ASSERT_TRUE(Click(frame->tcPanel->ooButton));
        frame->triggerTab->SetLevel(0.5);  // rising through 0.5 V
        acquisition = frame->dManager;
        status = DisplayModesOf(frame)->triggerStatus;
        canvas = frame->graphPanel;
    }

    void Run() { ASSERT_TRUE(Click(frame->rcPanel->continuousButton)); }
    bool WaitDiscards(unsigned more) {
        const unsigned target = acquisition->discardedSweeps + more;
        return PumpUntil([&] { return acquisition->discardedSweeps >= target; });
    }
    /// Input 1's traces as the canvas holds them, new then old.
    std::vector<std::pair<double, double>> Picture() {
        std::vector<std::pair<double, double>> pairs = CopyPairs(canvas->newTraceData[0]);
        const std::vector<std::pair<double, double>> old = CopyPairs(canvas->oldTraceData[0]);
        pairs.insert(pairs.end(), old.begin(), old.end());
        return pairs;
    }

    DataManager* acquisition = nullptr;
    TriggerStatusLayer* status = nullptr;
    VantorGraphGL* canvas = nullptr;
};

TEST_F(TriggerMode, NormalKeepsTheLastTriggeredPictureWhileNoneComesAndSaysWaiting) {
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Trigger_Normal));
    Run();
    ASSERT_TRUE(
        PumpUntil([&] { return acquisition->triggeredSweeps >= 3 && status->Shown() == Status::Triggered; }));
    EXPECT_GT(WhiteInTheCorner(Frame(canvas), canvas), 10) << "\"Trig'd\"";

    // A flat 0 V never reaches the level: each sweep the instrument starts by
    // itself is discarded and the next one asked for, the picture left alone.
    Sine(false);
    ASSERT_TRUE(WaitDiscards(1));
    const auto held = Picture();
    const size_t requests = CallsNamed("Vantor_request_data").size();
    ASSERT_TRUE(WaitDiscards(3));
    EXPECT_TRUE(PumpUntil([&] { return CallsNamed("Vantor_request_data").size() >= requests + 3; }))
        << "each discarded sweep is followed by a request";
    EXPECT_EQ(Picture(), held) << "no new picture";
    double highest = -1;
    for (const auto& pair : held)
        highest = std::max(highest, pair.second);
    // The sweep under way as the sine went off may have triggered on its
    // last rise: what is held rose through the level, as no flat sweep does.
    EXPECT_GT(highest, 0.5) << "the last triggered sweep's sine";
    ASSERT_TRUE(PumpUntil([&] { return status->Shown() == Status::Waiting; }));
    EXPECT_GT(WhiteInTheCorner(Frame(canvas), canvas), 10) << "\"Waiting\"";

    // An edge again: a new picture, triggered.
    const unsigned triggered = acquisition->triggeredSweeps;
    Sine(true);
    ASSERT_TRUE(PumpUntil([&] {
        return acquisition->triggeredSweeps > triggered && status->Shown() == Status::Triggered &&
               Picture() != held;
    }));
}

// A flat input on either side of the level, whichever the edge: no sweep is
// drawn, and the corner says "Waiting".
TEST_F(TriggerMode, NormalWaitsWithAFlatInputAboveOrBelowTheLevel) {
    struct Case {
        double level;
        bool falling;
    };
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Trigger_Normal));
    Sine(false);
    for (const Case& c : {Case{0.5, false}, Case{-0.5, false}, Case{-0.5, true}, Case{0.5, true}}) {
        SCOPED_TRACE(::testing::Message() << c.level << " V, " << (c.falling ? "falling" : "rising"));
        ASSERT_TRUE(Click(c.falling ? frame->tcPanel->fallingEdgeButton : frame->tcPanel->risingEdgeButton));
        frame->triggerTab->SetLevel(c.level);
        Run();
        ASSERT_TRUE(WaitDiscards(2));
        EXPECT_TRUE(Picture().empty());
        EXPECT_TRUE(PumpUntil([&] { return status->Shown() == Status::Waiting; }));
    }
    EXPECT_EQ(acquisition->triggeredSweeps, 0u);
}

TEST_F(TriggerMode, AutoKeepsSweepingAFlatInputAndDrawsNothingNew) {
    Sine(false);
    Run();
    const int before = SweepsCompleted();
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() >= before + 2 && !Picture().empty(); }));
    for (const auto& pair : Picture())
        ASSERT_LT(std::abs(pair.second), 0.05) << "the flat input's own sweeps are drawn";
    EXPECT_EQ(acquisition->discardedSweeps, 0u);
    EXPECT_EQ(status->Shown(), Status::None);
    EXPECT_EQ(WhiteInTheCorner(Frame(canvas), canvas), 0);
}

TEST_F(TriggerMode, SingleInNormalWaitsForARealEdge) {
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Trigger_Normal));
    Sine(false);
    ASSERT_TRUE(Click(frame->rcPanel->singleButton));
    ASSERT_TRUE(WaitDiscards(2));
    EXPECT_TRUE(frame->rcPanel->isSingle()) << "still waiting";
    EXPECT_TRUE(Picture().empty()) << "the click cleared the traces, and nothing has come since";

    Sine(true);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }));
    EXPECT_EQ(acquisition->triggeredSweeps, 1u);
    const auto sweep = CopyPairs(canvas->newTraceData[0]);
    EXPECT_EQ(sweep.size(), 2400u) << "one whole sweep";
    double highest = -1;
    for (const auto& pair : sweep)
        highest = std::max(highest, pair.second);
    EXPECT_GT(highest, 0.9);
}

class Averaging : public AppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch("seed=11"));
        ASSERT_TRUE(WaitConnected());
        StopWithInputsOn({1});
        SetTimeBase(10);  // 1 ms/div: 2400 samples at 5 μs, twelve periods of 1 kHz
        modes = DisplayModesOf(frame);
    }
    /// Runs until `depth` sweeps are in the average; returns it.
    const CompleteSweep* AverageOf(int id, long depth) {
        EXPECT_TRUE(ChooseMenuItem(frame, id));
        EXPECT_TRUE(Click(frame->rcPanel->continuousButton));
        EXPECT_TRUE(PumpUntil([&] { return modes->AveragedSweeps() >= depth; }));
        return modes->ShownSweep();
    }
    DisplayModes* modes = nullptr;
};

TEST_F(Averaging, AFlatInputsNoiseFallsBySqrtNAndTheCanvasDrawsTheAverage) {
    Sine(false);
    ASSERT_TRUE(Click(frame->rcPanel->singleButton));
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }));
    std::vector<double> single;
    frame->graphPanel->newTraceData[0].copy_volts(single);
    ASSERT_EQ(single.size(), 2400u);
    const double noise = Spread(single);

    for (const auto& [id, depth] : {std::pair{Vantor_Average_16, 16}, std::pair{Vantor_Average_64, 64}}) {
        SCOPED_TRACE(depth);
        const CompleteSweep* averaged = AverageOf(id, depth);
        ASSERT_NE(averaged, nullptr);
        EXPECT_NEAR(noise / Spread(averaged->volts[0]), std::sqrt(depth), 0.2 * std::sqrt(depth));
    }

    // Drawn at 50 mV/div the raw trace's noise covers rows the average does not.
    frame->rcPanel->SetSelection(2);
    frame->icPanels[0]->mVdiv = 50;
    VantorGraphGL* canvas = frame->graphPanel;
    auto rowsCovered = [&] {
        const Frame f(canvas);
        int rows = 0;
        for (int y = 0; y < f.h; ++y)
            rows += f.CountTint(y, frame->chColors[0]) > f.w / 20;
        return rows;
    };
    const int averagedRows = rowsCovered();
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Average_Off));
    const int rawRows = rowsCovered();
    EXPECT_LT(averagedRows * 2, rawRows);
}

TEST_F(Averaging, ATriggeredSineKeepsItsAmplitudeWithinAConverterStep) {
    Sine(true);
    ASSERT_TRUE(Click(frame->tcPanel->ooButton));
    frame->triggerTab->SetLevel(0.0);
    const CompleteSweep* averaged = AverageOf(Vantor_Average_64, 64);
    ASSERT_NE(averaged, nullptr);
    const std::vector<double>& v = averaged->volts[0];
    ASSERT_EQ(v.size(), 2400u);
    double in = 0, quadrature = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        in += v[i] * std::sin(2 * kPi * i / 200.0);
        quadrature += v[i] * std::cos(2 * kPi * i / 200.0);
    }
    const double step = 10.0 / SimState()["channels"][0]["gain"].get<double>() / 4096;
    EXPECT_NEAR(2 * std::hypot(in, quadrature) / v.size(), 1.0, step);
}

TEST_F(Averaging, TheCsvExportHoldsTheAveragedSweep) {
    Sine(false);
    const CompleteSweep* averaged = AverageOf(Vantor_Average_16, 16);
    ASSERT_NE(averaged, nullptr);
    TempFolder folder;
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8((folder.path / "average.csv").string()));
        ASSERT_TRUE(RunMenu(frame, Vantor_Save_CSV));
    }
    ASSERT_EQ(modes->ShownSweep(), averaged) << "the export stopped the run without changing the picture";
    const std::string text = ReadFile(folder.path / "average.csv");
    std::vector<double> saved;
    for (size_t line = text.find("\r\n"); line + 2 < text.size(); line = text.find("\r\n", line + 2))
        saved.push_back(std::strtod(text.c_str() + text.find(',', line) + 1, nullptr));
    ASSERT_EQ(saved.size(), averaged->volts[0].size());
    for (size_t i = 0; i < saved.size(); ++i)
        ASSERT_NEAR(saved[i], averaged->volts[0][i], 5e-5) << i;
    // The lists hold the sweep the export cut short and the rest of the one
    // before, as raw as they came.
    std::vector<double> raw, old;
    frame->graphPanel->newTraceData[0].copy_volts(raw);
    frame->graphPanel->oldTraceData[0].copy_volts(old);
    raw.insert(raw.end(), old.begin(), old.end());
    ASSERT_GT(raw.size(), 2000u);
    EXPECT_LT(Spread(saved) * 2, Spread(raw)) << "the average, not a sweep";
}

// The instrument can trigger on an input that is not swept. Nothing tells a
// triggered sweep then, and Normal shows every sweep, as Auto does, rather
// than discarding them all.
TEST_F(TriggerMode, NormalShowsEverySweepWhenItsSourceIsNotSwept) {
    Vantor_set_trigger_source(Vantor, 3);
    ASSERT_FALSE(SimState()["channels"][2]["on"]);
    ASSERT_TRUE(ChooseMenuItem(frame, Vantor_Trigger_Normal));
    Run();
    const int before = SweepsCompleted();
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() >= before + 2 && !Picture().empty(); }));
    EXPECT_EQ(acquisition->discardedSweeps, 0u);
}
