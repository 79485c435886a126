// Remote control on the real window and the real simulated instrument: each
// command reaches the instrument through the window's controls, a sweep read
// remotely is the one "Save CSV..." saves, and a lost instrument is an error.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "VantorSim.h"
#include "aoControl.h"
#include "appHarness.h"
#include "common/controlActions.h"
#include "common/findFeature.h"
#include "dialogs.h"
#include "files.h"
#include "inputControl.h"
#include "levelShifter.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "onOffButton.h"
#include "poControl.h"
#include "pump.h"
#include "remoteControl/remoteControl.h"
#include "remoteControl/remoteControlDialog.h"
#include "remoteSession.h"
#include "runControl.h"
#include "scpiSession.h"
#include "triggerControl.h"

namespace fs = std::filesystem;

namespace {

/// The instrument's value as text, a float at nine digits (1500, not 1500.0000000000005).
std::string Json(const nlohmann::json& value) {
    if (value.is_number_float()) {
        std::ostringstream text;
        text.precision(9);
        text << value.get<double>();
        return text.str();
    }
    return value.dump();
}

}  // namespace

TEST_F(RemoteCommands, EachSettingReachesTheWindowAndTheInstrument) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    struct Row {
        const char* command;
        const char* query;
        const char* answer;  ///< what the query reads back from the window
        std::function<std::string(const nlohmann::json&)> instrument;
        const char* held;  ///< what the instrument then holds
    };
    const Row rows[] = {
        {":CHANnel2:DISPlay ON", ":CHAN2:DISP?", "1", [](auto& s) { return Json(s["channels"][1]["on"]); },
         "true"},
        {":chan1:disp 1", ":CHAN1:DISP?", "1", [](auto& s) { return Json(s["channels"][0]["on"]); }, "true"},
        // Between the window's steps: the nearest one, 200 mV at gain 5.
        {":CHAN1:SCAL 300mV", ":CHAN1:SCAL?", "2.000000E-01",
         [](auto& s) { return Json(s["channels"][0]["gain"]); }, "5"},
        {":CHAN1:OFFSet -0.7", ":CHAN1:OFFS?", "-7.000000E-01",
         [](auto& s) { return Json(s["channels"][0]["level"]); }, "0.7"},
        {":TIMebase:MAIN:SCALe 1E-3", ":TIM:SCAL?", "1.000000E-03",
         [](auto& s) { return Json(s["interval_us"]); }, "10"},
        {":TIM:SCAL 0.45ms", ":TIMebase:SCALe?", "5.000000E-04",
         [](auto& s) { return Json(s["interval_us"]); }, "5"},
        {":TRIGger:SWEep NORMal", ":TRIG:SWE?", "NORM", [](auto& s) { return Json(s["trigger"]["on"]); },
         "true"},
        {":TRIG:EDGE:SOUR CHAN2", ":TRIG:EDGE:SOUR?", "CHAN2",
         [](auto& s) { return Json(s["trigger"]["source"]); }, "2"},
        {":TRIG:EDGE:SLOP NEG", ":TRIG:EDGE:SLOP?", "NEG", [](auto& s) { return Json(s["trigger"]["edge"]); },
         "\"falling\""},
        {":TRIG:EDGE:LEV 250mV", ":TRIG:EDGE:LEV?", "2.500000E-01",
         [](auto& s) { return Json(s["trigger"]["level"]); }, "0.25"},
        {":TRIG:SWE AUTO", ":TRIG:SWE?", "AUTO", [](auto& s) { return Json(s["trigger"]["on"]); }, "false"},
        {":SOURce1:FUNCtion TRIangle", ":SOUR1:FUNC?", "TRI",
         [](auto& s) { return Json(s["analog"][0]["wave"]); }, "\"triangle\""},
        {":SOUR2:POL BIP", ":SOUR2:POL?", "BIP", [](auto& s) { return Json(s["analog"][1]["unipolar"]); },
         "false"},
        {":SOUR1:FREQ 1.5kHz", ":SOUR1:FREQ?", "1.500000E+03",
         [](auto& s) { return Json(s["analog"][0]["freq"]); }, "1500"},
        // The amplitude slider's quarter volts.
        {":SOUR2:VOLT 2.3", ":SOUR2:VOLT:AMPL?", "2.250000E+00",
         [](auto& s) { return Json(s["analog"][1]["amp"]); }, "2.25"},
        {":OUTPut1 ON", ":OUTP1:STAT?", "1", [](auto& s) { return Json(s["analog"][0]["on"]); }, "true"},
        {":PULSe2:STATe 1", ":PULS2:STAT?", "1", [](auto& s) { return Json(s["pulse"][1]["on"]); }, "true"},
        {":PULSe2:FREQ 77.7", ":PULS2:FREQ?", "7.770000E+01",
         [](auto& s) { return Json(s["pulse"][1]["freq"]); }, "77.7"},
        {":PULS1:DCYC 13", ":PULS1:DCYC?", "13", [](auto& s) { return Json(s["pulse"][0]["duty"]); }, "13"},
        {":PULS1:STAT ON", ":PULS1:STAT?", "1", [](auto& s) { return Json(s["pulse"][0]["on"]); }, "true"},
        {":STOP", ":TRIG:STAT?", "STOP", [](auto& s) { return Json(s["channels"][1]["on"]); }, "true"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(Ask(row.command), "");
        // The pulse outputs' panel sends on its timer, as for a user's change.
        ASSERT_TRUE(WaitPulsesSent());
        EXPECT_EQ(Ask(row.query), row.answer);
        EXPECT_EQ(row.instrument(SimState()), row.held);
        EXPECT_EQ(Errors(), "");
    }
    // What the window shows of some of them, read from its own widgets.
    EXPECT_TRUE(frame->icPanels[1]->ooButton->GetValue());
    EXPECT_EQ(frame->icPanels[0]->mVdiv, 200);
    EXPECT_EQ(frame->channelTabs[0]->level, -0.7);
    EXPECT_TRUE(frame->tcPanel->ch2button->GetValue());
    EXPECT_TRUE(frame->aoPanel->aoControls[0]->triButton->GetValue());
    EXPECT_DOUBLE_EQ(frame->aoPanel->aoControls[1]->aSlider->GetValue(), 2.25);
    EXPECT_TRUE(frame->rcPanel->stopButton->GetValue());
}

