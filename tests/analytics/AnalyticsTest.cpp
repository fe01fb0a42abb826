/*
 * Checks how the analytics component sets the frame rate and drives the social client, and how the
 * attribution client gets started. Both clients are process-wide instances that outlive a scene,
 * so the fixture resets them around each test and swaps in an in-memory store. Tests add
 * components to an empty scene and then move events on by hand: Pump() completes the social
 * client's pending initialisation and Frame() lets components start. Results are read from the
 * clients' own counters and call lists. The last test loads the whole game scene again and again
 * to show that the services start once per application.
 */
#include "analytics/Analytics.h"
#include "analytics/AttributionStarter.h"
#include "content/GameContent.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/AttributionClient.h"
#include "platform/services/BuildSettings.h"
#include "platform/services/RuntimePlatform.h"
#include "platform/services/SocialClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using platform::RuntimePlatform;

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
        Fresh();
    }
    // The scene goes first, while the clients its components worked with are still in place. The
    // platform override, log echo and store are process-wide too, so leaving one changed would
    // carry over into the next test.
    void TearDown() override {
        scene.reset();
        Fresh();
        platform::OverridePlatform(std::nullopt);
        platform::Log::SetEcho(true);
        platform::Store::SetCurrent(std::move(m_previousStore));
    }
    static void Fresh() {
        platform::SocialClient::ResetInstance();
        platform::AttributionClient::ResetInstance();
        platform::SetTargetFrameRate(platform::kDefaultFrameRate);
    }
    Analytics& AddAnalytics() { return scene->CreateObject("Analytics").AddComponent<Analytics>(); }
    static platform::SocialClient& social() { return platform::SocialClient::Instance(); }

    std::unique_ptr<platform::Scene> scene = std::make_unique<platform::Scene>();

private:
    std::unique_ptr<platform::Store> m_previousStore;
};

TEST_F(AnalyticsTest, OnlyIOSGetsSixtyFramesASecond) {
    for (RuntimePlatform p : {RuntimePlatform::IPhone, RuntimePlatform::Android, RuntimePlatform::Linux}) {
        SCOPED_TRACE(platform::RuntimePlatformName(p));
        // The target frame rate outlives the pass: without this reset the 60 set for the iPhone
        // would still be read in the Android pass.
        Fresh();
        platform::OverridePlatform(p);
        AddAnalytics();
        EXPECT_EQ(platform::TargetFrameRate(),
                  p == RuntimePlatform::IPhone ? 60 : platform::kDefaultFrameRate);
    }
}

TEST_F(AnalyticsTest, TheAppIsActivatedWhenTheSocialClientHasInitialised) {
    AddAnalytics();
    EXPECT_TRUE(social().IsInitialising());
    EXPECT_EQ(social().Activations(), 0);
    social().Pump();  // initialisation finishes: the callback activates
    EXPECT_EQ(social().Activations(), 1);
}

TEST_F(AnalyticsTest, ReturningFromPauseActivatesOnlyOnceInitialised) {
    AddAnalytics();
    scene->SendApplicationPause(true);
    scene->SendApplicationPause(false);  // before the client has finished
    EXPECT_EQ(social().Activations(), 0);
    EXPECT_EQ(social().DroppedActivations(), 0) << "nothing is sent while the client is not ready";
    social().Pump();
    EXPECT_EQ(social().Activations(), 1) << "the callback sends it when initialisation completes";
    // The client is initialised from here on, so only the direction of the change counts: going
    // into pause leaves the count at 1, coming back makes it 2.
    scene->SendApplicationPause(true);
    EXPECT_EQ(social().Activations(), 1) << "going into pause sends nothing";
    scene->SendApplicationPause(false);
    EXPECT_EQ(social().Activations(), 2);
}

TEST_F(AnalyticsTest, ACallbackArrivingAfterTheComponentIsGoneDoesNothing) {
    Analytics& a = AddAnalytics();
    // Initialisation is still pending when the component goes, so its callback fires in the Pump()
    // below with no component behind it.
    scene->DestroyImmediate(a.gameObject());
    social().Pump();
    EXPECT_EQ(social().Activations(), 0);
}

TEST_F(AnalyticsTest, AttributionStartsWithTheBuildSettings) {
    auto& starter = scene->CreateObject("Attribution").AddComponent<AttributionStarter>();
    EXPECT_EQ(starter.appID, platform::BuildSettings::AppId());
    EXPECT_FALSE(platform::AttributionClient::Instance().IsStarted()) << "it starts before the first frame";
    scene->Frame(0.02f);
    auto& client = platform::AttributionClient::Instance();
    EXPECT_TRUE(client.HasDevKey(platform::BuildSettings::AttributionDevKey()));
    EXPECT_EQ(client.AppId(), platform::BuildSettings::AppId());
    using Call = platform::AttributionClient::Call;
    // The order matters as well as the set: one Initialise, then one Start.
    EXPECT_EQ(client.Calls(), (std::vector<Call>{Call::Initialise, Call::Start}));
}

TEST_F(AnalyticsTest, TheGameStartsTheServicesOncePerApplicationAcrossReloads) {
    auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    content::RegisterGameScene(*scene, content);
    scene->LoadScene(content::kGameScene);
    scene->Frame(0.02f);
    social().Pump();
    // Each reload gets the same frame and pump as the first load, so a second start would have its
    // chance to show. The counts stay at one activation and two attribution calls, Initialise and
    // Start.
    for (int i = 0; i < 3; ++i) {
        scene->LoadScene(content::kGameScene);
        scene->Frame(0.02f);
        social().Pump();
    }
    EXPECT_EQ(social().Activations(), 1);
    EXPECT_EQ(platform::AttributionClient::Instance().Calls().size(), 2u);
    EXPECT_TRUE(platform::AttributionClient::Instance().IsStarted());
}

}  // namespace
