/*
 * Plays whole races through app::PlayRace and checks the JSON results, the saved level and that
 * equal input gives equal results. Race() puts the level into the current store, loads a new scene
 * from the shared content and hands it to PlayRace, so the level reaches the game as saved
 * progress would. The fixture makes that store an in-memory one, which keeps the tests off any
 * save on disk. Two tests leave this path: one runs the game binary as a process, and one reloads
 * a single scene between races to follow the saved level.
 */
#include "app/Race.h"
#include "common/GameBinary.h"
#include "common/ProcessStateGuard.h"
#include "content/GameContent.h"

#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace platform;

namespace {

class AutoplayTest : public ::testing::Test {
protected:
    // Loaded on the first call and shared by the tests after it. The content is const, so one race
    // cannot alter what the next one plays on.
    static std::shared_ptr<const content::Content> Content() {
        static auto c =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        return c;
    }
    void SetUp() override { m_previous = Store::SetCurrent(Store::OpenInMemory()); }
    void TearDown() override { Store::SetCurrent(std::move(m_previous)); }

    // The level has to be in the store before LoadScene, since nothing else carries it into the
    // scene. The scene is local and ends with the call; only the result leaves.
    app::RaceResult Race(int level, const app::RaceSetup& setup) {
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        Scene scene;
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        return app::PlayRace(scene, setup);
    }

private:
    std::unique_ptr<Store> m_previous;
};

}  // namespace

TEST_F(AutoplayTest, WinsASoloRaceOnEveryLevelFromOneToFifty) {
    app::RaceSetup solo;
    solo.solo = true;
    for (int level = 1; level <= 50; ++level) {
        SCOPED_TRACE(level);
        app::RaceResult r = Race(level, solo);
        ASSERT_TRUE(r.finished);
        EXPECT_TRUE(r.won);
        EXPECT_LT(r.time, 600.0);
        EXPECT_EQ(r.json["winner"], "player");
        EXPECT_EQ(r.json["saved_level"], level + 1) << "a win advances the saved level";
        EXPECT_GE(r.json["player"]["logs_spent"].get<int>(), 16) << "two stairs of at least eight steps";
    }
}

// Every racer's results tell how often a fall recovery put it back and how often it stalled; the player, who
// is steered, never stalls.
TEST_F(AutoplayTest, ResultsCountFallsAndStallsForEveryRacer) {
    app::RaceSetup setup;
    const app::RaceResult r = Race(12, setup);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.json["player"]["falls"], 0);
    EXPECT_EQ(r.json["player"]["stalls"], 0);
    // Checked first because the loop below would pass without testing anything on an empty list.
    ASSERT_FALSE(r.json["racers"].empty());
    for (const auto& racer : r.json["racers"]) {
        EXPECT_TRUE(racer["falls"].is_number_integer()) << racer;
        EXPECT_TRUE(racer["stalls"].is_number_integer()) << racer;
        EXPECT_FALSE(racer.contains("trees_chopped")) << racer;
    }
}

TEST_F(AutoplayTest, TheSameLevelPlayedTwiceGivesTheSameResults) {
    app::RaceSetup setup;
    for (int level : {3, 14}) {
        // Race() stores the level anew each time, so a win in the first run, which saves level +
        // 1, does not change what the second run plays. Comparing the dumped text covers every
        // field at once.
        std::string first = Race(level, setup).json.dump();
        std::string second = Race(level, setup).json.dump();
        EXPECT_EQ(first, second);
    }
}

TEST_F(AutoplayTest, ARecordedRaceReplaysToTheSameResults) {
    app::InputScript script;
    script.level = 9;
    app::RaceSetup record;
    record.record = &script;
    std::string recorded = Race(9, record).json.dump();
    ASSERT_FALSE(script.sticks.empty());
    ASSERT_EQ(script.buttons.size(), 1u);

    // Through the file format, as --replay reads it.
    std::stringstream file;
    script.Write(file);
    std::string error;
    auto back = app::InputScript::Read(file, error);
    ASSERT_TRUE(back) << error;
    app::RaceSetup replay;
    // The setup holds only a pointer, so the script read back must stay alive until Race()
    // returns.
    replay.replay = &*back;
    EXPECT_EQ(Race(9, replay).json.dump(), recorded);
}

TEST_F(AutoplayTest, ARaceThatCannotFinishStopsAtTheTimeLimit) {
    app::RaceSetup setup;
    setup.timeLimit = 3;  // far too short to build anything
    app::RaceResult r = Race(5, setup);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.json["finished"], false);
    EXPECT_EQ(r.json["saved_level"], 5);
    // The tolerance leaves room for the clock to move in whole frames and end slightly off the
    // limit.
    EXPECT_NEAR(r.json["time_s"].get<double>(), 3.0, 0.05);
}

TEST(AutoplayCommand, PrintsOneJsonObjectAndSucceeds) {
    // mkdtemp writes the folder's name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/stackwood-autoplay-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const GameBinaryRun run =
        RunGameProcess(std::string("--headless --autoplay --level 4 --json --data-dir ") + dir);
    EXPECT_EQ(run.code, 0);
    // The whole output goes to the parser, so a stray line before or after the object fails the
    // test.
    auto j = nlohmann::json::parse(run.out);
    for (const char* key : {"level", "finished", "won", "winner", "time_s", "score", "player", "racers",
                            "podium", "saved_level"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["level"], 4);
    std::filesystem::remove_all(dir);
}

TEST_F(AutoplayTest, ConsecutiveRunsOfOneGameAdvanceTheLevelOnlyAfterAWin) {
    Store::Current().SetInt("Halvarin_SAVED_LEVEL", 20);
    Scene scene;
    content::RegisterGameScene(scene, Content());
    scene.LoadScene(content::kGameScene);
    app::RaceSetup setup;
    // Follows the level the store should hold: from 20, a win makes it 21 and a loss leaves it at
    // 20 for the next run.
    int expected = 20;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        // The first run uses the scene loaded above; each later one needs a reload to pick up the
        // level just saved.
        if (run > 0) app::ReloadForNextRace();
        app::RaceResult r = app::PlayRace(scene, setup);
        ASSERT_TRUE(r.finished);
        // Compared before the win is counted: the result names the level that was played, while
        // saved_level below is the one that comes next.
        EXPECT_EQ(r.json["level"], expected);
        if (r.won) ++expected;
        EXPECT_EQ(r.json["saved_level"], expected);
    }
}
