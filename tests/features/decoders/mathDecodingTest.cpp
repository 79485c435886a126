// A math trace as a decoder's channel, on the simulated instrument's UART
// pattern: offered only while it is on, decoded on its own threshold to the
// bytes sent, saved in the sigrok session so that sigrok-cli decodes the same,
// and a trace without values leaves the decoder without data, saying why.

#include <wx/choice.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VantorSim.h"
#include "appHarness.h"
#include "common/controlActions.h"
#include "decoders/decodersFeature.h"
#include "decoders/decodersWindow.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "guiDriver.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "pump.h"
#include "runControl.h"
#include "schmittTrigger.h"
#include "setups/setups.h"

namespace {

constexpr int kFiveMsPerDiv = 8;
constexpr int kM1 = kDecodeInputs;

class MathDecoding : public AppTest {
protected:
    /// Connected and stopped, only input 3 on with the instrument's UART
    /// pattern on it, the decoders window open with a UART decoder on RX.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(Launch(""));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn({3});
        ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello, Vantor!"), "ok");
        ASSERT_TRUE(RunMenu(frame, Vantor_Decoders));
        window = DecodersOf(frame);
        ASSERT_NE(window, nullptr);
        math = MathOf(*frame);
        ASSERT_NE(math, nullptr);
        ASSERT_TRUE(window->AddDecoder("uart"));
        window->SetOption(0, "baudrate", "9600");
        window->SetOption(0, "format", "ascii");
    }

    /// One complete single sweep; the window has shown its decode once it returns.
    void TakeSweep() {
        SetTimeBase(kFiveMsPerDiv);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20));
        ASSERT_TRUE(PumpUntil([&] { return !window->Decoding(); }, 30));
    }

    /// The RX channel's choice among the decoder's settings.
    wxChoice* RxChoice() const {
        return dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("RX input", window->settings));
    }

    std::vector<std::string> Choices(wxChoice* choice) const {
        std::vector<std::string> items;
        for (unsigned i = 0; choice && i < choice->GetCount(); ++i)
            items.push_back(choice->GetString(i).utf8_string());
        return items;
    }

    /// The UART data decoded, as "start-end text", and as text.
    std::vector<std::string> Data(std::string* text) const {
        std::vector<std::string> data;
        for (const Annotation& a : window->LastResult().annotations) {
            if (a.decoder == 0 && FindDecoder("uart")->classNames[a.annotationClass] == "rx-data") {
                data.push_back(std::to_string(a.startSample) + "-" + std::to_string(a.endSample) + " " +
                               a.texts[0]);
                *text += a.texts[0];
            }
        }
        return data;
    }

    DecodersWindow* window = nullptr;
    MathFeature* math = nullptr;
};

}  // namespace

// Nothing of the math traces shows while none is on; M1 on is offered
// beside the inputs with a threshold row of its own, and the pattern decoded
// through it, plain or inverted, is the text sent, as sigrok-cli decodes the
// logic channel of M1 in the saved session.
TEST_F(MathDecoding, DecodesTheInstrumentsUartThroughAMathTraceAsSigrokCliDoes) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Choices(RxChoice()), (std::vector<std::string>{"\xe2\x80\x94", "Ch1", "Ch2", "Ch3", "Ch4"}));
    for (int signal = kM1; signal < kDecodeSignals; ++signal)
        EXPECT_FALSE(window->presetChoice[signal]->IsShown()) << signal;

    ASSERT_FALSE(math->SetExpression(0, "ch3 * 2"));
    math->SetOn(0, true);
    EXPECT_EQ(window->MathShown(), 1u);
    EXPECT_EQ(Choices(RxChoice()),
              (std::vector<std::string>{"\xe2\x80\x94", "Ch1", "Ch2", "Ch3", "Ch4", "M1"}));
    EXPECT_TRUE(window->presetChoice[kM1]->IsShown());
    EXPECT_FALSE(window->presetChoice[kM1 + 1]->IsShown());
    ControlActions::PickIndex(RxChoice(), 5);
    ASSERT_EQ(window->Configurations()[0].channels.at("rx"), kM1);

    struct Case {
        const char* expression;
        const char* invert;
    };
    const TempFolder folder;
    for (const Case& c : {Case{"ch3 * 2", "no"}, Case{"-ch3", "yes"}}) {
        SCOPED_TRACE(c.expression);
        ASSERT_FALSE(math->SetExpression(0, c.expression));
        window->SetOption(0, "invert_rx", c.invert);
        ASSERT_NO_FATAL_FAILURE(TakeSweep());
        std::string text;
        const std::vector<std::string> ours = Data(&text);
        EXPECT_NE(text.find("Hello, Vantor!"), std::string::npos) << text << " / " << window->Message();
        // Thresholded on the trace's own middle, not on Ch3's.
        const std::vector<double>& m1 = math->Shown(0).samples;
        EXPECT_EQ(window->ThresholdsOf(kM1), MiddlePreset(m1));
        EXPECT_FALSE(window->ThresholdsOf(kM1) == MiddlePreset(frame->lastSweep.volts[2]));

        std::string error;
        const std::string bytes = DecodingOf(frame)->SigrokSessionOfSweep(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        const std::string file = (folder.path / "m1.sr").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::vector<std::string> theirs;
        std::istringstream decoded(CommandOutput(
            "sigrok-cli -i " + file + " -P uart:rx=LM1:baudrate=9600:format=ascii:invert_rx=" + c.invert +
            " -A uart=rx-data --protocol-decoder-samplenum"));
        for (std::string line; std::getline(decoded, line);) {
            const auto colon = line.find(": ");
            theirs.push_back(line.substr(0, line.find(' ')) + " " +
                             (colon == std::string::npos ? line : line.substr(colon + 2)));
        }
        EXPECT_GE(ours.size(), 14u);
        EXPECT_EQ(ours, theirs);
    }
}

