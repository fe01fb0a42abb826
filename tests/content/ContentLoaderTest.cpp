/*
 * Checks that content loading accepts the game's real content folder and refuses damaged ones with
 * a precise message. The first test loads the real folder and holds it to minimum sizes. The
 * others work on a temporary ContentCopy: they change a field, a few scene objects or a whole
 * file, call LoadContent on the copy and inspect the ContentError it throws. Single-field damage
 * is listed in the BrokenCase table and whole-file damage in the FileCase table, while damage that
 * needs several edits at once has a test of its own. The last test goes through DumpCourse to see
 * that a refused folder leaves no side effects.
 */
#include "common/CaseName.h"
#include "content/ContentTestSupport.h"
#include "content/DumpCourse.h"

#include "platform/core/Object.h"

#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// Adds nothing to StoreTest but a suite name. The base swaps in an in-memory store before each
// test and puts the previous one back afterwards, so nothing here touches a saved game.
class ContentLoaderTest : public StoreTest {};

// Holds the shipped content to more than the loader demands, so a folder can load without error
// and still fail here. Changing the content on purpose may mean changing these numbers too.
TEST_F(ContentLoaderTest, RealContentMeetsWhatAPlayableGameNeeds) {
    const content::Content c = content::LoadContent(content::DefaultContentDir());
    EXPECT_GE(c.levels.size(), 6u);
    // Takes the highest upper bound over all rows instead of reading the last one, so the check
    // does not depend on row order. The expected value is the largest int32_t; the
    // LevelBeyond32Bits case below uses the next number, 2147483648, and must be refused.
    int32_t top = 0;
    for (const auto& r : c.levels) top = std::max(top, r.MaxLevel());
    EXPECT_EQ(top, 2147483647) << "the table reaches the 32-bit limit";
    // Early levels: two floors, three AI racers; later: three floors with up to five.
    EXPECT_FALSE(c.levels.front().ThirdFloor());
    // From here on the first and last rows stand for the easiest and hardest levels, so these
    // checks do rely on the order of the rows in the file.
    EXPECT_EQ(c.levels.front().EnemyAmount(), 3);
    EXPECT_TRUE(c.levels.back().ThirdFloor());
    EXPECT_EQ(c.levels.back().EnemyAmount(), 5);
    EXPECT_GT(c.levels.back().MaxLogEnemy(), c.levels.front().MaxLogEnemy());
    EXPECT_GT(c.levels.back().MaxStairNr(), c.levels.front().MaxStairNr());
    // A set drops duplicates, so its size equals the row count only when no two rows share a
    // season. Two rows with the same season would leave it one short.
    std::set<int> seasons;
    for (const auto& r : c.levels) seasons.insert(r.Season());
    EXPECT_EQ(seasons.size(), c.levels.size()) << "every row is a new season";
    EXPECT_GE(c.backdrops.size(), 4u);
    // Stricter than the loader, whose own limit, seen in the BackdropWithoutColours case, is a
    // single colour set.
    for (const auto& r : c.backdrops) EXPECT_GE(r.colors.size(), 2u);
    EXPECT_GE(c.maps.size(), 3u);
    EXPECT_GE(c.floor2.size(), 3u);
    EXPECT_GE(c.floor3.size(), 2u);
    // An ASSERT, because the loop and the comparison after it would pass without checking anything
    // on an empty list: no template to measure, and 0 lengths equal to 0 templates.
    ASSERT_GE(c.stairs.size(), 5u);
    std::set<size_t> lengths;
    for (const auto& s : c.stairs) {
        EXPECT_GE(s.steps.size(), 8u);
        EXPECT_LE(s.steps.size(), 20u);
        lengths.insert(s.steps.size());
    }
    // Each template must have its own number of steps. Together with the range of 8 to 20 this
    // leaves 13 possible lengths, so a fourteenth template cannot pass without widening the range.
    EXPECT_EQ(lengths.size(), c.stairs.size());
    // The last level row asks for 5 AI racers, and a row may not ask for more racers than there
    // are templates (see MoreRacersThanTemplates), so fewer than 5 could not serve it.
    EXPECT_GE(c.enemies.size(), 5u);
}

