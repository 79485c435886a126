// The math traces on the simulated instrument's known signals: the window's
// expressions, their columns of "Save CSV...", their measurements against
// numpy, their trace on the canvas, and their section of a setup.
#include <wx/clrpicker.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "canvasReadback.h"
#include "common/findFeature.h"
#include "decoders/decodersFeature.h"
#include "dialogs.h"
#include "featureAccess.h"
#include "files.h"
#include "inputControl.h"
#include "mainframe.h"
#include "math/mathFeature.h"
#include "measurements/measurementsWindow.h"
#include "onOffButton.h"
#include "references/referenceLayer.h"
#include "references/references.h"
#include "runControl.h"
#include "spectrum/spectrumWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOneMsPerDiv = 10;

/// Analog output `n` on with a bipolar waveform.
void Analog(int n, double hz, double volts, WaveType wave) {
    Vantor_set_AX_frequency_in_hz(Vantor, n, hz);
    Vantor_set_AX_amplitude(Vantor, n, volts);
    Vantor_set_AX_wave_type(Vantor, n, wave);
    Vantor_set_AX_unipolar(Vantor, n, false);
    Vantor_set_AX_on(Vantor, n, true);
}

/// Typed into the field (every keystroke raises wxEVT_TEXT), without Return.
void Type(wxTextCtrl* field, const std::string& text) {
    field->SetValue(wxString::FromUTF8(text));
}

/// Typed and entered.
void TypeAndReturn(wxTextCtrl* field, const std::string& text) {
    Type(field, text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(field->GetValue());
    field->GetEventHandler()->ProcessEvent(enter);
}

/// A saved CSV's cells, its heading line first, each cell without its padding.
std::vector<std::vector<std::string>> CsvCells(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

/// numpy's maximum, minimum, peak-to-peak, mean and rms of a saved column.
std::vector<double> NumpyStatistics(const fs::path& csv, int column) {
    const std::string command = std::string(VANTOR_PYTHON) + " " + VANTOR_COLUMN_STATISTICS + " '" +
                                csv.string() + "' " + std::to_string(column);
    std::vector<double> figures;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return figures;
    double value = 0.0;
    while (std::fscanf(pipe, "%lf", &value) == 1)
        figures.push_back(value);
    pclose(pipe);
    return figures;
}

}  // namespace

class MathTracesTest : public AppTest {
protected:
    /// Connected and stopped with `inputs` on, A1's 1 kHz, 2 V sine and A2's
    /// 1 kHz, 1 V triangle going (a sweep of whole periods of either at
    /// 1 ms/div), the math window open.
    void Open(const std::vector<int>& inputs) {
        ASSERT_NO_FATAL_FAILURE(Launch("seed=11"));
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitPulsesSent());
        StopWithInputsOn(inputs);
        Analog(1, 1000, 2.0, SINE_WAVE);
        Analog(2, 1000, 1.0, TRIANGLE_WAVE);
        math = MathOf(*frame);
        ASSERT_NE(math, nullptr);
        ASSERT_TRUE(RunMenu(frame, Vantor_Math));
        window = math->Window();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetTitle(), "Math");
    }

    /// One complete single sweep at 1 ms/div.
    void TakeSweep() {
        SetTimeBase(kOneMsPerDiv);
        const int before = SweepsCompleted();
        frame->rcPanel->SetSelection(1);
        ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped() && SweepsCompleted() > before; }, 20))
            << RecentCalls();
        PumpUntilIdle();
    }

    /// M1 given `expression` and switched on with its button.
    void M1On(const std::string& expression) {
        TypeAndReturn(window->traces[0].expression, expression);
        ASSERT_EQ(math->Expression(0), expression);
        ASSERT_TRUE(Click(window->traces[0].onOff));
        ASSERT_EQ(window->traces[0].onOff->GetLabel(), "M1 On");
    }

    /// "Save CSV..." answered with `path`; returns the file.
    std::string SaveCsv(const fs::path& path) {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(path.string()));
        RunMenu(frame, Vantor_Save_CSV);
        return ReadFile(path);
    }

    /// A setup command answered with `path`; returns the dialogs shown.
    std::vector<ShownDialog> RunSetup(int menu, const fs::path& path) {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, wxString::FromUTF8(path.string()));
        dialogs.Answer(wxID_OK);
        RunMenu(frame, menu);
        return dialogs.shown;
    }

    MathFeature* math = nullptr;
    MathWindow* window = nullptr;
    TempFolder folder;
};

