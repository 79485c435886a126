// Session files as sigrok-cli reads them back: the rate, the channels' names
// and every sample; and read back by the program itself, a damaged one
// refused with where and why.
#include <gtest/gtest.h>
#include <zip.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "sigrokSession.h"

namespace {}  // namespace

// Checks session files from both sides: SigrokSessionBytes writes a session that the sigrok-cli
// program must read back, and ReadSigrokSession reads sessions written here or put together by
// hand with libzip. The hand-made archives give the reader what the writer wouldn't produce, such
// as chunked samples, missing members or a broken checksum. The writer signals failure by
// returning no bytes and filling `error`; the reader returns its message, empty on success.
// Refusals run through a table and one parameterized body, which also checks that the caller's
// content stays untouched.
TEST(SigrokSession, ReadBackBySigrokCli) {
    SessionContent content;
    // This interval, 3.125e-7 s, has no exact double, yet the file must name the whole rate
    // 3200000, as checked below.
    content.intervalS = 1.0 / 3.2e6;
    std::vector<double> a, b;
    for (int i = 0; i < 1000; ++i) {
        a.push_back(0.001 * i - 0.25);
        b.push_back(i % 7 == 0 ? 3.3 : -1.5);
        // Bit 0 changes every 10 samples and bit 2 every 3, so swapped or shifted channels can't
        // match. At i = 10 both are set: 10 / 10 = 1 and 10 / 3 = 3, both odd, giving 1 | 4 = 5.
        // Bits 1 and 3 stay clear.
        content.logic.push_back(static_cast<uint8_t>((i / 10) % 2 | ((i / 3) % 2) << 2));
    }
    content.analog = {{"Ch1", a}, {"Ch3", b}};
    // Names go by bit: L1 is bit 0 and L3 is bit 2, which the check of the levels below relies on.
    content.logicNames = {"L1", "L2", "L3", "L4"};
    std::string error;
    const std::string bytes = SigrokSessionBytes(content, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    const TempFolder folder;
    const std::string file = (folder.path / "sweep.sr").string();
    // The stream is a temporary, closed at the end of this statement; the file is therefore
    // flushed before sigrok-cli opens it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const std::string show = CommandOutput("sigrok-cli -i " + file + " --show");
    EXPECT_NE(show.find("Samplerate: 3200000"), std::string::npos) << show;
    for (const char* name : {"L1: logic", "L4: logic", "Ch1: analog", "Ch3: analog"})
        EXPECT_NE(show.find(name), std::string::npos) << show;

    // Analog values as float32 gives them back, every sample, in order.
    std::istringstream csv(CommandOutput("sigrok-cli -i " + file + " -C Ch1,Ch3 -O csv"));
    std::string line;
    std::vector<std::pair<double, double>> read;
    while (std::getline(csv, line)) {
        // Past the comments, the titles and the units line.
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        double x = 0, y = 0;
        char comma = 0;
        std::istringstream cells(line);
        // Reading into a char takes the comma between the two numbers, so the second extraction
        // starts at a digit or sign.
        cells >> x >> comma >> y;
        read.emplace_back(x, y);
    }
    // Fatal, as the loop below indexes `read` by the length of `a`; it also catches rows lost or
    // repeated.
    ASSERT_EQ(read.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The file holds float32, so the expected value is narrowed first. The comparison allows a
        // few units in the last place for the trip through decimal text.
        EXPECT_FLOAT_EQ(read[i].first, static_cast<float>(a[i])) << i;
        EXPECT_FLOAT_EQ(read[i].second, static_cast<float>(b[i])) << i;
    }

    // The logic levels bit for bit. (sigrok-cli's CSV output repeats the
    // logic rows once per analog channel: read back from a file with one.)
    content.analog.resize(1);
    const std::string oneAnalog = SigrokSessionBytes(content, &error);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(oneAnalog.data(), static_cast<std::streamsize>(oneAnalog.size()));
    std::istringstream logic(CommandOutput("sigrok-cli -i " + file + " -C L1,L3 -O csv:header=false"));
    std::size_t sample = 0;
    int wrong = 0;
    while (std::getline(logic, line)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;  // comments and the units line
        // With only L1 and L3 asked for, a row looks like "1,0": the levels are the characters at
        // 0 and 2.
        const int l1 = line[0] - '0', l3 = line[2] - '0';
        // The bound is tested first, so a surplus row counts as wrong instead of reading past the
        // end. Mismatches are added up to give one failure rather than one for each row.
        wrong += sample >= content.logic.size() || l1 != (content.logic[sample] & 1) ||
                 l3 != ((content.logic[sample] >> 2) & 1);
        ++sample;
    }
    // Without this, output that was empty or cut short would pass with `wrong` still at 0.
    EXPECT_EQ(sample, content.logic.size());
    EXPECT_EQ(wrong, 0);
}

TEST(SigrokSession, NothingToSaveIsAnError) {
    std::string error;
    EXPECT_TRUE(SigrokSessionBytes(SessionContent{}, &error).empty());
    EXPECT_FALSE(error.empty());
}

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

/// A zip archive of the members, as a damaged or foreign session would be;
/// stored rather than compressed when `store`, so that a test can find them.
std::string Zip(const Members& members, bool store = false) {
    zip_error_t error;
    zip_error_init(&error);
    // No initial data: the archive is built in memory, in a buffer that libzip grows.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // Opening the archive hands it the buffer, and closing it drops that reference. This second
    // one keeps the buffer alive to be read out afterwards.
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : members) {
        // The 0 tells libzip not to free the bytes. It reads them only when the archive is closed,
        // so `members` must live until then.
        const zip_int64_t index =
            zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                         ZIP_FL_ENC_UTF_8);
        if (store)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // Here the members are really compressed, given checksums and written; until now the buffer
    // holds no archive, so its size is asked for after this.
    zip_close(archive);
    std::string out;
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    zip_source_open(buffer);
    out.resize(stat.size);
    zip_source_read(buffer, out.data(), stat.size);
    zip_source_close(buffer);
    // Gives up the reference taken with zip_source_keep.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// The values' raw bytes one after another, as an analog member holds them: Floats({1, 2}) is 8
// bytes long.
std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float v : values) {
        char b[4];
        std::memcpy(b, &v, 4);  // the machine is little-endian, as the format
        bytes.append(b, 4);
    }
    return bytes;
}

