// Handles and requests are tokens, never addresses: a serial number and the generation of
// the instrument state they were issued in. Every lookup compares tokens, so a stale or
// foreign value is simply not found and nothing is ever dereferenced. The low bit is always
// set, so no real object's address can pass for a token.
#ifndef VANTOR_SIM_TOKENS_H
#define VANTOR_SIM_TOKENS_H

#include <cstdint>
#include <optional>

#include "VantorAPI_defs.h"

namespace vantor_sim::detail {

constexpr unsigned kGenerationBits = 15;
constexpr std::uintptr_t kGenerationMask = (std::uintptr_t{1} << kGenerationBits) - 1;

inline std::uintptr_t makeToken(std::uint64_t serial, std::uint32_t generation) {
    return (static_cast<std::uintptr_t>(serial) << (kGenerationBits + 1)) |
           ((generation & kGenerationMask) << 1) | 1u;
}

struct TokenParts {
    std::uint64_t serial;
    std::uint32_t generation;
};

inline std::optional<TokenParts> splitToken(std::uintptr_t token) {
    if ((token & 1u) == 0) {
        return std::nullopt;
    }
    return TokenParts{token >> (kGenerationBits + 1),
                      static_cast<std::uint32_t>((token >> 1) & kGenerationMask)};
}

inline bool sameGeneration(std::uint32_t a, std::uint32_t b) {
    return (a & kGenerationMask) == (b & kGenerationMask);
}

inline std::uintptr_t tokenOf(ScopeHandle handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
inline std::uintptr_t tokenOf(Request request) {
    return reinterpret_cast<std::uintptr_t>(request);
}
inline ScopeHandle handleFromToken(std::uintptr_t token) {
    return reinterpret_cast<ScopeHandle>(token);
}
inline Request requestFromToken(std::uintptr_t token) {
    return reinterpret_cast<Request>(token);
}

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_TOKENS_H
