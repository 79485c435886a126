/*
 * Checks the application's icon bundle and logo by their pixels, after converting each picture to
 * a wxImage. Small predicates on alpha and colour feed two counters, and the tests compare the
 * counts with minimums instead of an exact picture, so slight changes in drawing still pass. Each
 * test that reads pixels first asserts that the image has an alpha channel, because the predicates
 * read alpha directly.
 */
#include <gtest/gtest.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "appImages.h"

namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb kScreen{39, 39, 39};
constexpr Rgb kGreenTrace{52, 210, 146};
constexpr Rgb kBlueTrace{58, 176, 226};

// Keep this ascending: the bundle's sizes are sorted before they are compared with it, while this
// list is used as it stands. It also supplies the parameters of the per-size tests.
const std::vector<int> kIconSizes{16, 32, 48, 64, 128, 256};

bool IsOpaque(const wxImage& image, int x, int y) {
    return image.GetAlpha(x, y) == 255;
}
bool IsTransparent(const wxImage& image, int x, int y) {
    return image.GetAlpha(x, y) == 0;
}

// Anti-aliasing blends the edges of strokes, so a colour counts as drawn when opaque pixels come close to it.
int CountOpaqueNear(const wxImage& image, Rgb colour, int tolerance = 24) {
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // The tolerance applies to each channel separately. At 24, the screen colour takes in
            // 15 to 63 on all three channels. The two traces stay apart in blue: 122 to 170 for
            // the green one, 202 to 250 for the blue one.
            if (IsOpaque(image, x, y) && std::abs(image.GetRed(x, y) - colour.r) <= tolerance &&
                std::abs(image.GetGreen(x, y) - colour.g) <= tolerance &&
                std::abs(image.GetBlue(x, y) - colour.b) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// Partly transparent pixels satisfy neither predicate, so the opaque and transparent counts need
// not add up to the whole image.
int CountPixels(const wxImage& image, bool (*test)(const wxImage&, int, int)) {
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            count += test(image, x, y) ? 1 : 0;
        }
    }
    return count;
}

void ExpectTransparentCorners(const wxImage& image) {
    const int right = image.GetWidth() - 1;
    const int bottom = image.GetHeight() - 1;
    EXPECT_TRUE(IsTransparent(image, 0, 0));
    EXPECT_TRUE(IsTransparent(image, right, 0));
    EXPECT_TRUE(IsTransparent(image, 0, bottom));
    EXPECT_TRUE(IsTransparent(image, right, bottom));
}

TEST(VantorIcons, HoldsExactlyTheSixSquareSizes) {
    const wxIconBundle icons = VantorIcons();
    std::vector<std::pair<int, int>> sizes;
    for (size_t i = 0; i < icons.GetIconCount(); ++i) {
        const wxSize size = icons.GetIconByIndex(i).GetSize();
        sizes.emplace_back(size.x, size.y);
    }
    std::vector<std::pair<int, int>> expected;
    for (int size : kIconSizes) {
        expected.emplace_back(size, size);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, expected);
}

class VantorIconSize : public testing::TestWithParam<int> {};

TEST_P(VantorIconSize, IsARoundedScreenWithATrace) {
    const int size = GetParam();
    // Without a fallback a missing size yields an invalid icon, which the next line catches,
    // instead of some other size standing in for it.
    const wxIcon icon = VantorIcons().GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE);
    ASSERT_TRUE(icon.IsOk());
    const wxImage image = icon.ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(size, size));
    ASSERT_TRUE(image.HasAlpha());

    ExpectTransparentCorners(image);
    // At size 16 this asks for more than 128 opaque pixels of 256, more than 51 near the screen
    // colour and at least 4 of green. The trace is a line, so its minimum grows with the width and
    // not the area.
    EXPECT_GT(CountPixels(image, IsOpaque), size * size / 2);
    EXPECT_GT(CountOpaqueNear(image, kScreen), size * size / 5);
    EXPECT_GE(CountOpaqueNear(image, kGreenTrace), size / 4);
}

INSTANTIATE_TEST_SUITE_P(EverySize, VantorIconSize, testing::ValuesIn(kIconSizes));

TEST(VantorLogo, Is150By50OnATransparentBackground) {
    const wxBitmap logo = VantorLogo();
    ASSERT_TRUE(logo.IsOk());
    const wxImage image = logo.ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(150, 50));
    ASSERT_TRUE(image.HasAlpha());

    ExpectTransparentCorners(image);
    const int opaque = CountPixels(image, IsOpaque);
    const int transparent = CountPixels(image, IsTransparent);
    // Of 7500 pixels, more than 750 must be opaque and more than 3750 fully transparent.
    EXPECT_GT(opaque, 150 * 50 / 10);
    EXPECT_GT(transparent, 150 * 50 / 2);
}

TEST(VantorLogo, DrawsTheWordmarkAndTracesInTheInstrumentColours) {
    const wxImage image = VantorLogo().ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    struct Case {
        const char* what;
        Rgb colour;
        int minPixels;
    };
    // The dark covers the screen badge and every letter; the traces are thin lines across the badge.
    const Case cases[] = {
        {"screen and letters", kScreen, 1000},
        {"green trace", kGreenTrace, 40},
        {"blue trace", kBlueTrace, 40},
    };
    for (const Case& c : cases) {
        EXPECT_GE(CountOpaqueNear(image, c.colour), c.minPixels) << c.what;
    }
}

}  // namespace
