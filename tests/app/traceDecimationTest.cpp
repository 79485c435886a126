// The reduction of a trace's strip to its pixel columns' extremes, and to
// the part of it that crosses the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "traceDecimation.h"

namespace {

// Checks the two reductions a trace's vertex strip goes through, one vertex per pixel column
// extreme and one index range per visible window. The column tests build vertices, flatten them
// into the x, y float strip the reduction edits in place, and turn the result back into vertices
// to compare. The range test hands over only a count and a way to read x by index, and gets
// indices back. Hand-written cases pin the exact output, and a long noisy strip is checked column
// by column against extremes worked out here.
struct Vertex {
    float x, y;
    // Exact float comparison is intended: a kept vertex must be one of the input's, unchanged, not
    // a recomputed point.
    bool operator==(const Vertex& o) const { return x == o.x && y == o.y; }
};

std::vector<float> Flat(const std::vector<Vertex>& vertices) {
    std::vector<float> strip;
    for (const Vertex& v : vertices) {
        strip.push_back(v.x);
        strip.push_back(v.y);
    }
    return strip;
}

std::vector<Vertex> Reduced(const std::vector<Vertex>& vertices) {
    std::vector<float> strip = Flat(vertices);
    ReduceToPixelColumns(strip);
    std::vector<Vertex> out;
    // Testing i + 1 against the size ends the loop at once on an empty strip, where size() - 1
    // would wrap around.
    for (std::size_t i = 0; i + 1 < strip.size(); i += 2)
        out.push_back({strip[i], strip[i + 1]});
    return out;
}

// Shared by both tests: the input strip, and the vertices expected to be left of it.
struct Case {
    const char* name;
    std::vector<Vertex> in;
    std::vector<Vertex> out;
};

TEST(ReduceToPixelColumns, KeepsFirstExtremesInTheirOrderAndLast) {
    const Case cases[] = {
        {"empty", {}, {}},
        {"four in a column stay",
         {{3.1f, 5}, {3.3f, 9}, {3.5f, 1}, {3.7f, 4}},
         {{3.1f, 5}, {3.3f, 9}, {3.5f, 1}, {3.7f, 4}}},
        {"lowest before highest",
         {{3.0f, 5}, {3.2f, 2}, {3.4f, 4}, {3.6f, 8}, {3.8f, 6}},
         {{3.0f, 5}, {3.2f, 2}, {3.6f, 8}, {3.8f, 6}}},
        {"highest before lowest",
         {{3.0f, 5}, {3.2f, 8}, {3.4f, 4}, {3.6f, 2}, {3.8f, 6}},
         {{3.0f, 5}, {3.2f, 8}, {3.6f, 2}, {3.8f, 6}}},
        {"a one-sample glitch among flat samples",
         {{7.0f, 5}, {7.1f, 5}, {7.2f, 5}, {7.3f, 90}, {7.4f, 5}, {7.5f, 5}, {7.6f, 5}},
         {{7.0f, 5}, {7.3f, 90}, {7.6f, 5}}},
        {"the ends are the extremes, nothing twice",
         {{2.0f, 1}, {2.2f, 3}, {2.4f, 4}, {2.6f, 2}, {2.8f, 9}},
         {{2.0f, 1}, {2.8f, 9}}},
        {"columns apart, a short one between long ones",
         {{0.0f, 1},
          {0.2f, 7},
          {0.4f, 0},
          {0.6f, 3},
          {0.8f, 2},
          {1.5f, 4},
          {2.0f, 2},
          {2.1f, 2},
          {2.2f, 2},
          {2.3f, 2},
          {2.4f, 2}},
         {{0.0f, 1}, {0.2f, 7}, {0.4f, 0}, {0.8f, 2}, {1.5f, 4}, {2.0f, 2}, {2.4f, 2}}},
        {"left of the plot, rolled or zoomed out of view",
         {{-1.9f, 3}, {-1.7f, 6}, {-1.5f, 0}, {-1.3f, 1}, {-1.1f, 2}, {-0.5f, 3}},
         {{-1.9f, 3}, {-1.7f, 6}, {-1.5f, 0}, {-1.1f, 2}, {-0.5f, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reduced(c.in), c.out) << c.name;
}

// A sweep's worth of noisy samples at 27 a column: each column keeps its
// ends and its range, and what is kept is the strip's own vertices in order.
TEST(ReduceToPixelColumns, EveryColumnKeepsItsEndsAndRangeFromTheStripsOwnVertices) {
    std::mt19937 random(43);
    std::normal_distribution<float> noise(300, 80);
    std::vector<Vertex> in;
    const int samples = 19200;
    // x runs from 1 to 709 in steps of about 0.037, so 19200 samples over 708 pixels give about 27
    // a column, and the last sample stands alone in column 709.
    for (int i = 0; i < samples; ++i)
        in.push_back({1 + 708.0f * i / (samples - 1), noise(random)});
    const std::vector<Vertex> out = Reduced(in);

    // Both ranges must be sorted by x for this, and x strictly increases in the input. Only x is
    // matched here; the y values are covered by the column checks below.
    EXPECT_TRUE(std::includes(in.begin(), in.end(), out.begin(), out.end(),
                              [](const Vertex& a, const Vertex& b) { return a.x < b.x; }));
    std::size_t i = 0, o = 0;
    // Walks input and output in step, one column per pass: i and o stand at the column's first
    // vertex in each.
    while (i < in.size()) {
        const float column = std::floor(in[i].x);
        std::size_t end = i;
        float lo = in[i].y, hi = in[i].y;
        for (; end < in.size() && std::floor(in[end].x) == column; ++end) {
            lo = std::min(lo, in[end].y);
            hi = std::max(hi, in[end].y);
        }
        std::size_t outEnd = o;
        float outLo = out[o].y, outHi = out[o].y;
        for (; outEnd < out.size() && std::floor(out[outEnd].x) == column; ++outEnd) {
            outLo = std::min(outLo, out[outEnd].y);
            outHi = std::max(outHi, out[outEnd].y);
        }
        // Four is the most a column needs: first, lowest, highest and last. An end that is itself
        // an extreme is not repeated.
        ASSERT_LE(outEnd - o, 4u) << "column " << column;
        ASSERT_EQ(out[o], in[i]) << "column " << column;
        ASSERT_EQ(out[outEnd - 1], in[end - 1]) << "column " << column;
        ASSERT_EQ(outLo, lo) << "column " << column;
        ASSERT_EQ(outHi, hi) << "column " << column;
        i = end;
        o = outEnd;
    }
    // Nothing may be left over in the output once the input's last column is done.
    EXPECT_EQ(o, out.size());
}

// The part of a strip that crosses [10, 20]: one vertex kept beyond either
// edge, so that the lines into the graph run as before.
TEST(CrossingRange, KeepsWhatCrossesTheEdgesAndOneVertexBeyondEach) {
    const std::vector<Vertex> zoomed = {{2, 1}, {6, 2}, {9, 3}, {12, 4}, {15, 5}, {19, 6}, {23, 7}, {30, 8}};
    const Case cases[] = {
        {"empty", {}, {}},
        {"both edges crossed", zoomed, {{9, 3}, {12, 4}, {15, 5}, {19, 6}, {23, 7}}},
        {"all inside stays", {{10, 1}, {15, 2}, {20, 3}}, {{10, 1}, {15, 2}, {20, 3}}},
        {"wholly left: its last", {{1, 1}, {4, 2}, {8, 3}}, {{8, 3}}},
        {"wholly right: its first", {{21, 1}, {25, 2}}, {{21, 1}}},
        {"between two vertices the segment stays", {{0, 1}, {30, 2}}, {{0, 1}, {30, 2}}},
        {"equal x at the edge", {{5, 1}, {10, 2}, {10, 3}, {12, 4}}, {{5, 1}, {10, 2}, {10, 3}, {12, 4}}},
    };
    for (const Case& c : cases) {
        // The result is half open. For the zoomed strip, x = 9 at index 2 is the last vertex
        // before 10 and x = 23 at index 6 the first past 20, so first is 2 and end is 7.
        const auto [first, end] =
            CrossingRange(c.in.size(), 10, 20, [&](std::size_t i) { return c.in[i].x; });
        EXPECT_EQ(std::vector<Vertex>(c.in.begin() + first, c.in.begin() + end), c.out) << c.name;
    }
}

}  // namespace
