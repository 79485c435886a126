// Reading a saved sweep back as a reference: the program's own CSV gives
// its samples and interval; anything else is refused with the line and why.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "referenceCsv.h"

namespace {

// Hands CSV texts held in memory to ReadReferenceCsv and checks the two ways it can end: an empty
// string returned with the sweep filled in, or a message returned with the sweep left as it was.
// Accepted texts are checked value by value, first with input columns alone, then with math
// columns let in by a name filter. Refused texts sit in a table whose rows all run through one
// parameterized body. Messages are compared whole, so a change of wording in the reader has to be
// made here too.
TEST(ReferenceCsv, ReadsTheProgramsOwnFileWithAShorterColumn) {
    // As the export writes it: fixed widths, CR LF, and an input switched on
    // while stopped whose column ends early.
    const std::string text =
        "Time (ms), Ch 1 (volts), Ch 3 (volts)\r\n"
        "  0.00000,       1.2500,      -0.0040\r\n"
        "  0.02000,       1.5000,\r\n"
        "  0.04000,      -4.9990,\r\n";
    ReferenceSweep sweep;
    ASSERT_EQ(ReadReferenceCsv(text, &sweep), "");
    // The rows step by 0.02 ms, which is 20e-6 s: the header's unit decides the scale.
    EXPECT_DOUBLE_EQ(sweep.intervalSeconds, 20e-6);
    // Fatal, because the checks below index the traces and would read past the end of a shorter
    // vector.
    ASSERT_EQ(sweep.traces.size(), 2u);
    EXPECT_EQ(sweep.traces[0].input, 1);
    EXPECT_EQ(sweep.traces[0].volts, (std::vector<double>{1.25, 1.5, -4.999}));
    EXPECT_EQ(sweep.traces[1].input, 3);
    // One value, not three: the empty cells after the first row end the column, so traces of one
    // sweep may differ in length.
    EXPECT_EQ(sweep.traces[1].volts, (std::vector<double>{-0.004}));
}

// A math trace's column after the inputs', by the names the caller takes:
// its name and unit from the header, an empty cell a value that was not
// finite rather than the column's end.
TEST(ReferenceCsv, MathTracesColumnsByTheirNames) {
    // The two escaped bytes are a middle dot in UTF-8. The letter after them must not be a hex
    // digit, or it would become part of the escape.
    const std::string text =
        "Time (ms), Ch 1 (volts), Power (W), M2 (V\xc2\xb7s)\r\n"
        "  0.00000,       1.2500,          ,    0.5000\r\n"
        "  0.02000,       1.5000,    2.0000,          \r\n"
        "  0.04000,      -4.9990,          ,          \r\n";
    // The filter is asked with the bare name, "Power" and not "Power (W)"; otherwise neither
    // column would be let in.
    auto named = [](const std::string& name) { return name == "Power" || name == "M2"; };
    ReferenceSweep sweep;
    ASSERT_EQ(ReadReferenceCsv(text, &sweep, named), "");
    ASSERT_EQ(sweep.traces.size(), 3u);
    EXPECT_EQ(sweep.traces[0].input, 1);
    const ReferenceTrace& power = sweep.traces[1];
    // Input 0 marks a trace that belongs to no input; such a trace is told apart by its name.
    EXPECT_EQ(power.input, 0);
    EXPECT_EQ(power.name, "Power");
    EXPECT_EQ(power.unit, "W");
    ASSERT_EQ(power.volts.size(), 3u);
    // NaN is unequal even to itself, so these cells can't be checked by comparing whole vectors as
    // the inputs' are.
    EXPECT_TRUE(std::isnan(power.volts[0]) && std::isnan(power.volts[2]));
    EXPECT_EQ(power.volts[1], 2.0);
    EXPECT_EQ(sweep.traces[2].name, "M2");
    EXPECT_EQ(sweep.traces[2].unit, "V\xc2\xb7s");
    // Only the first row has a value for M2, yet all three entries stay; an input's column with
    // the same cells would end after one.
    EXPECT_EQ(sweep.traces[2].volts.size(), 3u);

    struct Refused {
        std::string text;
        std::string message;
    };
    for (const Refused& r : {Refused{text, "line 1, column 3: \"Power (W)\" is not an input's column"},
                             Refused{"Time (ms), Ch 1 (volts), M2 (V), M2 (A)\n0,1,1,1\n1,1,1,1\n",
                                     "line 1, column 4: \"M2 (A)\" comes twice"}}) {
        // Without the name taken, as before; twice, refused.
        ReferenceSweep refused;
        // The first text gets an empty filter, which takes no name. The second gets the filter
        // that knows M2, so the repeat alone is at fault, and differing units, V and A, don't make
        // it two columns.
        EXPECT_EQ(ReadReferenceCsv(r.text, &refused, r.text == text ? MathColumnFilter() : named), r.message);
        EXPECT_TRUE(refused.traces.empty());
    }
}

TEST(ReferenceCsv, SecondsAtSlowTimeBases) {
    ReferenceSweep sweep;
    ASSERT_EQ(ReadReferenceCsv("Time  (s), Ch 4 (volts)\n  0.00000, 1\n  0.00500, 2\n", &sweep), "");
    // 0.00500 is taken as seconds here; read as milliseconds it would give 5e-6.
    EXPECT_DOUBLE_EQ(sweep.intervalSeconds, 0.005);
    EXPECT_EQ(sweep.traces[0].input, 4);
}

struct BadCsv {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters
    // and digits.
    const char* name;
    std::string text;
    std::string message;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of BadCsv.
// Printing the name alone keeps a text of a million rows out of the test's output.
void PrintTo(const BadCsv& bad, std::ostream* os) {
    *os << bad.name;
}

// The header and `count` rows one millisecond apart: Rows(1) ends with "0.00000, 0.5000".
std::string Rows(size_t count) {
    std::string text = "Time (ms), Ch 1 (volts)\r\n";
    for (size_t i = 0; i < count; ++i)
        text += std::to_string(i) + ".00000, 0.5000\r\n";
    return text;
}

class BadReferenceCsv : public ::testing::TestWithParam<BadCsv> {};

TEST_P(BadReferenceCsv, IsRefusedWithItsMessage) {
    ReferenceSweep sweep;
    // A value no text in the table would give, so that a refusal which still wrote to the sweep
    // shows up.
    sweep.intervalSeconds = 7;
    EXPECT_EQ(ReadReferenceCsv(GetParam().text, &sweep), GetParam().message);
    EXPECT_EQ(sweep.intervalSeconds, 7);
    EXPECT_TRUE(sweep.traces.empty());
}

// Positions in the messages count from one, the header included. Quotes don't protect a comma:
// "0,5" in quotes splits in two, hence 3 cells. The last time rows test the arithmetic and not the
// parsing: 5e-324 ms turned into seconds underflows to 0, and the span from -1e308 to 1e308
// overflows to infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, BadReferenceCsv,
    ::testing::Values(
        BadCsv{"Empty", "", "the file is empty"},
        BadCsv{"WrongHeader", "Time,Volts\n0,1\n",
               "line 1: not a sweep saved by this program (it starts \"Time (ms)\" or \"Time  (s)\")"},
        BadCsv{"MeasurementsTable", "Input,Reading,Value\nCh1,Maximum,1\n",
               "line 1: not a sweep saved by this program (it starts \"Time (ms)\" or \"Time  (s)\")"},
        BadCsv{"UnknownColumn", "Time (ms), Ch 5 (volts)\n0,1\n1,1\n",
               "line 1, column 2: \"Ch 5 (volts)\" is not an input's column"},
        BadCsv{"RepeatedColumn", "Time (ms), Ch 2 (volts), Ch 2 (volts)\n0,1,1\n1,1,1\n",
               "line 1, column 3: \"Ch 2 (volts)\" is not an input's column"},
        BadCsv{"NoInput", "Time (ms)\n0\n1\n", "line 1: the file holds no input's column"},
        BadCsv{"NoRows", "Time (ms), Ch 1 (volts)\r\n", "it holds no samples, too few to draw"},
        BadCsv{"OneRow", Rows(1), "it holds only one sample, too few to draw"},
        BadCsv{"RaggedShort", "Time (ms), Ch 1 (volts), Ch 2 (volts)\n0,1,2\n1,1\n",
               "line 3: 2 cells, where the header has 3"},
        BadCsv{"RaggedLong", "Time (ms), Ch 1 (volts)\n0,1\n1,1,2\n",
               "line 3: 3 cells, where the header has 2"},
        BadCsv{"TextInNumbers", "Time (ms), Ch 1 (volts)\n0,1\n1,high\n",
               "line 3, column 2: \"high\" is not a number"},
        BadCsv{"DecimalComma", "Time (ms), Ch 1 (volts)\n0,1\n1,\"0,5\"\n",
               "line 3: 3 cells, where the header has 2"},
        BadCsv{"NotANumber", "Time (ms), Ch 1 (volts)\n0,nan\n1,1\n",
               "line 2, column 2: \"nan\" is not a number"},
        BadCsv{"TextInTime", "Time (ms), Ch 1 (volts)\n0,1\nlater,1\n",
               "line 3, column 1: \"later\" is not a time"},
        BadCsv{"TimeGoesBack", "Time (ms), Ch 1 (volts)\n1,1\n0,1\n", "line 3, column 1: the time goes back"},
        BadCsv{"GapInColumn", "Time (ms), Ch 1 (volts), Ch 2 (volts)\n0,1,1\n1,1,\n2,1,1\n",
               "line 4, column 3: a sample after the column ended"},
        BadCsv{"BlankLineInside", "Time (ms), Ch 1 (volts)\n0,1\n\n2,1\n",
               "line 3: 1 cell, where the header has 2"},
        BadCsv{"NoTimeBetweenSamples", "Time (ms), Ch 1 (volts)\n0,1\n5e-324,1\n",
               "the samples lie 0 s apart, not a picosecond to an hour"},
        BadCsv{"EndlessTimeBetweenSamples", "Time  (s), Ch 1 (volts)\n-1e308,1\n1e308,1\n",
               "the samples lie inf s apart, not a picosecond to an hour"},
        BadCsv{"MillionRows", Rows(1000000),
               "it has more than 19200 rows, more than any sweep this program saves"}),
    [](const ::testing::TestParamInfo<BadCsv>& info) { return std::string(info.param.name); });

}  // namespace
