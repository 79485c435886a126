// Remote reads that are coded once and served again, and the queries of
// the spectrum and decoders windows, on the real windows and the simulated
// instrument's known signals: a block read again is of the sweep on show,
// never of one before; what a client reads of a window is what the window
// shows of the last sweep.
#include <wx/choice.h>

#include <cmath>
#include <future>
#include <sstream>

#include "VantorSim.h"
#include "decoders/decodersWindow.h"
#include "featureAccess.h"
#include "files.h"
#include "math/mathFeature.h"
#include "remoteSession.h"
#include "spectrum/spectrumWindow.h"

namespace {

std::vector<std::string> Fields(const std::string& text, char separator = ',') {
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

/// The bytes of a definite-length block answer; empty if it is none.
std::string BlockBytes(const std::string& answer) {
    if (answer.size() < 2 || answer[0] != '#')
        return "";
    const int digits = answer[1] - '0';
    const std::size_t length = std::stoul(answer.substr(2, digits));
    EXPECT_EQ(answer.size(), 2 + digits + length);
    return answer.substr(2 + digits);
}

/// A NR3 answer's value to the six decimals it has.
void ExpectNr3(const std::string& answer, double value) {
    ASSERT_FALSE(answer.empty());
    EXPECT_NEAR(std::stod(answer), value, std::abs(value) * 1e-6 + 1e-12) << answer;
}

const char* const kSineOnInput1 =
    ":CHAN1:DISP ON;:CHAN2:DISP OFF;:CHAN3:DISP OFF;:CHAN4:DISP OFF;:CHAN1:SCAL 1;"
    ":SOUR1:FUNC SIN;:SOUR1:VOLT 2;:SOUR1:POL BIP;:OUTP1 ON;:TIM:SCAL 1ms";

}  // namespace

class RemoteReads : public RemoteCommands {
protected:
    /// The WORD block of the source chosen read back into volts.
    std::vector<double> WordVolts() {
        const std::vector<std::string> preamble = Fields(Ask(":WAV:FORM WORD;:WAV:PRE?"));
        EXPECT_EQ(preamble.size(), 10u);
        if (preamble.size() != 10)
            return {};
        const double step = std::stod(preamble[7]), reference = std::stod(preamble[9]);
        const std::string bytes = BlockBytes(Ask(":WAV:DATA?"));
        std::vector<double> volts;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            volts.push_back(((data[i] | data[i + 1] << 8) - reference) * step);
        return volts;
    }
    /// Half a step, and the preamble's step to its seven printed digits,
    /// which the codes, up to 32767 from the reference, multiply.
    static double HalfStep(double step) { return step / 2 + 32768 * step * 5e-7; }
    /// The largest difference from `expected`.
    static double WorstOf(const std::vector<double>& read, const std::vector<double>& expected) {
        EXPECT_EQ(read.size(), expected.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < std::min(read.size(), expected.size()); ++i)
            worst = std::max(worst, std::abs(read[i] - expected[i]));
        return worst;
    }
};

// Each read of one sweep is the same bytes, and a new sweep, a math trace
// computed anew or a new measurement source's sweep is read as it now is,
// never as the coding kept of the one before.
TEST_F(RemoteReads, ReadsAgainAreOfTheSweepOnShowNeverOneBefore) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    Ask(kSineOnInput1);
    Ask(":SOUR1:FREQ 200");
    ASSERT_TRUE(SingleSweep());
    const std::string first = Ask(":WAV:SOUR CHAN1;:WAV:FORM BYTE;:WAV:DATA?");
    ASSERT_FALSE(BlockBytes(first).empty());
    EXPECT_EQ(Ask(":WAV:DATA?"), first) << "the same sweep reads the same";
    const std::string firstPreamble = Ask(":WAV:PRE?");
    EXPECT_NEAR(std::stod(Ask(":MEAS:VPP?")), 4.0, 0.1);