TEST_F(RemoteCommands, RefusedOrClampedAsTheWindowsOwnEntryWithTheErrorQueued) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    struct Row {
        const char* line;
        const char* query;
        const char* answer;
        const char* errors;
    };
    const Row rows[] = {
        {":SOUR1:FREQ 1MHz", ":SOUR1:FREQ?", "2.500000E+04", "-222 "},
        {":SOUR1:VOLT 9", ":SOUR1:VOLT?", "4.750000E+00", "-222 "},
        {":PULS1:DCYC 0", ":PULS1:DCYC?", "1", "-222 "},
        {":CHAN1:SCAL 10V", ":CHAN1:SCAL?", "2.000000E+00", "-222 "},
        {":CHAN1:OFFS 100", ":CHAN1:OFFS?", "8.000000E+00", "-222 "},
        {":TIM:SCAL 1ns", ":TIM:SCAL?", "1.000000E-05", "-222 "},
        {":SOUR1:FUNC SQUare", ":SOUR1:FUNC?", "SIN", "-224 "},
        {":CHAN5:DISP ON", ":CHAN4:DISP?", "0", "-114 "},
        // The trigger's source must be an input that is on, as in the window.
        {":TRIG:EDGE:SOUR CHAN4", ":TRIG:EDGE:SOUR?", "CHAN1", "-221 "},
        {":SOUR1:FREQ 5 V", ":SOUR1:FREQ?", "2.500000E+04", "-131 "},
        {":WAV:FORM DOUBle", ":WAV:FORM?", "BYTE", "-224 "},
        {":MEAS:VPP? CHAN9", "", "", "-224 "},
        // No input on: no sweep would ever answer *OPC?.
        {":CHAN1:DISP 0;:CHAN2:DISP 0;:CHAN3:DISP 0;:CHAN4:DISP 0;:SINGle", ":TRIG:STAT?", "AUTO", "-221 "},
        {":WAV:DATA?", "", "", "-230 "},
        {":NOSUCH:THING 1", "", "", "-113 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Ask(row.line);
        if (*row.query) {
            EXPECT_EQ(Ask(row.query), row.answer);
        }
        EXPECT_EQ(Errors(), row.errors);
    }
}

