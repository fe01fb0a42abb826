/*
 * Builds the real game scene for one level after another and compares the generated course with
 * the level table it was built from. Load stores a level in the in-memory store and reloads the
 * scene; CheckCourse then finds the result through the GameManager and FinishSC instances, so it
 * judges whatever course was loaded last. The other tests use the same two steps, or a dump of the
 * current course, to cover damaged saved levels, object counts over reloads and output that
 * repeats within and across processes.
 */
#include "ai/Enemy.h"
#include "content/ContentTestSupport.h"
#include "content/DumpCourse.h"
#include "content/GameLayers.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "level/MapConfig.h"
#include "level/NameHolder.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Layers.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>

namespace {

// No level row covers this value, because a row's upper bound is exclusive; the highest level
// played is kMax - 1.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

/// One scene that loads the real game scene again for every level, as the game's reload does.
class CourseSweepTest : public StoreTest {
protected:
    // The base goes first, since it puts the in-memory store in place that Load writes to.
    // Registering does not build a course yet; that happens in Load.
    void SetUp() override {
        StoreTest::SetUp();
        content =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        content::RegisterGameScene(scene, content);
    }

    // A row covers MinLevel up to but not including MaxLevel, so with rows 1 to 5 and 5 to 9,
    // level 5 belongs to the second. If rows overlap, the last match wins. The level must be
    // covered by some row, as the result is dereferenced without a check.
    const Halvarin::LevelConfig& RowOf(int32_t level) const {
        const Halvarin::LevelConfig* found = nullptr;
        for (const auto& r : content->levels)
            if (r.MinLevel() <= level && level < r.MaxLevel()) found = &r;
        return *found;
    }

    // The level has to be in the store before the scene loads, because nothing else tells the new
    // scene which level to build. RunStarts completes the set-up that the checks read.
    void Load(int32_t level) {
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
        scene.LoadScene(content::kGameScene);
        scene.RunStarts();
    }

