// Received lines against what the registered handlers are given, and
// malformed lines against the error each leaves in the queue.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "scpiFixture.h"
#include "scpiProgramMessage.h"

namespace {

struct DispatchCase {
    const char* line;
    const char* calls;
};

TEST(ScpiDispatch, HandlersReceiveWhatTheLineSays) {
    const DispatchCase cases[] = {
        // Long and short forms in any case, and an optional node.
        {":TIMebase:SCALe 1E-3", "TIM:SCAL 0.001"},
        {":tim:scal 2e-3", "TIM:SCAL 0.002"},
        {":TIMEBASE:MAIN:SCALE 500us", "TIM:SCAL 0.0005"},
        {"TIM:SCAL MIN", "TIM:SCAL 5e-06"},
        {"tim:scal def", "TIM:SCAL 0.001"},
        // A header after ';' continues at the level before it, suffix and all.
        {":CHAN2:SCAL 500mV;OFFS -1.5", "CHAN2:SCAL 0.5 | CHAN2:OFFS -1.5"},
        {":TRIG:EDGE:LEV 0.2V;SOUR CHAN3;:TRIG:SWE norm", "TRIG:LEV 0.2 | TRIG:SOUR 3 | TRIG:SWE NORMal"},
        // ':' returns to the root; a common command leaves the level alone.
        {":CHAN1:SCAL 1;:CHAN3:DISP ON", "CHAN1:SCAL 1 | CHAN3:DISP ON"},
        {":CHAN4:SCAL 2;*CLS;OFFS 1", "CHAN4:SCAL 2 | CHAN4:OFFS 1"},
        // A suffix left out is 1; an optional leaf may be left out.
        {":CHANnel:DISPlay OFF", "CHAN1:DISP OFF"},
        {":OUTP2 1;:OUTP1:STAT OFF;:OUTPUT2:STATE 0.4;STATE 1E300",
         "OUTP2 ON | OUTP1 OFF | OUTP2 OFF | OUTP2 ON"},
        // SI prefixes, with MHZ as megahertz whatever its case.
        {":SOUR2:FREQ 1.5MHZ", "SOUR2:FREQ 1500000"},
        {":SOUR2:FREQ 1.5mHz", "SOUR2:FREQ 1500000"},
        {":SOUR1:FREQ 1kHz;FREQ 2.5 KHZ;FREQ MAX", "SOUR1:FREQ 1000 | SOUR1:FREQ 2500 | SOUR1:FREQ 2000000"},
        {":SOUR1:FREQ +.5E+3", "SOUR1:FREQ 500"},
        {":CHAN1:SCAL 2MAV", "CHAN1:SCAL 2000000"},
        {":WAV:SOUR MATH2;SOUR channel4", "WAV:SOUR MATH# 2 | WAV:SOUR CHANnel# 4"},
        // Strings keep ';', ',' and doubled quotes; either quote works.
        {":DISP:TEXT \"say \"\"hi\"\"; ok, now\"", "TEXT say \"hi\"; ok, now"},
        {":DISP:TEXT 'it''s'", "TEXT it's"},
        {"  RUN ;\t:RUN;;", "RUN | RUN"},
        {"", ""},
    };
    for (const DispatchCase& c : cases) {
        RecordingInstrument instrument;
        EXPECT_EQ(instrument.ErrorsOf(c.line), "") << c.line;
        EXPECT_EQ(instrument.TakeLog(), c.calls) << c.line;
    }
}

struct ErrorCase {
    const char* line;
    const char* errors;
    const char* calls;  ///< what still ran
};

TEST(ScpiDispatch, MalformedLinesLeaveTheirError) {
    const ErrorCase cases[] = {
        {":FOO:BAR 1", "-113", ""},
        {":TIMEB:SCAL 1", "-113", ""},  // neither the short nor the long form
        {":CHAN1:SCAL1 1", "-113", ""},
        {":CHAN1:SCAL", "-109", ""},
        {":CHAN1:SCAL 1,2", "-108", ""},
        {":RUN 1", "-108", ""},
        {":CHAN1:SCAL ON", "-104", ""},
        {":DISP:TEXT unquoted", "-104", ""},
        {":CHAN1:SCAL 1Hz", "-131", ""},
        {":CHAN1:SCAL 1XYZ", "-131", ""},
        {":TRIG:SWE FAST", "-224", ""},
        {":CHAN1:DISP MAYBE", "-224", ""},
        {":CHAN5:DISP ON", "-114", ""},
        {":DISP:TEXT \"open", "-151", ""},
        {":CHAN1:SCAL,1", "-103", ""},
        {":CHAN1::SCAL 1", "-102", ""},
        {":CHAN1:SCAL 1 2", "-102", ""},
        {":CHAN1:SCAL 1.2.3", "-102", ""},
        {":CHAN1:SCAL -", "-120", ""},
        {":CHAN1:SCAL 1E999", "-123", ""},
        {":CHAN1:SCALEVERYLONGWORD 1", "-112", ""},
        {":TRIG:SWE NORMALNORMALNORMAL", "-144", ""},
        {":CHAN1:SCAL #H1F", "-104", ""},
        {"\x80\xff\x01", "-101", ""},
        {"*IDN", "-100", ""},
        {":RUN?", "-100", ""},
        {":FAIL", "-200", ""},
        // A command error drops the rest of its line...
        {":CHAN1:SCAL 1;:BOGUS;:CHAN2:SCAL 1", "-113", "CHAN1:SCAL 1"},
        {":RUN;:CHAN1:SCAL 1,2,3;:RUN", "-108", "RUN"},
        {":RUN;:CHAN1:SCAL 1 2;:RUN", "-102", "RUN"},
        // ...an execution error only its command, and a clamp carries on.
        {":RUN;*ESE 300;:RUN", "-222", "RUN | RUN"},
        {":SOUR1:FREQ 3MHZ;:RUN", "-222", "SOUR1:FREQ 2000000 | RUN"},
        {":FAIL;:RUN", "-200", "RUN"},
    };
    for (const ErrorCase& c : cases) {
        RecordingInstrument instrument;
        EXPECT_EQ(instrument.ErrorsOf(c.line), c.errors) << c.line;
        EXPECT_EQ(instrument.TakeLog(), c.calls) << c.line;
    }
}

TEST(ScpiDispatch, QueriesTakeArgumentsAndAnswerInOneLine) {
    RecordingInstrument instrument;
    EXPECT_EQ(instrument.Ask(":MEAS:VPP? CHAN3;VPP?;:TIM:SCAL 2ms;:TIM:MAIN:SCAL?;*IDN?"),
              "7.500000E-01;2.500000E-01;2.000000E-03;Vantor,Test,SN1,0.1");
    // A line of commands only answers nothing; a query after an error still answers.
    EXPECT_EQ(instrument.Ask(":RUN"), "");
    EXPECT_EQ(instrument.Ask(":TIM:SCAL?;:NOPE?"), "2.000000E-03");
    // A block's bytes pass untouched, then the one LF a PyVISA reader needs.
    instrument.session->Execute(":WAV:DATA?");
    EXPECT_EQ(instrument.TakeOutput(), std::string("#17a\n;\0\r\"b\n", 11));
}

TEST(ScpiMessage, HeadersAreResolvedToTheirFullPath) {
    ScpiProgramMessage message = ParseScpiMessage("chan1:scal 1;offs 2;:trig:edge:lev 3;*opc?;sour chan2");
    ASSERT_EQ(message.errorCode, 0);
    ASSERT_EQ(message.units.size(), 5u);
    const std::vector<std::vector<std::string>> paths = {
        {"chan1", "scal"}, {"chan1", "offs"}, {"trig", "edge", "lev"}, {"opc"}, {"trig", "edge", "sour"}};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(message.units[i].header, paths[i]) << i;
    }
    EXPECT_TRUE(message.units[3].common);
    EXPECT_TRUE(message.units[3].query);
    EXPECT_EQ(message.units[4].arguments.at(0).kind, ScpiArgumentKind::Word);
}

