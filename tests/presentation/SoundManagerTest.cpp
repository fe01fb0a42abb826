/*
 * Runs the sound service in a small hand-built scene, with an audio backend that records plays and
 * an in-memory store, so that what was heard and saved can be read back. Build makes the toggle
 * objects, the audio source and the service, then runs the frame in which the service applies its
 * stored settings; values meant for the start are therefore stored before Build. The tests call
 * the service directly and compare the stored numbers, the objects and the recorded audio. The
 * distance test at the end needs no scene, as it calls a static function.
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
    RecordingAudio audio;
    // Declared before the scene, so the in-memory store is already current when the scene is
    // constructed. The store it replaced is kept here until TearDown puts it back.
    std::unique_ptr<Store> previousStore = Store::SetCurrent(Store::OpenInMemory());
    Scene scene;
    // These four point into the scene and are set anew by each Build, which matters where a test
    // empties the scene between cases.
    GameObject* on = nullptr;
    GameObject* off = nullptr;
    Halvarin::SoundManager* sound = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override { AudioBackend::SetCurrent(&audio); }
    void TearDown() override {
        // The backend was given the address of a member, so it has to let go before the fixture is
        // destroyed.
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
    // The key is spelled out, so renaming the saved setting in the service makes these tests fail.
    // A result of -1 means nothing was written.
    int StoredSfx() { return Store::Current().GetInt("SFX", -1); }
};

}  // namespace

TEST_F(SoundFixture, FreshInstallTurnsTheSoundOnAndStoresIt) {
    Build();
    EXPECT_TRUE(sound->SFX());
    // The store began without this key, so the start step must write the 1 and not merely assume
    // it.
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
    // A stored 5 reads as off and is rewritten to 0 at start; the toggles then give 1 and 0. A
    // stored 1 stays, then gives 0 and 1.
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
    sound->Coin();
    sound->Win();
    // Both coins are recorded with no frame between them, so the second does not replace the
    // first.
    EXPECT_EQ(audio.CountOf("coin"), 2);
    EXPECT_EQ(audio.CountOf("win"), 1);
    sound->SetSFX(false);
    // Cleared after the switch, so only sounds asked for while off are counted.
    audio.Clear();
    sound->Coin();
    sound->Win();
    EXPECT_TRUE(audio.Plays().empty());
    EXPECT_EQ(StoredSfx(), 0) << "playing leaves the setting alone";
}

TEST_F(SoundFixture, MusicWaitsForTheFirstTapAndFollowsBothSettings) {
    Build();
    sound->menuMusic = AudioClip("menu", 8000, std::vector<float>(80, 0.1f));
    sound->raceMusic = AudioClip("race", 8000, std::vector<float>(80, 0.1f));
    sound->button = Halvarin::SoundClip(AudioClip("button", 8000, std::vector<float>(8, 0.5f)));
    EXPECT_TRUE(sound->Music()) << "on while nothing is stored";
    sound->MenuMusic();
    EXPECT_TRUE(audio.Music().clip.IsEmpty()) << "no sound before a tap";
    // The button sound counts as the first tap: the menu track asked for earlier starts now,
    // without a second call to MenuMusic.
    sound->PlayOneSound(sound->button);
    EXPECT_EQ(audio.Music().clip.Name(), "menu");
    EXPECT_FLOAT_EQ(audio.Music().volume, Halvarin::SoundManager::kMusicLevel);
    sound->RaceStart();
    EXPECT_EQ(audio.Music().clip.Name(), "race");

    struct Case {
        bool sfx, music;
        const char* playing;
    };
    // Music needs both settings on. The last case brings the race track back without another
    // RaceStart, so the service remembers the wanted track through the silence.
    for (Case c :
         {Case{true, false, ""}, Case{false, true, ""}, Case{false, false, ""}, Case{true, true, "race"}}) {
        SCOPED_TRACE(std::to_string(c.sfx) + " " + std::to_string(c.music));
        sound->SetSFX(c.sfx);
        sound->SetMusic(c.music);
        EXPECT_EQ(audio.Music().clip.Name(), c.playing);
        // The music setting is saved as chosen, even while the sound switch keeps the music
        // silent.
        EXPECT_EQ(Store::Current().GetInt("MUSIC", -1), c.music ? 1 : 0);
    }
    source->volume = 0.5f;  // a quieter source makes the music quieter too
    sound->MenuMusic();
    EXPECT_FLOAT_EQ(audio.Music().volume, 0.5f * Halvarin::SoundManager::kMusicLevel);
    // Written behind the service's back: Music reads the store on each call, and toggling from 7,
    // which counts as off, stores 1.
    Store::Current().SetInt("MUSIC", 7);
    EXPECT_FALSE(sound->Music()) << "a stored value other than 1 reads as off";
    sound->ToggleMusic();
    EXPECT_EQ(Store::Current().GetInt("MUSIC", -1), 1);
}

TEST(SoundNearTest, AnAiRacerIsHeardOnlyNearThePlayersRacerAndQuieter) {
    using Halvarin::SoundManager;
    // Away from the origin, so a level worked out from the position alone, without the listener,
    // would fail.
    const Vec3 listener{1, 2, 3};
    struct Case {
        float distance, level;
    };
    // Half the hearing distance leaves a quarter of the level, not half. Beyond the hearing
    // distance it must stay at 0, where a plain squared falloff would rise again.
    for (Case c :
         {Case{0, SoundManager::kNearLevel}, Case{SoundManager::kHearing / 2, SoundManager::kNearLevel / 4},
          Case{SoundManager::kHearing, 0}, Case{100, 0}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(SoundManager::NearLevel(listener + Vec3(0, 0, c.distance), listener), c.level, 1e-5f);
        // A second direction, to show that only the distance counts.
        EXPECT_NEAR(SoundManager::NearLevel(listener - Vec3(c.distance, 0, 0), listener), c.level, 1e-5f);
    }
    EXPECT_LT(SoundManager::kNearLevel, 1.0f);
}
