/*
 * Converts a sweep's channels to a sigrok session, a zip archive held in memory, and back. Writing
 * goes through SigrokSessionBytes, which cuts the channels to a common length, builds the text and
 * sample members, lets libzip assemble them in a memory buffer and reads that buffer back. Reading
 * goes through ReadSigrokSession, which opens the bytes as an archive and hands it to ReadArchive;
 * the helpers below that throw a std::string as the reason, and the entry point turns it into its
 * return value. Both directions number channels from 1 across logic and analog, so Metadata, the
 * member names and the reader must agree on that numbering. Logic members are written but not read
 * back; only analog channels return.
 */
#include "sigrokSession.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

#include "referenceCsv.h"
#include "userFile.h"

namespace {

/// Float32 little-endian, as the session format stores analog samples.
std::string Float32s(const std::vector<double>& volts, std::size_t samples) {
    // The caller passes a count no larger than volts.size(); there is no bounds check in the loop.
    std::string bytes(samples * 4, '\0');
    for (std::size_t i = 0; i < samples; ++i) {
        const float v = static_cast<float>(volts[i]);
        // The float's bits are copied into an integer and shifted out low byte first, so the
        // result is little-endian whatever the byte order of the machine. 1.0 has the bits
        // 0x3F800000 and becomes 00 00 80 3F.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return bytes;
}

// Builds the "metadata" member. With logic names A and B and one analog channel V, the keys are
// probe1=A, probe2=B and analog3=V, and the samples of V must then be in the member
// "analog-1-3-1".
std::string Metadata(const SessionContent& content, uint64_t rate) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
    // Logic counts only when there are both samples and names. SigrokSessionBytes repeats this
    // test, and the two must stay the same, or the metadata would announce a member or an index
    // that the archive does not have.
    const bool logic = !content.logic.empty() && !content.logicNames.empty();
    if (logic)
        text += "capturefile=logic-1\ntotal probes=" + std::to_string(content.logicNames.size()) + "\n";
    text += "samplerate=" + std::to_string(rate) + " Hz\n";
    text += "total analog=" + std::to_string(content.analog.size()) + "\n";
    // Channels are numbered from 1, the logic ones first.
    std::size_t index = 1;
    if (logic) {
        for (const std::string& name : content.logicNames)
            text += "probe" + std::to_string(index++) + "=" + name + "\n";
    }
    for (const SessionChannel& channel : content.analog)
        text += "analog" + std::to_string(index++) + "=" + channel.name + "\n";
    if (logic)
        text += "unitsize=1\n";
    return text;
}

// zip_discard frees the archive without writing it, which suits a read-only archive and every
// early return while writing. After a successful zip_close the handle is already freed, so the
// owner has to let go of it first.
struct ArchiveDeleter {
    void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

// Returns the archive's bytes, or an empty string with the reason in *error. *error is left
// untouched on success, so the caller tells the two apart by the empty result.
std::string SigrokSessionBytes(const SessionContent& content, std::string* error) {
    // Written as a negation so that NaN is refused along with zero and negative intervals.
    if (!(content.intervalS > 0)) {
        *error = "there is no sweep to save";
        return {};
    }
    // SIZE_MAX stands for "no channel seen yet". The shortest channel sets the length for the
    // others: logic of 1000 samples with analog of 1000 and 998 gives 998 samples in each member.
    std::size_t samples = content.logic.empty() ? SIZE_MAX : content.logic.size();
    for (const SessionChannel& channel : content.analog)
        samples = std::min(samples, channel.volts.size());
    if (samples == SIZE_MAX || samples == 0) {
        *error = "there is no sweep to save";
        return {};
    }
    // The format line holds a whole number of hertz, so the rate is rounded: an interval of
    // 3.125e-7 s gives 3200000.
    const auto rate = static_cast<uint64_t>(std::llround(1.0 / content.intervalS));

    // Every member's bytes must live until the archive is written.
    std::vector<std::pair<std::string, std::string>> members;
    members.emplace_back("version", "2");
    members.emplace_back("metadata", Metadata(content, rate));
    const bool logic = !content.logic.empty() && !content.logicNames.empty();
    if (logic)
        members.emplace_back("logic-1-1",
                             std::string(content.logic.begin(), content.logic.begin() + samples));
    // Continues the numbering Metadata uses: after two logic channels the first analog member is
    // "analog-1-3-1".
    std::size_t index = logic ? content.logicNames.size() + 1 : 1;
    for (const SessionChannel& channel : content.analog)
        members.emplace_back("analog-1-" + std::to_string(index++) + "-1", Float32s(channel.volts, samples));

    zip_error_t zipError;
    zip_error_init(&zipError);
    // An empty source that libzip owns and grows as the archive is written into it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (!buffer) {
        *error = zip_error_strerror(&zipError);
        // The message belongs to zipError, so it is copied into *error before this call frees it.
        zip_error_fini(&zipError);
        return {};
    }
    std::unique_ptr<zip_t, ArchiveDeleter> archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &zipError));
    if (!archive) {
        *error = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(buffer);
        return {};
    }
    zip_error_fini(&zipError);
    // The archive drops its own reference when it is closed or discarded. This second one keeps
    // the buffer alive, and each return from here on must release it once.
    zip_source_keep(buffer);  // read back after the archive is closed
    for (const auto& [name, bytes] : members) {
        // The last argument, 0, leaves the bytes in our hands: libzip only points at them, and
        // reads them in zip_close.
        zip_source_t* member = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (!member || zip_file_add(archive.get(), name.c_str(), member, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes the source over only on success, so a rejected one is freed here;
            // a null one is accepted by zip_source_free.
            zip_source_free(member);
            *error = zip_strerror(archive.get());
            zip_source_free(buffer);
            return {};
        }
    }
    if (zip_close(archive.get()) < 0) {
        *error = zip_strerror(archive.get());
        zip_source_free(buffer);
        return {};
    }
    // A successful zip_close has freed the handle, and letting the deleter run as well would free
    // it twice. After a failed close the handle is still valid, which is why the return above
    // leaves it to the deleter.
    archive.release();  // closed

    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
        zip_source_close(buffer);
        // A short read is turned into an empty result, so that it ends in the same error as a
        // failed stat or open.
        if (read != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
    }
    zip_source_free(buffer);
    if (bytes.empty())
        *error = "the archive could not be read back from memory";
    return bytes;
}

