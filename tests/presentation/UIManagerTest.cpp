/*
 * Checks what a start tap does to the screens, the analytics events and the race clock. The
 * fixture swaps in an in-memory store holding level 7 and builds a small scene by hand. Each test
 * then calls StartGame directly and reads the results from the scene objects, the UIManager fields
 * or the analytics client. The store and the client are shared by the whole process, so TearDown
 * resets the client and puts the earlier store back.
 */
#include "common/ProcessStateGuard.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct StartTapFixture : ::testing::Test {
    std::unique_ptr<Store> previousStore = Store::SetCurrent(Store::OpenInMemory());
    Scene scene;
    UIManager* ui = nullptr;
    GameObject *menu = nullptr, *hud = nullptr, *hint = nullptr;

    void SetUp() override {
        AnalyticsClient::ResetInstance();
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", 7);
        scene.Build([&](Scene& s) {
            ui = &s.CreateObject("ui").AddComponent<UIManager>();
            menu = &s.CreateObject("menu");
            hud = &s.CreateObject("hud");
            hint = &s.CreateObject("tap to start");
            ui->Menu = menu;
            ui->Hud = hud;
            ui->taptostart = hint;
            // Hidden at first, so a test that finds it active knows the tap showed it.
            hud->SetActive(false);
        });
        scene.Frame(0.02f);
    }
    void TearDown() override {
        AnalyticsClient::ResetInstance();
        Store::SetCurrent(std::move(previousStore));
    }
    // Joins sent and still buffered events, so a count doesn't depend on whether the client has
    // delivered them yet.
    std::vector<AnalyticsEvent> Events() {
        auto& a = AnalyticsClient::Instance();
        std::vector<AnalyticsEvent> all = a.Sent();
        all.insert(all.end(), a.Buffered().begin(), a.Buffered().end());
        return all;
    }
};

}  // namespace

TEST_F(StartTapFixture, StartTapShowsTheRaceAndReportsTheLevelOnce) {
    ui->StartGame();
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(ui->ifLevelActive);
    ui->StartGame();  // a second tap during the race
    auto events = Events();
    // Two taps must leave one event; stopping here on failure also protects the indexing below.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "level_start");
    ASSERT_EQ(events[0].params.Size(), 1u);
    EXPECT_EQ(std::get<int32_t>(*events[0].params.Find("level")), 7);
}

TEST_F(StartTapFixture, RaceClockRunsOnlyAfterTheStartTap) {
    for (int i = 0; i < 30; ++i) scene.Frame(1 / 60.f);
    EXPECT_FLOAT_EQ(ui->timeC, 0);
    ui->StartGame();
    // 60 frames of 1/60 s add up to 1 s; the half second before the tap must not count.
    for (int i = 0; i < 60; ++i) scene.Frame(1 / 60.f);
    EXPECT_NEAR(ui->timeC, 1.0f, 1e-4);
}
