// A trace's line strip reduced to what its pixel columns can show, and to
// the part of it that crosses the graph.
#ifndef VANTOR_TRACE_DECIMATION_H
#define VANTOR_TRACE_DECIMATION_H

#include <cstddef>
#include <utility>
#include <vector>

/// Reduces a strip of x, y vertex pairs in device pixels, x never falling, to
/// the first, lowest, highest and last vertex of each pixel column (the lowest
/// and highest in the order they come), in place. A column of four vertices or
/// fewer keeps them all. Drawn as a line strip, the result lights the same
/// pixels as the whole strip with plain lines: within a column the strip runs
/// between its extremes, and the joins to the neighbouring columns are kept.
void ReduceToPixelColumns(std::vector<float>& strip);

/// Of `count` positions that never fall, `position(i)` the i-th, the
/// indices [first, end) a strip needs to cross [from, to] as the whole one
/// does: those inside, and the nearest beyond either side.
template <class Position>
std::pair<std::size_t, std::size_t> CrossingRange(std::size_t count, double from, double to,
                                                  Position position) {
    // The first index in [lo, count) whose position `beyond` holds of.
    auto firstWhere = [&](std::size_t lo, auto beyond) {
        std::size_t hi = count;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (beyond(position(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const std::size_t inside = firstWhere(0, [from](double p) { return p >= from; });
    const std::size_t after = firstWhere(inside, [to](double p) { return p > to; });
    return {inside > 0 ? inside - 1 : 0, after < count ? after + 1 : count};
}

#endif  // VANTOR_TRACE_DECIMATION_H
