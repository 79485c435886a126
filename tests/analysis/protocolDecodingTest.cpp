// Decoding sweeps through libsigrokdecode, checked against sigrok-cli given
// the same logic levels: the same decoder must find the same annotations at
// the same samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocolDecoding.h"
#include "schmittTrigger.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The high level of the generated line; low is 0 V.
constexpr double kHighV = 3.3;

/// An 8N1 UART line idling high at 0 V / 3.3 V with 30 mV of seeded noise:
/// `idle` samples, the frames, `idle` samples again.
std::vector<double> UartVolts(const std::string& text, double baud, double rate, int idle,
                              unsigned seed = 7) {
    std::vector<int> levels(idle, 1);
    const double bitSamples = rate / baud;
    for (unsigned char c : text) {
        // A frame is a start bit of 0, eight data bits with the lowest first, and a stop bit of 1.
        // 'H' (0x48) gives 0, then 0 0 0 1 0 0 1 0, then 1.
        std::vector<int> bits{0};
        for (int b = 0; b < 8; ++b)
            bits.push_back((c >> b) & 1);
        bits.push_back(1);
        const std::size_t start = levels.size();
        for (std::size_t b = 0; b < bits.size(); ++b) {
            // Each bit's end is rounded from the start of the frame, not from the bit before, so
            // rounding errors do not add up within a frame. At 1 MHz and 115200 baud a bit is 8.68
            // samples and the ends fall at 9, 17, 26 and 35.
            const auto end = start + static_cast<std::size_t>(std::lround((b + 1) * bitSamples));
            // resize fills only the samples it adds, so the bits already laid down keep their
            // levels.
            levels.resize(end, bits[b]);
        }
    }
    levels.resize(levels.size() + idle, 1);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 0.03);
    std::vector<double> volts(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        volts[i] = levels[i] * kHighV + noise(generator);
    return volts;
}

DecoderConfiguration Uart(int input, long baud) {
    DecoderConfiguration d;
    d.id = "uart";
    d.channels["rx"] = input;
    d.options["baudrate"] = std::to_string(baud);
    d.options["format"] = "ascii";
    return d;
}

DecodeJob JobOn(int input, std::vector<double> volts, double rate,
                std::vector<DecoderConfiguration> decoders) {
    DecodeJob job;
    job.thresholds[input] = MiddlePreset(volts);
    job.volts[input] = std::move(volts);
    job.intervalS = 1.0 / rate;
    job.decoders = std::move(decoders);
    return job;
}

/// "start-end text" of the annotations of one class, as sigrok-cli prints them.
std::vector<std::string> Lines(const DecodeResult& result, int decoder, const std::string& className) {
    // The class names are always those of the UART decoder, so `decoder` must be the index of a
    // UART in the job.
    const DecoderInfo* info = FindDecoder("uart");
    std::vector<std::string> lines;
    for (const Annotation& a : result.annotations) {
        if (a.decoder == decoder && info->classNames[a.annotationClass] == className)
            lines.push_back(std::to_string(a.startSample) + "-" + std::to_string(a.endSample) + " " +
                            a.texts[0]);
    }
    return lines;
}

/// What sigrok-cli's UART decoder finds in input `input` of the logic levels.
std::vector<std::string> SigrokCliUart(const std::vector<uint8_t>& logic, int input, double rate, long baud) {
    char path[] = "/tmp/vantor-logic-XXXXXX";
    // mkstemp replaces the X's with a unique name and opens the file. Only the name is needed, as
    // the stream below opens the file again.
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        std::ofstream csv(path);
        csv << "D0\n";  // without a header line sigrok-cli takes the first sample for one
        // One sample per row, with bit `input` of the packed levels picked out as 0 or 1.
        for (uint8_t bits : logic)
            csv << ((bits >> input) & 1) << '\n';
    }
    // Error output is merged into the normal output, so a complaint from sigrok-cli turns up among
    // the lines and in the failure message of the comparison.
    const std::string command =
        "sigrok-cli -I csv:column_formats=l:header=true:samplerate=" + std::to_string(std::llround(rate)) +
        " -i " + path + " -P uart:rx=D0:format=ascii:baudrate=" + std::to_string(baud) +
        " -A uart=rx-data --protocol-decoder-samplenum 2>&1";
    std::vector<std::string> lines;
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, out)) {
            std::string s(line);
            // Strips the newline at the end. For a line holding nothing else, find_last_not_of
            // returns npos, and adding 1 wraps to 0, which empties the string.
            s.erase(s.find_last_not_of('\n') + 1);
            // "208-278 uart-1: H"
            const auto colon = s.find(": ");
            // The decoder's name between the first space and the colon is dropped, so the example
            // becomes "208-278 H", the form Lines produces. A line of another shape is kept whole
            // and makes the comparison fail visibly.
            const auto space = s.find(' ');
            if (colon != std::string::npos && space < colon)
                lines.push_back(s.substr(0, space) + " " + s.substr(colon + 2));
            else
                lines.push_back(s);
        }
        // pclose waits for the command to end, so the file can be removed afterwards.
        pclose(out);
    }
    unlink(path);
    return lines;
}