    // Half the amplitude, a new sweep: each format and the preamble follow.
    Ask(":SOUR1:VOLT 1");
    ASSERT_TRUE(SingleSweep());
    EXPECT_NE(Ask(":WAV:FORM BYTE;:WAV:DATA?"), first);
    EXPECT_NE(Ask(":WAV:PRE?"), firstPreamble);
    const std::vector<double>& ch1 = frame->lastSweep.volts[0];
    const double step = std::stod(Fields(Ask(":WAV:FORM WORD;:WAV:PRE?"))[7]);
    EXPECT_LE(WorstOf(WordVolts(), ch1), HalfStep(step));
    const std::vector<std::string> ascii = Fields(BlockBytes(Ask(":WAV:FORM ASC;:WAV:DATA?")));
    ASSERT_EQ(ascii.size(), ch1.size());
    for (std::size_t i = 0; i < ch1.size(); ++i)
        ASSERT_NEAR(std::stod(ascii[i]), ch1[i], 1e-5 * std::max(1.0, std::abs(ch1[i]))) << i;
    EXPECT_NEAR(std::stod(Ask(":MEAS:VPP?")), 2.0, 0.1) << "the reading of the new sweep";

    // A math trace edited while stopped is computed anew from the same sweep.
    MathFeature* math = MathOf(*frame);
    ASSERT_NE(math, nullptr);
    ASSERT_EQ(math->SetExpression(0, "ch1 * 2"), std::nullopt);
    math->SetOn(0, true);
    PumpUntilIdle();
    Ask(":WAV:SOUR MATH1");
    const double mathStep = std::stod(Fields(Ask(":WAV:FORM WORD;:WAV:PRE?"))[7]);
    EXPECT_LE(WorstOf(WordVolts(), math->Shown(0).samples), HalfStep(mathStep));
    ASSERT_EQ(math->SetExpression(0, "ch1 * -3"), std::nullopt);
    PumpUntilIdle();
    const double newStep = std::stod(Fields(Ask(":WAV:FORM WORD;:WAV:PRE?"))[7]);
    EXPECT_NEAR(newStep, 1.5 * mathStep, mathStep * 1e-3);
    const std::vector<double> tripled = WordVolts();
    EXPECT_LE(WorstOf(tripled, math->Shown(0).samples), HalfStep(newStep));
    ASSERT_FALSE(tripled.empty());
    EXPECT_NEAR(tripled[0], -3 * ch1[0], newStep);
    EXPECT_EQ(Errors(), "");
}

