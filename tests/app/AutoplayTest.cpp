/*
 * Plays whole races with the autopilot and checks what they report. Most cases use a fixture whose
 * Race() puts the level into the current store, loads the game scene and hands it to
 * app::PlayRace; the JSON in the result is then compared field by field or as one dumped string.
 * Recorded stick and button input is fed back through the same path to show that a race depends
 * only on its level and input. The command cases start the game binary instead and compare exit
 * codes and standard output.
 */
#include "app/Autopilot.h"
#include "app/Race.h"
#include "common/GameBinary.h"
#include "common/ProcessStateGuard.h"
#include "content/GameContent.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

using namespace platform;

namespace {

// Each test gets its own in-memory store, while the loaded content is shared by the whole process.
// Races within one test share the store too.
class AutoplayTest : public ::testing::Test {
protected:
    // Loaded on the first call and held by the static, so references into it, such as the
    // newcomer's definition, stay valid for the whole run.
    static std::shared_ptr<const content::Content> Content() {
        static auto c =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        return c;
    }
    // SetCurrent hands back the store it replaces. TearDown must put that one back, or later tests
    // would run on this test's store.
    void SetUp() override { m_previous = Store::SetCurrent(Store::OpenInMemory()); }
    void TearDown() override { Store::SetCurrent(std::move(m_previous)); }