// Joins the received characters of every decoder in the result without telling them apart, so all
// annotations must come from UART decoders. A second UART that decoded anything would add its text
// too.
std::string DataText(const DecodeResult& result) {
    const DecoderInfo* info = FindDecoder("uart");
    std::string text;
    for (const Annotation& a : result.annotations) {
        if (info->classNames[a.annotationClass] == "rx-data")
            text += a.texts[0];
    }
    return text;
}

class ProtocolDecoding : public ::testing::Test {
protected:
    // Starts the library once for the suite, and shows the library's own message if that fails.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(StartDecoderLibrary(&error)) << error;
    }
};

}  // namespace

TEST(SchmittTrigger, NoiseBetweenThresholdsKeepsTheLevel) {
    const Thresholds t{1.0, 2.0};
    struct Case {
        std::vector<double> volts;
        std::vector<uint8_t> levels;
    };
    // In the first row 1.9 stays low because it has not passed 2.0, 2.1 goes high, 1.1 stays high
    // and 0.9 goes low. For a first sample between the thresholds the midpoint 1.5 decides: 1.6
    // starts high and 1.4 low.
    const Case cases[] = {
        {{0.0, 1.9, 1.1, 2.1, 1.1, 0.9, 1.9}, {0, 0, 0, 1, 1, 0, 0}},  // hysteresis both ways
        {{0.0, 2.0, 2.1, 1.0, 1.0}, {0, 0, 1, 1, 1}},                  // a threshold itself is no crossing
        {{1.6, 1.9, 0.9}, {1, 1, 0}},                                  // starts at the nearer threshold
        {{1.4, 1.1, 2.1}, {0, 0, 1}},
        {{kNaN, 2.5, kNaN, 0.5}, {0, 1, 1, 0}},  // a sample that is no number keeps the level
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchmittTrigger(c.volts, t), c.levels);
}

TEST(SchmittTrigger, Presets) {
    // The lowest and highest numbers are 0.2 and 3.2, so the middle is 1.7 and each threshold lies
    // 0.45 away, 15 % of the 3.0 V span. The NaN is passed over.
    const Thresholds middle = MiddlePreset({0.2, kNaN, 3.2, 1.0});
    EXPECT_NEAR(middle.lowV, 1.7 - 0.45, 1e-12);
    EXPECT_NEAR(middle.highV, 1.7 + 0.45, 1e-12);
    // Without a single number there is no span to work from, and the default thresholds come back.
    EXPECT_EQ(MiddlePreset({kNaN}), Thresholds{});
    // The 3.3 V family has fixed levels, while the 5.0 V and 1.8 V results match 0.7 and 0.3 times
    // the supply.
    EXPECT_EQ(LogicFamilyPreset(3.3), (Thresholds{0.8, 2.0}));
    EXPECT_NEAR(LogicFamilyPreset(5.0).highV, 3.5, 1e-12);
    EXPECT_NEAR(LogicFamilyPreset(1.8).lowV, 0.54, 1e-12);
}

TEST_F(ProtocolDecoding, DescribesInstalledDecoders) {
    const DecoderInfo* uart = FindDecoder("uart");
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(uart->name, "UART");
    const auto baud = std::find_if(uart->options.begin(), uart->options.end(),
                                   [](const DecoderOptionInfo& o) { return o.id == "baudrate"; });
    ASSERT_NE(baud, uart->options.end());
    EXPECT_EQ(baud->kind, DecoderOptionInfo::Kind::Integer);
    // Default values are held as text even for an integer option, the same form in which
    // DecoderSetup takes its options.
    EXPECT_EQ(baud->defaultValue, "115200");
    const auto parity = std::find_if(uart->options.begin(), uart->options.end(),
                                     [](const DecoderOptionInfo& o) { return o.id == "parity"; });
    ASSERT_NE(parity, uart->options.end());
    EXPECT_NE(std::find(parity->values.begin(), parity->values.end(), "even"), parity->values.end());
    const DecoderInfo* i2c = FindDecoder("i2c");
    ASSERT_NE(i2c, nullptr);
    std::vector<std::string> stackable;
    for (const DecoderInfo* d : DecodersStackableOn(*i2c))
        stackable.push_back(d->id);
    EXPECT_NE(std::find(stackable.begin(), stackable.end(), "eeprom24xx"), stackable.end());
    EXPECT_EQ(FindDecoder("no-such-decoder"), nullptr);
}

