/*
 * Builds a sigrok session, a zip archive, wholly in memory and returns its bytes. Channels are cut
 * to the shortest one's length, and the metadata and raw sample blocks are gathered first. libzip
 * then writes them into a memory source, which is read back once the archive is closed. An empty
 * result means failure, with the reason in `error`.
 */
#include "sigrokSession.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

/// Float32 little-endian, as the session format stores analog samples.
std::string Float32s(const std::vector<double>& volts, std::size_t samples) {
    // `volts` must hold at least `samples` values; the caller passes the shortest channel's
    // length.
    std::string bytes(samples * 4, '\0');
    for (std::size_t i = 0; i < samples; ++i) {
        const float v = static_cast<float>(volts[i]);
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        // Shifting puts the low byte first whatever the host's byte order: 1.0 is 0x3F800000 and
        // is stored as 00 00 80 3F.
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return bytes;
}

std::string Metadata(const SessionContent& content, uint64_t rate) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
    const bool logic = !content.logic.empty() && !content.logicNames.empty();
    if (logic)
        text += "capturefile=logic-1\ntotal probes=" + std::to_string(content.logicNames.size()) + "\n";
    text += "samplerate=" + std::to_string(rate) + " Hz\n";
    text += "total analog=" + std::to_string(content.analog.size()) + "\n";
    // Channels are numbered from 1, the logic ones first.
    std::size_t index = 1;
    // The numbers must agree with the member names: after two logic channels the first analog one
    // is analog3 here and analog-1-3-1 in the archive.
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

struct ArchiveDeleter {
    // Drops an archive that was never closed, writing nothing.
    void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

std::string SigrokSessionBytes(const SessionContent& content, std::string* error) {
    // Negated so that NaN is refused along with zero and negative intervals.
    if (!(content.intervalS > 0)) {
        *error = "there is no sweep to save";
        return {};
    }
    // SIZE_MAX stands for "no channel seen yet".
    std::size_t samples = content.logic.empty() ? SIZE_MAX : content.logic.size();
    for (const SessionChannel& channel : content.analog)
        samples = std::min(samples, channel.volts.size());
    if (samples == SIZE_MAX || samples == 0) {
        *error = "there is no sweep to save";
        return {};
    }
    const auto rate = static_cast<uint64_t>(std::llround(1.0 / content.intervalS));

    // Every member's bytes must live until the archive is written.
    std::vector<std::pair<std::string, std::string>> members;
    members.emplace_back("version", "2");
    members.emplace_back("metadata", Metadata(content, rate));
    const bool logic = !content.logic.empty() && !content.logicNames.empty();
    if (logic)
        members.emplace_back("logic-1-1",
                             std::string(content.logic.begin(), content.logic.begin() + samples));
    std::size_t index = logic ? content.logicNames.size() + 1 : 1;
    for (const SessionChannel& channel : content.analog)
        members.emplace_back("analog-1-" + std::to_string(index++) + "-1", Float32s(channel.volts, samples));

    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (!buffer) {
        *error = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return {};
    }
    // On success the archive owns `buffer`; on failure it is still ours to free.
    std::unique_ptr<zip_t, ArchiveDeleter> archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &zipError));
    if (!archive) {
        *error = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        zip_source_free(buffer);
        return {};
    }
    zip_error_fini(&zipError);
    // The archive gives up its own reference when closed or discarded, so this second one must be
    // freed on each later exit.
    zip_source_keep(buffer);  // read back after the archive is closed
    for (const auto& [name, bytes] : members) {
        zip_source_t* member = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (!member || zip_file_add(archive.get(), name.c_str(), member, ZIP_FL_ENC_UTF_8) < 0) {
            // Only a successful add hands the member over to the archive.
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
    // A successful close has already freed the handle, so the deleter must not run on it; after a
    // failed close it must.
    archive.release();  // closed

    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
        zip_source_close(buffer);
        // A short or failed read is turned into the empty result reported below.
        if (read != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
    }
    zip_source_free(buffer);
    if (bytes.empty())
        *error = "the archive could not be read back from memory";
    return bytes;
}