    // Runs beforeRace after the scene is loaded and before the first step, the only point where a
    // test can change scene objects. The scene ends with the call.
    app::RaceResult Race(int level, const app::RaceSetup& setup,
                         const std::function<void(Scene&)>& beforeRace = nullptr) {
        // Set on each call, because a race won earlier in the same test has already moved the
        // saved level on.
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        Scene scene;
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        if (beforeRace) beforeRace(scene);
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
        // Level 50 must lead to 51: the saved level does not stop at the last level tried here.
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
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(r.json["racers"].empty());
    for (const auto& racer : r.json["racers"]) {
        EXPECT_TRUE(racer["falls"].is_number_integer()) << racer;
        EXPECT_TRUE(racer["stalls"].is_number_integer()) << racer;
        EXPECT_FALSE(racer.contains("trees_chopped")) << racer;
    }
}

TEST_F(AutoplayTest, TheSameLevelPlayedTwiceGivesTheSameResults) {
    app::RaceSetup setup;
    // The second race runs in the store the first one left, with only the level set back, so
    // nothing else stored may change the result.
    for (int level : {3, 14}) {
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
    // Numbers must survive being written as text and read back, or the replay would drift from the
    // recording.
    script.Write(file);
    std::string error;
    auto back = app::InputScript::Read(file, error);
    ASSERT_TRUE(back) << error;
    app::RaceSetup replay;
    // The setup holds only a pointer, so the script read back must outlive the race.
    replay.replay = &*back;
    EXPECT_EQ(Race(9, replay).json.dump(), recorded);
}

// The newcomer holds the stick as a person would: it waits its reaction time after the start tap, never
// pushes past its largest push, and its stick wanders around the aim instead of pointing straight at it.
TEST_F(AutoplayTest, TheNewcomerHoldsTheStickWithAPersonsLimits) {
    const content::NewcomerDef& skill = Content()->newcomer;
    app::InputScript script;
    app::RaceSetup setup;
    setup.newcomer = &skill;
    setup.record = &script;
    const app::RaceResult r = Race(2, setup);
    ASSERT_TRUE(r.finished);
    ASSERT_GT(script.sticks.size(), 10u);

    // An entry with both axes at zero is a stick at rest, so the search goes on to the first real
    // push.
    const auto firstPush =
        std::find_if(script.sticks.begin(), script.sticks.end(),
                     [](const app::InputScript::Stick& s) { return s.x != 0 || s.y != 0; });
    ASSERT_NE(firstPush, script.sticks.end());
    // Steps last 0.02 s: a reaction time of 0.3 s would be 15 steps, and the first push would have
    // to fall on steps 15 to 19.
    const double reactionSteps = skill.reactionSeconds / 0.02;
    EXPECT_GE(static_cast<double>(firstPush->step), reactionSteps) << "not before its reaction time";
    EXPECT_LE(static_cast<double>(firstPush->step), reactionSteps + 4) << "and not much after";

    float largest = 0;
    std::set<float> pushes;
    for (const auto& s : script.sticks) {
        largest = std::max(largest, std::hypot(s.x, s.y));
        // Rounding to three decimals hides float noise from the changing direction: 0.79996 and
        // 0.80004 both count as 0.8.
        if (s.x != 0 || s.y != 0) pushes.insert(std::round(std::hypot(s.x, s.y) * 1000) / 1000);
    }
    EXPECT_LE(largest, skill.maxStick + 1e-5f);
    EXPECT_EQ(pushes.size(), 1u) << "every push at the same share of full";
    // A straight aim changes the stick only when the target does; a wander changes it on most steps.
    EXPECT_GT(script.sticks.size(), static_cast<size_t>(r.time / 0.02 / 2));
}

// It knows only what the camera shows: with the camera turned to the sky it sees no tree at the start, and
// walks back to look over the floor instead of heading for the trees ahead.
TEST_F(AutoplayTest, TheNewcomerLooksAroundWhenTheCameraShowsNoTree) {
    struct Case {
        bool sky;
        bool headsForward;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.sky ? "camera on the sky" : "camera as authored");
        app::InputScript script;
        app::RaceSetup setup;
        setup.newcomer = &Content()->newcomer;
        setup.record = &script;
        // Long enough for a first push; the race's own result is not looked at.
        setup.timeLimit = 2;
        Race(1, setup, [&](Scene& scene) {
            if (c.sky) Camera::Main(scene)->transform().SetLocalEulerAngles({-80, 0, 0});
        });
        const auto firstPush =
            std::find_if(script.sticks.begin(), script.sticks.end(),
                         [](const app::InputScript::Stick& s) { return s.x != 0 || s.y != 0; });
        ASSERT_NE(firstPush, script.sticks.end());
        // A positive y is a push forward; zero or less counts as not heading forward.
        EXPECT_EQ(firstPush->y > 0, c.headsForward) << firstPush->x << ", " << firstPush->y;
    }
}

TEST(NewcomerWander, IsSmoothBoundedAndAPureFunctionOfItsSeed) {
    const float period = 1.2f;
    // The extremes start at the opposite ends of the range, so the first sample replaces both.
    float previous = app::Autopilot::Wander(7, 0, period), low = 1, high = -1;
    for (int step = 1; step < 5000; ++step) {
        const float t = static_cast<float>(step) * 0.02f;
        const float w = app::Autopilot::Wander(7, t, period);
        ASSERT_GE(w, -1.0f);
        ASSERT_LE(w, 1.0f);
        EXPECT_LT(std::fabs(w - previous), 0.06f) << "no jump at " << t << " s";
        EXPECT_EQ(w, app::Autopilot::Wander(7, t, period));
        low = std::min(low, w);
        high = std::max(high, w);
        previous = w;
    }
    EXPECT_LT(low, -0.6f) << "it swings to both sides";
    EXPECT_GT(high, 0.6f);
    int differ = 0;
    // Samples lie 0.3 s apart, a quarter of the period. Each comparison adds 0 or 1, so at most 9
    // of the 100 pairs may agree.
    for (int step = 0; step < 100; ++step)
        differ += app::Autopilot::Wander(7, static_cast<float>(step) * 0.3f, period) !=
                  app::Autopilot::Wander(8, static_cast<float>(step) * 0.3f, period);
    EXPECT_GT(differ, 90) << "another seed, another wander";
}

TEST_F(AutoplayTest, ARaceThatCannotFinishStopsAtTheTimeLimit) {
    app::RaceSetup setup;
    setup.timeLimit = 3;  // far too short to build anything
    app::RaceResult r = Race(5, setup);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.json["finished"], false);
    EXPECT_EQ(r.json["saved_level"], 5);
    // The tolerance leaves room for two steps of 0.02 s past the limit.
    EXPECT_NEAR(r.json["time_s"].get<double>(), 3.0, 0.05);
}

// A newcomer's race is as much a pure function of its level and input as the expert's: played twice it gives
// the same results, and its recording replays to them.
TEST(AutoplayCommand, ARecordedNewcomerRaceReplaysToTheSameResults) {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char dir[] = "/tmp/stackwood-newcomer-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/race.jsonl";
    const std::string race =
        std::string("--headless --autoplay --skill newcomer --level 6 --json --data-dir ");
    // Each run gets a data folder of its own, so no progress saved by one run can reach the next.
    const GameBinaryRun recorded = RunGameProcess(race + dir + "/a --record " + script);
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    const GameBinaryRun again = RunGameProcess(race + dir + "/b");
    EXPECT_EQ(again.out, recorded.out);
    // Neither skill nor level is given: the replay has to take what it needs from the script.
    const GameBinaryRun replayed =
        RunGameProcess(std::string("--headless --replay ") + script + " --json --data-dir " + dir + "/c");
    EXPECT_EQ(replayed.code, 0);
    EXPECT_EQ(replayed.out, recorded.out);
    const GameBinaryRun expert =
        RunGameProcess(std::string("--headless --autoplay --level 6 --json --data-dir ") + dir + "/d");
    EXPECT_NE(expert.out, recorded.out) << "the newcomer plays its own race";
    std::filesystem::remove_all(dir);
}

TEST(AutoplayCommand, PrintsOneJsonObjectAndSucceeds) {
    char dir[] = "/tmp/stackwood-autoplay-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const GameBinaryRun run =
        RunGameProcess(std::string("--headless --autoplay --level 4 --json --data-dir ") + dir);
    EXPECT_EQ(run.code, 0);
    // parse throws on anything after the first value, so this also proves that nothing else was
    // printed.
    auto j = nlohmann::json::parse(run.out);
    for (const char* key : {"level", "finished", "won", "winner", "time_s", "score", "player", "racers",
                            "podium", "saved_level"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["level"], 4);
    std::filesystem::remove_all(dir);
}

TEST_F(AutoplayTest, ConsecutiveRunsOfOneGameAdvanceTheLevelOnlyAfterAWin) {
    // Set once only: later levels must come from what the races themselves save.
    Store::Current().SetInt("Halvarin_SAVED_LEVEL", 20);
    Scene scene;
    content::RegisterGameScene(scene, Content());
    scene.LoadScene(content::kGameScene);
    app::RaceSetup setup;
    int expected = 20;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        // The first run uses the freshly loaded scene; later ones need the reload to start a new
        // race in it.
        if (run > 0) app::ReloadForNextRace();
        app::RaceResult r = app::PlayRace(scene, setup);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.json["level"], expected);
        if (r.won) ++expected;
        EXPECT_EQ(r.json["saved_level"], expected);
    }
}
