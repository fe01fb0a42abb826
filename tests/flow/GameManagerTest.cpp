/*
 * Plays runs of a GameManager in a small scene and checks what a win, a loss or a reload leaves in
 * the saved level, the sound recorder, the backdrop and the scene. A test writes the level to the
 * in-memory store, adds the manager and then calls RunStarts; the start step reads the level, so
 * the store must be filled before it. The current store and the random source are reached through
 * static calls, so the tests read or seed them directly and compare them with what the manager
 * reports.
 */
#include "common/CaseName.h"
#include "flow/FlowFixture.h"

#include "platform/core/Random.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

using Halvarin::BackgroundColor;
using Halvarin::BackgroundLevelConfig;
using platform::Color;

// A row's upper bound is exclusive, so a table ending at kMax covers levels up to kMax - 1.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The shade goes into red for the top, green for the middle and blue for the bottom. Swapped parts
// or a wrong set then give unequal colours: Set(0.4f) has the top {0.4, 0, 0, 1}.
BackgroundColor Set(float shade) {
    return BackgroundColor({shade, 0, 0, 1}, {0, shade, 0, 1}, {0, 0, shade, 1});
}

class GameManagerTest : public FlowTest {};

TEST_F(GameManagerTest, FirstLaunchStoresLevelOne) {
    GameManager& gm = AddManager();
    scene->RunStarts();
    EXPECT_EQ(gm.Level(), 1);
    // The key is checked apart from the value, since the manager could report level 1 without
    // having written it.
    EXPECT_TRUE(store().HasKey(GameManager::SAVED_LEVEL));
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), 1);
}

TEST_F(GameManagerTest, StoredLevelIsRead) {
    store().SetInt(GameManager::SAVED_LEVEL, 12);
    GameManager& gm = AddManager();
    scene->RunStarts();
    EXPECT_EQ(gm.Level(), 12);
}

TEST_F(GameManagerTest, WinRaisesEventWithOldLevelThenAdvancesAndPlaysWinOnce) {
    AddServices();
    store().SetInt(GameManager::SAVED_LEVEL, 7);
    GameManager& gm = AddManager();
    scene->RunStarts();
    std::vector<std::pair<bool, int>> seen;
    auto& listener = scene->CreateObject("Listener");
    // The listener reads the store while the event is running. It records 7, although 8 is saved
    // once GameOver returns, which proves that the event comes before the advance.
    GameManager::OnGameOver.Add(listener, [&](bool won) {
        seen.emplace_back(won, platform::Store::Current().GetInt(GameManager::SAVED_LEVEL));
    });
    gm.GameOver(true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(true, 7));
    EXPECT_EQ(gm.Level(), 8);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), 8);
    EXPECT_EQ(Plays("win"), 1);
    EXPECT_EQ(Plays("lost"), 0);
}

TEST_F(GameManagerTest, LossKeepsLevelAndPlaysLossOnce) {
    AddServices();
    store().SetInt(GameManager::SAVED_LEVEL, 7);
    GameManager& gm = AddManager();
    scene->RunStarts();
    bool heard = true;
    auto& listener = scene->CreateObject("Listener");
    GameManager::OnGameOver.Add(listener, [&](bool won) { heard = won; });
    gm.GameOver(false);
    EXPECT_FALSE(heard);
    EXPECT_EQ(gm.Level(), 7);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), 7);
    EXPECT_EQ(Plays("lost"), 1);
    EXPECT_EQ(Plays("win"), 0);
}

TEST_F(GameManagerTest, SecondGameOverOfARunIsIgnored) {
    AddServices();
    store().SetInt(GameManager::SAVED_LEVEL, 3);
    GameManager& gm = AddManager();
    scene->RunStarts();
    int calls = 0;
    auto& listener = scene->CreateObject("Listener");
    GameManager::OnGameOver.Add(listener, [&](bool) { ++calls; });
    gm.GameOver(true);
    // These two calls come after the run has ended. If they counted, the last win would move the
    // level on to 5 and a loss sound would be recorded.
    gm.GameOver(false);
    gm.GameOver(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gm.Level(), 4);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), 4);
    EXPECT_EQ(Plays("win"), 1);
    EXPECT_EQ(Plays("lost"), 0);
}