/// A sweep read remotely in each format against "Save CSV..." of the same stopped sweep.
TEST_F(RemoteCommands, ASweepReadInEachFormatIsTheSweepSavedAsCsv) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    Ask(":CHAN1:DISP ON;:CHAN1:SCAL 1;:SOUR1:FREQ 200;:SOUR1:VOLT 2;:SOUR1:POL BIP;:OUTP1 ON;:TIM:SCAL 1ms");
    ASSERT_EQ(Errors(), "");
    ASSERT_TRUE(SingleSweep());
    EXPECT_EQ(Ask(":TRIG:STAT?"), "STOP") << "a single sweep ends stopped";

    TempFolder folder;
    const fs::path csv = folder.path / "sweep.csv";
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(csv.string()));
        RunMenu(frame, Vantor_Save_CSV);
    }
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<double> saved;
    for (double time, volts; std::getline(in, line);) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream(line) >> time >> volts;
        saved.push_back(volts);
    }
    ASSERT_GT(saved.size(), 100u);
    // The file's four decimals round by half a digit of their own.
    constexpr double kCsvRounding = 0.5e-4;

    struct Format {
        const char* name;
        int bytesPerSample;  ///< 0 for ASCii
    };
    for (const Format& format : {Format{"BYTE", 1}, Format{"WORD", 2}, Format{"ASCii", 0}}) {
        SCOPED_TRACE(format.name);
        Ask(std::string(":WAV:SOUR CHAN1;:WAV:MODE NORM;:WAV:FORM ") + format.name);
        std::vector<double> preamble;
        std::istringstream fields(Ask(":WAV:PRE?"));
        for (std::string field; std::getline(fields, field, ',');)
            preamble.push_back(std::stod(field));
        ASSERT_EQ(preamble.size(), 10u);
        EXPECT_EQ(preamble[2], saved.size());
        EXPECT_DOUBLE_EQ(preamble[4], frame->lastSweep.IntervalS());
        EXPECT_EQ(preamble[8], 0.0) << "yorigin 0: both dialects' formulas agree";
        const double step = preamble[7], reference = preamble[9];

        const std::string block = Ask(":WAV:DATA?");
        ASSERT_EQ(block[0], '#');
        const int digits = block[1] - '0';
        const std::size_t length = std::stoul(block.substr(2, digits));
        ASSERT_EQ(block.size(), 2 + digits + length) << "one LF after the block, nothing else";
        const std::string data = block.substr(2 + digits);
        std::vector<double> read;
        if (format.bytesPerSample == 0) {
            std::istringstream values(data);
            for (std::string value; std::getline(values, value, ',');)
                read.push_back(std::stod(value));
        } else {
            ASSERT_EQ(length, saved.size() * format.bytesPerSample);
            for (std::size_t i = 0; i < saved.size(); ++i) {
                const auto* bytes =
                    reinterpret_cast<const unsigned char*>(data.data()) + i * format.bytesPerSample;
                const int code = format.bytesPerSample == 1 ? bytes[0] : bytes[0] | bytes[1] << 8;
                read.push_back((code - reference) * step);
            }
        }
        ASSERT_EQ(read.size(), saved.size());
        const double tolerance = (format.bytesPerSample ? step / 2 : 1e-6) + kCsvRounding;
        for (std::size_t i = 0; i < saved.size(); ++i)
            ASSERT_NEAR(read[i], saved[i], tolerance) << "sample " << i;
    }
    EXPECT_EQ(Errors(), "");
}