// One row of the table of single-field damage: where to write which value, and what the refusal
// must then say.
struct BrokenCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    const char* file;
    const char* pointer;  // JSON pointer of the field to break
    // Replaces whatever the pointer leads to, be it a number, an array or a whole object. A key
    // that does not exist yet is created, which is how UnknownField adds maxStairNR beside the
    // real maxStairNr.
    json value;
    const char* field;  // what the message must name
    const char* limit;
    // Null means the message names the file that was changed. TooFewSpawnPoints needs the other
    // form: it cuts map 2 in maps.json to 4 spawn points, which only becomes wrong through a level
    // row asking for more racers, so the message starts with levels.json.
    const char* reported = nullptr;  // the file the message names, when another file's row relies on it
};
using testcases::PrintTo;

// Joins the store fixture with the table, so each row runs as a separate test with its own store
// and its own copy of the content.
class BrokenContentTest : public StoreTest, public ::testing::WithParamInterface<BrokenCase> {};

// Follows one row through a load. MapIndex, for example, writes 3 into rows[0].mapNr while there
// are three maps, numbered 0 to 2; the message must then start with "levels.json: " and contain
// both "rows[0].mapNr" and "mapNr < number of maps (3)".
TEST_P(BrokenContentTest, IsRefusedWithOneLineNamingFileFieldAndLimit) {
    const BrokenCase& c = GetParam();
    ContentCopy copy;
    // All other fields keep their real values, so a case relies on the shipped content around it.
    // Indices such as rows[28] and counts such as "(3)" in the expected texts have to follow when
    // rows, maps or templates are added or removed.
    copy.Patch(c.file, c.pointer, c.value);
    try {
        content::LoadContent(copy.dir());
        // Reached only when nothing was thrown. FAIL records the failure and returns, and the
        // copy's destructor still removes the folder. An exception of another type passes the
        // handler below, and the test framework reports it as a failure.
        FAIL() << "the broken content loaded";
    } catch (const content::ContentError& e) {
        const std::string m = e.what();
        // Searching backwards from position 0 can only match at the very start, so this is a
        // "starts with" test. The file name in the middle of the message would not do.
        EXPECT_EQ(m.rfind(std::string(c.reported ? c.reported : c.file) + ": ", 0), 0u) << m;
        EXPECT_NE(m.find(c.field), std::string::npos) << m;
        EXPECT_NE(m.find(c.limit), std::string::npos) << m;
        // The message has to fit on one line, so a line break anywhere in it, even at the end,
        // fails the case.
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
}

// One case a line: the table reads down its columns.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Limits, BrokenContentTest,
    ::testing::Values(
        BrokenCase{"MapIndex", "levels.json", "/rows/0/mapNr", 3, "rows[0].mapNr", "mapNr < number of maps (3)"},
        BrokenCase{"NegativeMapIndex", "levels.json", "/rows/1/mapNr", -1, "rows[1].mapNr", "0 <= mapNr"},
        BrokenCase{"Floor2Index", "levels.json", "/rows/2/maxFloor2MapNr", 3, "rows[2].maxFloor2MapNr", "floor-2 layouts (3)"},
        BrokenCase{"Floor3Index", "levels.json", "/rows/2/maxFloor3MapNr", 2, "rows[2].maxFloor3MapNr", "floor-3 layouts (2)"},
        BrokenCase{"StairBoundTooLow", "levels.json", "/rows/0/maxStairNr", 2, "rows[0].maxStairNr", "maxStairNr >= 3"},
        BrokenCase{"StairBoundAboveRacers", "levels.json", "/rows/0/maxStairNr", 4, "rows[0].maxStairNr", "maxStairNr <= enemyAmount"},
        BrokenCase{"TooFewRacers", "levels.json", "/rows/0/enemyAmount", 2, "rows[0].enemyAmount", "enemyAmount >= 3"},
        BrokenCase{"MoreRacersThanTemplates", "levels.json", "/rows/28/enemyAmount", 6, "rows[28].enemyAmount", "AI racer templates (5)"},
        BrokenCase{"LogBoundTooHigh", "levels.json", "/rows/3/maxLogEnemy", 21, "rows[3].maxLogEnemy", "3 <= maxLogEnemy <= 20"},
        BrokenCase{"LogBoundTooLow", "levels.json", "/rows/3/maxLogEnemy", 2, "rows[3].maxLogEnemy", "3 <= maxLogEnemy <= 20"},
        BrokenCase{"GapInLevels", "levels.json", "/rows/5/minLevel", 21, "rows", "no row covers level 20"},
        BrokenCase{"NotFromZero", "levels.json", "/rows/0/minLevel", 1, "rows", "no row covers level 0"},
        BrokenCase{"EmptyRow", "levels.json", "/rows/4/maxLevel", 16, "rows[4].maxLevel", "covers no level"},
        BrokenCase{"LevelBeyond32Bits", "levels.json", "/rows/28/maxLevel", 2147483648LL, "rows[28].maxLevel", "32 bits"},
        BrokenCase{"WrongType", "levels.json", "/rows/0/thirdFloor", "no", "rows[0].thirdFloor", "true or false"},
        BrokenCase{"UnknownField", "levels.json", "/rows/0/maxStairNR", 3, "rows[0].maxStairNR", "not a known field"},
        BrokenCase{"MissingField", "levels.json", "/rows/0", json{{"season", 1}}, "rows[0].seasonCol", "missing"},
        BrokenCase{"ColourOutOfRange", "levels.json", "/rows/0/seasonCol/1", 1.5, "rows[0].seasonCol[1]", "0..1"},
        BrokenCase{"BackdropWithoutColours", "backdrops.json", "/rows/1/colors", json::array(), "rows[1].colors", "at least one colour set"},
        BrokenCase{"MapWithoutTrees", "maps.json", "/maps/1/trees", json::array(), "maps[1].trees", "at least one tree"},
        BrokenCase{"TooFewFloorOneStairs", "maps.json", "/maps/0/stairs", json::array({{0, 0.42, 12}, {3, 0.42, 12}}), "maps[0].stairs", "at least 3"},
        BrokenCase{"TooFewSpawnPoints", "maps.json", "/maps/2/enemies", json::array({{-4, 0.42, -1}, {-2, 0.42, -1}, {2, 0.42, -1}, {4, 0.42, -1}}), "enemyAmount", "spawn points of map 2 (4)", "levels.json"},
        BrokenCase{"StairsAtTwoFootZ", "maps.json", "/maps/0/stairs/1/2", 12.5, "maps[0].stairs[1]", "share one foot z"},
        BrokenCase{"SpawnOnATree", "maps.json", "/maps/0/enemies/0", json::array({-3.5, 0.42, 2}), "maps[0].enemies[0]", "overlaps the tree"},
        BrokenCase{"SpawnOnAStair", "maps.json", "/maps/0/enemies/1", json::array({0, 0.42, 11.4}), "maps[0].enemies[1]", "stair template"},
        BrokenCase{"SpawnsOverlap", "maps.json", "/maps/0/enemies/1", json::array({-3.7, 0.42, -1}), "maps[0].enemies[1]", "overlaps the racer at maps[0].enemies[0]"},
        BrokenCase{"TreeBehindTheStairs", "maps.json", "/maps/0/trees/7", json::array({4, 0.446, 12.5}), "maps[0].trees[7]", "z-range on floor 1"},
        BrokenCase{"GroundTooLowForTrees", "maps.json", "/maps/0/groundY", 0.3, "maps[0].groundY", "highest ground block"},
        BrokenCase{"RailARacerStepsOver", "maps.json", "/maps/0/rails/1/size/1", 0.9, "maps[0].rails[1]", "step height"},
        BrokenCase{"SideWithoutRail", "maps.json", "/maps/0/rails/0/center/0", -8, "maps[0].rails", "left side"},
        BrokenCase{"BackEdgeWithoutRail", "maps.json", "/maps/2/rails/2/size/0", 5, "maps[2].rails", "back edge"},
        BrokenCase{"GapBesideAStair", "maps.json", "/maps/0/rails/5/size/0", 0.5, "maps[0].rails", "front edge"},
        BrokenCase{"RailAcrossAStair", "maps.json", "/maps/0/rails/4/size/0", 4, "maps[0].rails[4]", "way up of stair point"},
        BrokenCase{"FloorSideWithoutRail", "floors.json", "/floor2/1/rails/1/center/0", 9, "floor2[1].rails", "right side"},
        BrokenCase{"StairRailTooLow", "stairs.json", "/stairs/2/rail/height", 0.3, "stairs[2].rail.height", "step over the rail"},
        BrokenCase{"StairRailWithoutThickness", "stairs.json", "/stairs/0/rail/thickness", 0, "stairs[0].rail.thickness", "above 0"},
        BrokenCase{"FloorWithoutTrees", "floors.json", "/floor3/1/trees", json::array(), "floor3[1].trees", "at least one tree"},
        BrokenCase{"FloorTreeOutOfReach", "floors.json", "/floor2/0/trees/0", json::array({-4, 0.026, 9.5}), "floor2[0].trees[0]", "z-range"},
        BrokenCase{"FloorTreeTooHigh", "floors.json", "/floor2/1/trees/0/1", 0.2, "floor2[1].trees[0]", "0.06"},
        BrokenCase{"TooFewStairTemplates", "stairs.json", "/stairs", json::array(), "stairs", "at least 4"},
        BrokenCase{"StepNumberOff", "stairs.json", "/stairs/2/steps/4/stairNr", 5, "stairs[2].steps[4].stairNr", "index 4"},
        BrokenCase{"StepTooHigh", "stairs.json", "/stairs/1/steps/3/visual/center/1", 1.2, "stairs[1].steps[3].visual", "step height"},
        BrokenCase{"NextStepOutOfReach", "stairs.json", "/stairs/0/steps/5/trigger/size/2", 0.1, "stairs[0].steps[5].trigger", "does not reach"},
        BrokenCase{"FootAnchorOutsideStart", "stairs.json", "/stairs/3/anchors/start/2", -2.0, "stairs[3].anchors.start", "inside the \"Start\" volume"},
        BrokenCase{"StartReachedFromStepZero", "stairs.json", "/stairs/4/start/size/2", 2.0, "stairs[4].start", "standing on step 0"},
        BrokenCase{"EndAnchorOutsideEndBridge", "stairs.json", "/stairs/2/anchors/end/2", 0.0, "stairs[2].anchors.end", "\"EndBridge\""},
        BrokenCase{"EndBridgeTooEarly", "stairs.json", "/stairs/1/endBridge/size/2", 3.0, "stairs[1].endBridge", "before the top step is built"},
        BrokenCase{"TwoTreeKinds", "trees.json", "/kinds", json::array(), "kinds", "draws from 3"},
        BrokenCase{"HolderWithoutPieces", "trees.json", "/kinds/1/logHolders/1/pieces", json::array(), "kinds[1].logHolders[1].pieces", "at least one log piece"},
        BrokenCase{"SharedColourMaterial", "racers.json", "/enemies/3/material", "Crimson", "enemies[3].material", "every racer needs its own"},
        BrokenCase{"PlayerStackTooSmall", "racers.json", "/player/stackSlots", 60, "player.stackSlots", "stackSlots >= 61"},
        BrokenCase{"RacerStackTooSmall", "racers.json", "/enemies/0/stackSlots", 21, "enemies[0].stackSlots", "stackSlots >= 22"},
        BrokenCase{"DropSetTooSmall", "racers.json", "/enemies/2/dropPieces", 19, "enemies[2].dropPieces", "dropPieces >= 20"},
        BrokenCase{"SingletonTwice", "scene.json", "/objects/8/components", json::array({"LevelGenerator", "TextHolder2"}), "objects[8].components", "appears twice"},
        BrokenCase{"HiddenSingleton", "scene.json", "/objects/5/active", false, "objects[5].active", "never hidden"},
        BrokenCase{"ServiceOutsideRegistry", "scene.json", "/objects/0/components", json::array({"GameManager", "CoinManager"}), "objects[1].components", "appears twice"},
        BrokenCase{"SkinKeyTwice", "shop.json", "/slots/3/Skin_Name", "Halvarin_Skin_1", "slots[3].Skin_Name", "used by two slots"},
        BrokenCase{"SkinKeyIsAGameKey", "shop.json", "/slots/2/Skin_Name", "TOTALCURRENCY", "slots[2].Skin_Name", "already a store key"},
        BrokenCase{"SlotNumberOutOfRange", "shop.json", "/slots/0/ListNr", 9, "slots[0].ListNr", "1 <= ListNr <= 8"},
        BrokenCase{"AxeHeadNotAMesh", "shop.json", "/slots/1/head", "Hammer", "slots[1].head", "not one of Box"},
        BrokenCase{"TwoSkinsLookAlike", "shop.json", "/slots/5/color", json::array({0.6, 0.6, 0.62, 1}), "slots[5].color", "looks like slots[0]"},
        BrokenCase{"NoBands", "balance.json", "/bands", json::array(), "bands", "at least one band"},
        BrokenCase{"CurveNotFromLevelOne", "balance.json", "/bands/0/minLevel", 0, "bands[0].minLevel", "minLevel = 1"},
        BrokenCase{"GapBetweenBands", "balance.json", "/bands/2/minLevel", 32, "bands[2].minLevel", "minLevel = 31"},
        BrokenCase{"OverlappingBands", "balance.json", "/bands/2/minLevel", 25, "bands[2].minLevel", "no gap, no overlap"},
        BrokenCase{"EmptyBand", "balance.json", "/bands/1/maxLevel", 11, "bands[1].maxLevel", "covers no level"},
        BrokenCase{"WinRateAsPercent", "balance.json", "/bands/0/minWinRate", 90, "bands[0].minWinRate", "0 <= minWinRate <= 1"},
        BrokenCase{"WinRatesSwapped", "balance.json", "/bands/3/maxWinRate", 0.4, "bands[3].maxWinRate", "maxWinRate >= minWinRate"},
        BrokenCase{"NoMedianTime", "balance.json", "/bands/0/minMedianSeconds", 0, "bands[0].minMedianSeconds", "minMedianSeconds > 0"},
        BrokenCase{"MedianTimesSwapped", "balance.json", "/bands/1/maxMedianSeconds", 20, "bands[1].maxMedianSeconds", "maxMedianSeconds >= minMedianSeconds"},
        BrokenCase{"NewcomerCurveWithAGap", "balance.json", "/newcomer/bands/1/minLevel", 5, "newcomer.bands[1].minLevel", "minLevel = 4"},
        BrokenCase{"NewcomerWithoutBands", "balance.json", "/newcomer/bands", json::array(), "newcomer.bands", "at least one band"},
        BrokenCase{"NewcomerStickOverFull", "balance.json", "/newcomer/maxStick", 1.5, "newcomer.maxStick", "maxStick <= 1"},
        BrokenCase{"NewcomerReactsBackwards", "balance.json", "/newcomer/reactionSeconds", -0.1, "newcomer.reactionSeconds", "0 <= reactionSeconds"},
        BrokenCase{"NewcomerWandersAllOver", "balance.json", "/newcomer/wanderDegrees", 90, "newcomer.wanderDegrees", "wanderDegrees <= 60"},
        BrokenCase{"NewcomerWanderWithoutTime", "balance.json", "/newcomer/wanderSeconds", 0, "newcomer.wanderSeconds", "0.1 <= wanderSeconds"},
        BrokenCase{"NewcomerLimitAsText", "balance.json", "/newcomer/maxStick", "most", "newcomer.maxStick", ""},
        BrokenCase{"LookAheadMarginOverOne", "scene.json", "/camera/lookAhead/margin", 1.2, "camera.lookAhead.margin", "margin <= 1"},
        BrokenCase{"LookAheadPullBackwards", "scene.json", "/camera/lookAhead/maxPull", -1, "camera.lookAhead.maxPull", "0 <= maxPull"},
        BrokenCase{"LookAheadForNoScreen", "scene.json", "/camera/lookAhead/aspect", 0, "camera.lookAhead.aspect", "0.2 <= aspect"},
        BrokenCase{"CameraSeesNothing", "scene.json", "/camera/fieldOfView", 0, "camera.fieldOfView", "10 <= fieldOfView"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST_F(ContentLoaderTest, ServiceOutsideTheRegistryIsRefused) {
    ContentCopy copy;
    // Two objects have to change together, which a single Patch cannot do, so the file is read,
    // edited in memory and written once.
    json scene = copy.Read("scene.json");
    // SoundManager is left out here because the next line puts it on object 0. Listed on both
    // objects it could be refused for appearing twice, as CoinManager is in the
    // ServiceOutsideRegistry case, and the rule about its place would go untested.
    scene["objects"][1]["components"] = json::array({"ServicesManager", "CoinManager", "RewardCoinManager"});
    scene["objects"][0]["components"] = json::array({"GameManager", "SoundManager"});
    copy.Write("scene.json", scene);
    try {
        content::LoadContent(copy.dir());
        FAIL();
    } catch (const content::ContentError& e) {
        // Only the rule's wording is compared here, not the file or field in front of it.
        EXPECT_NE(std::string(e.what()).find("SoundManager must lie on the ServicesManager's object"),
                  std::string::npos)
            << e.what();
    }
}

// The same rule as for SoundManager, applied to a component that belongs to start-up.
TEST_F(ContentLoaderTest, StartUpOutsideTheRegistryIsRefused) {
    ContentCopy copy;
    json scene = copy.Read("scene.json");
    // SoundManager stays with the ServicesManager this time, so Analytics is the one left outside
    // and the message must name it.
    scene["objects"][1]["components"] = json::array(
        {"ServicesManager", "CoinManager", "RewardCoinManager", "SoundManager", "AttributionStarter"});
    scene["objects"][0]["components"] = json::array({"GameManager", "Analytics"});
    copy.Write("scene.json", scene);
    try {
        content::LoadContent(copy.dir());
        FAIL();
    } catch (const content::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("Analytics must lie on the ServicesManager's object"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(ContentLoaderTest, GeneratorCreatedBeforeTheScreensIsRefused) {
    ContentCopy copy;
    json scene = copy.Read("scene.json");
    // The order of the array counts as the order of creation, so exchanging these two entries puts
    // the LevelGenerator ahead of the UIManager. The entries are exchanged whole, with their
    // components and settings.
    std::swap(scene["objects"][5], scene["objects"][8]);
    // Parents are given by name and not by index, so the exchange alone changes no entry's parent;
    // this one is set by hand before the file is written.
    scene["objects"][6]["parent"] = "Level";
    copy.Write("scene.json", scene);
    try {
        content::LoadContent(copy.dir());
        FAIL();
    } catch (const content::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("LevelGenerator must be created after the UIManager"),
                  std::string::npos)
            << e.what();
    }
}

// One row of whole-file damage: the file is replaced by the text or taken away.
struct FileCase {
    const char* name;
    const char* file;
    const char* text;  // null: the file is removed
    const char* expected;
};
using testcases::PrintTo;

class BrokenFileTest : public StoreTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BrokenFileTest, IsRefusedNamingTheFile) {
    ContentCopy copy;
    // The pointer is tested and not the length of the text, so the Empty case writes a file with
    // nothing in it, while only Missing removes the file.
    if (GetParam().text)
        copy.WriteText(GetParam().file, GetParam().text);
    else
        std::filesystem::remove(std::filesystem::path(copy.dir()) / GetParam().file);
    try {
        content::LoadContent(copy.dir());
        FAIL();
    } catch (const content::ContentError& e) {
        const std::string m = e.what();
        // There is no field to name when a whole file is unusable, so the message only has to
        // start with the file and contain the reason.
        EXPECT_EQ(m.rfind(std::string(GetParam().file) + ": ", 0), 0u) << m;
        EXPECT_NE(m.find(GetParam().expected), std::string::npos) << m;
    }
}

// NotJson breaks off inside an array and fails in parsing. WrongShape is valid JSON with an array
// at the top, so it gets past the parser and must be refused for its shape, with a different
// reason.
INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
                         ::testing::Values(FileCase{"Missing", "trees.json", nullptr, "cannot be read"},
                                           FileCase{"NotJson", "maps.json", "{\"maps\": [", "not valid JSON"},
                                           FileCase{"WrongShape", "podium.json", "[1, 2]",
                                                    "must be an object"},
                                           FileCase{"Empty", "shop.json", "", "not valid JSON"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Uses DumpCourse rather than LoadContent, because it is the caller that would go on to build a
// course, print it and use the store.
TEST_F(ContentLoaderTest, FailedLoadLeavesNoSceneObjectBehind) {
    ContentCopy copy;
    // A value of 1 lies below the lower limit of 3 that the StairBoundTooLow case shows, so the
    // load is certain to be refused.
    copy.Patch("levels.json", "/rows/3/maxStairNr", 1);
    // Counted just before the call and compared afterwards, instead of expecting zero, so objects
    // that were already alive in this process do not disturb the result.
    const size_t live = platform::Object::LiveCount();
    std::ostringstream out;
    EXPECT_THROW(content::DumpCourse(copy.dir(), out), content::ContentError);
    EXPECT_EQ(platform::Object::LiveCount(), live);
    EXPECT_TRUE(out.str().empty()) << "nothing printed for a broken content folder";
    // Looks into the in-memory store that SetUp made current for this test, so a saved level found
    // here would have been written during the refused dump.
    EXPECT_FALSE(platform::Store::Current().HasKey("Halvarin_SAVED_LEVEL"));
}

}  // namespace