namespace {

/// The most analog channels read: one for each input.
constexpr std::size_t kMostAnalogChannels = 8;  // the inputs and the math traces
/// The text members (version, metadata) are a few lines each.
constexpr zip_uint64_t kLargestTextMember = 64 << 10;
/// Every member unpacked, at most: the inputs' float32 samples and a logic
/// byte each, of the longest sweep, and the text members. A zip of zeros
/// packs megabytes into kilobytes, so the sizes the archive declares are
/// added up before any member is read.
constexpr zip_uint64_t kLargestUnpacked =
    kMostAnalogChannels * kMostReferenceRows * 4 + kMostReferenceRows + 2 * kLargestTextMember;

/// Throws the reason when the members together would unpack to more than any sweep.
void CheckUnpackedSize(zip_t* archive) {
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw std::string("not a sigrok session: a member of the archive gives no size");
        // Each size is capped just above the limit before it is added. The total is within the
        // limit at this point, so the sum cannot wrap around, even for a declared size near the
        // top of 64 bits.
        total += std::min<zip_uint64_t>(stat.size, kLargestUnpacked + 1);
        if (total > kLargestUnpacked)
            throw "its members unpack to more than " + std::to_string(kLargestUnpacked) +
                " bytes, more than any sweep of this program";
    }
}