TEST_F(ProtocolDecoding, UartMatchesSigrokCli) {
    struct Case {
        long baud;
        double rate;
    };
    // These give about 20.8, 8.7 and 27.8 samples a bit, none of them whole, so the bit edges fall
    // unevenly on the samples.
    for (const Case& c : {Case{9600, 200e3}, Case{115200, 1e6}, Case{115200, 3.2e6}}) {
        SCOPED_TRACE(c.baud);
        const DecodeJob job =
            JobOn(2, UartVolts("Hello, Vantor!", c.baud, c.rate, 300), c.rate, {Uart(2, c.baud)});
        const DecodeResult result = DecodeSweep(job);
        EXPECT_EQ(result.errors, std::vector<std::string>{""});
        EXPECT_EQ(DataText(result), "Hello, Vantor!");
        // sigrok-cli is given the logic levels from this result, not the voltages, so thresholding
        // cannot cause a difference. Text and sample positions must both agree.
        EXPECT_EQ(Lines(result, 0, "rx-data"), SigrokCliUart(result.logic, 2, c.rate, c.baud));
    }
}

TEST_F(ProtocolDecoding, NothingToDecodeIsNoError) {
    const double rate = 1e6;
    // Between the 3.3 V family's thresholds; and flat, where the middle
    // preset has its two thresholds on the signal itself.
    std::vector<double> between(5000, 1.5);
    // The spike stays below the 2.0 V threshold, so the level does not change. At 1.5 V the line
    // starts high, being nearer to 2.0 than to 0.8, and reads as idle.
    between[100] = 1.9;
    std::vector<double> flat(5000, kHighV);
    std::vector<double> cut = UartVolts("A", 9600, rate, 20);
    cut.resize(60);  // the start bit and part of the first data bit
    const std::pair<std::vector<double>, Thresholds> cases[] = {
        {between, LogicFamilyPreset(3.3)}, {flat, MiddlePreset(flat)}, {cut, MiddlePreset(cut)}};
    for (const auto& [volts, thresholds] : cases) {
        DecodeJob job = JobOn(0, volts, rate, {Uart(0, 9600)});
        // Replaces the middle preset that JobOn has just chosen, which matters for the first case.
        job.thresholds[0] = thresholds;
        const DecodeResult result = DecodeSweep(job);
        EXPECT_EQ(result.errors, std::vector<std::string>{""});
        EXPECT_EQ(DataText(result), "");
    }
}

TEST_F(ProtocolDecoding, ErrorsStayWithTheirDecoder) {
    const double rate = 1e6;
    DecoderConfiguration broken = Uart(0, 0);  // the decoder divides by its baud rate
    DecoderConfiguration missing;
    missing.id = "no-such-decoder";
    DecoderConfiguration unmapped = Uart(0, 9600);
    unmapped.channels.clear();
    DecoderConfiguration badOption = Uart(0, 9600);
    badOption.options["parity"] = "sideways";
    DecodeJob job = JobOn(0, UartVolts("Hi", 9600, rate, 50), rate,
                          {Uart(0, 9600), broken, missing, unmapped, badOption});
    const DecodeResult result = DecodeSweep(job);
    ASSERT_EQ(result.errors.size(), 5u);
    // In words, as sigrok-cli says it; the traceback goes with the details.
    EXPECT_EQ(result.errors[1], "Could not start: float division by zero (ZeroDivisionError).");
    EXPECT_NE(result.details[1].find("Traceback"), std::string::npos) << result.details[1];
    EXPECT_NE(result.details[1].find("in metadata"), std::string::npos) << result.details[1];
    EXPECT_EQ(result.raised, (std::vector<bool>{false, true, false, false, false})) << result.errors[0];
    EXPECT_EQ(DataText(result), "Hi");  // the failing decoder's neighbour decodes
    EXPECT_NE(result.errors[2].find("not installed"), std::string::npos);
    EXPECT_NE(result.errors[3].find("No channel"), std::string::npos);
    EXPECT_NE(result.errors[4].find("sideways"), std::string::npos);

    // Once the failing decoder is off the others decode.
    job.decoders[1].on = false;
    const DecodeResult rest = DecodeSweep(job);
    EXPECT_EQ(rest.errors[0], "");
    EXPECT_EQ(DataText(rest), "Hi");
}

