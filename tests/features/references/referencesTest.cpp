// Ref A and Ref B: kept from the screen or read from a saved CSV or sigrok
// session, drawn
// where they were taken whatever the time base and sensitivity then, and a
// bad file refused with nothing drawn.
#include <GL/gl.h>
#include <sys/stat.h>

#include <filesystem>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "references/referenceLayer.h"
#include "references/references.h"
#include "runControl.h"
#include "sigrokSession.h"
#include "sliderEvents.h"

namespace fs = std::filesystem;

class ReferenceTraces : public AppTest {
protected:
    /// Connected with nothing sweeping, so the canvas shows only what a test puts there.
    void LaunchStopped() {
        ASSERT_NO_FATAL_FAILURE(Launch("absent"));
        frame->rcPanel->SetSelection(2);
        vantor_sim::command("plug");
        ASSERT_TRUE(WaitConnected());
    }
    /// A menu command answered with `path`, then OK to any message box.
    std::vector<ShownDialog> Run(int menu, const fs::path& path = fs::path()) {
        DialogRecorder dialogs;
        if (!path.empty())
            dialogs.Answer(wxID_OK, wxString::FromUTF8(path.string()));
        dialogs.Answer(wxID_OK);
        RunMenu(frame, menu);
        return dialogs.shown;
    }
    ReferenceLayer& Layer() { return *ReferenceTracesOf(frame)->layer; }

    TempFolder folder;
};

TEST_F(ReferenceTraces, ALoadedReferenceStaysWhereItWasWhenTheTimeBaseAndSensitivityChange) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    // A flat +1 V on Ch1 across the whole sweep, at 2 V/div half a division up.
    std::string csv = "Time (ms), Ch 1 (volts)\r\n";
    for (int i = 0; i < 600; ++i)
        csv += std::to_string(i * 0.02) + ", 1.0000\r\n";
    WriteFile(folder.path / "flat.csv", csv);
    ASSERT_EQ(Run(Vantor_Load_Reference_A, folder.path / "flat.csv").size(), 1u);
    EXPECT_EQ(Layer().Label(0), "Ref A: Ch1, 1 ms/div");

    VantorGraphGL* canvas = frame->graphPanel;
    const wxColour& ch1 = frame->chColors[0];
    const wxColour dimmed(ch1.Red() / 2, ch1.Green() / 2, ch1.Blue() / 2);
    auto drawnAt = [&](const Frame& picture, double x, double y) {
        const int row = static_cast<int>(std::floor(y));
        for (int r : {row - 1, row, row + 1}) {
            if (picture.IsTint(static_cast<int>(x), r, dimmed))
                return true;
        }
        return false;
    };
    auto check = [&](const char* when) {
        const Frame picture(canvas);
        const double y = canvas->ymid - 0.5 * canvas->rowHeight;
        for (double across : {0.05, 0.33, 0.71, 0.97})
            EXPECT_TRUE(drawnAt(picture, canvas->left + across * canvas->width, y))
                << when << " at " << across;
        // Where a trace of +1 V at 500 mV/div would be, two divisions up: nothing.
        EXPECT_FALSE(
            drawnAt(picture, canvas->left + 0.33 * canvas->width, canvas->ymid - 2 * canvas->rowHeight))
            << when;
    };
    check("as loaded");
    SetTimeBase(4);
    ClickTrack(frame->icPanels[0]->zSlider->slider, 35);
    ASSERT_EQ(frame->icPanels[0]->mVdiv, 500);
    check("after the time base and sensitivity changed");
    EXPECT_EQ(Layer().Label(0), "Ref A: Ch1, 1 ms/div");

    Run(Vantor_Clear_References);
    EXPECT_TRUE(Layer().Empty());
    const Frame cleared(canvas);
    EXPECT_FALSE(
        drawnAt(cleared, canvas->left + 0.33 * canvas->width, canvas->ymid - 0.5 * canvas->rowHeight));
}