/// The member's bytes; nothing when the archive has no such member. Throws
/// the reason when it cannot be read.
std::optional<std::string> Member(zip_t* archive, const std::string& name, zip_uint64_t largest) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0)
        return std::nullopt;
    // Checked before the string is allocated, because the size comes from the archive and would
    // otherwise decide how much memory is asked for.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > largest)
        throw "member \"" + name + "\" is far larger than any sweep";
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    std::string bytes(stat.size, '\0');
    zip_int64_t read = file ? zip_fread(file, bytes.data(), stat.size) : -1;
    // libzip compares the checksum only once a read reaches the end.
    char past = 0;
    // One more byte is asked for at the end: 0 means the end was reached and the checksum matched,
    // while -1 or an extra byte marks the member as damaged. When the file did not open, read is
    // -1 and this call is skipped.
    if (read == static_cast<zip_int64_t>(stat.size) && zip_fread(file, &past, 1) != 0)
        read = -1;
    if (file)
        zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.size))
        throw "member \"" + name + "\" is damaged";
    return bytes;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Text of nothing but white space has no first character to keep and gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

/// The keys of the metadata's first device, as "key=value" lines give them.
std::map<std::string, std::string> DeviceKeys(const std::string& metadata) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(metadata);
    std::string line;
    bool inDevice = false;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        if (!line.empty() && line[0] == '[') {
            // Any other section header switches collecting off, so keys under "[global]" or
            // "[device 2]" are ignored.
            inDevice = line == "[device 1]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inDevice && equals != std::string::npos)
            keys[Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
    }
    return keys;
}

/// "3200000 Hz", or with a prefix ("3.2 MHz") as libsigrok writes a rate.
double SampleRate(const std::string& text) {
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || !std::isfinite(number) || number <= 0)
        return 0;
    const std::string unit = Trimmed(std::string(stop, end));
    const std::map<std::string, double> units = {{"Hz", 1}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}};
    const auto found = units.find(unit);
    const double rate = found == units.end() ? 0 : number * found->second;
    // A finite number can still overflow once it is multiplied by its prefix.
    return std::isfinite(rate) ? rate : 0;
}

/// Float32 little-endian samples; throws at one that is no number, unless
/// `withNoNumbers`, which keeps it as NaN.
std::vector<double> Volts(const std::string& bytes, const std::string& name, bool withNoNumbers) {
    std::vector<double> volts(bytes.size() / 4);
    for (std::size_t i = 0; i < volts.size(); ++i) {
        uint32_t bits = 0;
        // The cast to unsigned char comes first, since a negative char would otherwise spread its
        // sign over the higher bytes.
        for (int b = 0; b < 4; ++b)
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
        float v = 0;
        std::memcpy(&v, &bits, 4);
        if (!std::isfinite(v) && !withNoNumbers)
            throw "member \"" + name + "\": sample " + std::to_string(i + 1) + " is not a number";
        // Infinities become NaN too, so a caller that allows gaps has one value to test for.
        volts[i] = std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
    }
    return volts;
}

