/*
 * Runs the mixer without a sound device: clips are played into it, blocks of samples are rendered,
 * and the numbers that come out are compared. Most clips hold one constant level, so an output
 * sample reads directly as the sum of what is sounding. A mixer keeps its voices, limiter and
 * music between renders, so the length of each render decides which moment the next check sees.
 */
#include "platform/audio/Mixer.h"
#include "platform/audio/Synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform;

namespace {

// At this rate 8000 frames are one second, so kRate / 2 frames are half a second.
constexpr int kRate = 8000;

AudioClip Constant(const char* name, float level, size_t samples) {
    return AudioClip(name, kRate, std::vector<float>(samples, level));
}

// Each call goes on where the last one stopped, so calling it also serves to let time pass.
std::vector<float> Render(Mixer& mixer, size_t frames) {
    std::vector<float> out(frames);
    mixer.Render(out.data(), frames);
    return out;
}

// The default end is cut to the number of samples, and an empty range gives 0.
float Peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(s[i]));
    return peak;
}

}  // namespace

TEST(MixerTest, OneShotsAddUpAndStartAtTheNextSample) {
    Mixer mixer(kRate);
    // Rendering silence first puts the mixer mid-stream, so the plays below must start at the
    // current frame and not at frame 0.
    Render(mixer, 100);
    EXPECT_EQ(mixer.framesRendered(), 100u);
    mixer.Play(Constant("a", 0.2f, 50), 1);
    mixer.Play(Constant("b", 0.3f, 20), 0.5f);
    const auto out = Render(mixer, 80);
    EXPECT_FLOAT_EQ(out[0], 0.2f + 0.15f);
    EXPECT_FLOAT_EQ(out[19], 0.2f + 0.15f);
    EXPECT_FLOAT_EQ(out[20], 0.2f) << "the shorter one has ended";
    EXPECT_FLOAT_EQ(out[50], 0) << "both have ended";
    EXPECT_EQ(mixer.voicesSounding(), 0u);
}

TEST(MixerTest, ABurstOfOneShotsNeverPassesTheCeilingAndAQuietOneIsLeftAlone) {
    // Twenty loud clips started together add up in step: far over full scale without the limiter.
    const AudioClip knock =
        Synthesise({"knock", Waveform::Square, 160, 55, 0.2f, 0.002f, 0.03f, 0.3f, 0.8f}, kRate);
    struct Case {
        int plays;
        float volume;
    };
    for (Case c : {Case{1, 0.5f}, Case{20, 1.0f}, Case{40, 1.0f}}) {
        SCOPED_TRACE(c.plays);
        Mixer mixer(kRate);
        for (int i = 0; i < c.plays; ++i) mixer.Play(knock, c.volume);
        const auto out = Render(mixer, kRate / 2);
        EXPECT_LE(Peak(out), Mixer::kCeiling);
        if (c.plays == 1) {
            // Well under the ceiling the limiter does nothing: the clip comes out as it went in.
            const auto in = knock.Samples();
            // Comparing equal indexes also requires that the limiter does not delay the sound.
            for (size_t i = 0; i < in.size(); i += 97) EXPECT_FLOAT_EQ(out[i], in[i] * c.volume);
        } else {
            EXPECT_GT(Peak(out), 0.8f * Mixer::kCeiling) << "the burst is loud, not muted";
        }
    }
}

TEST(MixerTest, TheLimiterGivesItsReductionBackAfterTheBurst) {
    Mixer mixer(kRate);
    for (int i = 0; i < 20; ++i) mixer.Play(Constant("loud", 0.9f, 400), 1);
    // Renders exactly the 400 frames of the burst, whose sum is 20 x 0.9 = 18. From here the soft
    // clip sounds alone, so a level below 0.3 can come only from the limiter.
    Render(mixer, 400);
    mixer.Play(Constant("soft", 0.3f, 4 * kRate), 1);
    const auto out = Render(mixer, 4 * kRate);
    EXPECT_LT(out[0], 0.3f) << "just after the burst the level is still held down";
    EXPECT_NEAR(out.back(), 0.3f, 0.01f) << "a second later it is back";
}

