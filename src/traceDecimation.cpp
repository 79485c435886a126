/*
 * Thins a strip of interleaved x, y pairs in place so that a run of neighbouring points whose x
 * has the same floor keeps at most four: its first, lowest, highest and last, in their original
 * order. The line drawn through them still spans the run's full height.
 */
#include "traceDecimation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

void ReduceToPixelColumns(std::vector<float>& strip) {
    const std::size_t count = strip.size() / 2;
    std::size_t out = 0;
    auto keep = [&](std::size_t from) {
        strip[2 * out] = strip[2 * from];
        strip[2 * out + 1] = strip[2 * from + 1];
        ++out;
    };
    for (std::size_t first = 0; first < count;) {
        const float column = std::floor(strip[2 * first]);
        std::size_t lowest = first, highest = first, end = first + 1;
        for (; end < count && std::floor(strip[2 * end]) == column; ++end) {
            if (strip[2 * end + 1] < strip[2 * lowest + 1])
                lowest = end;
            if (strip[2 * end + 1] > strip[2 * highest + 1])
                highest = end;
        }
        // The other branch keeps four points at most, so a run this short is copied whole. A
        // longer one with y 5, 1, 9, 3, 4 becomes 5, 1, 9, 4.
        if (end - first <= 4) {
            for (std::size_t i = first; i < end; ++i)
                keep(i);
        } else {
            // Written in place: every index read lies at or after the one
            // written, so the extremes are kept before anything overwrites them.
            const std::size_t earlier = std::min(lowest, highest);
            const std::size_t later = std::max(lowest, highest);
            keep(first);
            if (earlier != first)
                keep(earlier);
            if (later != earlier)
                keep(later);
            if (end - 1 != later)
                keep(end - 1);
        }
        first = end;
    }
    strip.resize(2 * out);
}