// M1 = Ch1 − Ch2 is a column of its own after the inputs', the difference of
// theirs to the cell's rounding; with M1 off the file is as it always was.
TEST_F(MathTracesTest, CsvColumnIsTheDifferenceOfTheInputsColumns) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    const std::string before = SaveCsv(folder.path / "before.csv");

    ASSERT_NO_FATAL_FAILURE(M1On("ch1 - ch2"));
    const std::vector<std::vector<std::string>> rows = CsvCells(SaveCsv(folder.path / "m1.csv"));
    ASSERT_GT(rows.size(), 1000u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Time (ms)", "Ch 1 (volts)", "Ch 2 (volts)", "M1 (V)"}));
    double largest = 0.0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 4u) << "row " << r;
        const double difference = std::stod(rows[r][1]) - std::stod(rows[r][2]);
        // Each cell is rounded to 0.05 mV.
        EXPECT_NEAR(std::stod(rows[r][3]), difference, 1.5e-4) << "row " << r;
        largest = std::max(largest, std::fabs(difference));
    }
    EXPECT_GT(largest, 1.0) << "the inputs carry their signals";

    // Named, the column is headed with the name; off, it goes.
    TypeAndReturn(window->traces[0].name, "Diff");
    EXPECT_EQ(CsvCells(SaveCsv(folder.path / "named.csv"))[0].back(), "Diff (V)");
    ASSERT_TRUE(Click(window->traces[0].onOff));
    EXPECT_EQ(window->traces[0].onOff->GetLabel(), "M1 Off");
    EXPECT_EQ(SaveCsv(folder.path / "after.csv"), before);
}

