// The frequency response window on the simulated instrument's circuits under
// test: a sweep's CSV against the circuit's closed form, the instrument lent
// and given back (every setting as the main window shows it) when the sweep
// ends, is stopped, loses the instrument or meets a setting changed in the
// main window, and its settings through a setup file.
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "aoControl.h"
#include "appHarness.h"
#include "common/controlActions.h"
#include "common/findFeature.h"
#include "dialogs.h"
#include "frequencyResponse/frequencyResponseFeature.h"
#include "frequencyResponse/frequencyResponseSetup.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "triggerControl.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

/// One CSV row: the frequency, then the first response's gain dB and phase deg.
struct CsvRow {
    double hz, gainDb, phaseDeg;
};

std::vector<CsvRow> Rows(const std::string& csv, std::vector<std::string>* comments = nullptr) {
    std::vector<CsvRow> rows;
    std::istringstream lines(csv);
    std::string line;
    bool named = false;
    while (std::getline(lines, line)) {
        if (line.rfind("#", 0) == 0) {
            if (comments)
                comments->push_back(line);
            continue;
        }
        if (!named) {  // the column names
            named = true;
            continue;
        }
        CsvRow row{};
        char comma = 0;
        std::istringstream cells(line);
        cells >> row.hz >> comma >> row.gainDb >> comma >> row.phaseDeg;
        rows.push_back(row);
    }
    return rows;
}

class FrequencyResponse : public AppTest {
protected:
    void Open(const std::string& sim) {
        ASSERT_NO_FATAL_FAILURE(Launch(sim));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        ASSERT_TRUE(RunMenu(frame, Vantor_Frequency_Response));
        window = FindFeature<FrequencyResponseFeature>(*frame)->Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShown());
        // 100 Hz to 10 kHz, 5 a decade: 11 points.
        window->startField->SetValue(100.0);
        window->stopField->SetValue(10000.0);
        window->pointsField->SetValue(5);
    }

    void Start() {
        ASSERT_TRUE(Click(window->startButton));
        ASSERT_TRUE(window->Sweeping());
    }

    bool PointsTaken(std::size_t n) {
        return PumpUntil([&] { return window->Points().size() >= n || !window->Sweeping(); }, 60) &&
               window->Points().size() >= n;
    }

    /// The instrument holds what the main window shows, and the window is its own again.
    void ExpectGivenBack() {
        const nlohmann::json state = SimState();
        const AoControl* a1 = frame->aoPanel->aoControls[0];
        EXPECT_EQ(state["analog"][0]["on"].get<bool>(), a1->ooButton->GetValue());
        EXPECT_DOUBLE_EQ(state["analog"][0]["freq"].get<double>(), a1->fSlider->GetValue());
        EXPECT_DOUBLE_EQ(state["analog"][0]["amp"].get<double>(), a1->aSlider->GetValue());
        EXPECT_EQ(state["analog"][0]["unipolar"].get<bool>(), a1->uniButton->GetValue());
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE("input " + std::to_string(c + 1));
            EXPECT_EQ(state["channels"][c]["on"].get<bool>(), frame->icPanels[c]->ooButton->GetValue());
            EXPECT_DOUBLE_EQ(state["channels"][c]["gain"].get<double>(), frame->icPanels[c]->Gain());
        }
        EXPECT_EQ(state["trigger"]["on"].get<bool>(), frame->tcPanel->IsOn());
        EXPECT_TRUE(frame->rcPanel->continuousButton->IsEnabled());
        EXPECT_TRUE(frame->icPanels[1]->ooButton->IsEnabled());
        EXPECT_FALSE(frame->mPanel->IsShown());
        EXPECT_FALSE(frame->dManager->Held());
    }

    FrequencyResponseWindow* window = nullptr;
};

struct Settling {
    const char* name;
    bool fixed;  ///< a fixed wait after each new frequency, else automatic
};

class FrequencyResponseSettling : public FrequencyResponse, public ::testing::WithParamInterface<Settling> {};

