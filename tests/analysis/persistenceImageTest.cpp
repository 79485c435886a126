// The persistence image: where traces passed, how often, and how long ago.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "persistenceImage.h"

namespace {

constexpr int kW = 40;
constexpr int kH = 30;

/// Adds a trace of `n` points straight across at row `y` (a cell's middle is y + 0.5).
void Flat(PersistenceImage& image, float y, double now, int n = 50) {
    std::vector<float> xs(n), ys(n, y);
    for (int i = 0; i < n; ++i)
        xs[i] = static_cast<float>(kW) * i / (n - 1);
    image.AddTrace(xs.data(), ys.data(), n, now);
}

PersistenceImage Image(double seconds) {
    PersistenceImage image;
    image.Configure(kW, kH, seconds);
    return image;
}

TEST(PersistenceImage, ATraceLightsTheCellsItPassesThroughAndNoOthers) {
    PersistenceImage image = Image(2.0);
    Flat(image, 10.5, 0.0);
    for (int x = 0; x < kW; ++x) {
        EXPECT_NEAR(image.Brightness(x, 10, 0.0), 1.0f, 1e-4) << x;
        EXPECT_EQ(image.Brightness(x, 9, 0.0), 0.0f) << x;
        EXPECT_EQ(image.Brightness(x, 11, 0.0), 0.0f) << x;
    }
    // A steep segment lights every row between its ends, each once a sweep:
    // a zigzag within one column is no brighter than a line through it.
    PersistenceImage steep = Image(2.0);
    const float xs[] = {0.2f, 0.5f, 0.6f, 0.8f};
    const float ys[] = {2.5f, 20.5f, 2.5f, 20.5f};
    for (int sweep = 0; sweep < 5; ++sweep) {
        steep.AddTrace(xs, ys, 4, 0.0);
        Flat(steep, 25.5, 0.0);
    }
    for (int y = 2; y <= 20; ++y)
        EXPECT_EQ(steep.Brightness(0, y, 0.0), steep.Brightness(0, 25, 0.0)) << y;
    EXPECT_EQ(steep.Brightness(0, 1, 0.0), 0.0f);
    EXPECT_EQ(steep.Brightness(0, 21, 0.0), 0.0f);
}

// A signal whose position moves shows as a band; how often the traces pass a
// cell shows as its brightness.
TEST(PersistenceImage, BrightnessFollowsHowOftenTracesPassed) {
    PersistenceImage image = Image(PersistenceImage::kInfinite);
    for (int sweep = 0; sweep < 100; ++sweep)
        Flat(image, sweep % 10 == 0 ? 5.5f : 15.5f, sweep * 0.01);
    Flat(image, 25.5, 1.0);  // once
    const float often = image.Brightness(20, 15, 1.0);
    const float sometimes = image.Brightness(20, 5, 1.0);
    const float once = image.Brightness(20, 25, 1.0);
    EXPECT_GT(often, sometimes);
    EXPECT_GT(sometimes, once);
    EXPECT_NEAR(once, PersistenceImage::kFaintest, 1e-6);
    EXPECT_LT(often, 1.0f) << "nine sweeps in ten";
    EXPECT_EQ(image.Brightness(20, 10, 1.0), 0.0f) << "between the two positions";
}

TEST(PersistenceImage, ATraceFadesWithItsAgeAndIsGoneAfterThePersistenceTime) {
    PersistenceImage image = Image(2.0);
    Flat(image, 10.5, 0.0);
    float last = 2.0f;
    for (double age : {0.0, 0.5, 1.0, 1.9}) {
        const float b = image.Brightness(7, 10, age);
        EXPECT_LT(b, last) << age;
        EXPECT_GE(b, PersistenceImage::kFaintest) << age;
        last = b;
    }
    EXPECT_TRUE(image.Lit(1.9));
    EXPECT_EQ(image.Brightness(7, 10, 2.1), 0.0f);
    EXPECT_FALSE(image.Lit(2.1));
}

TEST(PersistenceImage, InfiniteNeverFadesUntilCleared) {
    PersistenceImage image = Image(PersistenceImage::kInfinite);
    Flat(image, 10.5, 0.0);
    EXPECT_NEAR(image.Brightness(7, 10, 1e6), 1.0f, 1e-4);
    image.Clear();
    EXPECT_EQ(image.Brightness(7, 10, 1e6), 0.0f);
    EXPECT_FALSE(image.Lit(1e6));
}

// Hours of sweeps on one scale: nothing overflows, a steady trace stays at
// full brightness, and a position left long ago is dark.
TEST(PersistenceImage, StaysSoundOverAnHourOfSweeps) {
    for (double seconds : {0.5, 10.0}) {
        SCOPED_TRACE(seconds);
        PersistenceImage image = Image(seconds);
        Flat(image, 3.5, 0.0);
        double now = 0.0;
        for (int sweep = 0; sweep < 360000; ++sweep) {
            now = sweep * 0.01;
            Flat(image, 20.5, now, 3);
        }
        EXPECT_NEAR(image.Brightness(5, 20, now), 1.0f, 1e-3);
        EXPECT_EQ(image.Brightness(5, 3, now), 0.0f);
        EXPECT_TRUE(std::isfinite(image.Brightness(5, 20, now + seconds / 2)));
    }
}

TEST(PersistenceImage, ShadeLaysTheColourOverLitCellsOnly) {
    PersistenceImage image = Image(2.0);
    Flat(image, 10.5, 0.0);
    std::vector<unsigned char> rgba(kW * kH * 4, 0);
    const unsigned char red[3] = {200, 100, 50};
    const CellBox box = image.Shade(0.0, red, rgba.data());
    EXPECT_EQ(box.x0, 0);
    EXPECT_EQ(box.x1, kW - 1);
    EXPECT_EQ(box.y0, 10);
    EXPECT_EQ(box.y1, 10);
    auto pixel = [&](int x, int y) { return &rgba[(y * kW + x) * 4]; };
    EXPECT_EQ(pixel(3, 10)[0], 200);
    EXPECT_EQ(pixel(3, 10)[1], 100);
    EXPECT_EQ(pixel(3, 10)[3], 255);
    EXPECT_EQ(pixel(3, 11)[3], 0);

    // A second input over it adds its colour, saturating.
    PersistenceImage other = Image(2.0);
    Flat(other, 10.5, 0.0);
    other.Shade(0.0, red, rgba.data());
    EXPECT_EQ(pixel(3, 10)[0], 255);
    EXPECT_EQ(pixel(3, 10)[1], 200);

    // Faded: a fraction of the colour, and the alpha to match.
    std::vector<unsigned char> faded(kW * kH * 4, 0);
    image.Shade(1.5, red, faded.data());
    const float b = image.Brightness(3, 10, 1.5);
    EXPECT_NEAR(faded[(10 * kW + 3) * 4 + 0], 200 * b, 2);
    EXPECT_NEAR(faded[(10 * kW + 3) * 4 + 3], 255 * b, 2);
}

TEST(PersistenceImage, PointsOutsideTheImageAndNoNumbersAreLeftOut) {
    PersistenceImage image = Image(2.0);
    const float nan = std::nanf("");
    const float xs[] = {-5.0f, 5.5f, 8.5f, 10.5f, 15.5f, 100.0f};
    const float ys[] = {10.5f, 10.5f, -40.0f, nan, 10.5f, 10.5f};
    image.AddTrace(xs, ys, 6, 0.0);
    EXPECT_NEAR(image.Brightness(0, 10, 0.0), 1.0f, 1e-4) << "the part of the first segment inside";
    EXPECT_NEAR(image.Brightness(6, 0, 0.0), 1.0f, 1e-4) << "up to the top edge";
    EXPECT_EQ(image.Brightness(7, 0, 0.0), 0.0f) << "and no further";
    EXPECT_EQ(image.Brightness(12, 10, 0.0), 0.0f) << "no segment from or to a point that is no number";
    EXPECT_NEAR(image.Brightness(16, 10, 0.0), 1.0f, 1e-4);
    EXPECT_NEAR(image.Brightness(kW - 1, 10, 0.0), 1.0f, 1e-4);
}

}  // namespace
