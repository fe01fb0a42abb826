/*
 * Builds whole courses and checks their trees, stairs, racers, floors and podium, and how a stored
 * level chooses the table row. A test fills a CourseSetup with rows and hands it to Build with a
 * level, then inspects the generator that comes back. The level is also the random seed: one level
 * gives one layout, so some tests loop over many levels and one replays the draws. Tests that
 * build more than once replace the scene in between, so that the courses do not stand side by
 * side.
 */
#include "common/CaseName.h"
#include "level/GeneratorContentFixture.h"

#include "platform/core/Random.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>

namespace {

// Holds copies and indexes instead of pointers, so it stays valid after its scene is gone and can
// be compared with a course made of other objects. The defaulted comparison covers each member,
// and the order within the lists counts too.
struct Snapshot {
    std::vector<std::string> trees;
    int stair1, stair2, stair3;
    std::vector<int> bridges;
    std::vector<std::string> names;
    float playerLimit;
    bool operator==(const Snapshot&) const = default;
};

class LevelGeneratorTest : public CourseTest {
protected:
    Snapshot Take(const LevelGenerator& gen) {
        Snapshot s{};
        // The three floors go into one list in floor order, so a tree that changes its kind or
        // place makes the snapshots differ.
        for (auto* list : {&gen.AvalTrees, &gen.AvalTrees2, &gen.AvalTrees3})
            for (auto& t : *list) s.trees.push_back(t->gameObject().name);
        s.stair1 = gen.stair1;
        s.stair2 = gen.stair2;
        s.stair3 = gen.stair3;
        for (auto& e : gen.SpawnedEnemies) {
            // Bridge objects differ between two builds of the same level, so the racer's bridge is
            // noted by its index.
            s.bridges.push_back(BridgeIndex(gen, *e));
            s.names.push_back(e->nameH->NameString);
        }
        s.playerLimit = player->MaxMovZ;
        return s;
    }
};

TEST_F(LevelGeneratorTest, SameLevelTwiceGivesTheSameCourse) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, true, 5, 5)};
    Snapshot first = Take(Build(setup, 42));
    // This destroys the first course. Take has already copied what is compared, so the snapshot
    // remains usable.
    scene = std::make_unique<platform::Scene>();
    Snapshot second = Take(Build(setup, 42));
    EXPECT_EQ(first, second);
    scene = std::make_unique<platform::Scene>();
    Snapshot other = Take(Build(setup, 43));
    EXPECT_FALSE(first == other) << "another seed lays out another course";
}

TEST_F(LevelGeneratorTest, ThreeRacersThreeBridgesEachRacerHasItsOwn) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 1000, false, 3, 3)};
    // Bridges are drawn at random, and a single level could pass by luck. Forty levels mean forty
    // seeds.
    for (int level = 1; level <= 40; ++level) {
        scene = std::make_unique<platform::Scene>();
        LevelGenerator& gen = Build(setup, level);
        ASSERT_EQ(gen.SpawnedEnemies.size(), 3u);
        std::set<int> used;
        for (auto& e : gen.SpawnedEnemies) used.insert(BridgeIndex(gen, *e));
        // A set drops duplicates, so a size of 3 means that no two racers share a bridge.
        EXPECT_EQ(used.size(), 3u) << "level " << level;
        EXPECT_EQ(gen.BridgeFloor1.size(), 1u);
        // The one bridge kept in BridgeFloor1 is that of the last racer spawned.
        EXPECT_EQ(gen.SpawnedEnemies[2]->Bridge.Get(), gen.BridgeFloor1[0].Get());
    }
}

TEST_F(LevelGeneratorTest, FiveRacersThreeBridgesLaterRacersShareTheLastOne) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 1000, true, 5, 5)};
    for (int level = 1; level <= 40; ++level) {
        scene = std::make_unique<platform::Scene>();
        LevelGenerator& gen = Build(setup, level);
        ASSERT_EQ(gen.SpawnedEnemies.size(), 5u);
        const int a = BridgeIndex(gen, *gen.SpawnedEnemies[0]);
        const int b = BridgeIndex(gen, *gen.SpawnedEnemies[1]);
        EXPECT_NE(a, b);
        // The first two racers hold two of the three bridges. Being different from both leaves
        // just one bridge, so racers 2, 3 and 4 all stand on the same one.
        for (int k = 2; k < 5; ++k) {
            const int c = BridgeIndex(gen, *gen.SpawnedEnemies[k]);
            EXPECT_NE(c, a);
            EXPECT_NE(c, b);
        }
    }
}