// The channels are named Ch2 and Ch4 on purpose: the number in "analog1" picks the member,
// analog-1-1-1, and not the name. A test can so tell whether a message or a trace has mixed the
// two up.
const std::string kMetadata =
    "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=2 kHz\ntotal analog=2\nanalog1=Ch2\n"
    "analog2=Ch4\n";

/// A session of `metadata` whose analog channels 1 and 2 hold `samples`.
std::string Session(const std::string& metadata, const std::string& samples) {
    // Both channels get the same bytes, so their lengths always agree and a refusal must come from
    // the metadata or the samples themselves.
    return Zip(
        {{"version", "2"}, {"metadata", metadata}, {"analog-1-1-1", samples}, {"analog-1-2-1", samples}});
}

// `device` goes under the device's heading as whole lines, each with its own line end.
std::string Metadata(const std::string& device) {
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\n" + device;
}

/// A session whose samples were changed after their checksum was taken.
std::string WrongChecksum() {
    // These values differ from the other channel's 1, 2, 3, so the search below can only land on
    // this member.
    const std::string samples = Floats({1.5f, 2.5f, 3.5f});
    std::string bytes = Zip({{"version", "2"},
                             {"metadata", kMetadata},
                             {"analog-1-1-1", samples},
                             {"analog-1-2-1", Floats({1, 2, 3})}},
                            true);
    const std::size_t at = bytes.find(samples);
    // Flips one low bit of the first sample's fraction: 1.5 becomes 1.50048828125. The member
    // keeps its length and still holds ordinary numbers, so nothing but the checksum can give the
    // change away.
    bytes[at + 1] ^= 0x10;
    return bytes;
}