// MATH<n> is a waveform source after the inputs: its samples are the trace's
// last computed, a value that is not finite is the reference code (ASCii's
// 9.91E+37), and a trace that is off or out of range is an error.
TEST_F(RemoteCommands, AMathTraceIsReadLikeAnInput) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    Ask(":CHAN1:DISP ON;:CHAN1:SCAL 1;:SOUR1:FREQ 200;:SOUR1:VOLT 2;:SOUR1:POL BIP;:OUTP1 ON;:TIM:SCAL 1ms");
    ASSERT_TRUE(SingleSweep());
    MathFeature* math = MathOf(*frame);
    ASSERT_NE(math, nullptr);
    ASSERT_EQ(math->SetExpression(0, "ch1 * -2"), std::nullopt);
    math->SetOn(0, true);
    ASSERT_EQ(math->SetExpression(1, "1 / (ch1 - ch1)"), std::nullopt);
    math->SetOn(1, true);
    PumpUntilIdle();
    const std::vector<double>& ch1 = frame->lastSweep.volts[0];
    ASSERT_EQ(math->Shown(0).samples.size(), ch1.size());

    EXPECT_EQ(Ask(":WAV:SOUR MATH1;:WAV:FORM WORD;:WAV:SOUR?"), "MATH1");
    std::vector<double> preamble;
    std::istringstream fields(Ask(":WAV:PRE?"));
    for (std::string field; std::getline(fields, field, ',');)
        preamble.push_back(std::stod(field));
    ASSERT_EQ(preamble.size(), 10u);
    EXPECT_EQ(preamble[2], ch1.size());
    EXPECT_DOUBLE_EQ(preamble[4], frame->lastSweep.IntervalS());
    const double step = preamble[7], reference = preamble[9];
    const std::string block = Ask(":WAV:DATA?");
    const int digits = block[1] - '0';
    ASSERT_EQ(std::stoul(block.substr(2, digits)), 2 * ch1.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data()) + 2 + digits;
    // The trace computes from the sweep on show, the inputs' own to a float's rounding.
    const std::vector<double>& m1 = math->Shown(0).samples;
    for (std::size_t i = 0; i < ch1.size(); ++i) {
        ASSERT_NEAR(m1[i], -2 * ch1[i], 1e-5) << i;
        // Half a step, and the preamble's step to its printed digits (seven
        // significant), which the code multiplies.
        const double codes = (bytes[2 * i] | bytes[2 * i + 1] << 8) - reference;
        ASSERT_NEAR(codes * step, m1[i], step / 2 + std::abs(codes) * step * 5e-7) << i;
    }

    const std::string nans = Ask(":WAV:SOUR MATH2;:WAV:FORM ASC;:WAV:DATA?");
    std::istringstream values(nans.substr(2 + (nans[1] - '0')));
    std::size_t count = 0;
    for (std::string value; std::getline(values, value, ','); ++count)
        ASSERT_EQ(value, "9.91E+37") << count;
    EXPECT_EQ(count, ch1.size());
    EXPECT_EQ(Errors(), "");

    // M3 is off; there is no M5; the source stays the last one taken.
    EXPECT_EQ(Ask(":WAV:SOUR MATH3;:WAV:DATA?"), "");
    EXPECT_EQ(Ask(":WAV:PRE?"), "");
    Ask(":WAV:SOUR MATH5");
    EXPECT_EQ(Errors(), "-230 -230 -224 ");
    EXPECT_EQ(Ask(":WAV:SOUR?"), "MATH3");
}