TEST(MixerTest, TheMusicLoopsAndIsDuckedWhileEffectsSound) {
    Mixer mixer(kRate);
    std::vector<float> ramp(400);
    // A level loop makes fades and ducking show as plain changes of value. Its 400 samples last
    // 0.05 s, so one second of rendering runs through it many times.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.5f;
    mixer.PlayMusic(AudioClip("music", kRate, ramp), 1);
    auto music = Render(mixer, kRate);
    EXPECT_NEAR(music.back(), 0.5f, 1e-4f) << "after its fade in the loop plays on past its own length";
    EXPECT_LT(music[0], 0.05f) << "it fades in";

    mixer.Play(Constant("fx", 0.4f, kRate / 2), 1);
    auto ducked = Render(mixer, kRate / 2);
    // The effect lasts exactly this block, so its last sample is still under it. Taking off the
    // effect's 0.4 leaves the music alone.
    EXPECT_NEAR(ducked.back() - 0.4f, 0.5f * Mixer::kDuckedMusic, 0.02f)
        << "under the effect the music is ducked";
    auto after = Render(mixer, 2 * kRate);
    EXPECT_NEAR(after.back(), 0.5f, 0.01f) << "and comes back once the effect is over";

    // An empty clip stops the music.
    mixer.PlayMusic(AudioClip(), 0);
    auto stopped = Render(mixer, kRate / 4);
    EXPECT_GT(stopped[0], 0.3f) << "stopping fades out, without a click";
    EXPECT_EQ(stopped.back(), 0);
}

TEST(MixerTest, TheSameLoopAgainKeepsPlayingAndAnotherOneReplacesIt) {
    Mixer mixer(kRate);
    const AudioClip menu = Constant("menu", 0.2f, 100);
    // The opposite sign tells the loops apart: with the first still sounding at 0.1, the end would
    // be at -0.3 and not -0.4.
    const AudioClip race = Constant("race", -0.4f, 100);
    mixer.PlayMusic(menu, 1);
    Render(mixer, kRate);
    mixer.PlayMusic(menu, 0.5f);
    auto quieter = Render(mixer, 10);
    EXPECT_NEAR(quieter[0], 0.1f, 1e-4f) << "only the volume changes: no fade in from silence";
    mixer.PlayMusic(race, 1);
    auto changed = Render(mixer, kRate);
    EXPECT_NEAR(changed.back(), -0.4f, 1e-4f);
}

TEST(MixerTest, PlaysBeyondTheVoiceLimitTakeThePlaceOfTheOldest) {
    Mixer mixer(kRate);
    for (size_t i = 0; i < Mixer::kMaxVoices + 5; ++i) mixer.Play(Constant("v", 0.01f, 100), 1);
    EXPECT_EQ(mixer.voicesSounding(), Mixer::kMaxVoices);
    mixer.Play(AudioClip(), 1);
    mixer.Play(Constant("silent", 0.5f, 100), 0);
    EXPECT_EQ(mixer.voicesSounding(), Mixer::kMaxVoices) << "an empty or silent play takes no voice";
}

TEST(MixerTest, AClipOfAnotherRateKeepsItsLength) {
    Mixer mixer(kRate);
    mixer.Play(AudioClip("half", kRate / 2, std::vector<float>(100, 0.25f)), 1);
    const auto out = Render(mixer, 300);
    // Frame 150 lies past the clip's 100 samples, so sound here shows that the clip was stretched
    // to the mixer's rate.
    EXPECT_FLOAT_EQ(out[150], 0.25f);
    EXPECT_EQ(out[201], 0) << "100 samples at half the rate last 200 of the mixer's";
}