TEST_F(ReferenceTraces, SavedFromTheScreenWithTheScaleItWasTakenAt) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    // Nothing to keep before a sample: said, and nothing drawn.
    Click(frame->icPanels[0]->ooButton);
    std::vector<ShownDialog> shown = Run(Vantor_Save_Reference_A);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "There is no trace to keep: no input that is on has a sample yet.");
    EXPECT_TRUE(Layer().Empty());

    Click(frame->icPanels[0]->ooButton);
    Click(frame->icPanels[2]->ooButton);
    SetTimeBase(10);
    // The count goes on from the sweeps before: the one under way may have
    // begun before Ch3 was on, the next one has it.
    const int before = SweepsCompleted();
    ASSERT_TRUE(PumpUntil([before] { return SweepsCompleted() >= before + 2; }));
    // Asked for as a sweep is under way, the reference is of that sweep
    // once it ends.
    ASSERT_TRUE(PumpUntil([this] { return frame->graphPanel->newTraceData[2].size() > 0; }));
    EXPECT_TRUE(Run(Vantor_Save_Reference_B).empty());
    ASSERT_TRUE(PumpUntil([this] { return !Layer().Get(1).inputs.empty(); }));
    ASSERT_EQ(Layer().Get(1).inputs.size(), 2u);
    EXPECT_EQ(Layer().Label(1), "Ref B: Ch1 Ch3, 1 ms/div");
    EXPECT_EQ(Layer().Get(1).inputs[1].mVdiv, 2000);
    EXPECT_FALSE(Layer().Get(1).inputs[1].volts.empty());
    EXPECT_TRUE(Layer().Get(0).inputs.empty());
}

TEST_F(ReferenceTraces, ABadCsvIsRefusedWithItsReasonAndNothingIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    struct Bad {
        const char* text;
        const char* why;
    };
    for (const Bad& bad :
         {Bad{"x,y\n1,2\n", "line 1: not a sweep saved by this program"},
          Bad{"Time (ms), Ch 1 (volts)\n0, 1\n1, one\n", "line 3, column 2: \"one\" is not a number."}}) {
        WriteFile(folder.path / "bad.csv", bad.text);
        const std::vector<ShownDialog> shown = Run(Vantor_Load_Reference_A, folder.path / "bad.csv");
        ASSERT_EQ(shown.size(), 2u) << bad.text;
        EXPECT_NE(shown[1].message.find(bad.why), std::string::npos) << shown[1].message;
        EXPECT_TRUE(Layer().Empty());
    }
    // The program goes on sweeping.
    SetTimeBase(16);
    vantor_sim::clearCallLog();
    EXPECT_TRUE(WaitRequests(2));
}

TEST_F(ReferenceTraces, APipeADeviceOrNamesNotInUtf8AreRefusedAtOnceWithTheirReason) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    const fs::path pipe = folder.path / "pipe.csv";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path latin1 = folder.path / "latin1.csv";
    WriteFile(latin1, "Time (ms), Ch 1 (volts)\n0, 1\n1, 2 \xb5V\n");
    SessionContent content;
    content.intervalS = 1e-6;
    content.analog = {{"Ch\xb9", {0.5, 1.0}}};
    std::string error;
    const fs::path session = folder.path / "latin1.sr";
    WriteFile(session, SigrokSessionBytes(content, &error));
    struct Bad {
        fs::path path;
        std::string why;
    };
    for (const Bad& bad : {Bad{pipe, "It is a named pipe, not a file: it is not read."},
                           Bad{"/dev/zero", "It is a device, not a file: it is not read."},
                           Bad{latin1,
                               "it is not UTF-8 text: byte 35 (0xB5) is not a character of it (a file in "
                               "another encoding, or not text)."},
                           Bad{session, "member \"metadata\": the name of channel 1 is not UTF-8 text."}}) {
        const std::vector<ShownDialog> shown = Run(Vantor_Load_Reference_A, bad.path);
        ASSERT_EQ(shown.size(), 2u) << bad.path;
        EXPECT_EQ(shown[1].message, "Could not load \"" + bad.path.string() + "\":\n" + bad.why);
        EXPECT_TRUE(Layer().Empty());
    }
}

