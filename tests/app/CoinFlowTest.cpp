#include "app/Race.h"
#include "app/Runner.h"
#include "content/GameContent.h"
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "player/Player.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

/// Runs of one game from the real content as a player plays them: the start tap, the race, the claim and the
/// main button through the pointer, and the shop at the start screen.
class CoinFlowTest : public ::testing::Test {
protected:
    static std::shared_ptr<const content::Content> RealContent() {
        static auto c =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        return c;
    }
    void SetUp() override {
        m_previous = Store::SetCurrent(Store::OpenInMemory());
        Log::SetEcho(false);
        AnalyticsClient::ResetInstance();
        GameManager::OnGameOver.Clear();
        content::RegisterGameScene(scene, RealContent());
    }
    void TearDown() override {
        GameManager::OnGameOver.Clear();
        AnalyticsClient::ResetInstance();
        Log::SetEcho(true);
        Store::SetCurrent(std::move(m_previous));
    }

    CoinManager& coins() { return *Halvarin::ServicesManager::Instance()->CoinManager(); }
    RewardCoinManager& transfers() { return *Halvarin::ServicesManager::Instance()->RewardCoinManager(); }
    void Load() { scene.LoadScene(content::kGameScene); }
    void Frames(int n) {
        app::Runner runner(scene, setup.frameTime);
        for (int i = 0; i < n; ++i) runner.Step();
    }
    bool FinishTransfers() {
        for (int i = 0; i < 1000 && transfers().RunningTransfers() > 0; ++i) Frames(1);
        return transfers().RunningTransfers() == 0;
    }

    Scene scene;
    app::RaceSetup setup;

private:
    std::unique_ptr<Store> m_previous;
};

}  // namespace

TEST_F(CoinFlowTest, FiftyRunsOfClaimsAndPurchasesNeitherCreateNorLoseACoin) {
    // The first start screen buys the skins at 500, 1000 and 1500 and leaves 10 coins short of the next
    // price, which the claims of the next runs cover: the purchase at run 4 falls while run 3's claim still
    // counts.
    const int32_t start = 500 + 1000 + 1500 + 1990;
    Store::Current().SetInt(CoinManager::PPK_TOTALCURRENCY, start);
    Load();
    int64_t booked = 0, paid = 0;
    int purchases = 0, purchasesWhileCounting = 0, reloadsWhileCounting = 0;
    // Stored total and unclaimed coins together account for every coin: the start, the runs' scores booked at
    // game over, less the prices paid. Checked whenever no transfer is counting.
    auto balanced = [&](const char* step, int run) {
        ASSERT_EQ(transfers().RunningTransfers(), 0) << step;
        EXPECT_EQ(int64_t{coins().TotalCurrency()} + coins().CollectedCurrency(), start + booked - paid)
            << step << " of run " << run;
    };
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        Frames(1);  // the start screen is up
        // Every fourth start screen, buy while the total covers the price, as a player would; it follows a
        // claim whose transfers still count.
        while (run % 4 == 0) {
            Shop* shop = Shop::Instance();
            if (shop->skinHLocked.empty() || coins().TotalCurrency() < shop->Price) break;
            const bool counting = transfers().RunningTransfers() > 0;
            const int32_t price = shop->Price;
            const int32_t before = coins().TotalCurrency();
            ASSERT_TRUE(app::TapButton(scene, "UIManager.ShopEnable"));
            ASSERT_TRUE(app::TapButton(scene, "Shop.BuySkin"));
            EXPECT_EQ(coins().TotalCurrency(), before - price);
            paid += price;
            ++purchases;
            purchasesWhileCounting += counting;
            for (int i = 0; i < 1000 && Shop::Instance()->SpinActive; ++i) Frames(1);
            ASSERT_FALSE(Shop::Instance()->SpinActive);
            ASSERT_TRUE(FinishTransfers());
            balanced("purchase", run);
            ASSERT_TRUE(app::TapButton(scene, "UIManager.ShopDisable"));
        }
        ASSERT_TRUE(FinishTransfers());
        balanced("start screen", run);

        app::RaceResult r = app::PlayRace(scene, setup);
        ASSERT_TRUE(r.finished);
        booked += r.json["score"].get<int>();
        balanced("game over", run);

        if (run % 10 == 9) {
            // Unclaimed coins wait for the next claim.
            app::TapMainButton(scene);
            continue;
        }
        ASSERT_TRUE(app::TapButton(scene, "UIManager.ClaimCoinsBtn"));
        if (run % 4 == 3) {
            // Straight on to the next run: the transfers count on across the reload, and a purchase may
            // come while they do.
            ++reloadsWhileCounting;
            app::TapMainButton(scene);
            continue;
        }
        ASSERT_TRUE(FinishTransfers());
        balanced("claim", run);
        EXPECT_EQ(coins().CollectedCurrency(), 0);
        app::TapMainButton(scene);
    }
    ASSERT_TRUE(FinishTransfers());
    balanced("end", 50);
    EXPECT_GE(purchases, 4);
    EXPECT_GE(purchasesWhileCounting, 1) << purchases << " purchases";
    EXPECT_GE(reloadsWhileCounting, 10);
    EXPECT_EQ(Store::Current().GetInt(CoinManager::PPK_TOTALCURRENCY, -1), coins().TotalCurrency());
}

TEST_F(CoinFlowTest, EveryRunReportsOneLevelStartAndOneLevelFinish) {
    Store::Current().SetInt(GameManager::SAVED_LEVEL, 5);
    Load();
    std::vector<nlohmann::ordered_json> races;
    int total = 0;
    for (int run = 0; run < 3; ++run) {
        if (run > 0) app::TapMainButton(scene);
        app::RaceResult r = app::PlayRace(scene, setup);
        ASSERT_TRUE(r.finished);
        app::ClaimCoins(scene, setup, r);
        total += r.json["score"].get<int>();
        EXPECT_EQ(r.json["coins_total"], total) << "the claim has counted the run's coins in";
        EXPECT_EQ(r.json["skins_owned"], 1);
        races.push_back(r.json);
    }
    auto& a = AnalyticsClient::Instance();
    std::vector<AnalyticsEvent> events = a.Sent();
    events.insert(events.end(), a.Buffered().begin(), a.Buffered().end());
    ASSERT_EQ(events.size(), 6u);
    for (size_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const AnalyticsEvent& begin = events[2 * run];
        const AnalyticsEvent& end = events[2 * run + 1];
        const int level = races[run]["level"];
        EXPECT_EQ(begin.name, "level_start");
        EXPECT_EQ(begin.params.Size(), 1u);
        EXPECT_EQ(std::get<int32_t>(*begin.params.Find("level")), level);
        EXPECT_EQ(end.name, "level_finish");
        EXPECT_EQ(end.params.Size(), 3u);
        EXPECT_EQ(std::get<int32_t>(*end.params.Find("level")), level);
        EXPECT_EQ(std::get<std::string>(*end.params.Find("result")), races[run]["won"] ? "win" : "lose");
        // The clock runs from the start tap to the game over, which follows the finish by 3 or 4 seconds.
        const double after = races[run]["won"] ? 4 : 3;
        EXPECT_NEAR(std::get<int32_t>(*end.params.Find("time")), races[run]["time_s"].get<double>() + after,
                    1.0);
        EXPECT_TRUE(races[run].contains("coins_total"));
        EXPECT_TRUE(races[run].contains("skins_owned"));
    }
}
