// A well-formed zip whose members are the fuzzer's: names, metadata and
// sample members that the reader must refuse with a reason or read.
#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sessionMembers.h"
#include "sigrokSession.h"

namespace {

/// The members as a zip, stored uncompressed so that the bytes reach the reader as given.
std::string Zipped(const SessionMembers& members) {
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    if (!buffer)
        return {};
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);
    for (const auto& [name, content] : members) {
        zip_source_t* member = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = member ? zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_RAW) : -1;
        if (index < 0)
            zip_source_free(member);
        else
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    std::string bytes;
    if (zip_close(archive) < 0) {
        zip_discard(archive);
    } else {
        zip_stat_t stat;
        if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
            zip_source_open(buffer) == 0) {
            bytes.resize(stat.size);
            if (zip_source_read(buffer, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                bytes.clear();
            zip_source_close(buffer);
        }
    }
    zip_source_free(buffer);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = Zipped(SplitIntoMembers(data, size));
    SessionContent content;
    ReadSigrokSession(bytes, &content);
    return 0;
}