TEST_F(LevelGeneratorTest, RacerLimitIsItsFirstStepMinusATenthAndThePlayerCopiesOne) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, true, 4, 4, 11)};
    LevelGenerator& gen = Build(setup, 9);
    std::vector<float> limits;
    for (auto& e : gen.SpawnedEnemies) {
        const float step0 = e->Bridge->StairManager->StairsN.front()->transform().position().z;
        // With a first step at z = 12, for example, the racer may go as far as 11.9 and stops just
        // short of the stair.
        EXPECT_FLOAT_EQ(e->MaxMovZ, step0 - 0.1f);
        EXPECT_EQ(e->MaxCollectedAm, 11);
        limits.push_back(e->MaxMovZ);
    }
    // Which racer the player copies is drawn, so the test looks for the limit among all of them.
    // Exact comparison works because the value is copied and not worked out again.
    EXPECT_NE(std::find(limits.begin(), limits.end(), player->MaxMovZ), limits.end());
}

TEST_F(LevelGeneratorTest, EqualDrawBoundsGiveTheLowerBound) {
    CourseSetup setup;
    // The equal bounds 3 and 3 leave an empty range, and the draw must then give 3 instead of
    // failing.
    setup.rows = {MakeRow(0, 1000, true, 3, 3)};
    for (int level = 1; level <= 20; ++level) {
        scene = std::make_unique<platform::Scene>();
        LevelGenerator& gen = Build(setup, level);
        EXPECT_EQ(gen.stair1, 3);
        // The upper bound of a draw is excluded, so drawing from 2 to 3 can give nothing but 2, at
        // each level.
        EXPECT_EQ(gen.stair2, 2);
        for (auto& b : gen.BridgeFloor2)
            EXPECT_EQ(b->gameObject().name, "Stair " + Content().stairs.at(2).name);
        EXPECT_TRUE(gen.stair3 == 0 || gen.stair3 == 1);
    }
}

TEST_F(LevelGeneratorTest, TwoFloorCourseEndsOnFloorTwoAndDrawsNothingForAThird) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, false, 3, 3)};
    LevelGenerator& gen = Build(setup, 6);
    // The state is taken straight after the build, before anything else can draw.
    const auto after = platform::Random::GetState();
    EXPECT_FALSE(gen.map->Floor3Con);
    EXPECT_TRUE(gen.BridgeFloor3.empty());
    EXPECT_TRUE(gen.AvalTrees3.empty());
    ASSERT_EQ(gen.BridgeFloor2.size(), 2u);
    // With no third floor, the floor-2 stairs are the ones that lead to the finish, so they carry
    // the LastFloor mark.
    for (auto& b : gen.BridgeFloor2) EXPECT_TRUE(b->StairManager->LastFloor);
    for (auto& b : gen.BridgeFloor1) EXPECT_FALSE(b->StairManager->LastFloor);
    const platform::Vec3 anchor = gen.NextFloorPos2->transform().position();
    const platform::Vec3 podium = FinishSC::Instance()->transform().position();
    // The podium takes its height and depth from the anchor at the end of the last stair, but its
    // x stays at 0.
    EXPECT_FLOAT_EQ(podium.x, 0);
    EXPECT_FLOAT_EQ(podium.y, anchor.y);
    EXPECT_FLOAT_EQ(podium.z, anchor.z);
    EXPECT_EQ(gen.NextFloorPos2.Get(), gen.BridgeFloor2.back()->NextFlorPos.Get());

    // Replaying the draws of a two-floor course leaves the source exactly where the generator left it.
    platform::Random::InitState(6);
    const content::MapDef& mapDef = Content().maps.at(0);
    // One draw for each floor-1 tree. The replay has to make the generator's calls in the same
    // order and with the same bounds, or the final states would not match.
    for (size_t i = 0; i < mapDef.trees.size(); ++i) platform::Random::Range(0, 3);
    platform::Random::Range(3, 3);
    // Each racer draws a bridge, then a name. With three bridges the bridge bounds are 3, 2 and 1.
    // The name bound drops by one per racer because a name leaves the pool once used, while the
    // last bridge is never taken out, so that later racers can share it.
    int pool = LevelGenerator::kNameCount, free = static_cast<int>(mapDef.stairs.size());
    for (int k = 0; k < 3; ++k) {
        platform::Random::Range(0, free);
        platform::Random::Range(0, pool--);
        if (k < 2) --free;
    }
    platform::Random::Range(0, 3);
    for (size_t i = 0; i < Content().floor2.at(0).trees.size(); ++i) platform::Random::Range(0, 3);
    platform::Random::Range(2, 3);
    const auto expected = platform::Random::GetState();
    EXPECT_EQ(0, std::memcmp(&after, &expected, sizeof after));
}