TEST_F(RemoteCommands, MeasurementsAreTheEnginesOfTheLastSweep) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    // A 3.3 V pulse of 25 % at 100 Hz on input 3, over ten periods.
    Ask(":CHAN1:DISP OFF;:CHAN3:DISP ON;:PULS1:FREQ 100;:PULS1:DCYC 25;:PULS1:STAT ON;:TIM:SCAL 10ms");
    ASSERT_TRUE(WaitPulsesSent());
    ASSERT_TRUE(SingleSweep());
    auto number = [this](const std::string& query) { return std::stod(Ask(query)); };
    EXPECT_NEAR(number(":MEAS:FREQ? CHAN3"), 100.0, 1.0);
    EXPECT_NEAR(number(":MEAS:ITEM? PDUTy,CHANnel3"), 25.0, 1.0);
    EXPECT_NEAR(number(":MEAS:SOUR CHAN3;:MEAS:VAMP?"), 3.3, 0.05);
    EXPECT_NEAR(number(":MEAS:PERiod?"), 0.01, 1e-4);
    // Input 1 is off: no sweep of it to measure.
    Ask(":MEAS:VMAX? CHAN1");
    EXPECT_EQ(Errors(), "-230 ");
}

TEST_F(RemoteCommands, ALostInstrumentIsAnErrorNeverTheOldSweep) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    Ask(":CHAN1:DISP ON;:TIM:SCAL 1ms");
    ASSERT_TRUE(SingleSweep());
    ASSERT_NE(Ask(":WAV:DATA?"), "");

    // A single sweep of two seconds, and the instrument goes before its end.
    Ask(":TIM:SCAL 200ms");
    answers.clear();
    session->Execute(":SINGle;*OPC?");
    ASSERT_TRUE(answers.empty());
    vantor_sim::command("unplug");
    ASSERT_TRUE(PumpUntil([this] { return !answers.empty(); }));
    EXPECT_EQ(Errors(), "-241 ");
    EXPECT_EQ(Ask(":WAV:DATA?"), "");
    EXPECT_EQ(Ask(":MEAS:VPP?"), "");
    EXPECT_EQ(Ask(":CHAN1:DISP OFF"), "");
    EXPECT_EQ(Errors(), "-241 -241 -241 ");
}

class RemoteControlWindow : public AppTest {};

TEST_F(RemoteControlWindow, NothingListensUntilSwitchedOnThenSaysWhereAndWhyNot) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    RemoteControl* remote = FindFeature<RemoteControl>(*frame);
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->server().listening()) << "off by default";
    RunMenu(frame, Vantor_Remote_Control);
    RemoteControlDialog* dialog = remote->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->onBox->GetValue());
    EXPECT_FALSE(dialog->exposureWarning->IsShown()) << "loopback by default";

    // Port 0: the system picks a free one, so the test never collides.
    dialog->portField->SetValue(0);
    ControlActions::Tick(dialog->onBox, true);
    ASSERT_TRUE(remote->server().listening()) << dialog->statusLine->GetLabel();
    const std::string where = remote->server().listeningOn();
    EXPECT_EQ(where.rfind("127.0.0.1:", 0), 0u) << where;
    EXPECT_EQ(dialog->statusLine->GetLabel(), "Listening on " + where);
    EXPECT_EQ(dialog->clientLine->GetLabel(), "No client connected");
    EXPECT_FALSE(dialog->portField->IsEnabled());

    // A second server on the same port: the port is in use, and it says why.
    RemoteControl* other = remote;
    const unsigned short port = static_cast<unsigned short>(std::stoi(where.substr(where.find(':') + 1)));
    ScpiServer second(other->commands(), other->hooks(), [] {});
    EXPECT_EQ(second.Start("127.0.0.1", port),
              "Cannot listen on 127.0.0.1 port " + std::to_string(port) + ": Address already in use");
    EXPECT_FALSE(second.listening());

    ControlActions::Tick(dialog->onBox, false);
    EXPECT_FALSE(remote->server().listening());
    EXPECT_EQ(dialog->statusLine->GetLabel(), "Off: nothing listens");

    // Any address beyond loopback: the plain statement that SCPI has no authentication.
    dialog->addressField->SetValue("0.0.0.0");
    EXPECT_TRUE(dialog->exposureWarning->IsShown());
    dialog->addressField->SetValue("not an address at all");
    ControlActions::Tick(dialog->onBox, true);
    EXPECT_FALSE(remote->server().listening());
    EXPECT_FALSE(dialog->onBox->GetValue());
    EXPECT_EQ(dialog->statusLine->GetLabel(), "\"not an address at all\" is not an address of this machine");
}
