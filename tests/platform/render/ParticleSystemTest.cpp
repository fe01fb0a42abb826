/*
 * Runs a ParticleSystem in a real Scene, stepped in fixed frames, to pin down when a play begins,
 * ends and stops counting as alive. Play starts the clock, scene.Frame moves it on, and the effect
 * outlives its emission by the lifetime of its last particles. The fixture shares one scene and
 * one effect within a test, and the updater's count of moving effects shows whether finished or
 * destroyed ones are dropped.
 */
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ParticleSystemUpdater.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

constexpr float kFrame = 1 / 60.f;

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        effect.duration = 0.5f;
        effect.startLifetime = 0.25f;
    }
    void TearDown() override { Log::SetEcho(true); }
    // Rounds to whole frames, so 0.4 s is 24 frames; a plain cast could lose one when the float
    // quotient lands just under 24.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) scene.Frame(kFrame);
    }

    // Declaration order matters: object is built from scene, and effect from object.
    Scene scene;
    GameObject& object = scene.CreateObject("TreeHit1");
    ParticleSystem& effect = object.AddComponent<ParticleSystem>();
};

}  // namespace

TEST_F(ParticleTest, StopsByItselfAfterItsDurationAndDiesWhenItsParticlesDo) {
    EXPECT_FALSE(effect.isPlaying());
    effect.Play();
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_EQ(effect.playCount(), 1);
    Seconds(0.4f);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_NEAR(effect.time(), 0.4f, 1e-3f);
    // Now at 0.6 s: emission ended at 0.5 s, and particles born then last until 0.75 s. The next
    // step, to 0.8 s, is past that.
    Seconds(0.2f);
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_TRUE(effect.IsAlive()) << "its last particles are still out";
    EXPECT_FLOAT_EQ(effect.emissionEnd(), 0.5f);
    Seconds(0.2f);
    EXPECT_FALSE(effect.IsAlive());
}

TEST_F(ParticleTest, LoopingEffectPlaysUntilStopped) {
    effect.loop = true;
    effect.Play();
    Seconds(3);
    EXPECT_TRUE(effect.isPlaying());
    effect.Stop();
    EXPECT_FALSE(effect.isPlaying());
    // Emission ends where Stop was called, not at a multiple of the 0.5 s duration.
    EXPECT_NEAR(effect.emissionEnd(), 3.0f, 1e-3f);
    Seconds(0.5f);
    EXPECT_FALSE(effect.IsAlive());
}

TEST_F(ParticleTest, PlayingAgainStartsTheDurationOverAndCounts) {
    effect.Play();
    Seconds(0.4f);
    effect.Play();
    EXPECT_EQ(effect.playCount(), 2);
    EXPECT_EQ(effect.time(), 0.0f);
    Seconds(0.4f);
    EXPECT_TRUE(effect.isPlaying()) << "0.8 s after the first play, but only 0.4 s after the second";
}

TEST_F(ParticleTest, HiddenEffectDoesNotPlayAndHidingStopsIt) {
    object.SetActive(false);
    effect.Play();
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_EQ(effect.playCount(), 0);

    object.SetActive(true);
    effect.Play();
    object.SetActive(false);
    EXPECT_FALSE(effect.isPlaying());
    // Hiding ends the particles at once, unlike a play that runs out.
    EXPECT_FALSE(effect.IsAlive());
    object.SetActive(true);
    Seconds(0.1f);
    EXPECT_FALSE(effect.isPlaying()) << "showing again does not resume a play";
}

TEST_F(ParticleTest, PlayOnAwakePlaysWheneverShown) {
    effect.playOnAwake = true;
    // The flag is set after the component was added, so the effect has to be hidden and shown
    // again for it to act.
    object.SetActive(false);
    object.SetActive(true);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_EQ(effect.playCount(), 1);
}

TEST_F(ParticleTest, DurationThatIsNotSecondsIsReportedAndEndsThePlayAtOnce) {
    // NaN compares false with everything and infinity is not reached, so a plain elapsed-time
    // check would never end these plays.
    for (float bad : {-1.0f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        Log::Clear();
        effect.duration = bad;
        effect.Play();
        ASSERT_EQ(Log::Errors().size(), 1u);
        EXPECT_NE(Log::Errors()[0].find("duration"), std::string::npos);
        scene.Frame(kFrame);
        EXPECT_FALSE(effect.isPlaying()) << "a bad duration must not leave the effect playing for ever";
    }
}

TEST_F(ParticleTest, DestroyedWhilePlayingIsForgotten) {
    effect.Play();
    scene.Frame(kFrame);
    ParticleSystemUpdater& updater = scene.System<ParticleSystemUpdater>();
    ASSERT_EQ(updater.Moving(), 1u);
    scene.DestroyImmediate(object);
    scene.Frame(kFrame);
    EXPECT_EQ(updater.Moving(), 0u) << "the destroyed effect is still in the updater's list";
    // The updater goes on with the effects that remain.
    auto& other = scene.CreateObject("other").AddComponent<ParticleSystem>();
    other.duration = 0.1f;
    other.startLifetime = 0.05f;
    other.Play();
    EXPECT_EQ(updater.Moving(), 1u);
    // Emission and the last particles are over by 0.15 s, inside these 0.2 s.
    Seconds(0.2f);
    EXPECT_FALSE(other.isPlaying());
    EXPECT_EQ(updater.Moving(), 0u);
}