// A division by zero and an input that is off: empty cells, no readings and
// nothing drawn, where the trace has no value.
TEST_F(MathTracesTest, ValuesThatAreNotFiniteLeaveEmptyCellsAndNoReadings) {
    ASSERT_NO_FATAL_FAILURE(Open({1}));
    ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
    MeasurementsWindow* measurements = MeasurementsOf(frame);
    ASSERT_NE(measurements, nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    ASSERT_NO_FATAL_FAILURE(M1On("1 / (ch1 - ch1)"));
    TypeAndReturn(window->traces[1].expression, "ch2 * 2");
    ASSERT_TRUE(Click(window->traces[1].onOff));
    // Only M1's tab at the left edge, where its zero is: no trace.
    const Frame drawn(frame->graphPanel);
    int traced = 0;
    for (int y = 0; y < drawn.h; ++y) {
        for (int x = 30; x < drawn.w; ++x)
            traced += drawn.IsTint(x, y, math->Look(0).colour);
    }
    EXPECT_EQ(traced, 0);

    const std::vector<std::vector<std::string>> rows = CsvCells(SaveCsv(folder.path / "nan.csv"));
    ASSERT_GT(rows.size(), 1000u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Time (ms)", "Ch 1 (volts)", "M1 (?)", "M2 (V)"}));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_GE(rows[r].size(), 2u) << "row " << r;
        for (std::size_t c = 2; c < rows[r].size(); ++c)
            ASSERT_EQ(rows[r][c], "") << "row " << r << ", column " << c;
    }
    ASSERT_TRUE(PumpUntil([&] { return !measurements->DisplayPending(); }));
    for (int k = 0; k < 2; ++k) {
        for (const Reading& reading : measurements->maths[k].readings)
            EXPECT_FALSE(reading.valid) << "M" << k + 1;
    }
    EXPECT_NE(measurements->TableText('\t').find("\nM2\tMaximum\t\xe2\x80\x94\t"), std::string::npos);
}

// The measurements window's rows "M1" read what numpy reads of its column:
// M1 is periodic, so its whole periods' mean and rms are the sweep's within
// the reading's uncertainty.
TEST_F(MathTracesTest, M1MeasuredEqualsNumpyOnItsColumn) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 - ch2"));
    ASSERT_TRUE(RunMenu(frame, Vantor_Measurements));
    MeasurementsWindow* measurements = MeasurementsOf(frame);
    ASSERT_NE(measurements, nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    ASSERT_TRUE(PumpUntil([&] { return !measurements->DisplayPending(); }));

    const fs::path csv = folder.path / "m1.csv";
    SaveCsv(csv);
    const std::vector<double> numpy = NumpyStatistics(csv, 3);
    ASSERT_EQ(numpy.size(), 5u);
    const Readings& readings = measurements->maths[0].readings;
    const Quantity quantities[] = {Quantity::Maximum, Quantity::Minimum, Quantity::PeakToPeak, Quantity::Mean,
                                   Quantity::Rms};
    for (std::size_t i = 0; i < 5; ++i) {
        const Reading& reading = ReadingOf(readings, quantities[i]);
        ASSERT_TRUE(reading.valid) << QuantityName(quantities[i]);
        // The cells' rounding, and for the mean and rms, read over whole
        // periods, the reading's own stated uncertainty.
        EXPECT_NEAR(reading.value, numpy[i], 2e-4 + (i >= 3 ? reading.uncertainty : 0.0))
            << QuantityName(quantities[i]) << " ± " << reading.uncertainty;
    }
    // Its rows follow the inputs', named and in the trace's unit.
    const std::string table = measurements->TableText('\t');
    EXPECT_NE(table.find("\nM1\tMaximum\t"), std::string::npos) << table;
    EXPECT_NE(measurements->TableCsv().find("\r\nM1,Maximum,V,"), std::string::npos);

    // On the stopped sweep a new expression is measured at once.
    TypeAndReturn(window->traces[0].expression, "2 * (ch1 - ch2)");
    const Reading& doubled = ReadingOf(measurements->maths[0].readings, Quantity::Maximum);
    ASSERT_TRUE(doubled.valid);
    EXPECT_NEAR(doubled.value, 2 * numpy[0], 4e-4);
}

// The spectrum of M1 = Ch1 × Ch1, A1's 1 kHz sine squared, peaks at 2 kHz
// once its DC is removed; M1's rows follow the inputs'.
TEST_F(MathTracesTest, TheSpectrumOfTheSquarePeaksAtTwiceTheFrequency) {
    ASSERT_NO_FATAL_FAILURE(Open({1}));
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 * ch1"));
    ASSERT_TRUE(RunMenu(frame, Vantor_Spectrum));
    SpectrumWindow* spectrum = SpectrumOf(frame);
    ASSERT_NE(spectrum, nullptr);
    ASSERT_TRUE(Click(spectrum->dcBox));
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    ASSERT_TRUE(PumpUntil([&] { return !spectrum->DisplayPending(); }));
    double hz = 0.0;
    double level = 0.0;
    ASSERT_TRUE(spectrum->Marker(0, 0, &hz, &level));
    EXPECT_NEAR(hz, 1000.0, spectrum->Shape().binHz / 10);
    ASSERT_TRUE(spectrum->Marker(4, 0, &hz, &level));
    EXPECT_NEAR(hz, 2000.0, spectrum->Shape().binHz / 10);
    const std::string csv = spectrum->SpectrumCsv();
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Frequency (Hz),Ch1 (dBV),M1 (dBV)");
}

// Live checking says where and why before anything changes; Return on a
// refused expression keeps the last good one; presets, derived units and the
// reason a trace shows nothing.
TEST_F(MathTracesTest, TheWindowChecksExpressionsAndKeepsTheLastGoodOne) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    MathTraceControls& m1 = window->traces[0];
    for (int k = 0; k < kMathTraces; ++k) {
        EXPECT_EQ(window->traces[k].expression->GetName(), wxString::Format("M%d expression", k + 1));
        EXPECT_EQ(window->traces[k].onOff->GetLabel(), wxString::Format("M%d Off", k + 1));
    }
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 * ch2"));
    EXPECT_EQ(math->Unit(0), "W");

    Type(m1.expression, "ch1 +");
    EXPECT_EQ(m1.message->GetLabel().Find("column"), 0) << m1.message->GetLabel();
    EXPECT_EQ(math->Expression(0), "ch1 * ch2") << "nothing changes while typing";
    TypeAndReturn(m1.expression, "m1 + 1");
    EXPECT_NE(m1.message->GetLabel().Find("itself"), wxNOT_FOUND) << m1.message->GetLabel();
    EXPECT_EQ(math->Expression(0), "ch1 * ch2");
    EXPECT_EQ(m1.expression->GetValue(), "m1 + 1") << "the refused text stays to be mended";

    struct Case {
        int preset;
        const char* expression;
        const char* unit;
    };
    for (const Case& c : {Case{1, "ch1 - ch2", "V"}, Case{2, "ch1 * ch2", "W"}, Case{3, "diff(ch1)", "V/s"},
                          Case{4, "integ(ch1)", "V\xc2\xb7s"}}) {
        ASSERT_TRUE(Choose(m1.presets, c.preset));
        EXPECT_EQ(math->Expression(0), c.expression);
        EXPECT_EQ(m1.expression->GetValue(), c.expression);
        EXPECT_EQ(m1.unit->GetHint().utf8_string(), c.unit);
        EXPECT_EQ(m1.message->GetLabel(), "");
        EXPECT_TRUE(math->Shown(0).available) << "computed at once on the stopped sweep";
    }

    // A sweep leaves what is being typed alone.
    Type(m1.perDivision, "0.7");
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    EXPECT_EQ(m1.perDivision->GetValue(), "0.7");

    // An input that is off: nothing to show, and the window says why.
    TypeAndReturn(m1.expression, "ch3 * 2");
    EXPECT_FALSE(math->Shown(0).available);
    EXPECT_NE(m1.message->GetLabel().Find("Ch3"), wxNOT_FOUND) << m1.message->GetLabel();
}