// A math trace turned off, over an input that is off, or without a finite
// value leaves the decoder without data, and the window says which and why.
TEST_F(MathDecoding, AMathTraceWithoutValuesLeavesTheDecoderWithoutDataAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_FALSE(math->SetExpression(0, "ch3 * 2"));
    math->SetOn(0, true);
    window->MapChannel(0, "rx", kM1);
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    std::string text;
    Data(&text);
    ASSERT_NE(text.find("Hello, Vantor!"), std::string::npos) << window->Message();

    struct Case {
        const char* expression;
        bool on;
        const char* message;
    };
    for (const Case& c :
         {Case{"ch3 * 2", false, "1: UART: M1 (RX) has no samples: it is off."},
          Case{"ch1 * 2", true, "1: UART: M1 (RX) has no samples: Ch1 is off."},
          Case{"ch3 / 0", true, "1: UART: M1 (RX) has no samples: its value is not finite at 0 s."}}) {
        SCOPED_TRACE(c.expression);
        ASSERT_FALSE(math->SetExpression(0, c.expression));
        math->SetOn(0, c.on);
        ASSERT_NO_FATAL_FAILURE(TakeSweep());
        EXPECT_TRUE(window->LastResult().annotations.empty());
        EXPECT_EQ(window->Message().utf8_string(), c.message);
        // Off, M1 stays the channel's choice, so that it can be seen and changed.
        EXPECT_EQ(RxChoice()->GetStringSelection(), "M1");
    }
    // Back on with a value, it decodes again.
    ASSERT_FALSE(math->SetExpression(0, "ch3 * 2"));
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    text.clear();
    Data(&text);
    EXPECT_NE(text.find("Hello, Vantor!"), std::string::npos) << window->Message();
}

// A setup keeps a channel on a math trace and the trace's own thresholds,
// which lie beyond any input's range, in its unit.
TEST_F(MathDecoding, ASetupKeepsAMathChannelAndItsThresholds) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_FALSE(math->SetExpression(0, "ch3 * 10"));
    math->SetOn(0, true);
    window->MapChannel(0, "rx", kM1);
    window->SetThresholds(kM1, ThresholdPreset::Custom, {20, 12.5});
    const TempFolder folder;
    const std::filesystem::path file = folder.path / "math.vantor";
    auto runSetup = [&](int menu) {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
        dialogs.Answer(wxID_OK);
        RunMenu(frame, menu);
        return dialogs.shown;
    };
    ASSERT_EQ(runSetup(Vantor_Save_Setup).size(), 1u);
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("\"rx\": \"M1\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"mathThresholds\""), std::string::npos) << text;

    ASSERT_TRUE(CloseWindow());
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    const std::vector<ShownDialog> shown = runSetup(Vantor_Load_Setup);
    ASSERT_EQ(shown.size(), 1u) << (shown.size() > 1 ? shown[1].message : "");
    window = DecodersOf(frame);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Configurations().size(), 1u);
    EXPECT_EQ(window->Configurations()[0].channels.at("rx"), kM1);
    EXPECT_EQ(window->presetChoice[kM1]->GetSelection(), static_cast<int>(ThresholdPreset::Custom));
    EXPECT_EQ(window->ThresholdsOf(kM1), (Thresholds{12.5, 20}));
    // Applied before the run mode stopped the sweeps, M1 is shown once the program is idle.
    EXPECT_TRUE(frame->rcPanel->isStopped());
    math = MathOf(*frame);
    ASSERT_TRUE(math->Look(0).on);
    EXPECT_TRUE(PumpUntil([&] { return window->MathShown() == 1u; }));
    EXPECT_EQ(RxChoice()->GetStringSelection(), "M1");
}
