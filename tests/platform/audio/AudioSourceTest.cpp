/*
 * Checks what an audio source passes to the current back end: which clips, at what volume, and
 * when it stays silent. The fixture installs a recorder as the current back end, which is shared
 * state outside the scene, so each test has to take its own back end out again. Plays go from the
 * source to that recorder, where the tests read them back. Later tests cover the recorder that is
 * used when none is set, and the master gain, which outlives a change of back end.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/audio/Synthesiser.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using platform::AudioClip;
using platform::AudioSource;

class AudioSourceTest : public testing::Test {
protected:
    void SetUp() override { platform::AudioBackend::SetCurrent(&recorder); }
    // Runs before the fixture's members are destroyed, so the back end is unset while the recorder
    // still exists.
    void TearDown() override { platform::AudioBackend::SetCurrent(nullptr); }

    std::vector<std::string> PlayedNames() const {
        std::vector<std::string> names;
        for (const auto& play : recorder.Plays()) names.push_back(play.clip.Name());
        return names;
    }

    platform::RecordingAudio recorder;
    platform::Scene scene;
    // Members are initialised in the order they are declared: the scene must stay above this
    // object, and this object above the source added to it.
    platform::GameObject& holder = scene.CreateObject("SoundManager");
    AudioSource& source = holder.AddComponent<AudioSource>();
    AudioClip coin = platform::Synthesise({.name = "coin", .frequency = 1200, .duration = 0.1f});
    AudioClip win = platform::Synthesise({.name = "win", .frequency = 520, .duration = 0.6f});
};

TEST_F(AudioSourceTest, OneShotsOverlapAndAllReachTheBackEnd) {
    source.PlayOneShot(coin);
    source.PlayOneShot(coin, 0.5f);
    source.PlayOneShot(win);
    EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"coin", "coin", "win"}));
    ASSERT_EQ(recorder.Plays().size(), 3u);
    EXPECT_EQ(recorder.Plays()[0].clip, coin);
    EXPECT_FLOAT_EQ(recorder.Plays()[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(recorder.Plays()[1].volume, 0.5f);
    EXPECT_EQ(recorder.CountOf("coin"), 2);
}

TEST_F(AudioSourceTest, ASwitchedOffSourcePlaysNothingUntilSwitchedOnAgain) {
    source.SetEnabled(false);
    source.PlayOneShot(coin);
    source.PlayOneShot(win);
    EXPECT_TRUE(recorder.Plays().empty());

    source.SetEnabled(true);
    // Exactly one win is expected in total, so what was asked for while the source was off is
    // dropped, not kept for later.
    source.PlayOneShot(win);
    EXPECT_EQ(PlayedNames(), std::vector<std::string>{"win"});
}

TEST_F(AudioSourceTest, ASourceOnAHiddenObjectPlaysNothing) {
    platform::GameObject& parent = scene.CreateObject("Services");
    platform::GameObject& child = scene.CreateObject("Sfx", &parent.transform());
    AudioSource& nested = child.AddComponent<AudioSource>();

    holder.SetActive(false);
    source.PlayOneShot(coin);
    // The child itself is never switched off: hiding its parent is enough to silence the source on
    // it.
    parent.SetActive(false);
    nested.PlayOneShot(coin);
    EXPECT_TRUE(recorder.Plays().empty());

    parent.SetActive(true);
    nested.PlayOneShot(win);
    EXPECT_EQ(PlayedNames(), std::vector<std::string>{"win"});
}

TEST_F(AudioSourceTest, VolumesMultiplyAndStayWithinZeroToOne) {
    struct Case {
        float sourceVolume;
        float scale;
        float heard;
    };
    // The heard volume is the product, held to 0 to 1: 1 x 3 gives 3 and is cut to 1, 1 x -1 is
    // raised to 0, and a scale that is not a number counts as 0.
    const Case cases[] = {
        {1, 1, 1},    {0.5f, 0.5f, 0.25f}, {1, 3, 1},
        {0.8f, 0, 0}, {1, -1, 0},          {1, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        source.volume = c.sourceVolume;
        source.PlayOneShot(coin, c.scale);
        // A play at volume 0 is still handed to the back end, unlike one from a muted source,
        // which leaves no record.
        ASSERT_EQ(recorder.Plays().size(), 1u);
        EXPECT_FLOAT_EQ(recorder.Plays()[0].volume, c.heard) << c.sourceVolume << " x " << c.scale;
    }
}

TEST_F(AudioSourceTest, AMutedSourcePlaysNothing) {
    source.mute = true;
    source.PlayOneShot(coin);
    EXPECT_TRUE(recorder.Plays().empty());
}

TEST_F(AudioSourceTest, AnEmptyClipPlaysNothingAndIsReportedOnce) {
    testing::internal::CaptureStderr();
    source.PlayOneShot(AudioClip());
    source.PlayOneShot(AudioClip("silence", 44100, {}));
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(recorder.Plays().empty());
    // The whole captured output must equal this one line. The second clip has a rate but no
    // samples, so it is empty too, yet it adds no message although its name differs.
    EXPECT_EQ(messages, "stackwood: the audio source on 'SoundManager' was asked to play an empty clip ''\n");
}

TEST(AudioBackendTest, TheBuiltInRecorderTakesPlaysWhileNoOtherBackEndIsSet) {
    platform::AudioBackend::SetCurrent(nullptr);
    platform::RecordingAudio& builtIn = platform::AudioBackend::BuiltInRecorder();
    // This recorder is not owned by the test and may hold plays from elsewhere, so it is cleared
    // before use and again at the end.
    builtIn.Clear();
    EXPECT_EQ(&platform::AudioBackend::Current(), &builtIn);

    platform::Scene scene;
    AudioSource& source = scene.CreateObject("Sfx").AddComponent<AudioSource>();
    source.PlayOneShot(platform::Synthesise({.name = "click"}));
    EXPECT_EQ(builtIn.CountOf("click"), 1);
    builtIn.Clear();
}

}  // namespace

namespace {

/// A back end that notes the master gain it is given, as the device's mixer takes it.
class GainNoting : public platform::RecordingAudio {
public:
    std::vector<float> applied;

protected:
    // Plays are still recorded by the base class, so one object shows both the gains applied and
    // the gain noted with each play.
    void ApplyMasterGain(float gain) override { applied.push_back(gain); }
};

TEST(MasterGain, OneGainOverEveryPlayKeptInRangeAndCarriedToANewBackEnd) {
    GainNoting first;
    platform::AudioBackend::SetCurrent(&first);
    platform::Scene scene;
    auto& source = scene.CreateObject("Sounds").AddComponent<AudioSource>();
    const AudioClip coin = platform::Synthesise({.name = "coin", .frequency = 1200, .duration = 0.1f});
    struct Case {
        float asked, kept;
    };
    // The order matters: the value that is not a number follows -0.3, so the 0 expected for it is
    // the gain kept from the step before.
    for (Case k : {Case{0.4f, 0.4f}, Case{1.7f, 1}, Case{-0.3f, 0},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{0.8f, 0.8f}}) {
        SCOPED_TRACE(k.asked);
        platform::AudioBackend::SetMasterGain(k.asked);
        EXPECT_FLOAT_EQ(platform::AudioBackend::MasterGain(), k.kept) << "not a number changes nothing";
        source.PlayOneShot(coin, 0.5f);
        EXPECT_FLOAT_EQ(first.Plays().back().masterGain, k.kept);
        EXPECT_FLOAT_EQ(first.Plays().back().volume, 0.5f) << "the play's own volume stays its own";
    }
    // Traced: 1 on being made current, then 0.4, 1.7 cut to 1, -0.3 raised to 0, nothing for the
    // value that is not a number, and 0.8.
    EXPECT_EQ(first.applied, (std::vector<float>{1, 0.4f, 1, 0, 0.8f})) << "set as it was, then each change";
    GainNoting second;
    platform::AudioBackend::SetCurrent(&second);
    EXPECT_EQ(second.applied, std::vector<float>{0.8f}) << "a device opened later starts at the same gain";
    // The gain belongs to no single back end, so it is put back to 1 for the tests that follow.
    // The back end is then unset before the two local ones go out of scope.
    platform::AudioBackend::SetMasterGain(1);
    platform::AudioBackend::SetCurrent(nullptr);
}

}  // namespace