// Off, a math trace leaves the canvas pixel for pixel as it was; on, it is
// drawn in its colour on its own scale.
TEST_F(MathTracesTest, TheTraceIsDrawnOnItsScaleAndNothingWhileOff) {
    ASSERT_NO_FATAL_FAILURE(Open({1}));
    Vantor_set_AX_on(Vantor, 1, false);
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    const std::vector<unsigned char> plain = Frame(frame->graphPanel).pixels;

    MathTraceControls& m1 = window->traces[0];
    TypeAndReturn(m1.expression, "ch1 - ch1 + 1.5");
    EXPECT_EQ(Frame(frame->graphPanel).pixels, plain) << "an expression alone draws nothing";

    ASSERT_TRUE(Click(m1.onOff));
    TypeAndReturn(m1.perDivision, "1");
    TypeAndReturn(m1.offset, "0");
    ASSERT_EQ(math->Look(0).perDivision, 1.0);
    ASSERT_EQ(math->Look(0).offset, 0.0);
    const Frame drawn(frame->graphPanel);
    VantorGraphGL* canvas = frame->graphPanel;
    // 1.5 divisions above the centre line, across the whole graph.
    const int row = static_cast<int>(std::floor(canvas->ymid - 1.5 * canvas->rowHeight));
    const int across =
        std::max({drawn.CountTint(row - 1, math->Look(0).colour), drawn.CountTint(row, math->Look(0).colour),
                  drawn.CountTint(row + 1, math->Look(0).colour)});
    EXPECT_GT(across, static_cast<int>(canvas->width * 0.9));

    ASSERT_TRUE(Click(m1.onOff));
    EXPECT_EQ(Frame(frame->graphPanel).pixels, plain);
}

