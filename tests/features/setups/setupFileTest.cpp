// The setup file: what is written reads back the same, an older file loads
// with what it lacks left unset, and a bad file is refused whole with a
// message that names where and why.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "allSetupSections.h"
#include "protocolDecoding.h"

namespace {

// A setup that differs from a fresh one in every section, for two uses: the round trip writes it
// and reads it back, and the refusal tests load a bad file over it to show that nothing moved. Its
// values have to satisfy the reader's own rules, or the round trip fails with a refusal message
// instead of a comparison. A setting added to the program needs a value here and a line in
// ExpectSame; with one of the two missing, its loss in the file goes unnoticed.
SetupSettings EverySetting() {
    SetupSettings setup;
    // Four of the sensitivities the reader accepts. A value between them, such as 300, is refused,
    // so these can't be replaced by arbitrary numbers.
    const int sensitivities[4] = {50, 200, 1000, 2000};
    for (int i = 0; i < 4; ++i) {
        // The last input is off, so both states go through the file. The settings below that need
        // an input which is on have to avoid this one.
        setup.inputs[i].on = i != 3;
        setup.inputs[i].millivoltsPerDivision = sensitivities[i];
        // Gives -0.125, 0, 0.125 and 0.25 V: a negative level, a zero that must not be mistaken
        // for unset, and positive ones. A level has to stay within 4 divisions of the centre at
        // the input's own sensitivity. The tightest is the first input, where 4 x 50 mV is 0.2 V,
        // so -0.125 V still fits.
        setup.inputs[i].level = 0.125 * (i - 1);
    }
    setup.microsecondsPerDivision = 500;
    // Y-T display is needed by two other values here. The trigger is on, which the reader refuses
    // in X-Y, and the y pick is index 3, the input that is off, which X-Y refuses as well.
    setup.xyDisplay = false;
    setup.xInput = 2;
    setup.yInput = 3;
    // Filled by position: on, source, rising edge, level. The source has to be an input that is
    // on, since a trigger that is on with its source off is refused.
    setup.trigger = {true, 2, false, -0.75};
    setup.runMode = 2;
    // Filled by position: on, triangle, unipolar, frequency, amplitude. The frequencies lie within
    // 0.1 to 25000 Hz, the second on the lower limit, and the amplitudes are multiples of 0.25 V.
    // Between them the two outputs hold both states of each switch. 0.1 has no exact binary form,
    // so the file must carry enough digits to give the same double back.
    setup.analogOutputs[0] = {true, true, false, 1234.5, 3.25};
    setup.analogOutputs[1] = {false, false, true, 0.1, 4.75};
    // The ends of the accepted ranges: 25000 Hz is the highest pulse frequency, and 1 and 99 are
    // the lowest and highest duty. A limit check that wrongly left out its own end would refuse
    // this setup.
    setup.pulseOutputs[0] = {true, 25000.0, 1};
    setup.pulseOutputs[1] = {false, 3.7, 99};
    setup.normalTriggerMode = true;
    // JSON has no number for infinity, so this value goes through the file as the word "Infinite",
    // which the round trip test looks for in the text.
    setup.persistenceSeconds = std::numeric_limits<double>::infinity();
    // Has to be one of the depths the program offers: 64 is, while 32 is refused although it is a
    // power of two as well.
    setup.averageDepth = 64;
    setup.roll = true;
    setup.measurements = {
        true, true, 3, std::array<double, 2>{0.001, 0.0042}, std::array<double, 2>{-1.5, 2.25}, 2};
    // Filled by position, in the order ExpectSame compares the fields, so a field inserted in the
    // middle of SetupSpectrum shifts the numbers after it. Window 3 is the one written as
    // "Blackman-Harris". The top and range have limits that depend on the unit, so changing the
    // unit may mean changing both, and the 37 averaged sweeps must lie within 2 to 256.
    setup.spectrum = {true, 3, 1, true, false, 0.25, 1.5, 2, 37, 1};
    // A stack, a decoder off, options, rows hidden and every kind of threshold.
    setup.decoders.open = true;
    // Indices count from 0 here and from 1 in the file. -1 means stacked on nothing; the second
    // decoder's 0 puts it on the i2c before it and is written as 1. A channel below kDecodeInputs
    // is an input, so 3 is written as 4; from kDecodeInputs up it is a math trace, so
    // kDecodeInputs + 1 is written as "M2". The stacked decoder has no channels, because one that
    // reads another's output is refused if it names inputs.
    setup.decoders.decoders = std::vector<SetupDecoder>{
        {"i2c", -1, {{"scl", 0}, {"sda", 1}}, {{"address_format", "unshifted"}}, {"bits"}, true},
        {"eeprom24xx", 0, {}, {}, {"fields", "warnings"}, false},
        {"uart", -1, {{"rx", 3}}, {{"baudrate", "9600"}, {"parity", "even"}}, {}, true},
        {"uart", -1, {{"rx", kDecodeInputs + 1}}, {}, {}, true},
    };
    // A plain preset is set by its index alone, since the file takes volts with "Custom" and
    // refuses them beside another preset.
    setup.decoders.thresholds[0].preset = 0;
    setup.decoders.thresholds[1].preset = 2;
    // Preset 4 carries its own low and high volts, which "Custom" requires. Low must not lie above
    // high, and for an input both must lie within -8 to 8 V.
    setup.decoders.thresholds[2] = {4, -0.25, 1.75};
    setup.decoders.thresholds[3].preset = 3;
    // A math trace's, in its own unit, beyond any input's range.
    setup.decoders.mathThresholds[0].preset = 0;
    setup.decoders.mathThresholds[1] = {4, 12.5, 40};
    setup.decoders.mathThresholds[2].preset = 1;
    setup.decoders.mathThresholds[3].preset = 0;
    return setup;
}

// Compares two setups field by field, so that a failure names the setting that differs. Numbers
// are compared exactly, not within a tolerance: a double has to come back from its text with the
// same value. It returns void because gtest's ASSERT macros need that, and a failed ASSERT leaves
// this function but not the test that called it.
void ExpectSame(const SetupSettings& a, const SetupSettings& b) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.inputs[i].on, b.inputs[i].on) << i;
        EXPECT_EQ(a.inputs[i].millivoltsPerDivision, b.inputs[i].millivoltsPerDivision) << i;
        EXPECT_EQ(a.inputs[i].level, b.inputs[i].level) << i;
    }
    EXPECT_EQ(a.microsecondsPerDivision, b.microsecondsPerDivision);
    EXPECT_EQ(a.xyDisplay, b.xyDisplay);
    EXPECT_EQ(a.xInput, b.xInput);
    EXPECT_EQ(a.yInput, b.yInput);
    EXPECT_EQ(a.trigger.on, b.trigger.on);
    EXPECT_EQ(a.trigger.source, b.trigger.source);
    EXPECT_EQ(a.trigger.risingEdge, b.trigger.risingEdge);
    EXPECT_EQ(a.trigger.level, b.trigger.level);
    EXPECT_EQ(a.runMode, b.runMode);
    // One loop serves both kinds of output, as there are two of each.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.analogOutputs[i].on, b.analogOutputs[i].on);
        EXPECT_EQ(a.analogOutputs[i].triangle, b.analogOutputs[i].triangle);
        EXPECT_EQ(a.analogOutputs[i].unipolar, b.analogOutputs[i].unipolar);
        EXPECT_EQ(a.analogOutputs[i].frequencyHz, b.analogOutputs[i].frequencyHz);
        EXPECT_EQ(a.analogOutputs[i].amplitudeVolts, b.analogOutputs[i].amplitudeVolts);
        EXPECT_EQ(a.pulseOutputs[i].on, b.pulseOutputs[i].on);
        EXPECT_EQ(a.pulseOutputs[i].frequencyHz, b.pulseOutputs[i].frequencyHz);
        EXPECT_EQ(a.pulseOutputs[i].dutyPercent, b.pulseOutputs[i].dutyPercent);
    }
    EXPECT_EQ(a.normalTriggerMode, b.normalTriggerMode);
    // Exact comparison works for the infinite persistence too, because infinity equals itself. A
    // NaN would not, so it can't serve as a test value here.
    EXPECT_EQ(a.persistenceSeconds, b.persistenceSeconds);
    EXPECT_EQ(a.averageDepth, b.averageDepth);
    EXPECT_EQ(a.roll, b.roll);
    EXPECT_EQ(a.measurements.open, b.measurements.open);
    EXPECT_EQ(a.measurements.cursors, b.measurements.cursors);
    EXPECT_EQ(a.measurements.cursorInput, b.measurements.cursorInput);
    EXPECT_EQ(a.measurements.cursorSeconds, b.measurements.cursorSeconds);
    EXPECT_EQ(a.measurements.cursorVolts, b.measurements.cursorVolts);
    EXPECT_EQ(a.measurements.gate, b.measurements.gate);
    EXPECT_EQ(a.spectrum.open, b.spectrum.open);
    EXPECT_EQ(a.spectrum.window, b.spectrum.window);
    EXPECT_EQ(a.spectrum.unit, b.spectrum.unit);
    EXPECT_EQ(a.spectrum.logarithmicAxis, b.spectrum.logarithmicAxis);
    EXPECT_EQ(a.spectrum.removeDc, b.spectrum.removeDc);
    EXPECT_EQ(a.spectrum.top, b.spectrum.top);
    EXPECT_EQ(a.spectrum.range, b.spectrum.range);
    EXPECT_EQ(a.spectrum.averaging, b.spectrum.averaging);
    EXPECT_EQ(a.spectrum.averagingSweeps, b.spectrum.averagingSweeps);
    EXPECT_EQ(a.spectrum.gate, b.spectrum.gate);
    EXPECT_EQ(a.decoders.open, b.decoders.open);
    // A missing list and an empty one are different answers: the first says the file held no
    // decoders setting, the second that it held no decoders. This has to stop the comparison,
    // since the lines below read the list of b on the strength of a having one.
    ASSERT_EQ(a.decoders.decoders.has_value(), b.decoders.decoders.has_value());
    if (a.decoders.decoders) {
        // Also an ASSERT, because the loop indexes both lists by the length of the first and would
        // run past the end of a shorter second one.
        ASSERT_EQ(a.decoders.decoders->size(), b.decoders.decoders->size());
        for (std::size_t i = 0; i < a.decoders.decoders->size(); ++i) {
            const SetupDecoder& x = (*a.decoders.decoders)[i];
            const SetupDecoder& y = (*b.decoders.decoders)[i];
            EXPECT_EQ(x.id, y.id) << i;
            EXPECT_EQ(x.stackedOn, y.stackedOn) << i;
            EXPECT_EQ(x.channels, y.channels) << i;
            EXPECT_EQ(x.options, y.options) << i;
            EXPECT_EQ(x.hiddenRows, y.hiddenRows) << i;
            EXPECT_EQ(x.on, y.on) << i;
        }
    }
    // The volts are compared for plain presets as well. Nothing sets them there, so they must come
    // back as a fresh setup has them, and a reader that filled in a preset's own volts would fail
    // here.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.decoders.thresholds[i].preset, b.decoders.thresholds[i].preset) << i;
        EXPECT_EQ(a.decoders.thresholds[i].lowVolts, b.decoders.thresholds[i].lowVolts) << i;
        EXPECT_EQ(a.decoders.thresholds[i].highVolts, b.decoders.thresholds[i].highVolts) << i;
        EXPECT_EQ(a.decoders.mathThresholds[i].preset, b.decoders.mathThresholds[i].preset) << i;
        EXPECT_EQ(a.decoders.mathThresholds[i].lowVolts, b.decoders.mathThresholds[i].lowVolts) << i;
        EXPECT_EQ(a.decoders.mathThresholds[i].highVolts, b.decoders.mathThresholds[i].highVolts) << i;
    }
}