TEST_P(FrequencyResponseSettling, ALowpassSweepSavesItsClosedFormAndGivesTheInstrumentBack) {
    ASSERT_NO_FATAL_FAILURE(Open("speed=20,dut=2 a1 lowpass 1k"));
    if (GetParam().fixed) {
        // Each capture then waits for its timer rather than following the last at once.
        ASSERT_TRUE(Choose(window->settlingChoice, 1));
        window->settlingField->SetValue(0.05);
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    // While it runs the analyser has the instrument: A1 a bipolar sine, the
    // main window's controls shut with the line saying why.
    ASSERT_TRUE(PointsTaken(1));
    const nlohmann::json lent = SimState();
    EXPECT_TRUE(lent["analog"][0]["on"].get<bool>());
    EXPECT_FALSE(lent["analog"][0]["unipolar"].get<bool>());
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled());
    EXPECT_FALSE(Click(frame->icPanels[1]->ooButton));
    EXPECT_TRUE(frame->mPanel->IsShown());
    EXPECT_EQ(frame->mPanel->message, InstrumentLoan::kNotice);

    ASSERT_TRUE(PumpUntil([&] { return !window->Sweeping(); }, 60)) << RecentCalls();
    EXPECT_EQ(window->Ending(), SweepEnding::Finished);
    const std::vector<CsvRow> rows = Rows(window->Csv());
    ASSERT_EQ(rows.size(), 11u);
    for (const CsvRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.hz) + " Hz");
        const std::complex<double> h = 1.0 / std::complex<double>(1.0, row.hz / 1000.0);
        EXPECT_NEAR(row.gainDb, 20 * std::log10(std::abs(h)), 0.1);
        EXPECT_NEAR(row.phaseDeg, std::arg(h) * 180 / kPi, 1.0);
    }
    EXPECT_NEAR(rows.front().hz, 100.0, 1e-9);
    EXPECT_NEAR(rows.back().hz, 10000.0, 1e-6);
    ExpectGivenBack();
    // The markers: the corner 3.01 dB under the plateau, at 1 kHz.
    bool corner = false;
    for (unsigned row = 0; row < window->markerTable->GetItemCount(); ++row) {
        if (window->markerTable->GetTextValue(row, 1) == "-3 dB above") {
            corner = true;
            const std::string text = window->markerTable->GetTextValue(row, 2).utf8_string();
            const double hertz = std::stod(text) * (text.find("kHz") != std::string::npos ? 1000.0 : 1.0);
            EXPECT_NEAR(hertz, 1000.0, 30.0) << text;
        }
    }
    EXPECT_TRUE(corner);
}

INSTANTIATE_TEST_SUITE_P(Settlings, FrequencyResponseSettling,
                         ::testing::Values(Settling{"Automatic", false}, Settling{"Fixed", true}),
                         [](const ::testing::TestParamInfo<Settling>& info) { return info.param.name; });

// "Single point" at the corner of the low-pass: measured with the instrument
// lent as for a sweep, read out in the marker table and the line under the
// plot, drawn as a point beside the sweep it leaves alone, and the main
// window's settings back on the instrument once it is done.
TEST_F(FrequencyResponse, ASinglePointAtTheCornerReadsItsClosedFormAndGivesTheInstrumentBack) {
    ASSERT_NO_FATAL_FAILURE(Open("speed=20,dut=2 a1 lowpass 1k"));
    window->averagesField->SetValue(2);
    window->singleField->SetValue(1000.0);
    ASSERT_TRUE(Click(window->singleButton));
    ASSERT_TRUE(window->Sweeping());
    EXPECT_FALSE(frame->rcPanel->continuousButton->IsEnabled());
    EXPECT_FALSE(window->startButton->IsEnabled());
    EXPECT_FALSE(window->singleButton->IsEnabled());
    EXPECT_TRUE(SimState()["analog"][0]["on"].get<bool>());
    ASSERT_TRUE(PumpUntil([&] { return !window->Sweeping(); }, 60)) << RecentCalls();

    ASSERT_TRUE(window->SinglePoint());
    const ResponsePoint& point = *window->SinglePoint();
    EXPECT_DOUBLE_EQ(point.hertz, 1000.0);
    EXPECT_EQ(point.averages, 2);
    ASSERT_EQ(point.responses.size(), 1u);
    const ResponseValue& corner = point.responses[0];
    EXPECT_FALSE(corner.lowSnr);
    // Within four standard errors, and what the converter's steps leave.
    EXPECT_NEAR(corner.gainDb, -3.0103, 4 * corner.gainErrorDb() + 0.01);
    EXPECT_NEAR(corner.phaseDeg, -45.0, 4 * corner.phaseErrorDeg() + 0.1);
    EXPECT_TRUE(window->Points().empty()) << "no sweep was run";
    ExpectGivenBack();

    bool listed = false;
    for (unsigned row = 0; row < window->markerTable->GetItemCount(); ++row) {
        if (window->markerTable->GetTextValue(row, 1) != "Single point")
            continue;
        listed = true;
        EXPECT_EQ(window->markerTable->GetTextValue(row, 0), "Ch2");
        EXPECT_EQ(window->markerTable->GetTextValue(row, 2), "1.000 kHz");
        EXPECT_TRUE(window->markerTable->GetTextValue(row, 3).StartsWith("-3.0"))
            << window->markerTable->GetTextValue(row, 3);
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(window->singleText->GetLabel().StartsWith("Single point 1.000 kHz:  Ch2 -3.0"))
        << window->singleText->GetLabel();
    const std::vector<ResponseTrace>& traces = window->canvas->Picture().traces;
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].hertz, std::vector<double>{1000.0});
}

