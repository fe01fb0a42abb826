// The sounds of a whole race on the real content, as the recorder hears them, and the music setting on the
// settings panel.
#include "ScreensFixture.h"
#include "ai/Enemy.h"
#include "level/LevelGenerator.h"
#include "presentation/SoundManager.h"

#include <map>

namespace {

using Played = platform::RecordingAudio::PlayedClip;

class RaceSoundsTest : public ScreensTest {
protected:
    platform::RecordingAudio& recorder() { return platform::AudioBackend::BuiltInRecorder(); }
    Halvarin::SoundManager& sound() { return *Halvarin::ServicesManager::Instance()->SoundManager(); }

    /// The plays of one clip at full level (the player's own) and below it (the AI racers', heard nearby).
    std::pair<int, int> Count(const std::string& name) {
        int own = 0, near = 0;
        for (const Played& p : recorder().Plays())
            if (p.clip.Name() == name) ++(p.volume >= 1 ? own : near);
        return {own, near};
    }
};

}  // namespace

TEST_F(RaceSoundsTest, EveryActionOfThePlayersRacerPlaysItsSoundAndTheAiRacersAreQuieter) {
    scene = std::make_unique<platform::Scene>();
    content::RegisterGameScene(*scene, RealContent());
    scene->LoadScene(content::kGameScene);
    store().SetInt(GameManager::SAVED_LEVEL, 3);
    app::RaceSetup setup;
    const app::RaceResult race = app::PlayRace(*scene, setup);
    ASSERT_TRUE(race.finished);
    const auto& player = race.json.at("player");

    EXPECT_EQ(Count("scrape").first, player.at("trees_chopped").get<int>());
    EXPECT_EQ(Count("log").first, player.at("logs_collected").get<int>());
    EXPECT_EQ(Count("step").first, player.at("logs_spent").get<int>());
    EXPECT_EQ(Count("stair").first, player.at("floor").get<int>() - 1) << "one a stair completed";
    EXPECT_EQ(Count("start").first, 1);
    EXPECT_EQ(Count("finish").first, 1);
    EXPECT_GE(Count("knife_hit").first, player.at("knockdowns").get<int>())
        << "every knock-down taken is heard";

    // The AI racers are heard only near the player's racer and never as loud as it.
    int aiPlays = 0;
    for (const Played& p : recorder().Plays())
        if (p.volume < 1) {
            ++aiPlays;
            EXPECT_LE(p.volume, Halvarin::SoundManager::kNearLevel) << p.clip.Name();
        }
    EXPECT_GT(aiPlays, 0) << "no AI racer was ever heard";

    // The log's pitch climbs with the stack: the first log of a stack plays the lowest clip of the ladder.
    const auto& ladder = sound().logSounds;
    ASSERT_EQ(ladder.size(), 12u);
    std::map<const float*, size_t> rung;
    for (size_t i = 0; i < ladder.size(); ++i) rung[ladder[i].Samples().data()] = i;
    size_t rises = 0, falls = 0, last = 0;
    for (const Played& p : recorder().Plays())
        if (p.clip.Name() == "log" && p.volume >= 1) {
            const size_t now = rung.at(p.clip.Samples().data());
            if (now > last) ++rises;
            if (now < last) ++falls;
            last = now;
        }
    EXPECT_GE(rises, 5u);
    EXPECT_LT(falls, rises) << "a lower log only after the stack was spent";
}

TEST_F(RaceSoundsTest, APlaceGainedOrLostIsHeardOnceItHolds) {
    Load();
    ASSERT_TRUE(Tap("StartGameBtn"));
    Frames(10);
    recorder().Clear();
    // Every AI racer a floor below: the player's racer leads, and that start is not a change to announce.
    std::vector<Enemy*> rivals;
    for (const auto& ref : gm().LevelGenerator()->SpawnedEnemies)
        if (Enemy* en = ref.Get()) rivals.push_back(en);
    ASSERT_FALSE(rivals.empty());
    const int32_t floor = gm().player->Floor - 1;
    for (Enemy* en : rivals) en->Floor = floor;
    Frames(static_cast<int>(2 * Halvarin::SoundManager::kPlaceHold / kFrame));
    recorder().Clear();
    Enemy* rival = rivals.front();

    rival->Floor = gm().player->Floor + 1;  // ahead of the player's racer
    Frames(static_cast<int>(Halvarin::SoundManager::kPlaceHold / kFrame) - 5);
    EXPECT_EQ(recorder().CountOf("place_down"), 0) << "not before the place has held";
    Frames(10);
    EXPECT_EQ(recorder().CountOf("place_down"), 1);

    rival->Floor = floor;
    Frames(10);
    rival->Floor = gm().player->Floor + 1;  // back ahead before the gain held: nothing to tell
    Frames(static_cast<int>(2 * Halvarin::SoundManager::kPlaceHold / kFrame));
    EXPECT_EQ(recorder().CountOf("place_up"), 0);
    rival->Floor = floor;
    Frames(static_cast<int>(2 * Halvarin::SoundManager::kPlaceHold / kFrame));
    EXPECT_EQ(recorder().CountOf("place_up"), 1);
    EXPECT_EQ(recorder().CountOf("place_down"), 1);
}

TEST_F(RaceSoundsTest, TheMusicButtonBesideTheSoundTogglesTheMusicAndIsRemembered) {
    Load();
    EXPECT_TRUE(recorder().Music().clip.IsEmpty()) << "no music before the first tap";
    ASSERT_TRUE(Tap("SettingsBtn"));
    Frames(1);
    EXPECT_EQ(recorder().Music().clip.Name(), "menu_music") << "a tap lets the menus' loop play";
    EXPECT_TRUE(Visible("MusicOn"));
    EXPECT_FALSE(Visible("MusicOff"));

    ASSERT_TRUE(Tap("MusicBtn"));
    EXPECT_EQ(store().GetInt("MUSIC", -1), 0);
    EXPECT_TRUE(recorder().Music().clip.IsEmpty());
    EXPECT_TRUE(Visible("MusicOff"));
    EXPECT_EQ(store().GetInt("SFX", -1), 1) << "the sound setting is its own";

    // A new start of the game reads the stored setting.
    Load();
    EXPECT_FALSE(Visible("MusicOn"));
    ASSERT_TRUE(app::TapButton(*scene, "UIManager.StartGame"));
    Frames(1);
    EXPECT_TRUE(recorder().Music().clip.IsEmpty()) << "still off in the race";
    sound().SetMusic(true);
    EXPECT_EQ(recorder().Music().clip.Name(), "race_music");
    sound().SetSFX(false);
    EXPECT_TRUE(recorder().Music().clip.IsEmpty()) << "the sound setting off silences the music too";
    sound().SetSFX(true);
    EXPECT_EQ(recorder().Music().clip.Name(), "race_music");
    EXPECT_FLOAT_EQ(recorder().Music().volume, Halvarin::SoundManager::kMusicLevel);
}