// Every math setting comes back in a new window from a saved setup.
TEST_F(MathTracesTest, ASetupKeepsEveryMathSetting) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 - ch2"));
    TypeAndReturn(window->traces[0].name, "Diff");
    TypeAndReturn(window->traces[0].perDivision, "0.5");
    TypeAndReturn(window->traces[0].offset, "-0.25");
    TypeAndReturn(window->traces[1].expression, "m1 * 10ohm");
    TypeAndReturn(window->traces[1].unit, "mystery");
    math->SetColour(1, wxColour(16, 32, 48));
    const fs::path file = folder.path / "math.vantor";
    ASSERT_EQ(RunSetup(Vantor_Save_Setup, file).size(), 1u);

    ASSERT_TRUE(CloseWindow());
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitConnected());
    const std::vector<ShownDialog> shown = RunSetup(Vantor_Load_Setup, file);
    ASSERT_EQ(shown.size(), 1u) << (shown.size() > 1 ? shown[1].message : "");
    math = MathOf(*frame);
    window = math->Window();
    ASSERT_NE(window, nullptr) << "the window was open";
    EXPECT_TRUE(math->Look(0).on);
    EXPECT_EQ(math->Expression(0), "ch1 - ch2");
    EXPECT_EQ(math->Label(0), "Diff");
    EXPECT_EQ(math->Look(0).perDivision, 0.5);
    EXPECT_EQ(math->Look(0).offset, -0.25);
    EXPECT_FALSE(math->Look(1).on);
    EXPECT_EQ(math->Expression(1), "m1 * 10ohm");
    EXPECT_EQ(math->Unit(1), "mystery");
    EXPECT_EQ(math->DerivedUnit(1), "?");
    EXPECT_EQ(math->Look(1).colour, wxColour(16, 32, 48));
    // The window shows what was loaded.
    EXPECT_EQ(window->traces[0].onOff->GetLabel(), "M1 On");
    EXPECT_EQ(window->traces[1].expression->GetValue(), "m1 * 10ohm");
    EXPECT_EQ(window->traces[0].perDivision->GetValue(), "0.5");
}

// A setup with an expression the window would refuse is refused whole.
TEST_F(MathTracesTest, ABadExpressionRefusesTheWholeSetup) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 - ch2"));
    struct Bad {
        const char* traces;
        const char* why;
    };
    for (const Bad& bad :
         {Bad{R"([{"expression": "ch1 +"}, {}, {}, {}])", "key \"windows.math.traces[0].expression\": "},
          Bad{R"([{}, {"expression": "m2 * 2"}, {}, {}])", "cannot refer to itself"},
          Bad{R"([{"expression": "m2"}, {"expression": "m1"}, {}, {}])", "a cycle: M2 \xe2\x86\x92 M1"},
          Bad{R"([{"colour": "orange"}, {}, {}, {}])", "is not a colour"},
          Bad{R"([{}, {}, {}])", "not a list of 4 math traces"}}) {
        const fs::path file = folder.path / "bad.vantor";
        // A good setting first: it is not applied either.
        WriteFile(file, std::string(R"({"format": "Vantor setup", "version": 1, "runMode": "Continuous",
            "windows": {"measurements": {"open": true}, "math": {"traces": )") +
                            bad.traces + "}}}");
        const std::vector<ShownDialog> shown = RunSetup(Vantor_Load_Setup, file);
        ASSERT_EQ(shown.size(), 2u) << bad.traces;
        EXPECT_NE(shown[1].message.find(bad.why), std::string::npos) << shown[1].message;
        EXPECT_EQ(math->Expression(0), "ch1 - ch2");
        EXPECT_EQ(math->Expression(1), "");
        EXPECT_EQ(MeasurementsOf(frame), nullptr);
        EXPECT_TRUE(frame->rcPanel->isStopped());
    }
}

// "Save sigrok Session..." holds each math trace that is on as an analog
// channel of its name, as sigrok-cli reads it (NaN where the value is not
// finite), and the file loads as a reference of its inputs and of each
// trace that has a value.
TEST_F(MathTracesTest, ASigrokSessionHoldsTheTracesOnAndLoadsAsAReference) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(TakeSweep());
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 - ch2"));
    TypeAndReturn(window->traces[1].expression, "1 / (ch1 - ch1)");
    ASSERT_TRUE(Click(window->traces[1].onOff));
    TypeAndReturn(window->traces[2].expression, "ch2 * 3");  // left off: not saved
    std::string error;
    const std::string bytes = DecodingOf(frame)->SigrokSessionOfSweep(&error);
    ASSERT_FALSE(bytes.empty()) << error;
    const fs::path file = folder.path / "math.sr";
    WriteFile(file, bytes);

    const std::string shown = CommandOutput("sigrok-cli -i '" + file.string() + "' --show");
    for (const char* channel : {"Ch1", "Ch2", "M1", "M2"})
        EXPECT_NE(shown.find(std::string(channel) + ": "), std::string::npos) << channel << "\n" << shown;
    EXPECT_EQ(shown.find("M3"), std::string::npos) << shown;

    // Each channel's values as sigrok-cli's analog output prints them, to two decimals.
    const std::string printed = CommandOutput("sigrok-cli -i '" + file.string() + "' -O analog");
    auto column = [&](const std::string& channel) {
        std::vector<std::string> cells;
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(channel + ": ", 0) == 0)
                cells.push_back(line.substr(channel.size() + 2));
        }
        return cells;
    };
    const std::vector<std::string> m1 = column("M1");
    const std::vector<std::string> m2 = column("M2");
    const std::vector<double>& ch1 = frame->lastSweep.volts[0];
    const std::vector<double>& ch2 = frame->lastSweep.volts[1];
    ASSERT_GT(ch1.size(), 1000u);
    ASSERT_EQ(m1.size(), ch1.size());
    ASSERT_EQ(m2.size(), ch1.size());
    for (std::size_t i = 0; i < ch1.size(); ++i) {
        ASSERT_NEAR(std::stod(m1[i]), ch1[i] - ch2[i], 0.005 + 1e-6) << i;
        ASSERT_TRUE(std::isnan(std::stod(m2[i]))) << i << ": " << m2[i];
    }

    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, wxString::FromUTF8(file.string()));
    dialogs.Answer(wxID_OK);
    RunMenu(frame, Vantor_Load_Reference_A);
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().message;
    const Reference& reference = ReferenceTracesOf(frame)->layer->Get(0);
    ASSERT_EQ(reference.inputs.size(), 3u);
    EXPECT_EQ(reference.inputs[0].input, 1);
    EXPECT_EQ(reference.inputs[1].input, 2);
    EXPECT_EQ(reference.inputs[1].volts.size(), ch2.size());
    const ReferenceInput& m1Reference = reference.inputs[2];
    EXPECT_EQ(m1Reference.math, 1);
    EXPECT_EQ(m1Reference.name, "M1");
    EXPECT_EQ(m1Reference.unit, "V");
    ASSERT_EQ(m1Reference.volts.size(), ch1.size());
    for (std::size_t i = 0; i < ch1.size(); ++i)
        ASSERT_NEAR(m1Reference.volts[i], ch1[i] - ch2[i], 1e-6) << i;  // stored in single precision
}