TEST_F(LevelGeneratorTest, ThreeFloorCourseEndsOnFloorThree) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, true, 4, 4)};
    LevelGenerator& gen = Build(setup, 8);
    ASSERT_TRUE(gen.map->Floor2Con && gen.map->Floor3Con);
    // With a third floor the LastFloor mark moves up, and the floor-2 stairs must not carry it.
    for (auto& b : gen.BridgeFloor2) EXPECT_FALSE(b->StairManager->LastFloor);
    ASSERT_EQ(gen.BridgeFloor3.size(), 1u);
    EXPECT_TRUE(gen.BridgeFloor3[0]->StairManager->LastFloor);
    EXPECT_TRUE(gen.stair3 == 0 || gen.stair3 == 1);
    // Each upper floor keeps its own x and sits at the end of the last stair below it.
    const platform::Vec3 f2 = gen.map->Floor2Con->transform().position();
    const platform::Vec3 a1 = gen.NextFloorPos->transform().position();
    // A scene of its own lets the template be instantiated to read its authored x without adding a
    // second floor to the course under test.
    platform::Scene scratch;
    const float ownX =
        scratch.Instantiate(test_common::GameParts::Templates().floor2.at(0)).transform().position().x;
    // If both x values were equal, the check below would also pass for a floor that had wrongly
    // taken the anchor's x.
    ASSERT_NE(ownX, a1.x) << "the course must tell the floor's own x from the anchor's";
    EXPECT_FLOAT_EQ(f2.x, ownX);
    EXPECT_FLOAT_EQ(f2.y, a1.y);
    EXPECT_FLOAT_EQ(f2.z, a1.z);
    const platform::Vec3 f3 = gen.map->Floor3Con->transform().position();
    const platform::Vec3 a2 = gen.NextFloorPos2->transform().position();
    EXPECT_FLOAT_EQ(f3.y, a2.y);
    EXPECT_FLOAT_EQ(f3.z, a2.z);
    const platform::Vec3 podium = FinishSC::Instance()->transform().position();
    const platform::Vec3 a3 = gen.NextFloorPos3->transform().position();
    EXPECT_FLOAT_EQ(podium.x, 0);
    EXPECT_FLOAT_EQ(podium.z, a3.z);
    // Floor-2 stairs stand at their points' world positions, under the map object.
    for (size_t i = 0; i < gen.BridgeFloor2.size(); ++i) {
        // The stairs hang under the map and not under the floor holding their points, so local
        // positions would not be comparable. World positions are compared, with a small tolerance
        // for rounding in the transforms.
        EXPECT_EQ(gen.BridgeFloor2[i]->transform().parent(), &gen.map->transform());
        const platform::Vec3 p = gen.map->Floor2Con->StairSpawnFloor2Pos[i]->transform().position();
        const platform::Vec3 q = gen.BridgeFloor2[i]->transform().position();
        EXPECT_NEAR(glm::length(p - q), 0, 1e-5);
    }
}