    /// What must hold for every generated level.
    void CheckCourse(int32_t played) {
        SCOPED_TRACE("level " + std::to_string(played));
        GameManager* gm = GameManager::Instance();
        ASSERT_TRUE(gm && UIManager::IsInitialized() && FinishSC::IsInitialized());
        ASSERT_TRUE(Halvarin::ServicesManager::Instance());
        LevelGenerator& gen = *gm->LevelGenerator();
        const Halvarin::LevelConfig& row = RowOf(played);
        EXPECT_EQ(gm->Level(), played);
        EXPECT_EQ(gen.levelSeed, played);
        EXPECT_EQ(gen.Season, row.Season());
        ASSERT_EQ(static_cast<int>(gen.SpawnedEnemies.size()), row.EnemyAmount());

        const int m = row.MaxStairNr();
        // With a maximum of 3 the range from 3 up to but not including 3 would be empty, so
        // exactly 3 is expected. With a maximum of 5, stair1 may be 3 or 4 and stair2 may be 2, 3
        // or 4.
        EXPECT_TRUE(m == 3 ? gen.stair1 == 3 : (gen.stair1 >= 3 && gen.stair1 < m));
        EXPECT_TRUE(gen.stair2 >= 2 && gen.stair2 < std::max(3, m));
        EXPECT_TRUE(gen.stair3 == 0 || gen.stair3 == 1);

        // Floor-1 stairs in placement order, and the racers' bridges among them.
        std::vector<StairHolder*> floor1;
        for (platform::GameObject* child : gen.map->transform().children())
            if (auto* s = child->GetComponent<StairHolder>()) floor1.push_back(s);
        // Keeps only as many stairs as the map lists for floor 1, so that a StairHolder further
        // down the children does not count as a floor-1 bridge. If too few were found, this pads
        // with null.
        floor1.resize(content->maps[row.MapNr()].stairs.size());
        std::set<std::string> names;
        std::vector<StairHolder*> bridges;
        for (auto& ref : gen.SpawnedEnemies) {
            Enemy& e = *ref;
            ASSERT_TRUE(e.Bridge);
            ASSERT_NE(std::find(floor1.begin(), floor1.end(), e.Bridge.Get()), floor1.end());
            bridges.push_back(e.Bridge.Get());
            EXPECT_EQ(e.MaxCollectedAm, row.MaxLogEnemy());
            // A racer may walk to just short of its own bridge: with the first step at z 12 the
            // limit is 11.9.
            const float step0 = e.Bridge->StairManager->StairsN.front()->transform().position().z;
            EXPECT_FLOAT_EQ(e.MaxMovZ, step0 - 0.1f);
            EXPECT_FALSE(e.nameH->NameString.empty());
            names.insert(e.nameH->NameString);
            ASSERT_GE(e.TreeLogs.size(), 22u);
            ASSERT_GE(e.DropableLogs.size(), 20u);
        }
        // The set drops duplicates, so a size equal to the enemy amount means that no two racers
        // share a name.
        EXPECT_EQ(static_cast<int>(names.size()), row.EnemyAmount());
        // The first two racers each have a bridge to themselves. Those from the third on must keep
        // off these two but may share one with each other. Reading both entries relies on the row
        // having at least two enemies.
        EXPECT_NE(bridges[0], bridges[1]);
        for (size_t k = 2; k < bridges.size(); ++k) {
            EXPECT_NE(bridges[k], bridges[0]);
            EXPECT_NE(bridges[k], bridges[1]);
        }
        const Player& pl = *gm->player;
        bool copied = false;
        // Exact float equality is intended: the player's limit must be the very value one of the
        // racers has, not one close to it.
        for (auto& e : gen.SpawnedEnemies) copied = copied || e->MaxMovZ == pl.MaxMovZ;
        EXPECT_TRUE(copied);

        // Every floor's trees lie inside the racers' z-range there; upper floors wait hidden.
        for (auto& t : gen.AvalTrees) {
            const float z = t->transform().position().z;
            EXPECT_TRUE(z >= -2.0f && z <= pl.MaxMovZ) << "floor-1 tree at z " << z;
        }
        // Trees of an upper floor must lie between the last step of a stair below and the first
        // step's side of that floor, marked by its first stair. The small tolerance absorbs float
        // rounding at both ends.
        auto checkUpper = [&](const std::vector<platform::Ref<TreeHolder>>& trees, StairHolder& below,
                              const std::vector<platform::Ref<StairHolder>>& stairs) {
            const float minZ = below.StairManager->StairsN.back()->transform().position().z;
            const float maxZ = stairs.front()->transform().position().z;
            for (auto& t : trees) {
                const float z = t->transform().position().z;
                EXPECT_TRUE(z >= minZ - 1e-3f && z <= maxZ + 1e-3f) << "upper tree at z " << z;
                EXPECT_FALSE(t->gameObject().activeInHierarchy());
            }
        };
        // A fatal check, because checkUpper calls front() on this list.
        ASSERT_FALSE(gen.BridgeFloor2.empty());
        checkUpper(gen.AvalTrees2, *floor1.back(), gen.BridgeFloor2);
        // Only the bridges of the topmost climb are marked as last: those of floor 2 on a
        // two-floor course, those of floor 3 otherwise.
        for (auto& b : gen.BridgeFloor2) EXPECT_EQ(b->StairManager->LastFloor, !row.ThirdFloor());
        EXPECT_EQ(gen.ThirdFloor, row.ThirdFloor());
        if (row.ThirdFloor()) {
            ASSERT_FALSE(gen.BridgeFloor3.empty());
            checkUpper(gen.AvalTrees3, *gen.BridgeFloor2.back(), gen.BridgeFloor3);
            for (auto& b : gen.BridgeFloor3) EXPECT_TRUE(b->StairManager->LastFloor);
        } else {
            EXPECT_TRUE(gen.BridgeFloor3.empty());
        }
        // The podium takes its height and depth from the end of the last climb, but its x stays 0
        // wherever that anchor lies.
        const platform::Vec3 anchor =
            (row.ThirdFloor() ? gen.NextFloorPos3 : gen.NextFloorPos2)->transform().position();
        const platform::Vec3 podium = FinishSC::Instance()->transform().position();
        EXPECT_EQ(podium.x, 0.0f);
        EXPECT_FLOAT_EQ(podium.y, anchor.y);
        EXPECT_FLOAT_EQ(podium.z, anchor.z);
        EXPECT_FLOAT_EQ(gen.Water->transform().position().y,
                        row.SetWaterDown() ? -5.0f : content->scene.water.box.center.y);
    }

