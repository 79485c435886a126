// The simulated instrument's pattern sources, swept and decoded: what the decoders find is
// what the instrument was told to send.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorSim.h"
#include "protocolDecoding.h"

namespace {

/// One sweep of `samples` of every input, taken every `intervalUs`, with `pattern` wired.
std::array<std::vector<double>, 4> Sweep(const std::string& pattern, double intervalUs, int samples) {
    std::array<std::vector<double>, 4> volts;
    // These checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value,
    // which a function returning an array can't do. A failure is recorded against the calling
    // test, and the sweep carries on.
    EXPECT_TRUE(vantor_sim::reset("unpaced"));
    EXPECT_EQ(vantor_sim::command("pattern " + pattern), "ok");
    ScopeHandle handle = nullptr;
    EXPECT_EQ(Vantor_open(1, &handle), SUCCESS);
    // The instrument counts its channels from 1, while the returned array and the decoders count
    // from 0: channel 3 ends up in volts[2].
    for (int c = 1; c <= 4; ++c)
        Vantor_set_ChX_on(handle, c, true);
    Vantor_set_time_between_samples_in_us(handle, intervalUs);
    Request request = 0;
    EXPECT_EQ(Vantor_request_data(handle, &request, samples, 1), SUCCESS);
    // The samples are read only once the request has finished, and the request is released while
    // the handle it belongs to is still open.
    EXPECT_EQ(Vantor_wait_for_request_finish(handle, request), SUCCESS);
    for (int c = 0; c < 4; ++c) {
        volts[c].resize(samples);
        for (double& v : volts[c])
            Vantor_read_data(handle, request, c + 1, &v);
    }
    Vantor_release_request(handle, &request);
    Vantor_close(&handle);
    return volts;
}

// Turns a sweep into a job for DecodeSweep: microseconds become seconds, and each input gets the
// 3.3 V family's thresholds, 0.8 V and 2.0 V.
DecodeJob Job(const std::array<std::vector<double>, 4>& volts, double intervalUs,
              std::vector<DecoderConfiguration> decoders) {
    DecodeJob job;
    // Copied, not assigned, because job.volts also has places after the inputs, for math traces.
    // Those stay empty here.
    std::copy(volts.begin(), volts.end(), job.volts.begin());
    job.intervalS = intervalUs * 1e-6;
    for (int c = 0; c < 4; ++c)
        job.thresholds[c] = LogicFamilyPreset(3.3);
    job.decoders = std::move(decoders);
    return job;
}

/// The first texts of the annotations of `decoder` in the classes named.
std::string Texts(const DecodeResult& result, int decoder, const std::string& id,
                  const std::vector<std::string>& classes, const char* separator) {
    // `id` must name an installed decoder, as the pointer is used unchecked, and it must be the
    // one at position `decoder` in the job: annotationClass is an index into that decoder's own
    // class names.
    const DecoderInfo* info = FindDecoder(id);
    std::string text;
    for (const Annotation& a : result.annotations) {
        if (a.decoder != decoder)
            continue;
        const std::string& name = info->classNames[a.annotationClass];
        if (std::find(classes.begin(), classes.end(), name) != classes.end())
            text += (text.empty() ? "" : separator) + a.texts[0];
    }
    return text;
}

class PatternDecoding : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartDecoderLibrary(nullptr)); }
};

}  // namespace

TEST_F(PatternDecoding, Uart) {
    struct Case {
        long baud;
        double intervalUs;
        int samples;
    };
    // Ten bits a character make the 14 characters 140 bits: about 14.6 ms at 9600 baud in a sweep
    // of 40 ms, and 1.2 ms at 115200 baud in one of 3.2 ms. A bit spans about 10.4 and 8.7
    // samples.
    for (const Case& c : {Case{9600, 10.0, 4000}, Case{115200, 1.0, 3200}}) {
        SCOPED_TRACE(c.baud);
        const auto volts =
            Sweep("3 uart " + std::to_string(c.baud) + " Hello, Vantor!", c.intervalUs, c.samples);
        // The pattern drives input 3, which is index 2 for the decoder.
        DecoderConfiguration uart{
            "uart", {{"rx", 2}}, {{"baudrate", std::to_string(c.baud)}, {"format", "ascii"}}};
        const DecodeResult result = DecodeSweep(Job(volts, c.intervalUs, {uart}));
        EXPECT_EQ(result.errors[0], "");
        // Two repeats in the sweep, from wherever it began: one whole.
        EXPECT_NE(Texts(result, 0, "uart", {"rx-data"}, "").find("Hello, Vantor!"), std::string::npos)
            << Texts(result, 0, "uart", {"rx-data"}, "");
    }
}

// A write of three bytes to 0x50, decoded as I2C and, stacked on it, as a 24xx EEPROM.
TEST_F(PatternDecoding, I2cAndAnEepromStackedOnIt) {
    // At 100 kHz and 1 us a sample, each clock period has 10 samples. Address and three bytes,
    // with their acknowledge bits, take 36 clocks, or 360 of the 1200 samples.
    const auto volts = Sweep("1 i2c 2 100k write 0x50 00 42 43", 1.0, 1200);
    DecoderConfiguration i2c{"i2c", {{"scl", 0}, {"sda", 1}}, {}};
    // No channels are mapped: this decoder works on the output of decoder 0 of the job, the I2C
    // one.
    DecoderConfiguration eeprom{"eeprom24xx", {}, {}, true, 0};
    const DecodeResult result = DecodeSweep(Job(volts, 1.0, {i2c, eeprom}));
    EXPECT_EQ(result.errors, (std::vector<std::string>{"", ""}));
    EXPECT_NE(Texts(result, 0, "i2c", {"address-write", "data-write"}, " | ")
                  .find("Address write: 50 | Write | Data write: 00 | Data write: 42 | Data write: 43"),
              std::string::npos)
        << Texts(result, 0, "i2c", {"address-write", "data-write"}, " | ");
    // Checks only that the stacked decoder annotated something, not what it said.
    const bool eepromSpoke = std::any_of(result.annotations.begin(), result.annotations.end(),
                                         [](const Annotation& a) { return a.decoder == 1; });
    EXPECT_TRUE(eepromSpoke);
}

TEST_F(PatternDecoding, SpiInEveryMode) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        const auto volts = Sweep("1 spi 2 cs=3 mode=" + std::to_string(mode) + " 100k A5 3C 01", 1.0, 1200);
        // The mode number holds cpol in its upper bit and cpha in its lower one, so mode 2 gives
        // cpol 1 and cpha 0. The bytes must come out the same in all four.
        DecoderConfiguration spi{"spi",
                                 {{"clk", 0}, {"mosi", 1}, {"cs", 2}},
                                 {{"cpol", std::to_string(mode / 2)}, {"cpha", std::to_string(mode % 2)}}};
        const DecodeResult result = DecodeSweep(Job(volts, 1.0, {spi}));
        EXPECT_EQ(result.errors[0], "");
        EXPECT_NE(Texts(result, 0, "spi", {"mosi-data"}, " ").find("A5 3C 01"), std::string::npos)
            << Texts(result, 0, "spi", {"mosi-data"}, " ");
    }
}