TEST_F(LevelGeneratorTest, TreesAreFloorTaggedAndUpperFloorsStayHiddenUntilReached) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, true, 3, 3)};
    LevelGenerator& gen = Build(setup, 3);
    ASSERT_EQ(gen.AvalTrees.size(), Content().maps.at(0).trees.size());
    for (auto& t : gen.AvalTrees) {
        EXPECT_EQ(t->treeSC->TreeFloor, 1);
        EXPECT_FLOAT_EQ(t->transform().position().y, 0.446f)
            << "floor-1 trees stand at 0.446 whatever the entry says";
        // Floor-1 trees must be visible, which needs their parents active too. For the upper
        // floors the tree's own flag is checked, since that is what NextFloor switches.
        EXPECT_TRUE(t->gameObject().activeInHierarchy());
    }
    for (auto& t : gen.AvalTrees2) {
        EXPECT_EQ(t->treeSC->TreeFloor, 2);
        EXPECT_FALSE(t->gameObject().activeSelf());
    }
    for (auto& t : gen.AvalTrees3) EXPECT_EQ(t->treeSC->TreeFloor, 3);

    // Floor 1 is visible from the start and there is no floor 4, so neither call may reveal the
    // floor-2 trees.
    gen.NextFloor(1);
    gen.NextFloor(4);
    for (auto& t : gen.AvalTrees2) EXPECT_FALSE(t->gameObject().activeSelf());
    gen.NextFloor(2);
    // First2Floor records that floor 2 has been shown. A later arrival then leaves its trees
    // alone, and those hidden during play stay hidden.
    EXPECT_TRUE(gen.First2Floor);
    for (auto& t : gen.AvalTrees2) EXPECT_TRUE(t->gameObject().activeSelf());
    gen.AvalTrees2.front()->gameObject().SetActive(false);  // a felled tree, say
    gen.NextFloor(2);                                       // a second racer arriving
    EXPECT_FALSE(gen.AvalTrees2.front()->gameObject().activeSelf()) << "each floor is shown once per run";
    for (auto& t : gen.AvalTrees3) EXPECT_FALSE(t->gameObject().activeSelf());
    gen.NextFloor(3);
    for (auto& t : gen.AvalTrees3) EXPECT_TRUE(t->gameObject().activeSelf());
}

TEST_F(LevelGeneratorTest, WaterFlagLowersOnlyTheWatersHeight) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, false, 3, 3, 8, true)};
    Build(setup, 2);
    const platform::Vec3 w = water->transform().position();
    // The x of 3 and z of 7 are the water's own place, which must survive; the flag changes y
    // alone, to -5.
    EXPECT_FLOAT_EQ(w.x, 3);
    EXPECT_FLOAT_EQ(w.y, -5);
    EXPECT_FLOAT_EQ(w.z, 7);
}

TEST_F(LevelGeneratorTest, NamesComeFromThePoolWithoutRepeats) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, false, 3, 3)};
    LevelGenerator& gen = Build(setup, 5);
    // The pool starts with 102 names and three racers take one each, which leaves 99.
    EXPECT_EQ(gen.EnemyNames.size(), 99u);
    std::set<std::string> names;
    for (auto& e : gen.SpawnedEnemies) {
        names.insert(e->nameH->NameString);
        // A used name must be gone from the pool, otherwise a later racer could draw it again.
        EXPECT_EQ(std::count(gen.EnemyNames.begin(), gen.EnemyNames.end(), e->nameH->NameString), 0);
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(LevelGeneratorTest, NamePoolHoldsOneHundredAndTwoWellFormedNames) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, false, 3, 3)};
    LevelGenerator& gen = Build(setup, 5);
    // The build has already used up three names, so the pool is emptied before AddNames fills it
    // afresh.
    gen.EnemyNames.clear();
    gen.AddNames();
    ASSERT_EQ(gen.EnemyNames.size(), 102u);
    std::set<std::string> unique(gen.EnemyNames.begin(), gen.EnemyNames.end());
    EXPECT_EQ(unique.size(), 102u);
    // Words of letters joined by single spaces or hyphens. "Ann-Lee" fits, while "Ann " and
    // "Ann--Lee" do not.
    const std::regex form("[A-Za-z]+([ -][A-Za-z]+)*");
    for (const std::string& n : gen.EnemyNames) {
        EXPECT_GE(n.size(), 4u) << n;
        EXPECT_LE(n.size(), 12u) << n;
        EXPECT_TRUE(std::regex_match(n, form)) << n;
    }
}

