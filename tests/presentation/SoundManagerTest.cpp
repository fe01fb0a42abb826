/*
 * Checks the sound service on a small hand-built scene, with a recording audio backend and an
 * in-memory store. Build runs the first frame, in which the service reads the stored setting and
 * applies it to the markers and the audio source. A test that needs a particular stored value
 * therefore writes it before calling Build.
 */
#include "presentation/SoundManager.h"
#include "presentation/UIManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct SoundFixture : ::testing::Test {
    // Declared before scene, so it is destroyed after the audio source that plays through it.
    RecordingAudio audio;
    std::unique_ptr<Store> previousStore = Store::SetCurrent(Store::OpenInMemory());
    Scene scene;
    GameObject* on = nullptr;
    GameObject* off = nullptr;
    Halvarin::SoundManager* sound = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override { AudioBackend::SetCurrent(&audio); }
    void TearDown() override {
        // The backend was given a raw pointer to a member, so it has to be withdrawn before the
        // fixture is destroyed.
        AudioBackend::SetCurrent(nullptr);
        Store::SetCurrent(std::move(previousStore));
    }

    void Build() {
        scene.Build([&](Scene& s) {
            auto& ui = s.CreateObject("ui").AddComponent<UIManager>();
            on = &s.CreateObject("sfxOn");
            off = &s.CreateObject("sfxOff");
            ui.sfxOn = on;
            ui.sfxOff = off;
            auto& services = s.CreateObject("sound");
            source = &services.AddComponent<AudioSource>();
            sound = &services.AddComponent<Halvarin::SoundManager>();
            sound->sfxSource = source;
            sound->coinSound = AudioClip("coin", 8000, std::vector<float>(80, 0.5f));
            sound->winSound = AudioClip("win", 8000, std::vector<float>(80, 0.5f));
        });
        scene.Frame(0.02f);  // the start step applies the setting
    }
    // The fallback -1 tells a setting that was not stored from a stored 0.
    int StoredSfx() { return Store::Current().GetInt("SFX", -1); }
};

}  // namespace

TEST_F(SoundFixture, FreshInstallTurnsTheSoundOnAndStoresIt) {
    Build();
    EXPECT_TRUE(sound->SFX());
    EXPECT_EQ(StoredSfx(), 1);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_TRUE(source->enabled());
}

TEST_F(SoundFixture, StoredValuesOtherThanOneReadAsOffAndAreNormalised) {
    struct Case {
        int stored;
        int afterStart, afterToggle, afterSecondToggle;
    };
    // A stored 5 reads as off and is rewritten to 0 at the start, so the first toggle gives 1 and
    // the second 0, just as for a stored 0.
    for (Case c : {Case{0, 0, 1, 0}, Case{5, 0, 1, 0}, Case{1, 1, 0, 1}}) {
        SCOPED_TRACE(c.stored);
        Store::Current().SetInt("SFX", c.stored);
        Build();
        EXPECT_EQ(StoredSfx(), c.afterStart);
        sound->ToggleSFX();
        EXPECT_EQ(StoredSfx(), c.afterToggle);
        EXPECT_EQ(source->enabled(), c.afterToggle == 1);
        EXPECT_EQ(off->activeSelf(), c.afterToggle == 0);
        sound->ToggleSFX();
        EXPECT_EQ(StoredSfx(), c.afterSecondToggle);
        scene.LoadScene(-1);  // an empty scene: the next case starts the service anew
    }
}

TEST_F(SoundFixture, OneShotsOverlapAndSoundOffPlaysNothing) {
    Build();
    sound->Coin();
    // No frame runs between the two calls, and both must be recorded: the second neither replaces
    // nor drops the first.
    sound->Coin();
    sound->Win();
    EXPECT_EQ(audio.CountOf("coin"), 2);
    EXPECT_EQ(audio.CountOf("win"), 1);
    sound->SetSFX(false);
    // Drops the three earlier plays, so an empty record proves that both calls made with the sound
    // off were silent.
    audio.Clear();
    sound->Coin();
    sound->Win();
    EXPECT_TRUE(audio.Plays().empty());
    EXPECT_EQ(StoredSfx(), 0) << "playing leaves the setting alone";
}