// A1's sine on input 1: the peaks and figures a client reads are those
// the window shows, of the sweep just taken even before the window's
// timers have shown it, in the unit the window shows.
TEST_F(RemoteReads, SpectrumQueriesReadTheWindowOfTheLastSweep) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected("seed=7"));
    Ask(kSineOnInput1);
    EXPECT_EQ(Ask(":SPECtrum:DISP?"), "0");
    EXPECT_EQ(Ask(":SPECtrum:PEAK1?"), "");
    EXPECT_EQ(Errors(), "-221 ") << "the window is not open";
    EXPECT_EQ(Ask(":SPECtrum:DISPlay ON;:SPECtrum:DISP?"), "1");
    SpectrumWindow* window = SpectrumOf(frame);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsShown());

    for (double toneHz : {1000.0, 2500.0}) {
        SCOPED_TRACE(toneHz);
        Ask(":SOUR1:FREQ " + std::to_string(toneHz));
        ASSERT_TRUE(SingleSweep());
        // Asked at once, as a script does after *OPC?.
        const std::vector<std::string> peak = Fields(Ask(":SPECtrum:PEAK1?"));
        ASSERT_EQ(peak.size(), 2u);
        double hz = 0.0, level = 0.0;
        ASSERT_TRUE(window->Marker(0, 0, &hz, &level));
        EXPECT_NEAR(hz, toneHz, window->Shape().binHz / 4);
        // 2 V peak: +3.01 dBV, within Hann's corrected scalloping.
        EXPECT_NEAR(level, 20 * std::log10(std::sqrt(2.0)), 0.5);
        ExpectNr3(peak[0], hz);
        ExpectNr3(peak[1], level);
    }
    for (std::size_t m = 1; m < kMarkers; ++m) {
        double hz = 0.0, level = 0.0;
        const std::string answer = Ask(":SPECtrum:PEAK" + std::to_string(m + 1) + "? CHANnel1");
        if (window->Marker(0, m, &hz, &level)) {
            ExpectNr3(Fields(answer)[0], hz);
        } else {
            EXPECT_EQ(answer, "9.91E+37,9.91E+37");
        }
    }

    struct FigureQuery {
        const char* query;
        const Figure DistortionFigures::*figure;
        double scale;
    };
    const DistortionFigures& f = window->inputs[0].distortion;
    ASSERT_TRUE(f.thd.valid && f.snr.valid && f.sinad.valid && f.sfdr.valid && f.enob.valid);
    for (const FigureQuery& figure : {FigureQuery{":SPECtrum:THD?", &DistortionFigures::thd, 100.0},
                                      FigureQuery{":SPECtrum:SNR?", &DistortionFigures::snr, 1.0},
                                      FigureQuery{":SPECtrum:SINAD?", &DistortionFigures::sinad, 1.0},
                                      FigureQuery{":SPECtrum:SFDR?", &DistortionFigures::sfdr, 1.0},
                                      FigureQuery{":SPECtrum:ENOB?", &DistortionFigures::enob, 1.0}}) {
        SCOPED_TRACE(figure.query);
        ExpectNr3(Ask(figure.query), (f.*figure.figure).value * figure.scale);
    }
    // The instrument's 2 mV of noise under a 1.41 V rms tone.
    EXPECT_NEAR(std::stod(Ask(":SPECtrum:SNR? CHAN1")), 20 * std::log10(std::sqrt(2.0) / 0.002), 3.0);

    // The unit through the window's own choice: the level in volts rms.
    EXPECT_EQ(Ask(":SPECtrum:UNIT VRMS;:SPECtrum:UNIT?"), "VRMS");
    EXPECT_EQ(window->unitChoice->GetSelection(), static_cast<int>(LevelUnit::Vrms));
    EXPECT_NEAR(std::stod(Fields(Ask(":SPECtrum:PEAK1?"))[1]), std::sqrt(2.0), 0.1);
    EXPECT_EQ(Errors(), "");

    struct Refusal {
        const char* line;
        const char* errors;
    };
    for (const Refusal& r :
         {Refusal{":SPECtrum:PEAK6?", "-114 "}, Refusal{":SPECtrum:SNR? CHAN2", "-221 "},
          Refusal{":SPECtrum:SOUR MATH1;:SPECtrum:THD?", "-221 "}, Refusal{":SPECtrum:SOUR CHAN9", "-224 "},
          Refusal{":SPECtrum:UNIT DBM", "-224 "}}) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(Ask(r.line), "");
        EXPECT_EQ(Errors(), r.errors);
    }
    EXPECT_EQ(Ask(":SPECtrum:SOUR?"), "MATH1");
    EXPECT_EQ(Ask(":SPECtrum:DISP OFF;:SPECtrum:DISP?"), "0");
    EXPECT_EQ(SpectrumOf(frame), nullptr);
    Ask(":SPECtrum:SNR? CHAN1");
    EXPECT_EQ(Errors(), "-221 ");
}