TEST_F(LevelGeneratorTest, AbsentLevelKeyBuildsLevelOneWithoutWritingIt) {
    CourseSetup setup;
    // The two rows differ in their season, 7 and 9, so the season shows which row was used. Level
    // 1 lies in the first row, which ends before 2.
    setup.rows = {MakeRow(0, 2, false, 3, 3, 8, false, 7), MakeRow(2, 100, true, 3, 3, 8, false, 9)};
    LevelGenerator& gen = Build(setup, 0);
    EXPECT_EQ(gen.levelSeed, 1);
    EXPECT_EQ(gen.Season, 7);
    // This check has to come before RunStarts, because the start step writes the key.
    EXPECT_FALSE(platform::Store::Current().HasKey(GameManager::SAVED_LEVEL));
    scene->RunStarts();
    EXPECT_EQ(gm->Level(), 1) << "the flow controller writes 1 at its start";
    EXPECT_EQ(platform::Store::Current().GetInt(GameManager::SAVED_LEVEL), 1);
}

TEST_F(LevelGeneratorTest, TestingLevelOverwritesTheStoredLevel) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 100, false, 3, 3)};
    platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, 3);
    LevelGenerator* gen = nullptr;
    // The override is authored: it is on the generator before its creation step.
    scene->Build([&](platform::Scene& s) {
        // Creation steps wait for the end of the outer scene->Build. Setting testingLevel after
        // that would be too late, as the course would already be built without it.
        gen = &Build(setup, 0);
        gen->testingLevel = 17;
        (void)s;
    });
    EXPECT_EQ(gen->levelSeed, 17);
    EXPECT_EQ(platform::Store::Current().GetInt(GameManager::SAVED_LEVEL), 17);
}

struct UncoveredCase {
    const char* name;
    int32_t stored;
    int32_t played;
};
using testcases::PrintTo;

class UncoveredLevelTest : public CourseTest, public ::testing::WithParamInterface<UncoveredCase> {};

// The generator and the flow controller must settle on the same level, or the course being played
// and the saved progress would drift apart. The generator's level is checked after the build, the
// controller's and the stored one after the start step.
TEST_P(UncoveredLevelTest, StoredLevelOutsideTheTableIsPlayedAsTheNearestCoveredLevel) {
    CourseSetup setup;
    // Together the rows cover 0 to 99 without a gap.
    setup.rows = {MakeRow(0, 50, false, 3, 3, 8, false, 1), MakeRow(50, 100, true, 4, 4, 9, false, 2)};
    LevelGenerator& gen = Build(setup, GetParam().stored);
    EXPECT_EQ(gen.levelSeed, GetParam().played);
    EXPECT_FALSE(gen.SpawnedEnemies.empty());
    EXPECT_TRUE(FinishSC::IsInitialized());
    // Falling back to a covered level is an ordinary outcome and must not log an error.
    EXPECT_EQ(platform::Log::Errors().size(), 0u);
    scene->RunStarts();
    EXPECT_EQ(gm->Level(), GetParam().played);
    EXPECT_EQ(platform::Store::Current().GetInt(GameManager::SAVED_LEVEL), GetParam().played);
}

// 100 is the excluded end of the table, so it is played as 99, and so is the largest int. Levels
// below the table become 1 and not 0, although the first row covers 0. The lowest int is written
// as a subtraction because 2147483648 does not fit an int before the minus sign applies.
INSTANTIATE_TEST_SUITE_P(Cases, UncoveredLevelTest,
                         ::testing::Values(UncoveredCase{"Above", 100, 99},
                                           UncoveredCase{"Largest", 2147483647, 99},
                                           UncoveredCase{"Negative", -7, 1},
                                           UncoveredCase{"Lowest", -2147483647 - 1, 1},
                                           UncoveredCase{"Covered", 73, 73}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
