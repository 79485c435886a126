// The sigrok session members fuzzer's input: a series of members, each one
// byte of name length, the name, two bytes of content length (little-endian)
// and the content; a content cut short by the end of the input takes what is left.
#ifndef VANTOR_FUZZ_SESSION_MEMBERS_H
#define VANTOR_FUZZ_SESSION_MEMBERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using SessionMembers = std::vector<std::pair<std::string, std::string>>;

inline SessionMembers SplitIntoMembers(const uint8_t* data, size_t size) {
    SessionMembers members;
    size_t at = 0;
    while (at < size) {
        const size_t nameLength = data[at++];
        const std::string name(reinterpret_cast<const char*>(data + at), std::min(nameLength, size - at));
        at += name.size();
        size_t contentLength = 0;
        for (int byte = 0; byte < 2 && at < size; ++byte)
            contentLength |= static_cast<size_t>(data[at++]) << (8 * byte);
        const std::string content(reinterpret_cast<const char*>(data + at),
                                  std::min(contentLength, size - at));
        at += content.size();
        members.emplace_back(name, content);
    }
    return members;
}

inline std::string JoinMembers(const SessionMembers& members) {
    std::string joined;
    for (const auto& member : members) {
        joined += static_cast<char>(member.first.size());
        joined += member.first;
        joined += static_cast<char>(member.second.size() & 0xff);
        joined += static_cast<char>(member.second.size() >> 8);
        joined += member.second;
    }
    return joined;
}

#endif  // VANTOR_FUZZ_SESSION_MEMBERS_H