// Writes the full setup, reads the text into a fresh one and compares. The comparison alone can't
// catch a writer and a reader that are wrong in the same way, such as both counting inputs from 0,
// so the lines after it check pieces of the text itself.
TEST(SetupFile, EverySettingReadsBackAsWritten) {
    const SetupSettings written = EverySetting();
    const std::string text = WriteSetup(written);
    SetupSettings read;
    // An empty string means success, and anything else is the refusal message. The test stops on a
    // refusal, since comparing a setup that was not filled would bury the message under a failure
    // for each setting.
    ASSERT_EQ(ReadSetup(text, &read), "") << text;
    ExpectSame(written, read);
    // A person can read it: one setting a line, in the window's order.
    EXPECT_EQ(text.rfind("{\n  \"format\": \"Vantor setup\",\n  \"version\": 1,\n  \"inputs\"", 0), 0u)
        << text;
    // These checks pin the words the file uses for stored numbers. Run mode 2 is written as
    // "Stop", the third of "Continuous", "Single" and "Stop", and window 3 as "Blackman-Harris",
    // the fourth of its list. Reordering such a list would still read back the same within one
    // build, but would change the meaning of files already saved.
    EXPECT_NE(text.find("\"persistence\": \"Infinite\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"runMode\": \"Stop\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"window\": \"Blackman-Harris\""), std::string::npos) << text;
    // The eeprom24xx decoder holds stackedOn 0, the index of the i2c before it, and the file
    // counts one higher.
    EXPECT_NE(text.find("\"stackedOn\": 1"), std::string::npos) << "decoders counted from 1, as listed\n"
                                                                << text;
    // From the first uart, whose rx is index 3. The second uart holds kDecodeInputs + 1, the
    // second math trace, and is found by name below.
    EXPECT_NE(text.find("\"rx\": 4"), std::string::npos) << "inputs counted from 1\n" << text;
    EXPECT_NE(text.find("\"rx\": \"M2\""), std::string::npos) << "math traces by name\n" << text;
}