struct Loss {
    const char* name;
    const char* command;
};

class FrequencyResponseLoss : public FrequencyResponse, public ::testing::WithParamInterface<Loss> {};

TEST_P(FrequencyResponseLoss, EndsKeepingThePointsTakenMarkedAndGivesTheSettingsBack) {
    ASSERT_NO_FATAL_FAILURE(Open("speed=20,dut=2 a1 lowpass 1k"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PointsTaken(2));
    ASSERT_EQ(vantor_sim::command(GetParam().command), "ok");
    ASSERT_TRUE(PumpUntil([&] { return !window->Sweeping(); }, 10)) << RecentCalls();
    EXPECT_EQ(window->Ending(), SweepEnding::InstrumentLost);
    EXPECT_GE(window->Points().size(), 2u);
    EXPECT_LT(window->Points().size(), 11u);
    std::vector<std::string> comments;
    EXPECT_EQ(Rows(window->Csv(), &comments).size(), window->Points().size());
    EXPECT_NE(comments.back().find("instrument lost"), std::string::npos) << comments.back();
    EXPECT_NE(window->progressText->GetLabel().Find("lost"), wxNOT_FOUND);
    // Once the instrument is back the main window's settings are on it.
    const std::string back = std::string(GetParam().command) == "unplug" ? "plug" : "wake";
    ASSERT_EQ(vantor_sim::command(back), "ok");
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(PumpUntil([&] { return !frame->mPanel->IsShown(); }, 10));
    ExpectGivenBack();
    EXPECT_TRUE(window->startButton->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Losses, FrequencyResponseLoss,
                         ::testing::Values(Loss{"Unplugged", "unplug"}, Loss{"PoweredOff", "sleep"}),
                         [](const ::testing::TestParamInfo<Loss>& info) { return info.param.name; });

TEST_F(FrequencyResponse, AMainWindowSettingChangedMidSweepIsRefusedOrStopsIt) {
    ASSERT_NO_FATAL_FAILURE(Open("speed=20,dut=2 a1 lowpass 1k"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PointsTaken(1));
    // A click on a shut control is refused: the sweep goes on.
    EXPECT_FALSE(Click(frame->aoPanel->aoControls[0]->ooButton));
    EXPECT_TRUE(window->Sweeping());
    // A setting changed past the controls (as a loaded setup does) ends it,
    // and the instrument then holds what the window shows.
    ASSERT_TRUE(frame->icPanels[0]->ooButton->GetValue());  // the reference
    ControlActions::SwitchTo(frame->icPanels[0]->ooButton, false);
    ASSERT_TRUE(PumpUntil([&] { return !window->Sweeping(); }, 5));
    EXPECT_EQ(window->Ending(), SweepEnding::SettingChanged);
    EXPECT_FALSE(SimState()["channels"][0]["on"].get<bool>());
    ExpectGivenBack();
}

TEST_F(FrequencyResponse, StopAndClosingGiveTheInstrumentBack) {
    ASSERT_NO_FATAL_FAILURE(Open("speed=20,dut=2 a1 lowpass 1k"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PointsTaken(1));
    ASSERT_TRUE(Click(window->stopButton));
    EXPECT_FALSE(window->Sweeping());
    EXPECT_EQ(window->Ending(), SweepEnding::Stopped);
    ExpectGivenBack();
    // The main window sweeps by itself again.
    vantor_sim::clearCallLog();
    EXPECT_TRUE(WaitRequests(2));

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PointsTaken(1));
    window->Close(true);
    ASSERT_TRUE(
        PumpUntil([&] { return FindFeature<FrequencyResponseFeature>(*frame)->Window() == nullptr; }));
    ExpectGivenBack();
}

TEST_F(FrequencyResponse, SettingsOutOfRangeAreRefusedWithAReason) {
    ASSERT_NO_FATAL_FAILURE(Open(""));
    window->responseBoxes[1]->SetValue(false);  // only the reference left
    DialogRecorder dialogs;
    EXPECT_FALSE(window->StartSweep());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].message.find("response inputs"), std::string::npos)
        << dialogs.shown[0].message;
    EXPECT_FALSE(frame->dManager->Held());
    EXPECT_TRUE(frame->rcPanel->continuousButton->IsEnabled());
}

TEST_F(FrequencyResponse, ItsSettingsGoThroughASetupFile) {
    ASSERT_NO_FATAL_FAILURE(Open(""));
    window->outputChoice->SetSelection(1);
    window->amplitudeField->SetValue(2.5);
    window->referenceChoice->SetSelection(2);
    for (int c : {0, 1, 3})
        window->responseBoxes[c]->SetValue(true);
    window->spacingChoice->SetSelection(1);
    window->densityChoice->SetSelection(1);
    window->pointsField->SetValue(40);
    window->settlingChoice->SetSelection(1);
    window->settlingField->SetValue(0.25);
    window->averagesField->SetValue(4);
    const std::string text = WriteSetup({&kFrequencyResponseSection},
                                        {FindFeature<FrequencyResponseFeature>(*frame)->CaptureSetup()});

    std::vector<std::any> read;
    ASSERT_EQ(ReadSetup(text, {&kFrequencyResponseSection}, &read), "") << text;
    window->Close(true);
    ASSERT_TRUE(
        PumpUntil([&] { return FindFeature<FrequencyResponseFeature>(*frame)->Window() == nullptr; }));
    FindFeature<FrequencyResponseFeature>(*frame)->ApplySetup(read.at(0));
    window = FindFeature<FrequencyResponseFeature>(*frame)->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WriteSetup({&kFrequencyResponseSection},
                         {FindFeature<FrequencyResponseFeature>(*frame)->CaptureSetup()}),
              text);
    EXPECT_EQ(window->outputChoice->GetSelection(), 1);
    EXPECT_EQ(window->referenceChoice->GetSelection(), 2);
    EXPECT_FALSE(window->responseBoxes[2]->GetValue());
    EXPECT_TRUE(window->settlingField->IsEnabled());
}

}  // namespace

