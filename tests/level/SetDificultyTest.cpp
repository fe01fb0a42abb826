/*
 * Tests how SetDificulty turns a level number and a table of rows into the generator's settings
 * and the season badge. The Table helper prepares a generator that has built nothing, so the tests
 * set levelSeed themselves and call SetDificulty directly, without the level correction that a
 * full build applies. The last test does build a whole course, to show that an unused floor-3
 * index does no harm.
 */
#include "level/GeneratorContentFixture.h"

namespace {

class SetDificultyTest : public CourseTest {
protected:
    /// A generator that has not built anything: its object stays hidden, so its creation step waits.
    LevelGenerator& Table(std::vector<Halvarin::LevelConfig> rows, int32_t level) {
        auto& canvas = scene->CreateObject("Canvas");
        ui = &canvas.AddComponent<UIManager>();
        ui->SeasonTxt = &canvas.AddComponent<platform::Label>();
        ui->SeasonCol = &canvas.AddComponent<platform::Image>();
        ui->SeasonColE = &canvas.AddComponent<platform::DropShadow>();
        ui->SeasonTxt->text = "untouched";
        auto& o = scene->CreateObject("Level");
        // Must come before AddComponent: on an active object the creation step would run at once
        // and try to build a course from an empty table.
        o.SetActive(false);
        auto& gen = o.AddComponent<LevelGenerator>();
        ui->levelGenerator = &gen;
        gen.listLevelConfig = std::move(rows);
        gen.levelSeed = level;
        return gen;
    }
};

TEST_F(SetDificultyTest, FreshRowHasTheDocumentedDefaults) {
    const Halvarin::LevelConfig row;
    EXPECT_EQ(row.Season(), 2);
    EXPECT_EQ(row.MinLevel(), 0);
    // With a minimum of 0 and an exclusive maximum of 2, a fresh row covers levels 0 and 1.
    EXPECT_EQ(row.MaxLevel(), 2);
    EXPECT_TRUE(row.ThirdFloor());
    EXPECT_EQ(row.EnemyAmount(), 3);
    EXPECT_EQ(row.MaxLogEnemy(), 8);
    EXPECT_EQ(row.MapNr(), 0);
    EXPECT_FALSE(row.SetWaterDown());
    EXPECT_EQ(row.MaxStairNr(), 0);
    EXPECT_EQ(row.SeasonCol(), (platform::Color{0, 0, 0, 0}));
}

TEST_F(SetDificultyTest, RowCopiesEveryValueAndSetsTheBadge) {
    LevelGenerator& gen =
        Table({MakeRow(0, 5, false, 3, 3, 6, false, 1), MakeRow(5, 9, true, 4, 4, 12, true, 3)}, 6);
    gen.SetDificulty();
    EXPECT_EQ(gen.Season, 3);
    EXPECT_TRUE(gen.ThirdFloor);
    EXPECT_EQ(gen.enemyAmount, 4);
    EXPECT_EQ(gen.MaxStairNr, 4);
    EXPECT_EQ(gen.MaxLogEnemy, 12);
    EXPECT_TRUE(gen.WaterDown);
    EXPECT_EQ(ui->SeasonTxt->text, "SEASON 3");
    EXPECT_EQ(ui->SeasonCol->color, gen.SeasonColor);
    EXPECT_EQ(ui->SeasonColE->effectColor, gen.SeasonColorS);
    EXPECT_EQ(gen.SeasonColor, MakeRow(5, 9, true, 4, 4, 12, true, 3).SeasonCol());
}

TEST_F(SetDificultyTest, LevelEqualToMaxLevelBelongsToTheNextRow) {
    LevelGenerator& gen =
        Table({MakeRow(0, 5, false, 3, 3, 6, false, 1), MakeRow(5, 9, true, 4, 4, 12, false, 3)}, 5);
    // Level 5 fails the first row's test, 5 < 5, and passes the second's, 5 <= 5 < 9, so adjoining
    // rows share no level and leave no gap.
    gen.SetDificulty();
    EXPECT_EQ(gen.Season, 3);
}

TEST_F(SetDificultyTest, OverlappingRowsApplyInTableOrderAndTheLastWins) {
    LevelGenerator& gen =
        Table({MakeRow(0, 10, true, 5, 5, 20, true, 4), MakeRow(3, 6, false, 3, 3, 5, false, 6)}, 4);
    // Level 4 lies in both 0 to 9 and 3 to 5. The later row must overwrite false values as well,
    // or ThirdFloor and WaterDown would stay true from the first.
    gen.SetDificulty();
    EXPECT_EQ(gen.Season, 6);
    EXPECT_FALSE(gen.ThirdFloor);
    EXPECT_EQ(gen.enemyAmount, 3);
    EXPECT_EQ(gen.MaxLogEnemy, 5);
    EXPECT_FALSE(gen.WaterDown);
    EXPECT_EQ(ui->SeasonTxt->text, "SEASON 6");
}

TEST_F(SetDificultyTest, NoCoveringRowLeavesTheCreationValuesAndTheBadge) {
    LevelGenerator& gen = Table({MakeRow(0, 5, false, 3, 3, 6, false, 1)}, 9);
    gen.SetDificulty();
    EXPECT_EQ(gen.Season, 1);
    // The row would have set 3 here and for enemyAmount, so the zeros show that it was not applied
    // to level 9.
    EXPECT_EQ(gen.MaxStairNr, 0);
    EXPECT_EQ(gen.enemyAmount, 0);
    EXPECT_EQ(ui->SeasonTxt->text, "untouched");
}

TEST_F(SetDificultyTest, TwoFloorRowNeverReadsItsFloorThreeIndex) {
    CourseSetup setup;
    Halvarin::LevelConfig::Def d;
    d.minLevel = 0;
    d.maxLevel = 10;
    d.thirdFloor = false;
    // Reading this index would go past the available layouts, so a finished course with a podium
    // shows that thirdFloor is checked first. The row is filled by hand because MakeRow has no
    // parameter for this field.
    d.maxFloor3MapNr = 99;  // no such layout
    d.maxStairNr = 3;
    setup.rows = {Halvarin::LevelConfig(d)};
    scene = std::make_unique<platform::Scene>();
    LevelGenerator& gen = Build(setup, 4);
    EXPECT_FALSE(gen.map->Floor3Con);
    EXPECT_TRUE(FinishSC::IsInitialized());
}

}  // namespace