TEST_F(GameManagerTest, WinWithoutSubscribersStillAdvances) {
    AddServices();
    store().SetInt(GameManager::SAVED_LEVEL, 2);
    GameManager& gm = AddManager();
    scene->RunStarts();
    gm.GameOver(true);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), 3);
    EXPECT_EQ(Plays("win"), 1);
}

TEST_F(GameManagerTest, SubscribersRunInOrderAndUnsubscribedOrDestroyedOnesAreSkipped) {
    GameManager& gm = AddManager();
    scene->RunStarts();
    std::vector<char> calls;
    auto& a = scene->CreateObject("A");
    auto& b = scene->CreateObject("B");
    auto& c = scene->CreateObject("C");
    GameManager::OnGameOver.Add(a, [&](bool) { calls.push_back('a'); });
    GameManager::OnGameOver.Add(b, [&](bool) { calls.push_back('b'); });
    GameManager::OnGameOver.Add(c, [&](bool) { calls.push_back('c'); });
    GameManager::OnGameOver.Remove(b);
    // This subscriber is destroyed without being removed, so its subscription has to lapse with
    // its object. A subscription is tied to the object given to Add, which is also what Remove
    // takes.
    scene->DestroyImmediate(c);
    gm.GameOver(false);
    EXPECT_EQ(calls, std::vector<char>({'a'}));
}

TEST_F(GameManagerTest, EveryCoveringBackdropRowDrawsAndTheLastOneStays) {
    // Level 5 lies in the first row (0 to 9) and in the third (5 only), but not in the second. The
    // covering rows hold three and four sets, so their draws have different bounds.
    store().SetInt(GameManager::SAVED_LEVEL, 5);
    std::vector<BackgroundLevelConfig> rows = {
        BackgroundLevelConfig(0, 10, {Set(0.1f), Set(0.2f), Set(0.3f)}),
        BackgroundLevelConfig(20, 30, {Set(0.9f)}),
        BackgroundLevelConfig(5, 6, {Set(0.4f), Set(0.5f), Set(0.6f), Set(0.7f)}),
    };
    GameManager& gm = AddManager(rows);
    // Seeding comes right before the start step, where the colours are drawn, so that the replay
    // below can begin from the same state.
    platform::Random::InitState(99);
    scene->RunStarts();
    const auto after = platform::Random::GetState();

    platform::Random::InitState(99);
    // The result is dropped because the third row paints over the first one's colours. The draw
    // itself must still be made, or k would be taken from the wrong place in the sequence.
    platform::Random::Range(0, 3);
    const int32_t k = platform::Random::Range(0, 4);
    const auto expectedState = platform::Random::GetState();
    const BackgroundColor& want = rows[2].ListBackgroundColors()[k];
    EXPECT_EQ(gm.Background->GetColor(GameManager::ColorTop()), want.TopColor());
    EXPECT_EQ(gm.Background->GetColor(GameManager::ColorMid()), want.MidColor());
    EXPECT_EQ(gm.Background->GetColor(GameManager::ColorBot()), want.BotColor());
    EXPECT_EQ(0, std::memcmp(&after, &expectedState, sizeof after)) << "two covering rows make two draws";
}

TEST_F(GameManagerTest, NoCoveringBackdropRowLeavesColoursAndDrawsNothing) {
    // Level 10 falls in the gap: it is the excluded end of the first row and one below the start
    // of the second.
    store().SetInt(GameManager::SAVED_LEVEL, 10);
    GameManager& gm =
        AddManager({BackgroundLevelConfig(0, 10, {Set(0.1f)}), BackgroundLevelConfig(11, 20, {Set(0.2f)})});
    const Color before{0.3f, 0.3f, 0.3f, 1};
    // This grey matches neither row's colours, so a stray write to the top colour would show.
    gm.Background->SetColor(GameManager::ColorTop(), before);
    platform::Random::InitState(5);
    const auto expected = platform::Random::GetState();
    scene->RunStarts();
    const auto after = platform::Random::GetState();
    EXPECT_EQ(gm.Background->GetColor(GameManager::ColorTop()), before);
    EXPECT_EQ(0, std::memcmp(&after, &expected, sizeof after));
}