// Sweeps that nothing reads are not computed: with the window closed and the
// canvas hidden, a dozen sweeps cost fewer evaluations than sweeps, and the
// trace read afterwards is the last sweep's.
TEST_F(MathTracesTest, OnlyTheSweepThatIsReadIsComputed) {
    ASSERT_NO_FATAL_FAILURE(Open({1, 2}));
    ASSERT_NO_FATAL_FAILURE(M1On("ch1 - ch2"));
    window->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return math->Window() == nullptr; }));
    frame->graphPanel->Hide();

    const unsigned long computedBefore = math->Computations();
    const unsigned long takenBefore = frame->LastSweepRevision();
    SetTimeBase(kOneMsPerDiv);
    frame->rcPanel->SetSelection(0);
    ASSERT_TRUE(PumpUntil([&] { return frame->LastSweepRevision() >= takenBefore + 12; }, 20))
        << RecentCalls();
    const unsigned long swept = frame->LastSweepRevision() - takenBefore;
    const unsigned long computed = math->Computations() - computedBefore;
    EXPECT_LT(computed, swept);

    const MathTraceResult& m1 = math->Shown(0);
    ASSERT_TRUE(m1.available) << m1.reason;
    const std::vector<double>& ch1 = frame->lastSweep.volts[0];
    const std::vector<double>& ch2 = frame->lastSweep.volts[1];
    ASSERT_GT(ch1.size(), 1000u);
    ASSERT_EQ(m1.samples.size(), ch1.size());
    for (std::size_t i = 0; i < ch1.size(); ++i)
        ASSERT_EQ(m1.samples[i], ch1[i] - ch2[i]) << i;
    EXPECT_EQ(math->ShownIntervalS(), frame->lastSweep.IntervalS());
    frame->graphPanel->Show();
}