/// `channels` analog channels named Ch1, Ch2…, each with a member of three samples.
std::string ManyChannels(int channels) {
    std::string device = "samplerate=1 MHz\n";
    Members members = {{"version", "2"}};
    // Counts from 1 as the format does: c = 2 adds the line "analog2=Ch2" and the member
    // "analog-1-2-1".
    for (int c = 1; c <= channels; ++c) {
        device += "analog" + std::to_string(c) + "=Ch" + std::to_string(c) + "\n";
        members.emplace_back("analog-1-" + std::to_string(c) + "-1", Floats({1, 2, 3}));
    }
    // Its text is complete only after the loop, so the metadata comes after the samples in the
    // archive; members are looked up by name, not by place.
    members.emplace_back("metadata", Metadata(device));
    return Zip(members);
}

}  // namespace

TEST(SigrokSession, ReadBackAsWritten) {
    SessionContent written;
    written.intervalS = 1.0 / 3.2e6;
    // Each value is a sum of a few powers of two, so float32 holds it exactly and the volts can be
    // compared without a tolerance.
    written.analog = {{"Ch1", {0.5, -1.25, 4.75}}, {"Ch3", {0.0, 2.0, -0.125}}};
    written.logic = {1, 0, 5};
    written.logicNames = {"L1", "L2", "L3", "L4"};
    std::string error;
    const std::string bytes = SigrokSessionBytes(written, &error);
    SessionContent read;
    ASSERT_EQ(ReadSigrokSession(bytes, &read), "");
    // The interval is stored as a rate and turned back, so the last bits may differ.
    EXPECT_DOUBLE_EQ(read.intervalS, written.intervalS);
    ASSERT_EQ(read.analog.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(read.analog[c].name, written.analog[c].name);
        EXPECT_EQ(read.analog[c].volts, written.analog[c].volts) << "exact in float32";
    }
    // Logic was written, but the reader gives back the analog channels only.
    EXPECT_TRUE(read.logic.empty());

    // As libsigrok writes longer captures: a rate with a prefix, samples in chunks.
    const std::string chunked = Zip({{"version", "2"},
                                     {"metadata", kMetadata},
                                     {"analog-1-1-1", Floats({1, 2})},
                                     {"analog-1-1-2", Floats({3})},
                                     {"analog-1-2-1", Floats({-1, -2, -3})}});
    // `read` still holds the session before; the sizes checked below show that a new one replaces
    // it and isn't appended.
    ASSERT_EQ(ReadSigrokSession(chunked, &read), "");
    // "2 kHz" is 2000 samples a second, so 1 / 2000 s apart.
    EXPECT_DOUBLE_EQ(read.intervalS, 0.0005);
    ASSERT_EQ(read.analog.size(), 2u);
    EXPECT_EQ(read.analog[0].name, "Ch2");
    // The chunks {1, 2} and {3} are joined in the order of their last number. Lengths can only be
    // compared after that, as the other channel comes in one piece.
    EXPECT_EQ(read.analog[0].volts, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(read.analog[1].volts, (std::vector<double>{-1, -2, -3}));
}

// A filter skips the channels it refuses unread, NaN samples and all; only
// refusing every channel is a fault.
TEST(SigrokSession, AFilterSkipsChannelsUnread) {
    SessionContent written;
    written.intervalS = 1e-6;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // M1 stands between the two inputs so that Ch2 is stored as the third channel. Skipping M1
    // must not shift the numbers, or Ch2 would be read from M1's member.
    written.analog = {{"Ch1", {1, 2, 3}}, {"M1", {nan, 0.5, nan}}, {"Ch2", {4, 5, 6}}};
    std::string error;
    const std::string bytes = SigrokSessionBytes(written, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    SessionContent read;
    // Without a filter M1 is read like the others, and its first value, counted from 1, is
    // refused.
    EXPECT_EQ(ReadSigrokSession(bytes, &read), "member \"analog-1-2-1\": sample 1 is not a number");
    ASSERT_EQ(ReadSigrokSession(bytes, &read, [](const std::string& name) { return name != "M1"; }), "");
    ASSERT_EQ(read.analog.size(), 2u);
    EXPECT_EQ(read.analog[0].name, "Ch1");
    EXPECT_EQ(read.analog[1].name, "Ch2");
    EXPECT_EQ(read.analog[1].volts, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(ReadSigrokSession(bytes, &read, [](const std::string&) { return false; }),
              "member \"metadata\": none of the session's analog channels is one this program reads");

    // A channel that may hold no numbers keeps them as NaN; the others are still held to numbers.
    auto isM1 = [](const std::string& name) { return name == "M1"; };
    // The empty braces are a filter that isn't set, which takes every channel; the last argument
    // picks those in which NaN is allowed.
    ASSERT_EQ(ReadSigrokSession(bytes, &read, {}, isM1), "");
    ASSERT_EQ(read.analog.size(), 3u);
    EXPECT_EQ(read.analog[1].name, "M1");
    EXPECT_TRUE(std::isnan(read.analog[1].volts[0]) && std::isnan(read.analog[1].volts[2]));
    EXPECT_EQ(read.analog[1].volts[1], 0.5);
    // Ch2 isn't covered by isM1, so its second value is now a fault, reported for the third
    // channel's member although M1's NaN came earlier.
    written.analog[2].volts[1] = nan;
    EXPECT_EQ(ReadSigrokSession(SigrokSessionBytes(written, &error), &read, {}, isM1),
              "member \"analog-1-3-1\": sample 2 is not a number");
}

struct BadSession {
    // Ends the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Archive bytes, zeros among them; the string's length counts, not a terminator.
    std::string bytes;
    std::string message;
};

// Names the row in GoogleTest's output in place of the archive's bytes.
void PrintTo(const BadSession& bad, std::ostream* os) {
    *os << bad.name;
}

class BadSessionFile : public ::testing::TestWithParam<BadSession> {};

TEST_P(BadSessionFile, IsRefusedWithItsMessageAndNothingRead) {
    SessionContent content;
    // Stands for what the caller had before; a reader that fills in the interval before it finds
    // the fault would overwrite it.
    content.intervalS = 7;
    EXPECT_EQ(ReadSigrokSession(GetParam().bytes, &content), GetParam().message);
    EXPECT_EQ(content.intervalS, 7);
    EXPECT_TRUE(content.analog.empty());
}

// Most rows break one thing in an otherwise good session. CutShort loses the directory that a zip
// archive keeps at its end. PartOfASample holds 5 bytes where a sample takes 4, and is reported
// before the absent second channel. 1e308 GHz overflows a double once the prefix is applied, while
// 1e-300 Hz is a valid number whose interval, 1e300 s, is too long. In the last row two members of
// 4194304 bytes declare 8388608 together, far over the limit of 764672.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSessionFile,
    ::testing::Values(
        BadSession{"Csv", "Time (ms), Ch 1 (volts)\r\n0, 1\r\n", "not a sigrok session: not a zip archive"},
        BadSession{"CutShort", Zip({{"version", "2"}, {"metadata", kMetadata}}).substr(0, 60),
                   "not a sigrok session: not a zip archive"},
        BadSession{"NoVersion", Zip({{"metadata", kMetadata}}),
                   "not a sigrok session: it has no \"version\""},
        BadSession{"NewerVersion", Zip({{"version", "3"}, {"metadata", kMetadata}}),
                   "member \"version\": \"3\" is not the session format this program reads (2)"},
        BadSession{"NoMetadata", Zip({{"version", "2"}}), "not a sigrok session: it has no \"metadata\""},
        BadSession{"NoRate", Zip({{"version", "2"}, {"metadata", "[device 1]\nanalog1=Ch1\n"}}),
                   "member \"metadata\": the sample rate \"\" is not a rate"},
        BadSession{"RateInWords",
                   Zip({{"version", "2"}, {"metadata", "[device 1]\nsamplerate=fast\nanalog1=Ch1\n"}}),
                   "member \"metadata\": the sample rate \"fast\" is not a rate"},
        BadSession{"LogicOnly",
                   Zip({{"version", "2"},
                        {"metadata", "[device 1]\ncapturefile=logic-1\nsamplerate=1 MHz\nprobe1=L1\n"},
                        {"logic-1-1", "\x01\x00"}}),
                   "member \"metadata\": the session holds no analog channel"},
        BadSession{"SamplesMissing", Zip({{"version", "2"}, {"metadata", kMetadata}}),
                   "member \"analog-1-1-1\" of channel \"Ch2\" is missing"},
        BadSession{"PartOfASample",
                   Zip({{"version", "2"}, {"metadata", kMetadata}, {"analog-1-1-1", Floats({1}) + "\x01"}}),
                   "member \"analog-1-1-1\" does not hold whole samples"},
        BadSession{"Ragged",
                   Zip({{"version", "2"},
                        {"metadata", kMetadata},
                        {"analog-1-1-1", Floats({1, 2, 3})},
                        {"analog-1-2-1", Floats({1, 2})}}),
                   "channel \"Ch4\" has 2 samples where \"Ch2\" has 3"},
        BadSession{
            "NoSamples",
            Zip({{"version", "2"}, {"metadata", kMetadata}, {"analog-1-1-1", ""}, {"analog-1-2-1", ""}}),
            "channel \"Ch2\" holds no sample"},
        BadSession{"NotANumber",
                   Zip({{"version", "2"},
                        {"metadata", kMetadata},
                        {"analog-1-1-1", Floats({1, 2, 3})},
                        {"analog-1-2-1", Floats({1, std::numeric_limits<float>::quiet_NaN(), 3})}}),
                   "member \"analog-1-2-1\": sample 2 is not a number"},
        BadSession{"WrongChecksum", WrongChecksum(), "member \"analog-1-1-1\" is damaged"},
        BadSession{"RateBeyondADouble",
                   Session(Metadata("samplerate=1e308 GHz\nanalog1=Ch1\nanalog2=Ch2\n"), Floats({1, 2})),
                   "member \"metadata\": the sample rate \"1e308 GHz\" is not a rate"},
        BadSession{
            "RateOfAnAge",
            Session(Metadata("samplerate=1e-300 Hz\nanalog1=Ch1\nanalog2=Ch2\n"), Floats({1, 2})),
            "member \"metadata\": at the sample rate \"1e-300 Hz\", the samples lie 1e+300 s apart, not a "
            "picosecond to an hour"},
        BadSession{"OneSample",
                   Session(Metadata("samplerate=1 MHz\nanalog1=Ch1\nanalog2=Ch2\n"), Floats({1})),
                   "it holds only one sample, too few to draw"},
        BadSession{"ChannelNameNotUtf8",
                   Session(Metadata("samplerate=1 MHz\nanalog1=Ch1\nanalog2=Ch\xff\n"), Floats({1, 2})),
                   "member \"metadata\": the name of channel 2 is not UTF-8 text"},
        // A 20 000-channel session ran out of memory; 64 took gigabytes.
        BadSession{"MoreChannelsThanInputs", ManyChannels(64),
                   "member \"metadata\": the session has 64 analog channels, more than the 8 this program "
                   "writes"},
        // Four mebibytes of zeros pack into kilobytes: the sizes the archive
        // declares are added up before any member is unpacked.
        BadSession{
            "UnpacksPastAnySweep",
            Session(Metadata("samplerate=1 MHz\nanalog1=Ch1\nanalog2=Ch2\n"), std::string(4 << 20, '\0')),
            "its members unpack to more than 764672 bytes, more than any sweep of this program"}),
    [](const ::testing::TestParamInfo<BadSession>& info) { return std::string(info.param.name); });