// A stored level and the level expected after one win. Each pair in rows is a lower bound and an
// exclusive upper bound.
struct AdvanceCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> rows;  // empty: no difficulty table
    int32_t stored;
    int32_t afterWin;
};
using testcases::PrintTo;

class LevelAdvanceTest : public FlowTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(LevelAdvanceTest, WinAdvancesWithinTheCoveredLevels) {
    const AdvanceCase& c = GetParam();
    store().SetInt(GameManager::SAVED_LEVEL, c.stored);
    GameManager& gm = AddManager();
    // Without a table levelGenerator stays unset, and the 32-bit range is then the limit. The
    // table has to be in place before RunStarts, because the start step already replaces a level
    // that no row covers.
    if (!c.rows.empty()) {
        std::vector<Halvarin::LevelConfig> rows;
        for (auto [lo, hi] : c.rows) rows.push_back(Row(lo, hi));
        gm.levelGenerator = &AddTable(rows);
    }
    scene->RunStarts();
    gm.GameOver(true);
    EXPECT_EQ(gm.Level(), c.afterWin);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), c.afterWin);
}

// The rows 0-10 and 10-20 cover 0 to 19, so 9 steps across the row border to 10 while 19 stays, 20
// being uncovered. A stored 5000 becomes 99 at the start, and the win cannot take it to 100.
// Without a table kMax stays as it is, since adding one would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelAdvanceTest,
    ::testing::Values(AdvanceCase{"InsideTable", {{0, 10}, {10, 20}}, 9, 10},
                      AdvanceCase{"LastCoveredLevelStays", {{0, 10}, {10, 20}}, 19, 19},
                      AdvanceCase{"TableToTheLimit", {{0, kMax}}, kMax - 2, kMax - 1},
                      AdvanceCase{"TableToTheLimitSaturates", {{0, kMax}}, kMax - 1, kMax - 1},
                      AdvanceCase{"NoTableSaturatesAt32Bits", {}, kMax, kMax},
                      AdvanceCase{"UncoveredSaveIsPlayedAsLastLevel", {{0, 100}}, 5000, 99}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(GameManagerTest, UncoveredStoredLevelIsReplacedByThePlayedLevel) {
    store().SetInt(GameManager::SAVED_LEVEL, -4);
    GameManager& gm = AddManager();
    gm.levelGenerator = &AddTable({Row(0, 50)});
    scene->RunStarts();
    // The row covers 0 as well, yet a level below the table is played as 1.
    EXPECT_EQ(gm.Level(), 1);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL), 1);
}

TEST_F(GameManagerTest, ReloadBuildsTheSceneAgain) {
    int builds = 0;
    scene->RegisterScene(0, [&](platform::Scene& s) {
        ++builds;
        s.CreateObject("GameFlow").AddComponent<GameManager>();
    });
    scene->LoadScene(0);
    GameManager* first = GameManager::Instance();
    ASSERT_NE(first, nullptr);
    // The raw pointer dangles after the reload, while a Ref turns false once its component is
    // destroyed.
    platform::Ref<GameManager> old(first);
    first->Reload();
    // No frame is running here, so Reload rebuilds the scene before it returns.
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(old) << "the first run's controller is gone";
    ASSERT_TRUE(GameManager::IsInitialized());
    EXPECT_EQ(scene->FindObjectsOfType<GameManager>().size(), 1u);
}

TEST_F(GameManagerTest, ReloadAskedDuringAFrameHappensAtItsEnd) {
    int builds = 0;
    scene->RegisterScene(0, [&](platform::Scene& s) {
        ++builds;
        s.CreateObject("GameFlow").AddComponent<GameManager>();
    });
    scene->LoadScene(0);
    // Asks for the reload from inside an update, while the frame is still using the scene's
    // objects. The flag limits it to one request; without it, each later update would ask again.
    struct Asker : platform::Component {
        void Update() override {
            if (GameManager* gm = GameManager::Instance(); gm && !asked) {
                asked = true;
                gm->Reload();
            }
        }
        bool asked = false;
    };
    auto& keeper = scene->CreateObject("Asker");
    // The asker must outlive the reload together with its flag, so it is kept out of the scene
    // change.
    scene->DontDestroyOnLoad(keeper);
    keeper.AddComponent<Asker>();
    scene->Frame(0.02f);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(GameManager::IsInitialized());
}

}  // namespace
