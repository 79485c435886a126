// The waveform block's codes read back through the preamble's own formula,
// volts = (code - yreference) * yincrement, within half a step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "remoteControl/waveformBlock.h"
#include "remoteControl/waveformCodings.h"

namespace {

std::vector<double> Decoded(const std::string& bytes, const WaveformPreamble& p) {
    std::vector<double> volts;
    if (p.format == WaveformFormat::Ascii) {
        std::istringstream values(bytes);
        for (std::string value; std::getline(values, value, ',');)
            volts.push_back(std::stod(value));
        return volts;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t width = p.format == WaveformFormat::Word ? 2 : 1;
    for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
        const int code = width == 2 ? data[i] | data[i + 1] << 8 : data[i];
        volts.push_back((code - p.yReference) * p.yIncrement + p.yOrigin);
    }
    return volts;
}

}  // namespace

TEST(WaveformBlock, EveryFormatReadsBackWithinHalfAStepWithoutClipping) {
    // Both extremes of either sign, a value near zero, and a lopsided sweep
    // whose largest magnitude is negative.
    const std::vector<std::vector<double>> sweeps = {
        {-4.99756, 5.0, 0.0, 1e-4, 2.5, -2.5}, {-3.0, 0.25, 0.5, -1.75}, {0.0, 0.0, 0.0}};
    for (WaveformFormat format : {WaveformFormat::Byte, WaveformFormat::Word, WaveformFormat::Ascii}) {
        for (const std::vector<double>& volts : sweeps) {
            SCOPED_TRACE(static_cast<int>(format));
            const WaveformPreamble p = PreambleOf(volts, 20e-6, format);
            EXPECT_EQ(p.yOrigin, 0.0);
            EXPECT_GT(p.yIncrement, 0.0);
            const std::string bytes = EncodeWaveform(volts, p);
            const std::vector<double> read = Decoded(bytes, p);
            ASSERT_EQ(read.size(), volts.size());
            const double tolerance = format == WaveformFormat::Ascii ? 1e-6 * 5 : p.yIncrement / 2;
            for (std::size_t i = 0; i < volts.size(); ++i)
                EXPECT_NEAR(read[i], volts[i], tolerance) << "sample " << i;
        }
    }
}

TEST(WaveformBlock, WordIsLeastSignificantByteFirstAndANonNumberReadsAsZero) {
    const std::vector<double> volts = {1.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
    const WaveformPreamble p = PreambleOf(volts, 1e-3, WaveformFormat::Word);
    EXPECT_EQ(p.yReference, 32768.0);
    const std::string bytes = EncodeWaveform(volts, p);
    ASSERT_EQ(bytes.size(), 6u);
    // +1 V is the top code 65535, -1 V code 1, NaN the reference 32768.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xff\xff", 2));
    EXPECT_EQ(bytes.substr(2, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(bytes.substr(4, 2), std::string("\x00\x80", 2));
}

TEST(WaveformBlock, PreambleHoldsTheTenFieldsInOrder) {
    const WaveformPreamble p = PreambleOf(std::vector<double>(1200, 0.5), 1.25e-3, WaveformFormat::Byte);
    EXPECT_EQ(FormatPreamble(p),
              "1,0,1200,1,1.250000E-03,0.000000E+00,0.000000E+00,3.937008E-03,0.000000E+00,1.280000E+02");
}

// A coding is made once per source, format and stamp of its samples, and
// made anew when the stamp changes; one whose coding threw is kept as none.
TEST(WaveformCodings, CodedOnceAStampAndAnewOnAnother) {
    WaveformCodings codings;
    int made = 0;
    auto coding = [&made](const std::string& bytes) {
        return [&made, bytes] {
            ++made;
            return CodedWaveform{"preamble", bytes};
        };
    };
    struct Read {
        int source;
        WaveformFormat format;
        unsigned long stamp;
        const char* coded;  ///< what the coder would make now
        const char* served;
        int made;  ///< codings made so far
    };
    const Read reads[] = {
        {1, WaveformFormat::Byte, 1, "a", "a", 1},
        {1, WaveformFormat::Byte, 1, "b", "a", 1},  // the same sweep read again
        {1, WaveformFormat::Word, 1, "c", "c", 2},  // another format of it
        {5, WaveformFormat::Byte, 1, "d", "d", 3},  // another source, the same stamp
        {1, WaveformFormat::Byte, 2, "e", "e", 4},  // a new sweep
        {1, WaveformFormat::Word, 2, "f", "f", 5},
        {5, WaveformFormat::Byte, 1, "g", "d", 5},  // a math trace not computed anew
        {1, WaveformFormat::Byte, 1, "h", "h", 6},  // an older stamp is another one
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.coded);
        EXPECT_EQ(codings.Get(read.source, read.format, read.stamp, coding(read.coded)).block, read.served);
        EXPECT_EQ(made, read.made);
    }
    EXPECT_THROW(
        codings.Get(2, WaveformFormat::Ascii, 3, []() -> CodedWaveform { throw std::length_error("x"); }),
        std::length_error);
    EXPECT_EQ(codings.Get(2, WaveformFormat::Ascii, 3, coding("i")).block, "i");
    EXPECT_THROW(codings.Get(9, WaveformFormat::Byte, 1, coding("j")), std::out_of_range);
}

TEST(WaveformCodings, ACodingIsTheBlockAndPreambleOfItsSamples) {
    const std::vector<double> volts = {0.5, -0.25, 0.0};
    const CodedWaveform coded = CodeWaveform(volts, 1e-3, WaveformFormat::Byte);
    const WaveformPreamble p = PreambleOf(volts, 1e-3, WaveformFormat::Byte);
    EXPECT_EQ(coded.preamble, FormatPreamble(p));
    EXPECT_EQ(coded.block, "#13" + EncodeWaveform(volts, p));
}
