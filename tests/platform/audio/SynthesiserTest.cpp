/*
 * Checks the samples that recipes turn into: length, pitch, level, envelope, glide, noise and
 * decay, and how notes are laid into a loop. Pitch is measured by counting sign changes and level
 * by the largest magnitude, so the tests do not depend on exact sample values. Bad recipes are
 * tried in two ways: synthesis must still give a bounded, finite clip, while a separate check
 * names the field at fault. The last test covers the clip type that holds the result.
 */
#include "platform/audio/Synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using platform::ClipRecipe;
using platform::Synthesise;
using platform::Waveform;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

int SignChanges(const platform::AudioClip& clip) {
    int changes = 0;
    auto samples = clip.Samples();
    for (std::size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++changes;
    return changes;
}

// Takes magnitudes, so negative swings count as well. A clip without samples gives 0.
float Peak(const platform::AudioClip& clip) {
    float peak = 0;
    for (float s : clip.Samples()) peak = std::max(peak, std::fabs(s));
    return peak;
}

TEST(SynthesiserTest, AToneHasTheRecipesLengthPitchAndLevel) {
    ClipRecipe recipe{.name = "coin", .frequency = 1000, .duration = 0.5f, .volume = 0.6f};
    platform::AudioClip clip = Synthesise(recipe, 8000);
    EXPECT_EQ(clip.Name(), "coin");
    EXPECT_EQ(clip.SampleRate(), 8000);
    EXPECT_EQ(clip.Samples().size(), 4000u);
    EXPECT_FLOAT_EQ(clip.Length(), 0.5f);
    // 1000 Hz for half a second crosses zero about a thousand times.
    EXPECT_NEAR(SignChanges(clip), 1000, 4);
    EXPECT_LE(Peak(clip), 0.6f + 1e-6f);
    EXPECT_GT(Peak(clip), 0.55f);
}

TEST(SynthesiserTest, TheEnvelopeFadesInAndOut) {
    // At 10000 samples a second the clip has 2000 samples: the attack covers the first 500 and the
    // release the last 500. The windows checked below lie inside the attack, between the two, and
    // inside the release.
    ClipRecipe recipe{.name = "thud", .frequency = 200, .duration = 0.2f, .attack = 0.05f, .release = 0.05f};
    platform::AudioClip clip = Synthesise(recipe, 10000);
    auto samples = clip.Samples();
    ASSERT_EQ(samples.size(), 2000u);
    EXPECT_EQ(samples.front(), 0.0f);
    EXPECT_LT(std::fabs(samples.back()), 0.001f);
    auto peakOf = [&](std::size_t from, std::size_t to) {
        float peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    };
    EXPECT_LT(peakOf(0, 100), 0.45f);     // first 10 ms: still rising
    EXPECT_GT(peakOf(900, 1100), 0.75f);  // the middle plays at full level
    EXPECT_LT(peakOf(1900, 2000), 0.2f);  // last 10 ms: nearly gone
}

TEST(SynthesiserTest, AGlideEndsAtItsSecondPitch) {
    ClipRecipe rising{.name = "rise", .frequency = 200, .endFrequency = 1800, .duration = 1.0f, .release = 0};
    platform::AudioClip clip = Synthesise(rising, 20000);
    auto samples = clip.Samples();
    auto changesIn = [&](std::size_t from, std::size_t to) {
        int changes = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            if ((samples[i - 1] < 0) != (samples[i] < 0)) ++changes;
        return changes;
    };
    // Over the first and last tenth the pitch is near 280 Hz and 1720 Hz.
    EXPECT_NEAR(changesIn(0, 2000), 56, 6);
    // The pitch rises evenly from 200 to 1800 Hz, so the middle of the first tenth is at 200 +
    // 0.05 x 1600 = 280 Hz. Two crossings per cycle over 0.1 s make 56, and 1720 Hz makes 344 in
    // the same way.
    EXPECT_NEAR(changesIn(18000, 20000), 344, 8);
}

TEST(SynthesiserTest, NoiseIsMixedInAndTheSameEveryTime) {
    ClipRecipe tone{.name = "tone", .frequency = 100, .duration = 0.1f};
    // A copy that differs in its noise alone, so the extra sign changes can come from nothing
    // else.
    ClipRecipe hiss = tone;
    hiss.noise = 1;
    platform::AudioClip pure = Synthesise(tone, 10000);
    platform::AudioClip noisy = Synthesise(hiss, 10000);
    // 100 Hz for 0.1 s is ten cycles, hence 20 changes. The noisy clip has 1000 samples and
    // changes sign far more often.
    EXPECT_NEAR(SignChanges(pure), 20, 2);
    EXPECT_GT(SignChanges(noisy), 300);

    platform::AudioClip again = Synthesise(hiss, 10000);
    // Comparing clips does not compare their samples: two clips synthesised separately are unequal
    // even when the samples match, while a copy equals its source.
    EXPECT_FALSE(again == noisy);  // separate clips...
    EXPECT_TRUE(std::equal(again.Samples().begin(), again.Samples().end(), noisy.Samples().begin(),
                           noisy.Samples().end()));  // ...with the same samples
}

TEST(SynthesiserTest, EveryWaveformStaysWithinTheVolume) {
    for (Waveform waveform : {Waveform::Sine, Waveform::Square, Waveform::Triangle}) {
        ClipRecipe recipe{
            .name = "w", .waveform = waveform, .frequency = 330, .duration = 0.1f, .noise = 0.3f};
        platform::AudioClip clip = Synthesise(recipe, 22050);
        // The recipe has noise in it, so this also checks that noise does not push the level above
        // the recipe's volume.
        EXPECT_LE(Peak(clip), recipe.volume + 1e-6f);
        EXPECT_GT(Peak(clip), 0.3f);
    }
    ClipRecipe square{.name = "sq",
                      .waveform = Waveform::Square,
                      .frequency = 100,
                      .duration = 0.1f,
                      .attack = 0,
                      .release = 0,
                      .volume = 0.5f};
    platform::AudioClip clip = Synthesise(square, 10000);
    // With no attack or release and no noise asked for, a square wave has just the two values 0.5
    // and -0.5. A float holds 0.5 exactly, so the comparison can be exact.
    EXPECT_TRUE(std::all_of(clip.Samples().begin(), clip.Samples().end(),
                            [](float s) { return std::fabs(s) == 0.5f; }));
}

TEST(SynthesiserTest, RecipesOutOfRangeStillGivePlayableClips) {
    // Each of these must be reported as a problem and still be synthesised. The recipe of 1e9
    // seconds has to be cut to the longest clip allowed, and the last one has an attack and a
    // release far longer than its 0.1 s.
    const ClipRecipe recipes[] = {
        {.name = "nan", .frequency = kNaN, .duration = kNaN, .noise = kNaN, .volume = kNaN},
        {.name = "negative", .frequency = -5, .duration = -1, .attack = -1, .release = -1},
        {.name = "zero", .duration = 0},
        {.name = "long", .duration = 1e9f},
        {.name = "loud", .frequency = 1e9f, .endFrequency = kNaN, .duration = 0.05f, .noise = 7, .volume = 9},
        {.name = "envelope", .duration = 0.1f, .attack = 5, .release = 5},
    };
    for (const ClipRecipe& recipe : recipes) {
        platform::AudioClip clip = Synthesise(recipe, 8000);
        EXPECT_LE(clip.Length(), platform::kMaxClipSeconds) << recipe.name;
        for (float s : clip.Samples()) {
            // An assertion that ends the test at the first bad sample, instead of one message for
            // each of thousands.
            ASSERT_TRUE(std::isfinite(s)) << recipe.name;
            ASSERT_LE(std::fabs(s), 1.0f) << recipe.name;
        }
        EXPECT_FALSE(platform::RecipeProblem(recipe).empty()) << recipe.name;
    }
}

TEST(SynthesiserTest, RecipeProblemNamesTheFieldThatBreaksItsLimit) {
    struct Case {
        ClipRecipe recipe;
        const char* field;
    };
    // Fields a row does not set keep their defaults, so one limit is broken at a time. The attack
    // of 0.3 s is wrong because of the duration of 0.2 s beside it: that limit depends on another
    // field.
    const Case cases[] = {
        {{.name = ""}, "name"},
        {{.name = "a", .duration = 0}, "duration"},
        {{.name = "a", .duration = 11}, "duration"},
        {{.name = "a", .frequency = -1}, "frequency"},
        {{.name = "a", .endFrequency = 30000}, "endFrequency"},
        {{.name = "a", .duration = 0.2f, .attack = 0.3f}, "attack"},
        {{.name = "a", .release = kNaN}, "release"},
        {{.name = "a", .noise = 1.5f}, "noise"},
        {{.name = "a", .volume = -0.1f}, "volume"},
        {{.name = "a", .decay = -1}, "decay"},
    };
    for (const Case& c : cases) {
        std::string problem = platform::RecipeProblem(c.recipe);
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the field's name.
        EXPECT_EQ(problem.rfind(c.field, 0), 0u) << problem;
    }
    // An empty message means that the recipe is within its limits.
    EXPECT_EQ(platform::RecipeProblem({.name = "fine", .endFrequency = 880, .noise = 0.2f}), "");
}

TEST(SynthesiserTest, ADecayingNoteFallsToAThirdInItsDecayTime) {
    // Attack and release are 0, so the decay is the one thing that can lower the level.
    const ClipRecipe held{.name = "held", .duration = 0.5f, .attack = 0, .release = 0, .volume = 0.8f};
    ClipRecipe struck = held;
    struck.decay = 0.1f;
    auto peakAround = [](const platform::AudioClip& clip, float at) {
        auto s = clip.Samples();
        const auto from = static_cast<size_t>(at * static_cast<float>(clip.SampleRate()));
        float peak = 0;
        // The window is 200 samples, 25 ms at 8000 a second, and is cut off at the end of the
        // clip.
        for (size_t i = from; i < from + 200 && i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
        return peak;
    };
    const auto h = Synthesise(held, 8000), d = Synthesise(struck, 8000);
    EXPECT_NEAR(peakAround(h, 0.1f), 0.8f, 0.02f);
    // After one decay time the level is divided by e: 0.8 becomes about 0.294. After four, as
    // checked below, it is about 0.015.
    EXPECT_NEAR(peakAround(d, 0.1f), 0.8f / std::exp(1.0f), 0.03f);
    EXPECT_LT(peakAround(d, 0.4f), 0.02f);
}

TEST(SynthesiserTest, ASequenceMixesItsNotesAndWrapsTheTailOfTheLastToTheStart) {
    // Each note lasts 0.1 s at a constant level of 0.4, so overlaps can be read from the peaks.
    const ClipRecipe beep{.name = "beep", .duration = 0.1f, .attack = 0, .release = 0, .volume = 0.4f};
    const auto loop = platform::SynthesiseSequence(
        "loop", 1.0f, {{0.0f, beep}, {0.0f, beep}, {0.5f, beep}, {0.95f, beep}, {1.5f, beep}}, 8000);
    EXPECT_FLOAT_EQ(loop.Length(), 1.0f);
    auto s = loop.Samples();
    auto peak = [&](float from, float to) {
        float p = 0;
        for (auto i = static_cast<size_t>(from * 8000); i < static_cast<size_t>(to * 8000); ++i)
            p = std::max(p, std::fabs(s[i]));
        return p;
    };
    // The window starts at 0.06 s because the note begun at 0.95 s ends at 1.05 s, and its wrapped
    // tail covers the first 0.05 s.
    EXPECT_NEAR(peak(0.06f, 0.1f), 0.8f, 0.01f) << "two notes together add up";
    // Three notes overlap here and could reach 3 x 0.4 = 1.2, yet the peak expected is full scale,
    // 1.
    EXPECT_NEAR(peak(0.0f, 0.04f), 1.0f, 0.01f) << "the note at 0.95 s rings on over the loop's start";
    EXPECT_NEAR(peak(0.5f, 0.6f), 0.4f, 0.01f);
    EXPECT_LT(peak(0.2f, 0.5f), 1e-6f);
    EXPECT_LT(peak(0.6f, 0.95f), 1e-6f) << "a note starting past the end is left out";
}

TEST(AudioClipTest, CopiesShareTheirSamplesAndAnEmptyClipHoldsNothing) {
    platform::AudioClip clip("beep", 100, {0.1f, 0.2f, 0.3f, 0.4f});
    platform::AudioClip copy = clip;
    EXPECT_TRUE(copy == clip);
    // The same address shows that copying a clip does not copy its samples.
    EXPECT_EQ(copy.Samples().data(), clip.Samples().data());
    // Four samples at 100 a second last 0.04 s.
    EXPECT_FLOAT_EQ(clip.Length(), 0.04f);

    platform::AudioClip none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Name(), "");
    EXPECT_EQ(none.Length(), 0.0f);
    // With a rate of 0 the samples have no length in time, so the clip counts as empty although it
    // was given one.
    platform::AudioClip noRate("broken", 0, {0.5f});
    EXPECT_TRUE(noRate.IsEmpty());
    EXPECT_EQ(noRate.Length(), 0.0f);
}

}  // namespace