// A math trace's samples decode as an input's, on thresholds of their own;
// a signal without samples is named with its reason, whether or not any
// other signal has samples to decode.
TEST_F(ProtocolDecoding, MathTracesDecodeOnTheirOwnThresholdsAndMissingSignalsSaySo) {
    const double rate = 1e6;
    std::vector<double> power = UartVolts("Hi", 9600, rate, 50);
    for (double& v : power)
        v *= 40;  // far beyond any input's range, in its own unit
    DecodeJob job;
    job.intervalS = 1 / rate;
    job.decoders = {Uart(kDecodeInputs + 1, 9600)};
    job.volts[kDecodeInputs + 1] = power;
    job.thresholds[kDecodeInputs + 1] = MiddlePreset(power);
    EXPECT_EQ(DataText(DecodeSweep(job)), "Hi");

    job.missing[kDecodeInputs] = "Ch2 is off";
    job.decoders.push_back(Uart(kDecodeInputs, 9600));
    job.decoders.push_back(Uart(2, 9600));
    const std::vector<std::string> said{"", "M1 (RX) has no samples: Ch2 is off.",
                                        "Input 3 (RX) is not swept."};
    const DecodeResult beside = DecodeSweep(job);
    EXPECT_EQ(beside.errors, said);
    EXPECT_EQ(DataText(beside), "Hi");
    job.decoders.erase(job.decoders.begin());
    job.volts[kDecodeInputs + 1].clear();
    EXPECT_EQ(DecodeSweep(job).errors, std::vector<std::string>(said.begin() + 1, said.end()));
}

// A decoder of more lines than the instrument has inputs says so, rather
// than that one of its lines is not connected.
TEST_F(ProtocolDecoding, DecoderNeedingMoreThanFourInputsSaysSo) {
    for (const char* id : {"lpc", "gpib", "z80", "seven_segment"}) {
        SCOPED_TRACE(id);
        const DecoderInfo* info = FindDecoder(id);
        ASSERT_NE(info, nullptr);
        DecoderConfiguration setup;
        setup.id = id;
        for (int input = 0; input < 4; ++input)
            setup.channels[info->channels[input].id] = input;
        DecodeJob job = JobOn(0, UartVolts("A", 9600, 1e6, 50), 1e6, {setup});
        for (int input = 1; input < 4; ++input)
            job.volts[input] = job.volts[0];
        const DecodeResult result = DecodeSweep(job);
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_NE(result.errors[0].find(info->name + " needs "), std::string::npos) << result.errors[0];
        EXPECT_NE(result.errors[0].find("the instrument has four"), std::string::npos) << result.errors[0];
    }
}

// What the library logs of an exception, in words: the message and its kind,
// and whether the decoder was starting.
TEST(RaisedInWords, MessageKindAndWhen) {
    const std::string decoding =
        "KeyError: Protocol decoder instance spi-1: 'mosi'\nTraceback (most recent call last):\n"
        "  File \"/usr/share/libsigrokdecode/decoders/spi/pd.py\", line 300, in decode\n"
        "    x = self.y['mosi']\nKeyError: 'mosi'";
    EXPECT_EQ(RaisedInWords(decoding), "'mosi' (KeyError).");
    EXPECT_EQ(RaisedInWords("The decoder uart failed.\nmore"), "The decoder uart failed.");
}

TEST_F(ProtocolDecoding, WorkerReportsTheLatestSweepOnly) {
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<uint64_t> serials;
    std::string lastText;
    const double rate = 1e6;
    DecodeJob job =
        JobOn(0, UartVolts(std::string(40, 'x') + "end", 115200, rate, 100), rate, {Uart(0, 115200)});
    {
        DecodeWorker worker([&](DecodeResult result) {
            std::lock_guard<std::mutex> lock(mutex);
            serials.push_back(result.serial);
            lastText = DataText(result);
            reported.notify_all();
        });
        for (uint64_t serial = 1; serial <= 20; ++serial) {
            job.serial = serial;
            worker.Submit(job);
        }
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(reported.wait_for(lock, std::chrono::minutes(1),
                                      [&] { return !serials.empty() && serials.back() == 20; }));
    }
    EXPECT_TRUE(std::is_sorted(serials.begin(), serials.end()));
    EXPECT_EQ(lastText, std::string(40, 'x') + "end");
}
// On the decode thread as on the caller's, an error is told by its cause:
// the division by the baud rate of 0, not the missing bit width that follows.
TEST_F(ProtocolDecoding, WorkerTellsTheCauseOfAnError) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<DecodeResult> results;
    DecodeWorker worker([&](DecodeResult result) {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(std::move(result));
        arrived.notify_all();
    });
    worker.Submit(JobOn(2, UartVolts("Hi", 300, 1e4, 50), 1e4, {Uart(2, 0)}));
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !results.empty(); }));
    EXPECT_EQ(results[0].errors[0], "Could not start: float division by zero (ZeroDivisionError).");
    EXPECT_TRUE(results[0].raised[0]);
}