/// Each setting out of range refuses the whole section, naming the key.
TEST(FrequencyResponseSetup, RefusesTheWholeSectionForAnySettingOutOfRange) {
    struct Case {
        const char* window;
        const char* key;
    } cases[] = {
        {R"("amplitude": 6)", "amplitude"},
        {R"("start": 0.01)", "start"},
        {R"("start": 100, "stop": 50)", "stop"},
        {R"("output": "A3")", "output"},
        {R"("reference": "Ch2", "responses": ["Ch2"])", "responses"},
        {R"("responses": ["Ch2", "Ch2"])", "responses"},
        {R"("responses": ["Ch1", "Ch2", "Ch3", "Ch4"])", "responses"},
        {R"("responses": [])", "responses"},
        {R"("points": 10)", "points"},
        {R"("density": "In all", "points": 1)", "points"},
        {R"("settlingTime": 61)", "settlingTime"},
        {R"("averages": 0)", "averages"},
        {R"("colour": "red")", "colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const std::string text =
            std::string(R"({"format": "Vantor setup", "version": 1, "windows": {"frequencyResponse": {)") +
            c.window + "}}}";
        std::vector<std::any> read;
        const std::string why = ReadSetup(text, {&kFrequencyResponseSection}, &read);
        EXPECT_NE(why.find(std::string("frequencyResponse.") + c.key), std::string::npos) << why;
        EXPECT_TRUE(read.empty());
    }
}