TEST(ScpiCommandTree, RefusesMalformedAndRepeatedPatterns) {
    ScpiCommandTree tree;
    auto nothing = [](ScpiCall&) {};
    tree.Register(":TIMebase[:MAIN]:SCALe", ScpiArity::Exactly(1), nothing);
    tree.Register(":TIMebase[:MAIN]:SCALe?", ScpiArity::None(), nothing);
    EXPECT_THROW(tree.Register(":TIMebase[:MAIN]:SCALe", ScpiArity::Exactly(1), nothing),
                 std::invalid_argument);
    for (const char* pattern :
         {":TIM[:MAIN:SCAL", ":TIM:MAIN]:SCAL", ":TIM::SCAL", ":CH@N", "", "*ID:N?", ":9V"}) {
        EXPECT_THROW(tree.Register(pattern, ScpiArity::None(), nothing), std::invalid_argument) << pattern;
    }
}

struct NumberCase {
    const char* text;
    double value;
    const char* unit;
};

TEST(ScpiMessage, NumbersTakeTheirUnitsPrefix) {
    const NumberCase cases[] = {
        {"2E-3", 2e-3, ""},   {"500mV", 0.5, "V"},     {"500 MV", 0.5, "V"}, {"1MAV", 1e6, "V"},
        {"1kHz", 1e3, "HZ"},  {"1.5MHZ", 1.5e6, "HZ"}, {"2MAHZ", 2e6, "HZ"}, {"10us", 1e-5, "S"},
        {"5ns", 5e-9, "S"},   {"3A", 3, "A"},          {"3mA", 3e-3, "A"},   {"1MOHM", 1e6, "OHM"},
        {"25PCT", 25, "PCT"}, {"-.5", -0.5, ""},       {"7.", 7, ""},        {"1e3dbm", 1e3, "DBM"},
    };
    for (const NumberCase& c : cases) {
        ScpiProgramMessage message = ParseScpiMessage(std::string(":X ") + c.text);
        ASSERT_EQ(message.errorCode, 0) << c.text;
        const ScpiArgument& argument = message.units.at(0).arguments.at(0);
        EXPECT_EQ(argument.kind, ScpiArgumentKind::Number) << c.text;
        EXPECT_NEAR(argument.number, c.value, std::abs(c.value) * 1e-12) << c.text;
        EXPECT_EQ(argument.unit, c.unit) << c.text;
    }
}

}  // namespace
