// What is drawn near the camera stays out of the way: tag sizes, tags giving way, chip sizes, the fade of a
// felled tree, and the colours of text over the course.
#include "platform/render/ScreenClutter.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::clutter;

TEST(ScreenClutter, TagsAreBroughtWithinTheirSizesOnScreen) {
    struct Case {
        float pixels, scale;
    };
    // Between 20 and 40 pixels: a tag far away grows to 20, one close by shrinks to 40, others stay.
    for (const Case& c : {Case{5, 4}, Case{20, 1}, Case{30, 1}, Case{40, 1}, Case{160, 0.25f}}) {
        SCOPED_TRACE(c.pixels);
        EXPECT_FLOAT_EQ(TagScale(c.pixels, 20, 40), c.scale);
        EXPECT_LE(c.pixels * TagScale(c.pixels, 20, 40), 40.0f + 1e-4f);
    }
    EXPECT_FLOAT_EQ(TagScale(0, 20, 40), 1) << "nothing to scale";
    EXPECT_LT(kTagMaxUnits, 48) << "never taller than a tap target";
    EXPECT_GE(kTagMinUnits, 20) << "as high as the smallest label";
}

TEST(ScreenClutter, TagsGiveWayToTheRacerAndToNearerTags) {
    const Box racer{100, 100, 140, 200};
    struct Case {
        const char* what;
        std::vector<Tag> tags;
        std::vector<float> ink;
    };
    const Case cases[] = {
        {"clear of everything", {{{0, 0, 50, 20}, 5}, {{200, 300, 260, 320}, 8}}, {1, 1}},
        {"over the racer", {{{120, 150, 180, 170}, 5}}, {kGiveWayAlpha}},
        {"the farther of two that overlap", {{{0, 0, 60, 20}, 9}, {{30, 10, 90, 30}, 4}}, {kGiveWayAlpha, 1}},
        // The middle tag gives way to the nearest; the farthest overlaps only the one that gave way.
        {"a chain",
         {{{0, 0, 60, 20}, 1}, {{50, 0, 110, 20}, 2}, {{100, 0, 160, 20}, 3}},
         {1, kGiveWayAlpha, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GiveWay(c.tags, racer), c.ink);
    }
}

TEST(ScreenClutter, AChipNeverCoversMoreThanASmallPartOfTheScreen) {
    const float height = 960, pixelsPerUnit = 831;  // a 60 degree view on a 960 pixel screen
    for (float depth : {0.3f, 1.0f, 4.0f, 20.0f}) {
        SCOPED_TRACE(depth);
        const float size = ChipSizeLimit(depth, pixelsPerUnit, height);
        const float pixels = size * pixelsPerUnit / depth;
        EXPECT_NEAR(pixels, kChipMaxShare * height, 1e-2f);
        // A chop's chips (20 a second over its second of play) side by side cover under 1% of the screen.
        EXPECT_LT(20 * pixels * pixels, 0.01f * 540 * 960);
    }
    EXPECT_EQ(ChipSizeLimit(-1, pixelsPerUnit, height), 0) << "behind the camera: not drawn";
}

TEST(ScreenClutter, AFadeRunsFromItsStartToItsEnd) {
    EXPECT_EQ(FadeShare(-1, 10, 0.3f), 0) << "no fade";
    EXPECT_EQ(FadeShare(2, 1, 0.3f), 0) << "not begun";
    EXPECT_NEAR(FadeShare(2, 2.15, 0.3f), 0.5f, 1e-5f);
    EXPECT_NEAR(FadeShare(2, 2.3, 0.3f), 1, 1e-5f);
    EXPECT_EQ(FadeShare(2, 9, 0.3f), 1);
}

TEST(ScreenClutter, ContrastAndReadableInk) {
    EXPECT_NEAR(Contrast({1, 1, 1, 1}, {0, 0, 0, 1}), 21, 1e-3f);
    EXPECT_NEAR(Contrast({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}), 1, 1e-5f);
    const Color black{0, 0, 0, 1};
    for (const Color c :
         {Color{0.4f, 0.16f, 0.62f, 1}, Color{0, 0, 0.3f, 1}, Color{0.94f, 0.89f, 0.26f, 1}}) {
        const Color lifted = ReadableOverBlack(c);
        EXPECT_GE(Contrast(lifted, black), kMinContrast);
        // Only as much as needed: a colour readable already keeps its hue exactly.
        if (Contrast(c, black) >= kMinContrast) {
            EXPECT_EQ(lifted.r, c.r);
        }
        EXPECT_GE(lifted.b, c.b);
    }
}