// Checks run from cheap to costly: total size, version, metadata and names come before any samples
// are unpacked. An empty `reads` takes every channel, and an empty `withNoNumbers` allows gaps in
// none.
SessionContent ReadArchive(zip_t* archive, const ChannelFilter& reads, const ChannelFilter& withNoNumbers) {
    CheckUnpackedSize(archive);
    const std::optional<std::string> version = Member(archive, "version", kLargestTextMember);
    if (!version)
        throw std::string("not a sigrok session: it has no \"version\"");
    if (Trimmed(*version) != "2")
        throw "member \"version\": \"" + Trimmed(*version).substr(0, 20) +
            "\" is not the session format this program reads (2)";
    const std::optional<std::string> metadata = Member(archive, "metadata", kLargestTextMember);
    if (!metadata)
        throw std::string("not a sigrok session: it has no \"metadata\"");
    std::map<std::string, std::string> keys = DeviceKeys(*metadata);
    SessionContent content;
    // A missing key is inserted as empty text here, which SampleRate turns into 0, so it is
    // reported as a bad rate.
    const double rate = SampleRate(keys["samplerate"]);
    if (!(rate > 0))
        throw "member \"metadata\": the sample rate \"" + keys["samplerate"] + "\" is not a rate";
    content.intervalS = 1.0 / rate;
    const std::string interval = SampleIntervalFault(content.intervalS);
    if (!interval.empty())
        throw "member \"metadata\": at the sample rate \"" + keys["samplerate"] + "\", " + interval;
    // Channels are numbered from 1 across logic and analog: those named
    // "analogN" are the ones read, in the order of their numbers.
    std::map<int, std::string> analog;
    for (const auto& [key, name] : keys) {
        int index = 0;
        const char* end = key.data() + key.size();
        // The whole rest of the key must be digits. A number too large for int leaves index at 0
        // and is passed over, as "analog0" is.
        if (key.rfind("analog", 0) == 0 && key.size() > 6 &&
            std::from_chars(key.data() + 6, end, index).ptr == end && index > 0)
            analog[index] = name;
    }
    if (analog.size() > kMostAnalogChannels)
        throw "member \"metadata\": the session has " + std::to_string(analog.size()) +
            " analog channels, more than the " + std::to_string(kMostAnalogChannels) + " this program writes";
    // Names are checked before the filter is asked, so a bad name refuses the session even if its
    // channel would be skipped.
    for (const auto& [index, name] : analog) {
        if (!Utf8Fault(name).empty())
            throw "member \"metadata\": the name of channel " + std::to_string(index) + " is not UTF-8 text";
    }
    for (const auto& [index, name] : analog) {
        if (reads && !reads(name))
            continue;
        std::string volts;
        // The samples may come in chunks: "analog-1-N-1", "analog-1-N-2", …
        for (int chunk = 1;; ++chunk) {
            const std::string member = "analog-1-" + std::to_string(index) + "-" + std::to_string(chunk);
            const std::optional<std::string> bytes = Member(archive, member, kLargestUnpacked);
            // The first gap in the chunk numbers ends the channel, but chunk 1 has to exist.
            if (!bytes) {
                if (chunk == 1)
                    throw "member \"" + member + "\" of channel \"" + name + "\" is missing";
                break;
            }
            // Checked for each chunk, so that no sample straddles two of them and the joined bytes
            // stay aligned to 4.
            if (bytes->size() % 4 != 0)
                throw "member \"" + member + "\" does not hold whole samples";
            volts += *bytes;  // within kLargestUnpacked, all members together
        }
        content.analog.push_back({name, Volts(volts, "analog-1-" + std::to_string(index) + "-1",
                                              withNoNumbers && withNoNumbers(name))});
    }
    if (content.analog.empty() && !analog.empty())
        throw std::string(
            "member \"metadata\": none of the session's analog channels is one this program reads");
    if (content.analog.empty())
        throw std::string("member \"metadata\": the session holds no analog channel");
    // The channels share one interval, so their lengths must match. The first channel passes the
    // length test against itself and is then checked for being empty.
    for (const SessionChannel& channel : content.analog) {
        if (channel.volts.size() != content.analog[0].volts.size())
            throw "channel \"" + channel.name + "\" has " + std::to_string(channel.volts.size()) +
                " samples where \"" + content.analog[0].name + "\" has " +
                std::to_string(content.analog[0].volts.size());
        if (channel.volts.empty())
            throw "channel \"" + channel.name + "\" holds no sample";
    }
    if (content.analog[0].volts.size() == 1)
        throw std::string("it holds only one sample, too few to draw");
    return content;
}

}  // namespace

// Returns an empty string on success and the reason otherwise. *content is assigned only after
// ReadArchive has returned, so a refused session leaves the caller's content as it was.
std::string ReadSigrokSession(const std::string& bytes, SessionContent* content, const ChannelFilter& reads,
                              const ChannelFilter& withNoNumbers) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The source refers to the caller's bytes without copying them; they outlive the archive,
    // which is discarded when this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!opened) {
        // A failed open leaves the source with us; if creating it failed, it is null and this does
        // nothing.
        zip_source_free(source);
        return "not a sigrok session: not a zip archive";
    }
    std::unique_ptr<zip_t, ArchiveDeleter> archive(opened);
    try {
        *content = ReadArchive(archive.get(), reads, withNoNumbers);
    } catch (const std::string& why) {
        return why;
    } catch (const std::bad_alloc&) {
        return "it is too large to read into the memory left";
    }
    return std::string();
}