    std::shared_ptr<const content::Content> content;
    platform::Scene scene;
};

// The game scene sets the layer matrix itself: a knocked-down racer is no obstacle to anybody and still
// stands on the course. The racers it builds are on the layers their classes name.
TEST_F(CourseSweepTest, TheGameSceneSetsWhichLayersIgnoreEachOther) {
    using content::GameLayers;
    using platform::Physics;
    // SetUp has already registered a scene, so the matrix is cleared to show that registering the
    // fresh one sets it. The matrix is checked before LoadScene for the same reason; the racers'
    // own layers can be read only after the course is built.
    Physics::ResetLayerCollisions();
    platform::Scene fresh;
    content::RegisterGameScene(fresh, content);
    for (int other : {GameLayers::kPlayer, GameLayers::kAiPlayer, GameLayers::kInvisible})
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(GameLayers::kInvisible, other)) << other;
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(GameLayers::kInvisible, GameLayers::kDefault));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(GameLayers::kPlayer, GameLayers::kAiPlayer));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(GameLayers::kAiPlayer, GameLayers::kAiPlayer));

    platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, 5);
    fresh.LoadScene(content::kGameScene);
    fresh.RunStarts();
    GameManager* gm = GameManager::Instance();
    ASSERT_TRUE(gm && gm->player);
    EXPECT_EQ(platform::Layers::LayerToName(gm->player->gameObject().layer), Player::LayerNormal);
    for (auto& e : gm->LevelGenerator()->SpawnedEnemies)
        EXPECT_EQ(platform::Layers::LayerToName(e->gameObject().layer), Enemy::LayerNormal);
    EXPECT_EQ(platform::Layers::NameToLayer(Enemy::LayerInv), GameLayers::kInvisible);
}

TEST_F(CourseSweepTest, EveryLevelUpToAThousandBuildsWithinTheLimits) {
    for (int32_t level = 1; level <= 1000; ++level) {
        Load(level);
        CheckCourse(level);
        // An ASSERT inside CheckCourse leaves only that function, so the loop has to stop itself
        // or it would go on through the remaining levels.
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(CourseSweepTest, LevelsAtTheThirtyTwoBitLimitBuild) {
    for (int32_t level : {kMax - 3, kMax - 2, kMax - 1}) {
        Load(level);
        CheckCourse(level);
    }
}

TEST_F(CourseSweepTest, DamagedStoredLevelsPlayTheNearestCoveredLevel) {
    // Each pair is the stored value and the level expected in its place. The corrected level must
    // also be written back to the store, not just used for this course.
    const std::array<std::pair<int32_t, int32_t>, 3> cases = {
        {{kMax, kMax - 1}, {-1, 1}, {std::numeric_limits<int32_t>::min(), 1}}};
    for (auto [stored, played] : cases) {
        Load(stored);
        CheckCourse(played);
        EXPECT_EQ(platform::Store::Current().GetInt(GameManager::SAVED_LEVEL), played);
    }
}

TEST_F(CourseSweepTest, ReloadsKeepTheObjectCountSteady) {
    // The first load is the baseline, so the counts compare one built course with another of the
    // same level. Anything left behind by a reload would add up over the twenty rounds.
    Load(30);
    const size_t objects = scene.ObjectCount();
    const size_t live = platform::Object::LiveCount();
    for (int i = 0; i < 20; ++i) Load(30);
    EXPECT_EQ(scene.ObjectCount(), objects);
    EXPECT_EQ(platform::Object::LiveCount(), live);
}

TEST_F(CourseSweepTest, SameLevelTwiceGivesTheSameDump) {
    Load(7);
    const std::string first = content::CourseJson(*content);
    // Building level 8 in between forces a real rebuild of level 7 and shows that the dump depends
    // on the level.
    Load(8);
    const std::string other = content::CourseJson(*content);
    Load(7);
    EXPECT_EQ(content::CourseJson(*content), first);
    EXPECT_NE(other, first);
    EXPECT_NE(first.find("\"level\": 7"), std::string::npos);
}

// Byte-identical across processes: this test runs its own binary again as a helper that only prints a dump.
TEST_F(CourseSweepTest, DumpIsByteIdenticalAcrossProcesses) {
    // This branch runs in the child process. It must return before the code below, or each helper
    // would start helpers of its own.
    if (const char* level = std::getenv("STACKWOOD_DUMP_HELPER")) {
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, std::atoi(level));
        std::ostringstream out;
        content::DumpCourse(content::DefaultContentDir(), out);
        std::fputs(out.str().c_str(), stdout);
        return;
    }
    // Resolved here because inside the shell command /proc/self would mean another process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto run = [&self]() {
        const std::string cmd =
            "STACKWOOD_DUMP_HELPER=23 '" + self +
            "' --gtest_filter=CourseSweepTest.DumpIsByteIdenticalAcrossProcesses 2>/dev/null";
        const std::string text = RunCommand(cmd).out;
        // The test runner prints its own lines to the same output, so only the dump's line is cut
        // out, without its line break.
        const size_t at = text.find("{\"level\"");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string a = run();
    const std::string b = run();
    // Two failed helpers would both give an empty string and compare equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    Load(23);
    EXPECT_EQ(content::CourseJson(*content), a) << "the helper processes agree with this one too";
}

}  // namespace