// The instrument's UART text on input 3, two decoders of it: each one's
// annotations a client reads are its own rows of the last decode, with
// their times, and the text the instrument sent is among them; a real
// PyVISA client and lxi read the same over the socket.
TEST_F(RemoteReads, DecoderAnnotationsAreTheLastDecodeWithTimes) {
    ASSERT_NO_FATAL_FAILURE(LaunchConnected());
    Ask(":CHAN1:DISP OFF;:CHAN3:DISP ON;:TIM:SCAL 5ms");
    ASSERT_EQ(vantor_sim::command("pattern 3 uart 9600 Hello, Vantor!"), "ok");
    EXPECT_EQ(Ask(":DEC1:ANN?"), "");
    EXPECT_EQ(Errors(), "-221 ") << "the window is not open";
    EXPECT_EQ(Ask(":DEC:DISP ON;:DEC:DISP?;:DEC:COUN?"), "1;0");
    DecodersWindow* window = DecodersOf(frame);
    ASSERT_NE(window, nullptr);
    for (const char* format : {"ascii", "hex"}) {
        ASSERT_TRUE(window->AddDecoder("uart"));
        const int decoder = static_cast<int>(window->Configurations().size()) - 1;
        window->MapChannel(decoder, "rx", 2);
        window->SetOption(decoder, "baudrate", "9600");
        window->SetOption(decoder, "format", format);
    }
    EXPECT_EQ(Ask(":DEC:COUN?;:DEC2:NAME?"), "2;\"2: UART\"");
    ASSERT_TRUE(SingleSweep());
    ASSERT_TRUE(PumpUntil([this] { return Ask(":DEC:BUSY?") == "0"; }, 30));

    const std::string ascii = BlockBytes(Ask(":DECoder1:ANNotations?"));
    EXPECT_EQ(ascii, window->LastDecodeCsv(0));
    const std::vector<std::string> lines = Fields(ascii, '\n');
    ASSERT_GT(lines.size(), 14u);
    EXPECT_EQ(lines[0], "Start (s),End (s),Decoder,Row,Text\r");
    std::string sent;
    double lastStart = -1.0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Fields(lines[i]);
        ASSERT_GE(cells.size(), 5u) << lines[i];
        EXPECT_EQ(cells[2], "\"1: UART\"") << "decoder 1's alone";
        const double start = std::stod(cells[0]), end = std::stod(cells[1]);
        EXPECT_LT(start, end);
        EXPECT_GE(start, lastStart) << "in time order";
        // The decoder may end the last one a bit past the sweep's end.
        EXPECT_LE(end, frame->lastSweep.IntervalS() * frame->lastSweep.volts[2].size() + 1.0 / 9600);
        lastStart = start;
        // The text after the fourth comma: the cells before hold none. A
        // data cell is one character; the start and stop bits' are words.
        std::size_t at = 0;
        for (int comma = 0; comma < 4; ++comma)
            at = lines[i].find(',', at) + 1;
        const std::string text = lines[i].substr(at, lines[i].size() - at - 1);
        if (cells[3] == "\"RX\"" && text.size() == 3)
            sent += text[1];
    }
    EXPECT_NE(sent.find("Hello, Vantor!"), std::string::npos) << sent;
    const std::string hex = BlockBytes(Ask(":DEC2:ANN?"));
    EXPECT_NE(hex.find(",\"2: UART\",\"RX\",\"48\"\r\n"), std::string::npos) << "H in hex";
    EXPECT_EQ(hex.find("1: UART"), std::string::npos);
    EXPECT_EQ(Errors(), "");

    // A real client over the socket, while the window goes on being served.
    const std::string where = remote->server().listeningOn();
    const std::string port = where.substr(where.find(':') + 1);
    auto client = std::async(std::launch::async, [port] {
        return CommandOutput("/usr/bin/python3 " VANTOR_REMOTE_TEST_DIR "/readAnnotations.py " + port);
    });
    ASSERT_TRUE(
        PumpUntil([&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60));
    const nlohmann::json read = nlohmann::json::parse(client.get());
    EXPECT_EQ(read["name"], "\"1: UART\"");
    EXPECT_EQ(read["annotations"], ascii);
    EXPECT_EQ(read["errors"], "0,\"No error\"");
    EXPECT_EQ(read["lxi_status"], 0);
    EXPECT_EQ(read["count"], "2");

    struct Refusal {
        const char* line;
        const char* errors;
    };
    window->SetDecoderOn(1, false);
    for (const Refusal& r : {Refusal{":DEC3:ANN?", "-222 "}, Refusal{":DEC0:NAME?", "-222 "},
                             Refusal{":DEC2:ANN?", "-221 "}, Refusal{":DEC1:ANN:NOTHING?", "-113 "}}) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(Ask(r.line), "");
        EXPECT_EQ(Errors(), r.errors);
    }
}
