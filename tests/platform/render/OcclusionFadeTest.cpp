// The see-through fade of solids that hide the followed racer: which boxes hide it, and how a fade runs on
// drawn time. Needs no display and no GL.
#include "platform/render/OcclusionFade.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::OcclusionFade;
using platform::Quat;
using platform::Vec3;

namespace {

// A fade follows drawn time, not the count of drawn frames: at every display rate it is as far along after
// the same time, fully out after 8/60 s and back in as long.
TEST(OcclusionFadeTest, TakesTheSameTimeAtEveryDisplayRate) {
    struct Case {
        int hertz;
    };
    for (const Case c : {Case{30}, Case{60}, Case{120}, Case{144}}) {
        const float frame = 1.0f / static_cast<float>(c.hertz);
        auto run = [&](float fade, bool hiding, float seconds) {
            for (int i = 0; i < static_cast<int>(std::lround(seconds * static_cast<float>(c.hertz))); ++i)
                fade = OcclusionFade::FadeAfter(fade, hiding, frame);
            return fade;
        };
        SCOPED_TRACE(c.hertz);
        const float half = run(0, true, 1.0f / 15);
        EXPECT_NEAR(half, 0.5f, 0.05f) << "halfway after 4/60 s";
        const float out = run(half, true, 1.0f / 15);
        EXPECT_FLOAT_EQ(out, 1.0f);
        EXPECT_FLOAT_EQ(run(out, true, 1.0f), 1.0f) << "a fade goes no further than all the way";
        EXPECT_NEAR(run(out, false, 1.0f / 15), 0.5f, 0.05f);
        EXPECT_FLOAT_EQ(run(out, false, 0.2f), 0.0f) << "a fade comes back all the way";
    }
}

// The camera looks from behind and above at a racer standing at the origin of a floor.
TEST(OcclusionFadeTest, OnlyABigBoxOnTheSightLineHidesTheFocus) {
    const Vec3 eye(0, 4, -6), feet(0);
    const Quat level(1, 0, 0, 0);
    const Quat quarterTurn = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
    struct Case {
        const char* name;
        OcclusionFade::Box box;
        bool hides;
    };
    const Case cases[] = {
        {"a floor slab across the sight line", {1, Vec3(0, 2, -3), level, Vec3(6, 0.3f, 2)}, true},
        {"the same slab off to the side", {2, Vec3(8, 2, -3), level, Vec3(6, 0.3f, 2)}, false},
        {"a post too small to hide a racer", {3, Vec3(0, 2, -3), level, Vec3(0.5f, 0.5f, 0.5f)}, false},
        {"the floor the racer stands on", {4, Vec3(0, -0.15f, 0), level, Vec3(6, 0.3f, 6)}, false},
        // Feet sink a little into a slope or a step: the sight line stops short of the racer, so what it
        // stands in does not count.
        {"ground up to the racer's shins", {8, Vec3(0, 0.3f, 0), level, Vec3(6, 0.6f, 6)}, false},
        {"a wall behind the racer", {5, Vec3(0, 1, 2), level, Vec3(6, 2, 0.3f)}, false},
        // A thin slab beside the line, turned a quarter about y so that it lies across it: only its rotation
        // brings it onto the line.
        {"a slab turned across the line", {6, Vec3(1.5f, 2.25f, -3), quarterTurn, Vec3(0.2f, 0.3f, 4)}, true},
        {"the same slab unturned", {7, Vec3(1.5f, 2.25f, -3), level, Vec3(0.2f, 0.3f, 4)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OcclusionFade::Hides(eye, feet, c.box), c.hides);
    }
}

TEST(OcclusionFadeTest, AHidingBoxFadesOutEasedAndComesBackWhenClear) {
    OcclusionFade fade;
    const float frame = 1.0f / 60;
    EXPECT_EQ(fade.Faded(7), 0.0f) << "a box never seen hiding is solid";
    fade.Step({7}, frame);
    const float first = fade.Faded(7);
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f / 8) << "the ease starts slower than the fade itself";
    for (int i = 0; i < 20; ++i) fade.Step({7}, frame);
    EXPECT_FLOAT_EQ(fade.Faded(7), 1.0f);
    EXPECT_EQ(fade.Faded(8), 0.0f) << "only the hiding box fades";

    fade.Step({8}, frame);  // the view moved: 8 hides now, 7 does not
    EXPECT_LT(fade.Faded(7), 1.0f);
    EXPECT_GT(fade.Faded(8), 0.0f);
    for (int i = 0; i < 20; ++i) fade.Step({}, frame);
    EXPECT_EQ(fade.Faded(7), 0.0f);
    EXPECT_EQ(fade.Faded(8), 0.0f);
    EXPECT_EQ(fade.fading(), 0u) << "boxes back to solid are forgotten";
}

}  // namespace