TEST_F(ReferenceTraces, TheProgramsOwnCsvLoadsBackWithItsSamples) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Vantor_set_ChX_on(Vantor, 2, true);
    for (int i = 0; i < 5; ++i)
        frame->graphPanel->newTraceData[1].emplace_back(i / 5.0, 0.25 * i - 1);
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8((folder.path / "sweep.csv").string()));
        RunMenu(frame, Vantor_Save_CSV);
    }
    ASSERT_EQ(Run(Vantor_Load_Reference_B, folder.path / "sweep.csv").size(), 1u);
    // Ch1 is on too, with no samples: an empty column draws nothing.
    ASSERT_EQ(Layer().Get(1).inputs.size(), 1u);
    const ReferenceInput& ch2 = Layer().Get(1).inputs[0];
    EXPECT_EQ(ch2.input, 2);
    EXPECT_EQ(ch2.volts, (std::vector<double>{-1, -0.75, -0.5, -0.25, 0}));
}

TEST_F(ReferenceTraces, TheProgramsOwnSigrokSessionLoadsBackWithItsSamples) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Vantor_set_ChX_on(Vantor, 3, true);
    for (int i = 0; i < 5; ++i) {
        frame->graphPanel->newTraceData[0].emplace_back(i / 5.0, 0.5 * i);
        frame->graphPanel->newTraceData[2].emplace_back(i / 5.0, 0.25 * i - 1);
    }
    double intervalUs = 0;
    Vantor_get_time_between_samples_in_us(Vantor, &intervalUs);
    // Named as any file: the content says it is a session.
    const fs::path file = folder.path / "sweep.data";
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
        RunMenu(frame, Vantor_Save_Sigrok);
    }
    ASSERT_EQ(Run(Vantor_Load_Reference_A, file).size(), 1u);
    const Reference& reference = Layer().Get(0);
    ASSERT_EQ(reference.inputs.size(), 2u);
    EXPECT_EQ(reference.inputs[0].input, 1);
    EXPECT_EQ(reference.inputs[0].volts, (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    EXPECT_EQ(reference.inputs[1].input, 3);
    EXPECT_EQ(reference.inputs[1].volts, (std::vector<double>{-1, -0.75, -0.5, -0.25, 0}));
    EXPECT_NEAR(reference.inputs[1].intervalSeconds, intervalUs * 1e-6, intervalUs * 1e-12);

    // A session whose only channel is no input of this program: its reason, nothing drawn.
    SessionContent foreign;
    foreign.intervalS = 1e-6;
    foreign.analog = {{"CH1", {1, 2}}};
    std::string error;
    const std::string bytes = SigrokSessionBytes(foreign, &error);
    WriteFile(folder.path / "foreign.sr", bytes);
    const std::vector<ShownDialog> shown = Run(Vantor_Load_Reference_B, folder.path / "foreign.sr");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].message.find("none of the session's analog channels is one this program reads."),
              std::string::npos)
        << shown[1].message;
    EXPECT_TRUE(Layer().Get(1).inputs.empty());
}

TEST_F(ReferenceTraces, TheMeasurementsWindowMeasuresAReferenceLikeAnInput) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    // A square wave of 0 and 2 V, 100 samples a period, 20 μs apart: 500 Hz.
    std::string csv = "Time (ms), Ch 3 (volts)\r\n";
    for (int i = 0; i < 600; ++i)
        csv += std::to_string(i * 0.02) + (i % 100 < 50 ? ", 2.0000\r\n" : ", 0.0000\r\n");
    WriteFile(folder.path / "square.csv", csv);
    RunMenu(frame, Vantor_Measurements);
    ASSERT_NE(MeasurementsOf(frame), nullptr);
    ASSERT_EQ(Run(Vantor_Load_Reference_B, folder.path / "square.csv").size(), 1u);
    const std::string table = MeasurementsOf(frame)->TableCsv();
    EXPECT_NE(table.find("\r\nRef B Ch3,Frequency,Hz,500,"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\nRef B Ch3,Duty cycle,"), std::string::npos) << table;
    EXPECT_NE(MeasurementsOf(frame)->TableText('\t').find("Ref B Ch3\tMaximum\t2.000 V"), std::string::npos)
        << MeasurementsOf(frame)->TableText('\t');
    // Ch1's rows come first, as the inputs that are on always do.
    EXPECT_LT(table.find("Ch1,"), table.find("Ref B Ch3,"));

    Run(Vantor_Clear_References);
    EXPECT_EQ(MeasurementsOf(frame)->TableCsv().find("Ref B"), std::string::npos);
}