// Leaving out a section, or a key within one, is allowed, and the setting then stays unset instead
// of taking a default. The lists are the exception: they keep their full length, with {} for an
// entry that says nothing, as a list of three inputs is refused.
TEST(SetupFile, AnOlderSetupLeavesWhatItLacksUnset) {
    // A first-version file that holds only some sections, as a later version
    // will read this one's.
    const std::string text = R"({"format": "Vantor setup", "version": 1,
        "inputs": [{"on": true}, {"millivoltsPerDivision": 500}, {}, {}],
        "pulseOutputs": [{"dutyPercent": 20}, {}]})";
    // Starts fresh, so whatever is set afterwards came from the file.
    SetupSettings read;
    ASSERT_EQ(ReadSetup(text, &read), "");
    EXPECT_EQ(read.inputs[0].on, true);
    // Unset goes by the single setting, not by the entry: the file gives this input its on state
    // but no sensitivity, and the next input the reverse.
    EXPECT_FALSE(read.inputs[0].millivoltsPerDivision);
    EXPECT_EQ(read.inputs[1].millivoltsPerDivision, 500);
    EXPECT_EQ(read.pulseOutputs[0].dutyPercent, 20);
    EXPECT_FALSE(read.microsecondsPerDivision);
    EXPECT_FALSE(read.trigger.on);
    EXPECT_FALSE(read.runMode);
    EXPECT_FALSE(read.analogOutputs[0].frequencyHz);
    EXPECT_FALSE(read.measurements.open);
    EXPECT_FALSE(read.measurements.gate) << "a file from before gates measures whole sweeps";
    EXPECT_FALSE(read.spectrum.open);
    EXPECT_FALSE(read.spectrum.gate) << "a file from before the spectrum's gate takes whole sweeps";
    EXPECT_FALSE(read.decoders.open);
    // Tests that the list is absent, not that it is empty: an optional holding an empty list would
    // count as true and fail here.
    EXPECT_FALSE(read.decoders.decoders);
}

