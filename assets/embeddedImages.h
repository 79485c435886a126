#pragma once

#include <cstddef>

// PNG files compiled into the program by embed.cmake.
struct EmbeddedImage {
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedImage kEmbeddedIcons[];
extern const std::size_t kEmbeddedIconCount;
extern const EmbeddedImage kEmbeddedLogo;