// One row of the table of refused files: the text to load and the message it must give.
struct BadSetup {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits, as gtest requires.
    const char* name;
    std::string text;
    std::string message;  ///< the whole message, or its start when it ends in "…"
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it must stay in the
// namespace of BadSetup. Without it gtest would fall back to dumping the bytes of the struct.
void PrintTo(const BadSetup& bad, std::ostream* os) {
    *os << bad.name;
}

// Wraps sections in a correct format and version, so that the fault under test is the one
// reported. The text goes in unchecked, which lets a row pass broken JSON. Messages that name a
// column depend on the header's exact spelling: it is 39 characters long and ", " follows, so the
// sections begin at column 42. A line break within the sections starts the column count again.
std::string Valid(const std::string& sections) {
    return R"({"format": "Vantor setup", "version": 1)" + (sections.empty() ? "" : ", " + sections) + "}";
}

// Settings given here are reported under the key "windows.spectrum.", which the expected messages
// spell out.
std::string Spectrum(const std::string& settings) {
    return Valid(R"("windows": {"spectrum": {)" + settings + "}}");
}

// Takes the list's items, not the list, so a row can give one decoder or several. The first is
// reported as decoders[0], while a stackedOn in the file counts from 1: in the row that stacks the
// first decoder on 2, the key says decoders[0] and the text says decoder 2.
std::string Decoders(const std::string& list) {
    return Valid(R"("windows": {"decoders": {"decoders": [)" + list + "]}}");
}

// Puts the entry second of the four, so its messages name thresholds[1]. That shows the index in
// the key is really worked out, which an entry in first place would not.
std::string Thresholds(const std::string& second) {
    return Valid(R"("windows": {"decoders": {"thresholds": [{}, )" + second + ", {}, {}]}}");
}

/// `entry` `count` times over, as a list's items.
std::string Repeated(const std::string& entry, std::size_t count) {
    // A count of 0 gives an empty string, which makes an empty list. The separator goes before
    // each item but the first, as JSON allows no trailing comma.
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += (i == 0 ? "" : ", ") + entry;
    return list;
}

/// `height` decoders, each stacked on the one before: the height is refused
/// before any decoder is looked up among those installed.
std::string Stack(int height) {
    // The bottom decoder reads inputs and so has no stackedOn. The one at index i then names i,
    // which counted from 1 is the decoder just before it. With a height of 7 the last is
    // decoders[6], stacked on 6, and that is the one whose refusal the table expects.
    std::string list = R"({"id": "i2c"})";
    for (int i = 1; i < height; ++i)
        list += R"(, {"id": "i2c", "stackedOn": )" + std::to_string(i) + "}";
    return list;
}

// Holds nothing of its own; it gives the test its parameter type and the name the table is
// attached to.
class BadSetupFile : public ::testing::TestWithParam<BadSetup> {};

// Runs once for each row. A refusal has two halves, and both are checked: the message, and that
// the settings held before the load are still there in full, with no section taken from the part
// of the file that was good.
TEST_P(BadSetupFile, IsRefusedWithItsMessageAndNothingRead) {
    const BadSetup& bad = GetParam();
    // Filled beforehand on purpose. Starting from an empty setup, a reader that cleared the
    // settings before refusing the file would go unnoticed.
    SetupSettings setup = EverySetting();
    const std::string message = ReadSetup(bad.text, &setup);
    // Takes several bytes in UTF-8, so the code below measures it with size() and does not count
    // it as one character.
    const std::string ellipsis = "…";
    if (bad.message.size() > ellipsis.size() &&
        bad.message.compare(bad.message.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        EXPECT_EQ(message.rfind(bad.message.substr(0, bad.message.size() - ellipsis.size()), 0), 0u)
            << message;
    else
        EXPECT_EQ(message, bad.message);
    // Reached even when the message was wrong, since the checks above are EXPECTs, so one run
    // shows both halves.
    ExpectSame(setup, EverySetting());
}

// A row should hold a single fault, as one message comes back. Places are worked out from the
// text: in NestedDeep 38 characters come before the brackets, the outer brace is level 1, the
// bracket at column 39 is level 2, and level 9, the first too deep, is at column 46. Limits appear
// as plain numbers in the messages, so changing kMostDecoders or kDeepestDecoderStack means
// changing their rows too. The decoder rows rely on uart, i2c and eeprom24xx being installed where
// the tests run.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSetupFile,
    ::testing::Values(
        BadSetup{"Empty", "  \n", "the file is empty"},
        BadSetup{"NotJson", "PNG\x89\x01\x02", "line 1, column 1: damaged, …"},
        BadSetup{"CutShort", "{\n  \"format\": \"Vantor setup\",\n  \"version\": 1,\n  \"inputs\": [\n",
                 "line 5, column 1: damaged, …"},
        // Printing or walking a tree this deep overflowed the stack.
        BadSetup{"NestedDeep",
                 R"({"format": "Vantor setup", "version": )" + std::string(100000, '[') +
                     std::string(100000, ']') + "}",
                 "line 1, column 46: nested more than 8 levels deep"},
        BadSetup{"NestedDeepOnALaterLine", Valid("\n\"windows\": " + std::string(20, '{')),
                 "line 2, column 19: nested more than 8 levels deep"},
        BadSetup{"KeyTwice", Valid("\"inputs\": [{}, {\"on\": true,\n \"on\": false}, {}, {}]"),
                 "line 2, column 2: the key \"on\" comes twice in one object"},
        BadSetup{"KeyTwiceSpelledApart", R"({"format": "Vantor setup", "version": 1, "vers\u0069on": 2})",
                 "line 1, column 42: the key \"vers\\u0069on\" comes twice in one object"},
        // Brackets, braces and quotes inside a string are text, not structure.
        BadSetup{"BracketsInText", Valid(R"("colour": "[[[[[[[[[[{{{{{{{{{{\"{{{{")"),
                 "key \"colour\": is not a setting of this program"},
        BadSetup{"MissingComma", "{\"format\": \"Vantor setup\"\n\"version\": 1}",
                 "line 2, column 9: damaged, while parsing object - unexpected string literal; expected '}'"},
        BadSetup{"OtherJson", R"({"name": "a package", "version": 1})",
                 "not a Vantor setup: it has no \"format\": \"Vantor setup\""},
        BadSetup{"TopLevelArray", "[1, 2]", "not a Vantor setup: it has no \"format\": \"Vantor setup\""},
        BadSetup{"NoVersion", R"({"format": "Vantor setup"})", "key \"version\": is missing"},
        BadSetup{"NewerVersion", R"({"format": "Vantor setup", "version": 2})",
                 "key \"version\": is 2, from a newer Vantor; this one reads up to 1"},
        BadSetup{"VersionText", R"({"format": "Vantor setup", "version": "1"})",
                 "key \"version\": is \"1\", not a whole number"},
        BadSetup{"UnknownKey", Valid(R"("colour": "red")"),
                 "key \"colour\": is not a setting of this program"},
        BadSetup{"UnknownNestedKey", Valid(R"("trigger": {"on": false, "slope": 1})"),
                 "key \"trigger.slope\": is not a setting of this program"},
        BadSetup{"ThreeInputs", Valid(R"("inputs": [{}, {}, {}])"),
                 "key \"inputs\": is [{},{},{}], not a list of 4 inputs"},
        BadSetup{"OnAsText", Valid(R"("inputs": [{}, {}, {"on": "yes"}, {}])"),
                 "key \"inputs[2].on\": is \"yes\", not true or false"},
        BadSetup{"SensitivityBetweenDetents",
                 Valid(R"("inputs": [{"millivoltsPerDivision": 300}, {}, {}, {}])"),
                 "key \"inputs[0].millivoltsPerDivision\": 300 is not a sensitivity of this program (50, "
                 "100, 200, "
                 "500, 1000 or 2000)"},
        BadSetup{"LevelOffScreen",
                 Valid(R"("inputs": [{}, {"millivoltsPerDivision": 100, "level": 0.5}, {}, {}])"),
                 "key \"inputs[1].level\": lies off the screen at 100 mV/div (4 divisions either side)"},
        BadSetup{"LevelOutOfRange", Valid(R"("inputs": [{}, {}, {}, {"level": -9}])"),
                 "key \"inputs[3].level\": -9 lies outside -8 to 8 V"},
        BadSetup{"HugeNumber", Valid(R"("trigger": {"level": 1e999})"),
                 "damaged: number overflow parsing '1e999'"},
        BadSetup{"TimeBaseNotAStep", Valid(R"("timeBase": {"microsecondsPerDivision": 3000})"),
                 "key \"timeBase.microsecondsPerDivision\": 3000 is not a time base of this program (…"},
        BadSetup{"DisplayMode", Valid(R"("display": {"mode": "XY"})"),
                 "key \"display.mode\": is \"XY\", not one of \"Y-T\" or \"X-Y\""},
        BadSetup{
            "PickOfInputOff",
            Valid(
                R"("inputs": [{"on": true}, {"on": false}, {}, {}], "display": {"mode": "X-Y", "x": 1, "y": 2})"),
            "key \"display.y\": picks input 2, which is off"},
        BadSetup{"TriggerInXY", Valid(R"("display": {"mode": "X-Y"}, "trigger": {"on": true})"),
                 "key \"trigger.on\": is true, but the trigger is off in X-Y display"},
        BadSetup{"TriggerOnInputOff",
                 Valid(R"("inputs": [{}, {}, {"on": false}, {}], "trigger": {"on": true, "source": 3})"),
                 "key \"trigger.source\": is input 3, which is off"},
        BadSetup{"TriggerSource", Valid(R"("trigger": {"source": 5})"),
                 "key \"trigger.source\": 5 lies outside 1 to 4"},
        BadSetup{"Edge", Valid(R"("trigger": {"edge": "up"})"),
                 "key \"trigger.edge\": is \"up\", not one of \"falling\" or \"rising\""},
        BadSetup{"RunMode", Valid(R"("runMode": 0)"),
                 "key \"runMode\": is 0, not one of \"Continuous\", \"Single\" or \"Stop\""},
        BadSetup{"AnalogFrequencyTooHigh", Valid(R"("analogOutputs": [{}, {"frequencyHz": 30000}])"),
                 "key \"analogOutputs[1].frequencyHz\": 30000 lies outside 0.1 to 25000 Hz"},
        BadSetup{"AmplitudeBetweenSteps", Valid(R"("analogOutputs": [{"amplitudeVolts": 1.1}, {}])"),
                 "key \"analogOutputs[0].amplitudeVolts\": is not a multiple of 0.25 V"},
        BadSetup{"PulseFrequencyTooLow", Valid(R"("pulseOutputs": [{"frequencyHz": 0.5}, {}])"),
                 "key \"pulseOutputs[0].frequencyHz\": 0.5 lies outside 1 to 25000 Hz"},
        BadSetup{"DutyFraction", Valid(R"("pulseOutputs": [{}, {"dutyPercent": 50.5}])"),
                 "key \"pulseOutputs[1].dutyPercent\": is 50.5, not a whole number"},
        BadSetup{"DutyWholeButHuge", Valid(R"("pulseOutputs": [{}, {"dutyPercent": 1e100}])"),
                 "key \"pulseOutputs[1].dutyPercent\": 1e+100 lies outside 1 to 99"},
        BadSetup{"DutyWithAPoint", Valid(R"("pulseOutputs": [{}, {"dutyPercent": 50.0}])"),
                 "key \"pulseOutputs[1].dutyPercent\": is 50.0, a whole number written with a point or "
                 "exponent"},
        BadSetup{
            "Average", Valid(R"("captureModes": {"average": 32})"),
            "key \"captureModes.average\": 32 is not a depth of this program (0, 2, 4, 8, 16, 64 or 256)"},
        BadSetup{"Persistence", Valid(R"("captureModes": {"persistence": "5 s"})"),
                 "key \"captureModes.persistence\": …"},
        BadSetup{"UnknownWindow", Valid(R"("windows": {"scope": {}})"),
                 "key \"windows.scope\": is not a setting of this program"},
        BadSetup{"CursorPair", Valid(R"("windows": {"measurements": {"cursorVolts": [1]}})"),
                 "key \"windows.measurements.cursorVolts\": is [1], not a pair of numbers"},
        BadSetup{"MeasurementGate", Valid(R"("windows": {"measurements": {"gate": "zoom"}})"),
                 "key \"windows.measurements.gate\": is \"zoom\", not one of \"sweep\", \"screen\" or "
                 "\"cursors\""},
        BadSetup{"SpectrumGate", Spectrum(R"("gate": "marker")"),
                 "key \"windows.spectrum.gate\": is \"marker\", not one of \"sweep\", \"screen\" or "
                 "\"cursors\""},
        BadSetup{"SpectrumKey", Spectrum(R"("open": true, "zoom": 2)"),
                 "key \"windows.spectrum.zoom\": is not a setting of this program"},
        BadSetup{"WindowFunction", Spectrum(R"("window": "Hanning")"),
                 "key \"windows.spectrum.window\": is \"Hanning\", not one of \"Rectangular\", \"Hann\", "
                 "\"Hamming\", \"Blackman-Harris\" or \"Flat-top\""},
        BadSetup{"TopWithoutItsUnit", Spectrum(R"("top": 10)"),
                 "key \"windows.spectrum.top\": needs the \"unit\" it is in"},
        BadSetup{"TopBeyondTheUnit", Spectrum(R"("unit": "Vrms", "top": 30)"),
                 "key \"windows.spectrum.top\": 30 lies outside 0.001 to 20 Vrms"},
        BadSetup{"RangeBeyondTheUnit", Spectrum(R"("unit": "dBr", "range": 2)"),
                 "key \"windows.spectrum.range\": 2 lies outside 5 to 300 dBr"},
        BadSetup{"AveragedSweeps", Spectrum(R"("averaging": "Linear", "averagingSweeps": 1)"),
                 "key \"windows.spectrum.averagingSweeps\": 1 lies outside 2 to 256"},
        BadSetup{"DecoderNotInstalled", Decoders(R"({"id": "uart2"})"),
                 "key \"windows.decoders.decoders[0].id\": \"uart2\" is not a decoder installed here"},
        BadSetup{"DecoderWithoutId", Decoders(R"({"on": true})"),
                 "key \"windows.decoders.decoders[0].id\": is missing"},
        BadSetup{"DecoderKey", Decoders(R"({"id": "uart", "colour": 1})"),
                 "key \"windows.decoders.decoders[0].colour\": is not a setting of this program"},
        BadSetup{"OptionNotAllowed", Decoders(R"({"id": "uart", "options": {"parity": "maybe"}})"),
                 "key \"windows.decoders.decoders[0].options.parity\": \"maybe\" is not one of \"none\", "
                 "\"odd\", \"even\", \"zero\", \"one\" or \"ignore\""},
        BadSetup{"OptionNotAWholeNumber", Decoders(R"({"id": "uart", "options": {"baudrate": "fast"}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": \"fast\" is not a whole number"},
        BadSetup{"OptionNotText", Decoders(R"({"id": "uart", "options": {"baudrate": 9600}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": is 9600, where the file holds every "
                 "option's value as text, in quotes"},
        // As the decoders window once took them and saved them.
        BadSetup{"OptionWithBlank", Decoders(R"({"id": "uart", "options": {"baudrate": " 9600"}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": \" 9600\" is not a whole number"},
        BadSetup{"OptionWithSign", Decoders(R"({"id": "uart", "options": {"baudrate": "+9600"}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": \"+9600\" is not a whole number"},
        BadSetup{"OptionWithExponent", Decoders(R"({"id": "uart", "options": {"baudrate": "1e23"}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": \"1e23\" is a whole number, but the "
                 "option takes it in digits only (as 9600)"},
        BadSetup{"OptionBeyondWholeNumbers",
                 Decoders(R"({"id": "uart", "options": {"baudrate": "100000000000000000000000"}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": \"100000000000000000000000\" lies "
                 "beyond the whole numbers the option takes (…"},
        BadSetup{"TooManyDecoders", Decoders(Repeated(R"({"id": "uart"})", kMostDecoders + 1)),
                 "key \"windows.decoders.decoders\": holds 17 decoders, more than the window holds (16)"},
        BadSetup{"StackTooHigh", Decoders(Stack(kDeepestDecoderStack + 1)),
                 "key \"windows.decoders.decoders[6].stackedOn\": makes a stack of 7 decoders, more than the "
                 "window holds (6)"},
        BadSetup{"OptionUnknown", Decoders(R"({"id": "i2c", "options": {"baudrate": "9600"}})"),
                 "key \"windows.decoders.decoders[0].options.baudrate\": is not an option of \"i2c\""},
        BadSetup{"ChannelOutOfRange", Decoders(R"({"id": "uart", "channels": {"rx": 5}})"),
                 "key \"windows.decoders.decoders[0].channels.rx\": 5 lies outside 1 to 4"},
        BadSetup{"ChannelNoMathTrace", Decoders(R"({"id": "uart", "channels": {"rx": "M5"}})"),
                 "key \"windows.decoders.decoders[0].channels.rx\": is \"M5\", not one of \"M1\", \"M2\", "
                 "\"M3\" or \"M4\""},
        BadSetup{"MathThresholdsTooFew",
                 Valid(R"("windows": {"decoders": {"mathThresholds": [{}, {}, {}]}})"),
                 "key \"windows.decoders.mathThresholds\": is [{},{},{}], not a list of 4 math traces"},
        BadSetup{"ChannelUnknown", Decoders(R"({"id": "uart", "channels": {"scl": 1}})"),
                 "key \"windows.decoders.decoders[0].channels.scl\": is not a channel of \"uart\""},
        BadSetup{"RowUnknown", Decoders(R"({"id": "i2c", "hiddenRows": ["bits", "rx"]})"),
                 "key \"windows.decoders.decoders[0].hiddenRows[1]\": \"rx\" is not a row of \"i2c\""},
        BadSetup{"StackedOnALaterDecoder", Decoders(R"({"id": "eeprom24xx", "stackedOn": 2}, {"id": "i2c"})"),
                 "key \"windows.decoders.decoders[0].stackedOn\": is decoder 2, which does not come before "
                 "this one"},
        BadSetup{"StackedOnTheWrongDecoder",
                 Decoders(R"({"id": "uart"}, {"id": "eeprom24xx", "stackedOn": 1})"),
                 "key \"windows.decoders.decoders[1].stackedOn\": \"eeprom24xx\" cannot decode the output of "
                 "decoder 1 (\"uart\")"},
        BadSetup{"StackedDecoderAlone", Decoders(R"({"id": "eeprom24xx"})"),
                 "key \"windows.decoders.decoders[0].stackedOn\": is missing: \"eeprom24xx\" decodes the "
                 "output of another decoder"},
        BadSetup{"StackedDecoderWithInputs",
                 Decoders(R"({"id": "i2c"}, {"id": "eeprom24xx", "stackedOn": 1, "channels": {"scl": 1}})"),
                 "key \"windows.decoders.decoders[1].channels\": are given, but a decoder stacked on another "
                 "reads no inputs"},
        BadSetup{"ThresholdPreset", Thresholds(R"({"preset": "2.5 V"})"),
                 "key \"windows.decoders.thresholds[1].preset\": is \"2.5 V\", not one of …"},
        BadSetup{
            "CustomWithoutHigh", Thresholds(R"({"preset": "Custom", "lowVolts": 0.5})"),
            "key \"windows.decoders.thresholds[1].highVolts\": is missing: the \"Custom\" preset needs it"},
        BadSetup{"VoltsWithAPreset", Thresholds(R"({"preset": "3.3 V", "lowVolts": 0.5})"),
                 "key \"windows.decoders.thresholds[1].lowVolts\": is set, but only the \"Custom\" preset "
                 "takes it"},
        BadSetup{"LowAboveHigh", Thresholds(R"({"preset": "Custom", "lowVolts": 2, "highVolts": 1})"),
                 "key \"windows.decoders.thresholds[1].lowVolts\": lies above highVolts"},
        BadSetup{"ThresholdFarBeyond",
                 Thresholds(R"({"preset": "Custom", "lowVolts": 0, "highVolts": 1e300})"),
                 "key \"windows.decoders.thresholds[1].highVolts\": 1e+300 lies outside -8 to 8 V"},
        BadSetup{"ThresholdBeyondTheInputs",
                 Thresholds(R"({"preset": "Custom", "lowVolts": -12, "highVolts": 1})"),
                 "key \"windows.decoders.thresholds[1].lowVolts\": -12 lies outside -8 to 8 V"}),
    [](const ::testing::TestParamInfo<BadSetup>& info) { return std::string(info.param.name); });

}  // namespace
